// The floor for the window benchmark: the least an SDL2 program does to show
// a window of the calculator's size at scale 2 and answer a click. It fills
// the window through the plain window surface, and on a button press fills
// a block where it was pressed and updates that block alone.
#include <SDL.h>

int main() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare-sdl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 480, 640, 0);
    if (!window) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    SDL_Rect bar = {0, 0, 480, 52};
    SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 128));
    SDL_UpdateWindowSurface(window);
    for (SDL_Event e; SDL_WaitEvent(&e);) {
        if (e.type == SDL_QUIT) break;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            SDL_Rect key = {e.button.x - 32, e.button.y - 20, 64, 40};
            SDL_FillRect(surface, &key, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurfaceRects(window, &key, 1);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
