// The headless host: the device screen in memory, input from a script.
//
// The script comes from the file named by $VAZUVEVO2_SCRIPT, else from
// standard input, one command a line. A command runs only when the program's
// message loop finds nothing waiting (GetMessageW calls the pump), so each
// command sees the effects of the one before, painting included; this holds
// inside a modal dialog's loop too. Timers never fire here, so the pictures
// do not depend on the clock. At the end of the script the program is asked
// to close; if it is still waiting for input after that, it is told to quit.
//
// Output lines go to standard output, flushed one by one. A bad command
// prints "script: line N: REASON" on standard error and ends the process
// with status 2.
//
// Texts given to "clip" and texts printed by "print" use the escapes \n, \r,
// \t and \\, so every line stays one line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosttext.h"
#include "windowrecord.h"

namespace {

// Turns each script line into calls on the layer's input and query functions. Pump is the only
// entry once HeadlessHostStart has installed the host: it reads a line, and Run splits off the
// first word and looks up its verb. Input verbs feed InputStylus and InputKey, while the print
// verbs ask the windows and answer through Say. The state kept between pump calls is the open
// script, the line number, a menu step still owed and whether the close has been sent. Verbs have
// no error result, because Fail ends the process and so never returns to them.
FILE* g_script;
// Counts every line read, blank and comment lines too, so it matches an editor's numbering. It
// stays on the "menu" line while that command's second half runs, so a missing item is reported
// there.
int g_lineNumber;
bool g_closeSent;
std::u16string g_pendingMenuItem;   // the second half of a "menu" command

// Standard output is flushed first because _exit does not flush stdio buffers. No destructors or
// atexit handlers run either, so this can end the process from deep inside a modal loop.
[[noreturn]] void Fail(const std::string& reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "script: line %d: %s\n", g_lineNumber, reason.c_str());
    std::fflush(stderr);
    _exit(2);
}

void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// False means the end of the script, while a blank line gives true with an empty string.
bool ReadLine(std::string* line) {
    line->clear();
    if (!g_script) return false;
    int c;
    bool any = false;
    while ((c = std::fgetc(g_script)) != EOF) {
        any = true;
        if (c == '\n') return true;
        line->push_back((char)c);
    }
    // A last line without a newline still counts: "a\nb" gives "a", then "b", then false.
    return any;
}

// The backslash is doubled as well, so a real newline prints as \n and a backslash followed by an
// n prints as \\n, and the two stay distinct.
std::string Escaped(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) {
        switch (c) {
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        case u'\\': out += u"\\\\"; break;
        default: out += c;
        }
    }
    return Utf8FromUtf16(out);
}

// Works on the UTF-8 bytes before converting; that cannot split a character, since the backslash
// byte never occurs inside a multi-byte sequence.
std::u16string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) Fail("a lone \\ at the end of the text");
        switch (text[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: Fail(std::string("unknown escape \\") + text[i]);
        }
    }
    return Utf16FromUtf8(out);
}

// Accepts decimal digits with an optional leading minus, and leaves value untouched on failure. At
// most nine characters are allowed, so the largest number is 999999999 and strtol cannot overflow.
// A lone "-", "+5" and " 5" are refused, and "007" gives 7.
bool ParseInt(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text.size() > 9) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); j++)
        if (text[j] < '0' || text[j] > '9') return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    *value = (int)v;
    return true;
}

// The words of the arguments, split at spaces.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') i++;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') i++;
        // Trailing spaces leave i equal to start, so no empty word is added. Tabs do not separate
        // words.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

POINT ScreenPoint(const std::string& args, const char* verb) {
    std::vector<std::string> w = Words(args);
    int x, y;
    // The tests run left to right and Fail does not return, so x and y are both set whenever the
    // return below is reached.
    if (w.size() != 2 || !ParseInt(w[0], 0, kScreenWidth - 1, &x) || !ParseInt(w[1], 0, kScreenHeight - 1, &y))
        Fail(std::string(verb) + " needs X Y on the screen (0..239, 0..319)");
    return POINT{x, y};
}

