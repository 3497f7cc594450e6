// The desktop host: the device screen in an SDL2 window at an integer scale
// ($VAZUVEVO2_SCALE, 2 by default), the mouse as the stylus, the keyboard as
// the device's keys, the desktop clipboard, and timers.
//
// A key-down that types something is held back until SDL reports the text it
// typed (which follows the key-down and honours the keyboard layout), so the
// key-down carries its character; text that arrives without a key (an input
// method) comes as packet keys (0xE7) carrying one UTF-16 unit each.
//
// Closing the window, SIGINT and SIGTERM ask the program to close
// (InputClose) once the input that came before has been handled. With
// $VAZUVEVO2_SHOT_ON_EXIT set, the window's picture is written there as a
// PNG (at the window's scale) just before the program is asked to close.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/hosttext.h"
#include "platform/wm/windowrecord.h"

namespace {

SDL_Window* g_window;
SDL_Renderer* g_renderer;
SDL_Texture* g_texture;
int g_scale = 2;
bool g_needPresent = true;
std::u16string g_shownTitle = u"\xFFFF";
volatile sig_atomic_t g_signalled;

// The key-down waiting for its text.
bool g_heldDown;
UINT g_heldKey;

struct KeyMap {
    SDL_Keycode sdl;
    UINT virtualKey;
};

const KeyMap kKeys[] = {
    {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},       {SDLK_ESCAPE, VK_ESCAPE},   {SDLK_SPACE, VK_SPACE},
    {SDLK_DELETE, VK_DELETE}, {SDLK_INSERT, VK_INSERT},   {SDLK_LEFT, VK_LEFT},
    {SDLK_RIGHT, VK_RIGHT},   {SDLK_UP, VK_UP},           {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},     {SDLK_END, VK_END},         {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},     {SDLK_SEMICOLON, 0xBA},     {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},       {SDLK_MINUS, 0xBD},         {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},       {SDLK_BACKQUOTE, 0xC0},     {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC},   {SDLK_RIGHTBRACKET, 0xDD},  {SDLK_QUOTE, 0xDE},
    {SDLK_KP_PLUS, 0x6B},     {SDLK_KP_MINUS, 0x6D},      {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_DIVIDE, 0x6F},   {SDLK_KP_PERIOD, 0x6E},     {0, 0},
};

UINT VirtualKeyOf(const SDL_Keysym& k) {
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) return (UINT)('A' + (k.sym - SDLK_a));
    if (k.sym >= SDLK_0 && k.sym <= SDLK_9) return (UINT)k.sym;
    if (k.sym >= SDLK_KP_1 && k.sym <= SDLK_KP_9) return 0x61 + (UINT)(k.sym - SDLK_KP_1);
    if (k.sym == SDLK_KP_0) return 0x60;
    for (const KeyMap* m = kKeys; m->sdl; m++)
        if (m->sdl == k.sym) return m->virtualKey;
    return 0;
}

// Keys whose character the key itself gives (the text event does not).
char16_t ControlCharacterOf(UINT vk) {
    switch (vk) {
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    }
    return 0;
}

void FlushHeldKey() {
    if (!g_heldDown) return;
    g_heldDown = false;
    InputKey(WM_KEYDOWN, g_heldKey, 0);
}

void OnKeyDown(const SDL_KeyboardEvent& e) {
    FlushHeldKey();
    UINT vk = VirtualKeyOf(e.keysym);
    if (!vk) return;
    if (char16_t c = ControlCharacterOf(vk)) {
        InputKey(WM_KEYDOWN, vk, c);
        return;
    }
    // Ctrl makes a command; Alt alone may be a layout's AltGr, whose text comes as usual.
    bool command = (e.keysym.mod & KMOD_CTRL) != 0;
    if (command && vk >= 'A' && vk <= 'Z') {
        // No text comes with Ctrl held: the letter goes along, and
        // TranslateMessage makes its control code.
        InputKey(WM_KEYDOWN, vk, (char16_t)(vk + 32));
        return;
    }
    bool typing = !command && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE ||
                               (vk >= 0xBA && vk <= 0xDE) || (vk >= 0x60 && vk <= 0x6F));
    if (typing) {
        g_heldDown = true;
        g_heldKey = vk;
        return;
    }
    InputKey(WM_KEYDOWN, vk, 0);
}

void OnText(const char* utf8) {
    std::u16string text = Utf16FromUtf8(utf8);
    size_t i = 0;
    if (g_heldDown && !text.empty()) {
        g_heldDown = false;
        InputKey(WM_KEYDOWN, g_heldKey, text[0]);
        i = 1;
    }
    for (; i < text.size(); i++) {
        InputKey(WM_KEYDOWN, 0xE7, text[i]);
        InputKey(WM_KEYUP, 0xE7, 0);
    }
}

void Present() {
    g_needPresent = false;
    if (!g_renderer) return;
    SDL_UpdateTexture(g_texture, nullptr, ScreenPixels(), kScreenWidth * 4);
    SDL_RenderClear(g_renderer);
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
}

void UpdateTitle() {
    HWND main = ProgramMainWindow();
    std::u16string title = WindowText(main);
    if (title == g_shownTitle) return;
    g_shownTitle = title;
    std::string utf8 = Utf8FromUtf16(title);
    SDL_SetWindowTitle(g_window, utf8.empty() ? "vazuvevo2" : utf8.c_str());
}

