// The web host: the program compiled to WebAssembly and run in a page. The
// device screen goes into the page's <canvas>, pointer and touch events are
// the stylus, the page's keyboard events are the device's keys, and the
// clipboard is the browser's where the browser allows it (else the last text
// the program put there). The page's script (web/page.js) owns the browser
// side: it queues what arrives and wakes the program; this file owns the
// program side and is the process entry of the web build.
//
// The program blocks in its message loop, its modal loops and the menu
// popup, which a browser's main thread cannot: the build uses Asyncify, so
// when the queue is empty the pump sleeps in an awaited promise and the page
// runs on until the script wakes it.
//
// The page keeps a mirror of the accessibility tree in its DOM (page.js):
// before the program sleeps, when the screen was presented anew or the
// layer queued events, the tree is built and, when its serialisation
// differs from the last one sent (or announcements were queued), handed to
// the page as JSON (JsTree; the format is PublishTree's). What the page's
// mirror asks of the program, an action of a node or a selection in the
// editor, comes through the same queue as the stylus and the keys, so it
// runs on the program's pump. Live announcements are taken from the
// layer's queue here, for the page's live region: in the page, "print
// announcements" finds them gone.
//
// The page's tests speak the headless host's script: a command queued by the
// page (vzRun) runs through HeadlessRunCommand when the program finds its
// queue empty, exactly as a line of the headless script does, and its printed
// lines go back to the caller. In that mode ("?script" in the address) timers
// never fire, as in the headless host, so the pictures do not depend on the
// clock.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/hive.h"
#include "platform/core/hosttext.h"
#include "platform/core/registry_store.h"
#include "platform/host_seam.h"

