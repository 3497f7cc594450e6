// The desktop host: the device screen in an SDL2 window, the mouse as the
// stylus, the keyboard as the device's keys, the desktop clipboard, and
// timers.
//
// The screen is drawn at the window's own resolution: the layer's scale is
// the largest whole number (1 to kMaxScale) whose picture fits the window,
// and the picture lies centred in it with plain margins. At start the
// window takes the largest scale that fits 90 % of the desktop's usable
// height, or $VAZUVEVO2_SCALE. When the window is resized the layer draws
// everything again at the scale that fits now; the mouse always maps
// through the picture's real position and scale.
//
// The picture goes to the window through SDL's plain window surface: the
// changed rectangles are copied onto it as they are and only those are
// updated. No renderer is made, so SDL neither probes OpenGL nor presents
// through a software OpenGL driver with its threads and memory.
//
// Without a display (neither $DISPLAY nor $WAYLAND_DISPLAY, which the
// loader checks, or one that cannot be opened) the host refuses to start
// rather than fall back to an invisible window that would still hold the
// single-instance lock.
//
// The host starts in two steps. SdlHostOpen starts SDL and makes the window,
// hidden, on an opener thread of the loader's while the program builds its
// windows (desktop_module.cpp): it touches SDL and the display alone, never
// the layer, and keeps what went wrong for the program's thread to report.
// SdlHostAttach, on the program's thread, joins the window to the layer
// (scale, layout, signals) and shows it; SdlHostStop reports a failure
// nobody joined and closes the window, so a copy that only hands over to the
// one already running never shows a window.
//
// A key-down that types something is held back until SDL reports the text it
// typed (which follows the key-down and honours the keyboard layout), so the
// key-down carries its character; text that arrives without a key (an input
// method) comes as packet keys (0xE7) carrying one UTF-16 unit each.
//
// Closing the window, SIGINT and SIGTERM ask the program to close
// (InputClose; for a signal InputEndSession, so the program knows the
// session ends and shows nothing more) once the input that came before has
// been handled. With
// $VAZUVEVO2_SHOT_ON_EXIT set, the window's picture is written there as a
// PNG (the picture at its scale, without the margins) just before the
// program is asked to close.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/hosttext.h"
#include "platform/host/close_signals.h"
#include "platform/host/display_failure.h"
#include "platform/host/opener.h"
#include "platform/host_seam.h"

namespace {

SDL_Window* g_window;
int g_scale = 1;
POINT g_offset;              // the picture's top-left corner in the window
bool g_needPresent = true;   // the screen changed
bool g_needWhole = true;     // the window lost its contents (margins included)
bool g_iconPending = true;   // the window's icon waits for its first frame

constexpr Uint32 kMarginColour = 0x303030;
constexpr int kIconId = 101;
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

void SetWindowIconFromResource();

// The composed screen as an SDL surface (valid until the next compose).
SDL_Surface* PictureSurface() {
    const int w = kScreenWidth * g_scale, h = kScreenHeight * g_scale;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(ScreenPixels()), w, h, 32, w * 4,
                                              SDL_PIXELFORMAT_RGB888);
}

void Present() {
    g_needPresent = false;
    SDL_Surface* window = g_window ? SDL_GetWindowSurface(g_window) : nullptr;
    SDL_Surface* picture = window ? PictureSurface() : nullptr;
    RECT changed[kScreenChangedAreas];
    int count = ScreenTakeChanged(changed, kScreenChangedAreas);
    if (!picture) {
        if (window) std::fprintf(stderr, "sdl: %s\n", SDL_GetError());
        return;
    }
    if (g_needWhole) {
        g_needWhole = false;
        // Only the margins are filled: the picture covers the rest.
        SDL_Rect to = {g_offset.x, g_offset.y, picture->w, picture->h};
        const int w = window->w, h = window->h, right = to.x + to.w, bottom = to.y + to.h;
        const SDL_Rect margins[] = {
            {0, 0, w, to.y}, {0, bottom, w, h - bottom}, {0, to.y, to.x, to.h}, {right, to.y, w - right, to.h}};
        Uint32 margin =
            SDL_MapRGB(window->format, kMarginColour >> 16, (kMarginColour >> 8) & 0xFF, kMarginColour & 0xFF);
        for (const SDL_Rect& m : margins)
            if (m.w > 0 && m.h > 0) SDL_FillRect(window, &m, margin);
        SDL_BlitSurface(picture, nullptr, window, &to);
        SDL_UpdateWindowSurface(g_window);
        // The icon's pictures are decoded and sent to the desktop only once
        // the first frame is on its way: the frame is what the user waits for.
        if (g_iconPending) {
            g_iconPending = false;
            SetWindowIconFromResource();
        }
    } else if (count > 0) {
        // Each changed area is copied and sent on its own, so a pressed key
        // and the editor it types into do not send all the screen between them.
        const int s = g_scale;
        SDL_Rect sent[kScreenChangedAreas];
        int sending = 0;
        for (int i = 0; i < count; i++) {
            const RECT& c = changed[i];
            SDL_Rect area = {c.left * s, c.top * s, (c.right - c.left) * s, (c.bottom - c.top) * s};
            SDL_Rect to = {area.x + g_offset.x, area.y + g_offset.y, area.w, area.h};
            SDL_BlitSurface(picture, &area, window, &to);
            // The blit clips `to` to the window; only what lies inside is updated.
            if (to.w > 0 && to.h > 0) sent[sending++] = to;
        }
        if (sending > 0) SDL_UpdateWindowSurfaceRects(g_window, sent, sending);
    }
    SDL_FreeSurface(picture);
}