void SaveShotOnExit() {
    const char* path = std::getenv("VAZUVEVO2_SHOT_ON_EXIT");
    if (!path || !*path || !g_renderer) return;
    Present();
    int w = kScreenWidth * g_scale, h = kScreenHeight * g_scale;
    std::vector<uint32_t> pixels((size_t)w * h);
    if (SDL_RenderReadPixels(g_renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4) != 0) {
        std::fprintf(stderr, "sdl: cannot read the window: %s\n", SDL_GetError());
        return;
    }
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    if (!SavePng(path, pixels.data(), w, h)) std::fprintf(stderr, "sdl: cannot write %s\n", path);
}

// A close request waits until the program has handled the input that came
// before it (the next time the queue runs empty).
bool g_closeAsked;

void AskToClose() { g_closeAsked = true; }

void Stylus(UINT message, int x, int y) {
    InputStylus(message, std::clamp(x / g_scale, 0, kScreenWidth - 1), std::clamp(y / g_scale, 0, kScreenHeight - 1));
}

void Handle(const SDL_Event& e) {
    if (e.type != SDL_TEXTINPUT) FlushHeldKey();
    switch (e.type) {
    case SDL_QUIT: AskToClose(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            AskToClose();
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            g_needPresent = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) Stylus(WM_LBUTTONDOWN, e.button.x, e.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) Stylus(WM_LBUTTONUP, e.button.x, e.button.y);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK) Stylus(WM_MOUSEMOVE, e.motion.x, e.motion.y);
        break;
    case SDL_KEYDOWN: OnKeyDown(e.key); break;
    case SDL_KEYUP:
        if (UINT vk = VirtualKeyOf(e.key.keysym)) InputKey(WM_KEYUP, vk, 0);
        break;
    case SDL_TEXTINPUT: OnText(e.text.text); break;
    }
}

// The request may come from a signal handler: it is only noted here, and
// the window is raised by the next pump.
volatile sig_atomic_t g_raiseAsked;

void Raise() { g_raiseAsked = 1; }

void RaiseIfAsked() {
    if (!g_raiseAsked || !g_window) return;
    g_raiseAsked = 0;
    SDL_ShowWindow(g_window);
    SDL_RestoreWindow(g_window);
    SDL_RaiseWindow(g_window);
}

void Pump(bool wait) {
    if (g_closeAsked && wait) {
        g_closeAsked = false;
        SaveShotOnExit();
        InputClose();
        return;
    }
    UpdateTitle();
    RaiseIfAsked();
    if (g_needPresent) Present();
    TimersFire();
    SDL_Event e;
    bool got = false;
    if (wait) {
        // Wake up now and then to notice signals and timers.
        int timeout = TimerMillisecondsToNext();
        if (timeout < 0 || timeout > 100) timeout = 100;
        got = SDL_WaitEventTimeout(&e, timeout) != 0;
    } else {
        got = SDL_PollEvent(&e) != 0;
    }
    while (got) {
        Handle(e);
        got = SDL_PollEvent(&e) != 0;
    }
    FlushHeldKey();
    TimersFire();
    if (g_signalled) {
        g_signalled = 0;
        AskToClose();
    }
}

void ScreenChanged() { g_needPresent = true; }

bool GetClipboardText(std::u16string* text) {
    text->clear();
    if (!SDL_HasClipboardText()) return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    *text = CrLfFromLf(Utf16FromUtf8(utf8));
    SDL_free(utf8);
    return true;
}

bool SetClipboardText(const std::u16string& text) {
    return SDL_SetClipboardText(Utf8FromUtf16(LfFromCrLf(text)).c_str()) == 0;
}

const HostOps kSdlHost = {"sdl", Pump, ScreenChanged, GetClipboardText, SetClipboardText, Raise};

void OnSignal(int) { g_signalled = 1; }

}   // namespace

bool SdlHostStart() {
    if (const char* s = std::getenv("VAZUVEVO2_SCALE")) {
        int v = std::atoi(s);
        if (v < 1 || v > 8) {
            std::fprintf(stderr, "sdl: VAZUVEVO2_SCALE must be 1 to 8\n");
            return false;
        }
        g_scale = v;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "sdl: %s\n", SDL_GetError());
        return false;
    }
    g_window = SDL_CreateWindow("vazuvevo2", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth * g_scale,
                                kScreenHeight * g_scale, 0);
    if (!g_window) {
        std::fprintf(stderr, "sdl: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    // A 240 x 320 picture needs no graphics driver: the software renderer
    // also keeps the process free of the drivers' own loaded libraries.
    g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
    if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, 0);
    if (g_renderer)
        g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                      kScreenHeight);
    if (!g_renderer || !g_texture) {
        std::fprintf(stderr, "sdl: %s\n", SDL_GetError());
        SdlHostStop();
        return false;
    }
    SDL_StartTextInput();
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    g_host = &kSdlHost;
    return true;
}

void SdlHostStop() {
    if (g_texture) SDL_DestroyTexture(g_texture);
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    if (g_window) SDL_DestroyWindow(g_window);
    g_texture = nullptr;
    g_renderer = nullptr;
    g_window = nullptr;
    // SDL_Quit is left out on purpose: it would unload the X libraries that
    // SDL loaded itself, and the leak checker could no longer name the
    // caches those libraries keep for the life of the process.
}