namespace {

// What the page queued, by kind (the codes page.js uses).
enum ItemKind {
    kItemNone = 0,
    kItemStylus = 1,
    kItemKey = 2,
    kItemCommand = 3,
    kItemClose = 4,
    kItemScale = 5,
    kItemAction = 6,   // window, part, action (A11Y_ACTION_*)
    kItemSelect = 7,   // window, start, end: the editor's selection (EM_SETSEL)
};

// Physical pixels per device unit, chosen by the page at start and again
// when it is zoomed: the layer draws the screen at that scale
// (ScreenSetScale), so the canvas gets one picture pixel per canvas pixel
// and text is sharp.
int g_scale = 1;
bool g_scriptMode;
bool g_needPresent = true;
// The tree may have changed since it was last sent; what was sent.
bool g_treeStale = true;
std::string g_treeSent;
// The last text the program put on the clipboard: what a paste gets when
// the browser does not let the page read its clipboard.
std::u16string g_clipboardCopy;

// A command waiting for the second half of its step ("menu"): its printed
// lines go back once that has run.
bool g_replyPending;
std::string g_replyPrinted;

// clang-format off
EM_JS(void, JsPresent, (const uint32_t* pixels, int width, int height), {
    Module.vzPresent(pixels, width, height);
});
EM_ASYNC_JS(void, JsWait, (int milliseconds), {
    await Module.vzWait(milliseconds);
});
EM_JS(int, JsNextItem, (int* data), {
    return Module.vzNextItem(data);
});
EM_JS(char*, JsItemText, (), {
    return Module.vzCopyString(Module.vzItemText());
});
EM_JS(void, JsCommandDone, (const char* printed, const char* error), {
    Module.vzCommandDone(UTF8ToString(printed), UTF8ToString(error));
});
EM_ASYNC_JS(char*, JsClipboardRead, (), {
    var text = await Module.vzClipboardRead();
    return text === null ? 0 : Module.vzCopyString(text);
});
EM_JS(void, JsClipboardWrite, (const char* text), {
    Module.vzClipboardWrite(UTF8ToString(text));
});
EM_JS(int, JsOpen, (const char* target), {
    return Module.vzOpen(UTF8ToString(target)) ? 1 : 0;
});
EM_JS(void, JsTree, (const char* json), {
    Module.vzTree(UTF8ToString(json));
});
EM_JS(int, JsPageScale, (), {
    return Module.vzScale;
});
EM_JS(int, JsScriptMode, (), {
    return Module.vzScriptMode ? 1 : 0;
});
EM_JS(void, JsProgramEnded, (int status), {
    Module.vzProgramEnded(status);
});
// clang-format on

std::string TakeString(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

// The screen in the canvas's byte order (R, G, B, A in memory), so the page
// copies it into its ImageData whole, with no loop of its own: the layer's
// 0x00RRGGBB words, read as little-endian words of the canvas, are
// 0xAABBGGRR.
std::vector<uint32_t> g_canvasPixels;

void Present() {
    g_needPresent = false;
    g_treeStale = true;
    const uint32_t* pixels = ScreenPixels();
    int s = ScreenScale();
    size_t count = (size_t)kScreenWidth * s * kScreenHeight * s;
    g_canvasPixels.resize(count);
    for (size_t i = 0; i < count; i++) {
        uint32_t p = pixels[i];
        g_canvasPixels[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    }
    JsPresent(g_canvasPixels.data(), kScreenWidth * s, kScreenHeight * s);
}

// A JSON string of UTF-8, escaped.
void AppendJsonString(std::string* out, const std::u16string& text) {
    *out += '"';
    for (char ch : Utf8FromUtf16(text)) {
        unsigned char c = (unsigned char)ch;
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            *out += escaped;
        } else {
            *out += ch;
        }
    }
    *out += '"';
}

void AppendNumbers(std::string* out, std::initializer_list<long> numbers) {
    for (long n : numbers) {
        *out += ',';
        *out += std::to_string(n);
    }
}

// The tree as the page reads it: {"tree":[NODE,...],"announce":["TEXT",...]},
// the nodes in A11yBuildTree's order, each a flat array
//   [parent, "role", "name", "description", "text" or null, caret, selStart,
//    selEnd, states, x, y, width, height, live, actions, window, part]
// (A11yRoleName's role; states and actions the A11Y_STATE_* and
// (1 << A11Y_ACTION_*) bits; bounds in device units on the screen; window
// and part name the node for an action). announce: the polite or assertive
// announcements queued since the last time, oldest first.
void PublishTree() {
    std::vector<std::u16string> announcements;
    A11yEvent e;
    while (A11yTakeEvent(&e)) {
        g_treeStale = true;
        if (e.event == EVENT_OBJECT_LIVEREGIONCHANGED && e.live != A11Y_LIVE_OFF)
            announcements.push_back(e.announcement);
    }
    if (!g_treeStale) return;
    g_treeStale = false;
    std::string tree = "[";
    for (const A11yNode& n : A11yBuildTree()) {
        if (tree.size() > 1) tree += ',';
        tree += '[' + std::to_string(n.parent) + ',';
        AppendJsonString(&tree, Utf16FromUtf8(A11yRoleName(n.role)));
        tree += ',';
        AppendJsonString(&tree, n.name);
        tree += ',';
        AppendJsonString(&tree, n.description);
        tree += ',';
        if (n.hasText)
            AppendJsonString(&tree, n.text);
        else
            tree += "null";
        AppendNumbers(&tree, {n.caret, n.selStart, n.selEnd, (long)n.states, n.bounds.left, n.bounds.top,
                              n.bounds.right - n.bounds.left, n.bounds.bottom - n.bounds.top, (long)n.live,
                              (long)n.actions, (long)(intptr_t)n.window, n.part});
        tree += ']';
    }
    tree += ']';
    if (tree == g_treeSent && announcements.empty()) return;
    g_treeSent = tree;
    std::string json = "{\"tree\":" + tree + ",\"announce\":[";
    for (size_t i = 0; i < announcements.size(); i++) {
        if (i) json += ',';
        AppendJsonString(&json, announcements[i]);
    }
    json += "]}";
    JsTree(json.c_str());
}

void Reply(const std::string& printed, const std::string& error) {
    g_replyPending = false;
    JsCommandDone(printed.c_str(), error.c_str());
}

void RunCommand() {
    std::string line = TakeString(JsItemText());
    // The page shows what the command sees: a "shot" reads the canvas.
    Present();
    std::string printed;
    std::string error = HeadlessRunCommand(line, false, &printed);
    if (error.empty() && HeadlessStepPending()) {
        g_replyPending = true;
        g_replyPrinted = printed;
        return;
    }
    Reply(printed, error);
}

// One item of the page's queue per call, as the headless host runs one
// command; with none, the screen goes to the canvas and the program sleeps
// until the page queues something or a timer is due. Either way it returns
// then, and GetMessageW looks at the queue again (a timer's WM_TIMER is in
// it) before it calls again.
void Pump(bool wait) {
    if (!wait) return;
    std::string error;
    if (HeadlessPendingStep(&error)) {
        if (g_replyPending) Reply(g_replyPrinted, error);
        return;
    }
    if (!g_scriptMode) {
        // A timer that came due posted its WM_TIMER: that goes first.
        TimersFire();
        MSG due;
        if (PeekMessageW(&due, nullptr, 0, 0, PM_NOREMOVE)) return;
    }
    int data[3] = {0, 0, 0};
    switch (JsNextItem(data)) {
    case kItemStylus: InputStylus(static_cast<UINT>(data[0]), data[1], data[2]); return;
    case kItemKey:
        InputKey(static_cast<UINT>(data[0]), static_cast<UINT>(data[1]), static_cast<char16_t>(data[2]));
        return;
    case kItemCommand: RunCommand(); return;
    case kItemClose: InputClose(); return;
    case kItemScale: {
        // A scale past what the layer draws at is drawn at its largest.
        int scale = data[0] < kMaxScale ? data[0] : kMaxScale;
        if (scale >= 1 && scale != ScreenScale()) {
            ScreenSetScale(scale);
            g_needPresent = true;
        }
        return;
    }
    case kItemAction:
        // Refused (the node is gone or disabled): nothing happens, as a tap there would do nothing.
        A11yDoAction(reinterpret_cast<HWND>((intptr_t)data[0]), data[1], data[2]);
        return;
    case kItemSelect: {
        HWND editor = reinterpret_cast<HWND>((intptr_t)data[0]);
        if (IsWindow(editor)) SendMessageW(editor, EM_SETSEL, (WPARAM)data[1], (LPARAM)data[2]);
        g_treeStale = true;
        return;
    }
    default: break;
    }
    if (g_needPresent) Present();
    PublishTree();
    JsWait(g_scriptMode ? -1 : TimerMillisecondsToNext());
    if (!g_scriptMode) TimersFire();
}

void ScreenChanged() { g_needPresent = true; }

bool GetClipboardText(std::u16string* text) {
    char* read = JsClipboardRead();
    if (!read) {
        *text = g_clipboardCopy;
        return !text->empty();
    }
    *text = CrLfFromLf(Utf16FromUtf8(TakeString(read)));
    return true;
}

bool SetClipboardText(const std::u16string& text) {
    g_clipboardCopy = text;
    JsClipboardWrite(Utf8FromUtf16(LfFromCrLf(text)).c_str());
    return true;
}

// Another tab asks through the page, which takes the calculator there.
void Raise() {}

// A device file or an address in a new tab of the browser; false when the
// page refused it (page.js opens only the site's device folder and web
// addresses).
bool OpenDocument(const std::string& target) { return JsOpen(target.c_str()) != 0; }

const HostOps kWebHost = {"web", Pump, ScreenChanged, GetClipboardText, SetClipboardText, Raise, OpenDocument};

}   // namespace

struct ModuleRecord {
    int unused;
};

// The page has no files: "shot" is the driver's picture of the canvas.
bool SavePng(const char* path, const uint32_t* pixels, int width, int height) { return false; }

// Called by the page while the program sleeps in its pump.
extern "C" {

// The page is being hidden and may be discarded without warning: the
// program saves its settings now (WM_HIBERNATE), synchronously.
EMSCRIPTEN_KEEPALIVE void WebHibernate() {
    if (HWND main = ProgramMainWindow()) SendMessageW(main, WM_HIBERNATE, 0, 0);
}

// The most an import reads, in bytes: the page refuses a larger file
// before it reads it.
EMSCRIPTEN_KEEPALIVE int WebHiveReadLimit() { return (int)kHiveReadLimit; }

// An import's file as it was read, its bytes in the hive's text form: ""
// when the registry can load it and it holds the calculator's settings and
// nothing else, otherwise why not, in a sentence for the page's message box.
// The parsed tree is gone when this returns; the verdict stays in a static
// buffer until the next call, so the page frees nothing of it.
EMSCRIPTEN_KEEPALIVE const char* WebHiveValid(const uint8_t* bytes, int size) {
    static std::string verdict;
    static const char16_t kOwnKey[] = u"HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2";
    const size_t own = sizeof kOwnKey / sizeof kOwnKey[0] - 1;
    verdict.clear();
    if (size < 0 || (size_t)size > kHiveReadLimit) {
        verdict = "The file is larger than " + std::to_string(kHiveReadLimit >> 20) +
                  " MiB, the most the calculator reads: it was not imported.";
        return verdict.c_str();
    }
    Hive hive;
    HiveParseError error{0, ""};
    if (!HiveParse(bytes, (size_t)size, &hive, &error)) {
        std::string where = error.line > 0 ? "line " + std::to_string(error.line) + ": " : std::string();
        verdict = size == 0 ? "The file is empty: it was not imported."
                            : "The file is damaged (" + where + error.what + "): it was not imported.";
        return verdict.c_str();
    }
    std::u16string foreign;
    int others = 0;
    for (const HiveKey& key : hive.keys) {
        std::u16string_view path = key.path;
        bool ours = path.size() >= own && HiveNamesEqual(path.substr(0, own), kOwnKey) &&
                    (path.size() == own || path[own] == u'\\');
        if (ours) continue;
        if (others++ == 0) foreign = key.path;
    }
    if (others > 0) {
        verdict = "The file holds " + Utf8FromUtf16(foreign) +
                  (others > 1 ? " and " + std::to_string(others - 1) + " other keys" : std::string()) +
                  ", not the calculator's settings: it was not imported.";
        return verdict.c_str();
    }
    return verdict.c_str();
}

}   // extern "C"

int main() {
    g_scale = JsPageScale();
    if (g_scale < 1 || g_scale > kMaxScale) g_scale = 1;
    ScreenSetScale(g_scale);
    g_scriptMode = JsScriptMode() != 0;
    g_host = &kWebHost;
    PlatformInit();
    static ModuleRecord module;
    // The page may be discarded while hidden: the program keeps its editor
    // text as a draft (WebHibernate) and takes it back here.
    static WCHAR commandLine[] = u"/draft";
    int status = WinMain(&module, nullptr, commandLine, SW_SHOWNORMAL);
    Present();
    PublishTree();
    JsProgramEnded(status);
    return status;
}