// The midpoint rounds down for positive coordinates: edges 10 and 31 give 20, which lies inside
// the rectangle.
void TapCentre(const RECT& r) {
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    InputStylus(WM_LBUTTONDOWN, x, y);
    InputStylus(WM_LBUTTONUP, x, y);
}

struct KeyName {
    const char* name;
    UINT virtualKey;
};

const KeyName kKeyNames[] = {
    {"RETURN", VK_RETURN}, {"BACK", VK_BACK}, {"DELETE", VK_DELETE}, {"LEFT", VK_LEFT},
    {"RIGHT", VK_RIGHT},   {"UP", VK_UP},     {"DOWN", VK_DOWN},     {"HOME", VK_HOME},
    {"END", VK_END},       {"TAB", VK_TAB},   {"ESCAPE", VK_ESCAPE}, {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL}, {nullptr, 0},
};

// Key names must match in case, but a single letter may be either: "a" (97) becomes 65, the same
// key as "A". No Shift is implied.
UINT KeyOfName(const std::string& name) {
    for (const KeyName* k = kKeyNames; k->name; k++)
        if (name == k->name) return k->virtualKey;
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z') return (UINT)(c - 32);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return (UINT)c;
    }
    Fail("unknown key '" + name + "'");
}

// The key that types an ASCII character on the usual desktop layout;
// everything else arrives as a packet key (0xE7) carrying its character.
UINT KeyOfCharacter(char16_t c) {
    if (c >= 'a' && c <= 'z') return (UINT)(c - 32);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    // A character's position is its digit: '%' is at index 5, so it gives the key '5'.
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; d++)
        if (c == (char16_t)kShiftedDigits[d]) return (UINT)('0' + d);
    struct Oem {
        char a, b;
        UINT vk;
    };
    // The entry with key code 0 ends the table, so every real entry needs a nonzero code.
    static const Oem kOem[] = {{';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
                               {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
                               {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}, {0, 0, 0}};
    for (const Oem* o = kOem; o->vk; o++)
        if (c == (char16_t)o->a || c == (char16_t)o->b) return o->vk;
    switch (c) {
    case ' ': return VK_SPACE;
    case '\t': return VK_TAB;
    }
    return 0xE7;
}

HWND WindowOfId(const std::string& text) {
    int id;
    // The range takes a 16-bit id written either as signed or as unsigned.
    if (!ParseInt(text, -32768, 65535, &id)) Fail("bad window id '" + text + "'");
    HWND h = ChildByControlId(id);
    if (!h) Fail("no window with id " + text);
    return h;
}

// ---------------------------------------------------------------- the verbs

void Stylus(UINT message, const std::string& args, const char* verb) {
    POINT p = ScreenPoint(args, verb);
    InputStylus(message, p.x, p.y);
}

void VerbTap(const std::string& args) {
    POINT p = ScreenPoint(args, "tap");
    InputStylus(WM_LBUTTONDOWN, p.x, p.y);
    InputStylus(WM_LBUTTONUP, p.x, p.y);
}
void VerbDown(const std::string& args) { Stylus(WM_LBUTTONDOWN, args, "down"); }
void VerbMove(const std::string& args) { Stylus(WM_MOUSEMOVE, args, "move"); }
void VerbUp(const std::string& args) { Stylus(WM_LBUTTONUP, args, "up"); }

UINT OneKey(const std::string& args, const char* verb) {
    std::vector<std::string> w = Words(args);
    if (w.size() != 1) Fail(std::string(verb) + " needs one key name");
    return KeyOfName(w[0]);
}

void VerbKey(const std::string& args) {
    UINT vk = OneKey(args, "key");
    InputKey(WM_KEYDOWN, vk, 0);
    InputKey(WM_KEYUP, vk, 0);
}
void VerbKeyDown(const std::string& args) { InputKey(WM_KEYDOWN, OneKey(args, "keydown"), 0); }
void VerbKeyUp(const std::string& args) { InputKey(WM_KEYUP, OneKey(args, "keyup"), 0); }

// Control goes down before the key and up after it, so it is held for the whole key press.
void VerbCtrl(const std::string& args) {
    UINT vk = OneKey(args, "ctrl");
    InputKey(WM_KEYDOWN, VK_CONTROL, 0);
    InputKey(WM_KEYDOWN, vk, 0);
    InputKey(WM_KEYUP, vk, 0);
    InputKey(WM_KEYUP, VK_CONTROL, 0);
}

// Run cuts only at the first space, so further spaces are typed too. Shift is never sent: "a" and
// "A" press the same key and differ only in the character that goes with the key-down.
void VerbType(const std::string& args) {
    if (args.empty()) Fail("type needs a text");
    std::u16string text = Utf16FromUtf8(args);
    for (char16_t c : text) {
        UINT vk = KeyOfCharacter(c);
        InputKey(WM_KEYDOWN, vk, c);
        InputKey(WM_KEYUP, vk, 0);
    }
}

void VerbMenu(const std::string& args) {
    size_t slash = args.find('/');
    // The first slash divides, so an item may contain slashes but a caption may not. An empty item
    // must be refused, because Pump takes an empty g_pendingMenuItem to mean that no step is owed.
    if (slash == std::string::npos || slash == 0 || slash + 1 == args.size()) Fail("menu needs CAPTION/ITEM");
    std::u16string caption = Utf16FromUtf8(args.substr(0, slash));
    RECT r;
    if (!MenuBarButtonRect(caption, &r)) Fail("no menu bar button '" + args.substr(0, slash) + "'");
    TapCentre(r);
    // The item cannot be tapped yet: the popup opens only once the program has handled the tap on
    // the button, so the next waiting pump call does it.
    g_pendingMenuItem = Utf16FromUtf8(args.substr(slash + 1));
}

void MenuSecondHalf() {
    std::u16string item = g_pendingMenuItem;
    // Cleared before the tap, so that the next pump call reads a new line instead of repeating
    // this step.
    g_pendingMenuItem.clear();
    RECT r;
    if (!MenuPopupItemRect(item, &r)) Fail("no menu item '" + Utf8FromUtf16(item) + "'");
    TapCentre(r);
}

void VerbClip(const std::string& args) { ClipboardPutText(Unescaped(args)); }

void VerbShot(const std::string& args) {
    // The whole argument is the file name, spaces included.
    if (args.empty()) Fail("shot needs a file name");
    if (!SavePng(args.c_str(), ScreenPixels(), kScreenWidth, kScreenHeight)) Fail("cannot write " + args);
}

void VerbPrint(const std::string& args) {
    std::vector<std::string> w = Words(args);
    if (w.empty()) Fail("print needs what to print");
    const std::string& what = w[0];
    bool needsId = what == "text" || what == "sel" || what == "display" || what == "rect";
    // "text" without an id and "focus 5" both fail the first test; "focus a b" passes it and is
    // caught by the second. An unknown single word passes both and reaches the last branch.
    if (needsId != (w.size() == 2) || w.size() > 2) Fail("bad arguments to print " + what);
    if (what == "text") {
        HWND h = WindowOfId(w[1]);
        LRESULT length = SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
        if (length < 0) length = 0;
        // A window's answer is not relied on: the length is held between 0 and 1048576, and the
        // buffer has one unit more for the terminator, which WM_GETTEXT counts in its size but not
        // in its result.
        if (length > (1 << 20)) length = 1 << 20;
        std::u16string text((size_t)length + 1, u'\0');
        LRESULT got = SendMessageW(h, WM_GETTEXT, (WPARAM)text.size(), (LPARAM)text.data());
        if (got < 0) got = 0;
        if (got > length) got = length;
        text.resize((size_t)got);
        Say("text: " + Escaped(text));
    } else if (what == "sel") {
        HWND h = WindowOfId(w[1]);
        // Zeroed first, so a window that ignores EM_GETSEL prints "0 0". The pointers carry full
        // 32-bit positions, where the message's result has only 16 bits for each.
        DWORD start = 0, end = 0;
        SendMessageW(h, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        Say("sel: " + std::to_string(start) + " " + std::to_string(end));
    } else if (what == "focus") {
        HWND f = GetFocus();
        // Prints 0 when no window has the focus.
        Say("focus: " + std::to_string(f ? GetDlgCtrlID(f) : 0));
    } else if (what == "display") {
        Say("display: " + Escaped(GdiDrawnTexts(WindowOfId(w[1]), u" | ")));
    } else if (what == "rect") {
        RECT r{};
        GetWindowRect(WindowOfId(w[1]), &r);
        Say("rect: " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
            std::to_string(r.bottom));
    } else if (what == "clipboard") {
        Say("clipboard: " + Escaped(ClipboardPeekText()));
    } else if (what == "title") {
        HWND f = ForegroundTitleWindow();
        Say("title: " + Escaped(f ? f->text : std::u16string()));
    } else if (what == "opened") {
        Say("opened: " + Escaped(ShellLastRequest()));
    } else {
        Fail("cannot print '" + what + "'");
    }
}

struct Verb {
    const char* name;
    void (*run)(const std::string& args);
};

const Verb kVerbs[] = {
    {"tap", VerbTap},   {"down", VerbDown},       {"move", VerbMove},   {"up", VerbUp},
    {"key", VerbKey},   {"keydown", VerbKeyDown}, {"keyup", VerbKeyUp}, {"ctrl", VerbCtrl},
    {"type", VerbType}, {"menu", VerbMenu},       {"clip", VerbClip},   {"shot", VerbShot},
    {"print", VerbPrint}, {nullptr, nullptr},
};

void Run(const std::string& line) {
    // With no space, substr takes the whole line as the verb and args stays empty; "tap 10 20"
    // gives "tap" and "10 20".
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string args = space == std::string::npos ? std::string() : line.substr(space + 1);
    for (const Verb* v = kVerbs; v->name; v++) {
        if (verb == v->name) {
            v->run(args);
            return;
        }
    }
    Fail("unknown command '" + verb + "'");
}

void Pump(bool wait) {
    // A caller that is only polling must not use up a command.
    if (!wait) return;
    // Comes before reading, so that no other command gets between the two halves of a "menu".
    if (!g_pendingMenuItem.empty()) {
        MenuSecondHalf();
        return;
    }
    if (g_closeSent) {
        // The program still waits for input after it was asked to close.
        PostQuitMessage(0);
        return;
    }
    std::string line;
    while (ReadLine(&line)) {
        g_lineNumber++;
        // Drops the carriage return of a CRLF script, which would otherwise end up in the
        // arguments.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // Leading blanks go, but trailing ones stay and count for "type" and "clip".
        Run(line.substr(first));
        return;
    }
    // Set before InputClose, so any waiting pump call from here on takes the quit branch above.
    g_closeSent = true;
    InputClose();
}

void NoScreen() {}
void NoRaise() {}

// The two null members are the clipboard's get and set: this host has no outside clipboard to
// offer.
const HostOps kHeadlessHost = {"headless", Pump, NoScreen, nullptr, nullptr, NoRaise};

}  // namespace

// An empty variable counts as unset. On failure g_host is left alone and main exits with status 2
// before the layer is set up.
bool HeadlessHostStart() {
    const char* path = std::getenv("VAZUVEVO2_SCRIPT");
    if (path && *path) {
        g_script = std::fopen(path, "rb");
        if (!g_script) {
            std::fprintf(stderr, "script: cannot read %s\n", path);
            return false;
        }
    } else {
        g_script = stdin;
    }
    g_host = &kHeadlessHost;
    return true;
}