// The largest scale whose picture fits width x height (1 at least).
int ScaleThatFits(int width, int height) {
    int s = std::min(width / kScreenWidth, height / kScreenHeight);
    return std::clamp(s, 1, kMaxScale);
}

// The window has this size now: the picture at the scale that fits, centred.
void Layout(int width, int height) {
    int s = ScaleThatFits(width, height);
    if (s != g_scale) {
        g_scale = s;
        ScreenSetScale(s);
    }
    g_offset = POINT{(width - kScreenWidth * s) / 2, (height - kScreenHeight * s) / 2};
    if (g_offset.x < 0) g_offset.x = 0;
    if (g_offset.y < 0) g_offset.y = 0;
    g_needWhole = true;
    g_needPresent = true;
}

// Icon 101, in the largest size the resource holds, as the window's icon
// for the title bar and the task bar.
void SetWindowIconFromResource() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kIconId), RT_ICON);
    const BITMAPRESOURCE* icon = found ? (const BITMAPRESOURCE*)LockResource(LoadResource(nullptr, found)) : nullptr;
    if (!icon) return;
    SDL_Surface* best = nullptr;
    for (int i = -1; i < icon->sizeCount; i++) {
        const BITMAPRESOURCE& r = i < 0 ? *icon : icon->sizes[i];
        SDL_RWops* rw = r.bytes ? SDL_RWFromConstMem(r.bytes, (int)r.size) : nullptr;
        SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
        if (loaded && (!best || loaded->w > best->w)) std::swap(loaded, best);
        if (loaded) SDL_FreeSurface(loaded);
    }
    if (!best) return;
    SDL_SetWindowIcon(g_window, best);
    SDL_FreeSurface(best);
}

void UpdateTitle() {
    HWND main = ProgramMainWindow();
    std::u16string title = WindowTitleText(main);
    if (title == g_shownTitle) return;
    g_shownTitle = title;
    std::string utf8 = Utf8FromUtf16(title);
    SDL_SetWindowTitle(g_window, utf8.empty() ? "vazuvevo2" : utf8.c_str());
}

// The picture as the window shows it, read back from the window surface.
void SaveShotOnExit() {
    const char* path = std::getenv("VAZUVEVO2_SHOT_ON_EXIT");
    if (!path || !*path || !g_window) return;
    Present();
    SDL_Surface* window = SDL_GetWindowSurface(g_window);
    int w = kScreenWidth * g_scale, h = kScreenHeight * g_scale;
    std::vector<uint32_t> pixels((size_t)w * h);
    SDL_Surface* out =
        window ? SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888) : nullptr;
    SDL_Rect from = {g_offset.x, g_offset.y, w, h};
    if (!out || SDL_BlitSurface(window, &from, out, nullptr) != 0) {
        std::fprintf(stderr, "sdl: cannot read the window: %s\n", SDL_GetError());
        if (out) SDL_FreeSurface(out);
        return;
    }
    SDL_FreeSurface(out);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    if (!SavePng(path, pixels.data(), w, h)) std::fprintf(stderr, "sdl: cannot write %s\n", path);
}

// A close request waits until the program has handled the input that came
// before it (the next time the queue runs empty).
bool g_closeAsked;
bool g_sessionEnds;   // the close comes from SIGINT or SIGTERM

void AskToClose() { g_closeAsked = true; }

// A window point through the picture's position and scale to the device.
int DeviceCoordinate(int windowCoordinate, int offset, int limit) {
    int from = windowCoordinate - offset;
    int unit = from >= 0 ? from / g_scale : -((-from + g_scale - 1) / g_scale);
    return std::clamp(unit, 0, limit - 1);
}

void Stylus(UINT message, int x, int y) {
    InputStylus(message, DeviceCoordinate(x, g_offset.x, kScreenWidth), DeviceCoordinate(y, g_offset.y, kScreenHeight));
}

void Handle(const SDL_Event& e) {
    if (e.type != SDL_TEXTINPUT) FlushHeldKey();
    switch (e.type) {
    case SDL_QUIT: AskToClose(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            AskToClose();
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Layout(e.window.data1, e.window.data2);
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
            g_needWhole = g_needPresent = true;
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
        if (g_sessionEnds)
            InputEndSession();
        else
            InputClose();
        return;
    }
    UpdateTitle();
    RaiseIfAsked();
    if (g_needPresent || g_needWhole) Present();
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
        g_sessionEnds = true;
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

const HostOps kSdlHost = {"sdl", Pump, ScreenChanged, GetClipboardText, SetClipboardText, Raise, DesktopOpenDocument};

void OnSignal(int) { g_signalled = 1; }

// The scale at start: the largest whose window fits 90 % of the usable
// height of the desktop the window opens on.
int StartScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return 1;
    int s = kMaxScale;
    while (s > 1 && (int64_t)kScreenHeight * s * 10 > (int64_t)usable.h * 9) s--;
    return s;
}

// SDL's drivers that show nothing: taken only when asked for by name.
bool InvisibleDriver(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return false;
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                      std::strcmp(driver, "evdev") == 0);
}

// What SdlHostOpen met: 0, or the exit status and the lines that say why,
// written on the program's thread when the window is joined or given up.
int g_openStatus;
std::string g_openFailure;

int OpenFails(int status, const std::string& lines) {
    g_openStatus = status;
    g_openFailure = lines;
    return status;
}

int ReportOpenFailure() {
    if (!g_openFailure.empty()) std::fputs(g_openFailure.c_str(), stderr);
    g_openFailure.clear();
    return g_openStatus;
}

std::string SdlError() { return std::string("sdl: ") + SDL_GetError() + "\n"; }

}   // namespace

int SdlHostOpen(int scale) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Only the drivers that show a window on the desktop; SDL would fall
    // back to its offscreen one when they cannot connect.
    if (!(asked && *asked)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window surface is SDL's own framebuffer, never a renderer's texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "vazuvevo2");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return OpenFails(1, kCannotOpenDisplay + SdlError());
    if (InvisibleDriver(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        return OpenFails(1, kCannotOpenDisplay);
    }
    g_scale = scale ? scale : StartScale();
    g_window = SDL_CreateWindow("vazuvevo2", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth * g_scale,
                                kScreenHeight * g_scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!g_window) {
        std::string why = SdlError();
        SDL_Quit();
        return OpenFails(1, why);
    }
    SDL_SetWindowMinimumSize(g_window, kScreenWidth, kScreenHeight);
    return 0;
}

int SdlHostAttach() {
    if (int status = ReportOpenFailure()) return status;
    ScreenSetScale(g_scale);
    SDL_ShowWindow(g_window);
    int width = 0, height = 0;
    SDL_GetWindowSize(g_window, &width, &height);
    Layout(width, height);
    SDL_StartTextInput();
    CatchCloseSignals(OnSignal);
    g_host = &kSdlHost;
    return 0;
}

int SdlHostStop() {
    int status = ReportOpenFailure();
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    // SDL_Quit is left out on purpose: it would unload the X libraries that
    // SDL loaded itself, and the leak checker could no longer name the
    // caches those libraries keep for the life of the process.
    return status;
}

// The module's entry points, found by name when the program loads it.
extern "C" __attribute__((visibility("default"))) int VzDesktopHostOpen(int scale) { return SdlHostOpen(scale); }
extern "C" __attribute__((visibility("default"))) int VzDesktopHostAttach() { return SdlHostAttach(); }
extern "C" __attribute__((visibility("default"))) int VzDesktopHostStop() { return SdlHostStop(); }
