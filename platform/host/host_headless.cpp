// The headless host: the device screen in memory, input from a script.
//
// The screen has the scale $VAZUVEVO2_SCALE (1 to 4, 1 when unset): "shot"
// writes its physical pixels, while every command's coordinates stay in
// device units.
//
// The script comes from the file named by $VAZUVEVO2_SCRIPT, else from
// standard input, one command a line. A command runs only when the program's
// message loop finds nothing waiting (GetMessageW calls the pump), so each
// command sees the effects of the one before, painting included; this holds
// inside a modal dialog's loop too. Timers never fire here, so the pictures
// do not depend on the clock. At the end of the script the program is asked
// to close; if it is still waiting for input after that, it is told to quit.
// SIGINT and SIGTERM end the script there and then, the same way (as they
// close the desktop host's window), so the program shuts down and saves.
//
// Output lines go to standard output, flushed one by one. A bad command
// prints "vazuvevo2: script: line N: REASON" on standard error and ends the
// process with status 2.
//
// Texts given to "clip" and texts printed by "print" use the escapes \n, \r,
// \t and \\, so every line stays one line. "menu CAPTION/ITEM" works in two
// steps: it taps the menu bar button, lets the program open the popup, and
// taps the item the next time the queue is empty. "print message" prints
// the text of the message box that is open ("message: none" without one);
// at the end of the script a box still open is dismissed.
//
// "key NAME" presses and releases a key, "keydown NAME" and "keyup NAME"
// do one half; "ctrl NAME" and "alt NAME" press it with Ctrl or Alt held.
// NAME is a letter, a digit, or one of RETURN BACK DELETE LEFT RIGHT UP
// DOWN HOME END TAB ESCAPE SHIFT CONTROL MENU (Alt) SPACE F6 F10. "type
// TEXT" types each character as its key on the usual layout would, so
// "keydown MENU", "type @", "keyup MENU" is a layout's AltGr typing "@".
//
// "print a11y" prints the accessibility tree (A11yBuildTree), one node a
// line, two spaces of indent per depth:
//
//   ROLE "NAME"[ description="D"][ text="T"[ caret=C sel=S,E]][ live=L]
//       states=S1,S2 bounds=X,Y,W,H[ actions=A1,A2]
//
// (one line; fields in that order, separated by one space). ROLE is
// A11yRoleName's, spaces and all: it ends at the first ' "'. Quoted texts
// are escaped as above, with \" for a quote. text, with caret and sel
// (UTF-16 offsets) when the node has a caret, appears only for a node that
// holds a text; live is "polite" or "assertive"; states are named in the
// order focused, focusable, pressed, disabled, showing ("none" for none);
// bounds are x, y, width, height in device units on the screen; actions
// are among press, open, close. "act ACTION [ROLE ]"NAME"" runs the action
// of the first node in the tree with that name (and role) that offers it,
// and is refused when there is none or the node is disabled. "print
// announcements" takes the queued announcements and prints each as
// 'announce: LIVE "TEXT"', or "announce: none"; "print events" takes every
// queued event and prints each as "event: EVENT ID PART" (A11yEventName's
// word, the window's control id, 0 for a top-level window, and the part),
// or "event: none". Either drops what the other would print.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/environment.h"
#include "platform/core/hosttext.h"
#include "platform/host/close_signals.h"
#include "platform/host_seam.h"

namespace {

// The script is read straight from its descriptor, so a wait for the next
// line can notice a signal: it waits a tenth of a second at a time.
int g_scriptFd = -1;
char g_scriptBuffer[4096];
size_t g_scriptHave;
size_t g_scriptAt;
volatile sig_atomic_t g_signalled;
int g_lineNumber;
bool g_closeSent;
std::u16string g_pendingMenuItem;   // the second half of a "menu" command

// What a command is given and gives back: its arguments, whether it may
// write files, the lines it prints, and the reason it was refused.
struct Command {
    std::string args;
    bool allowFiles;
    std::string* printed;
    std::string error;
    bool Fail(const std::string& reason) {
        if (error.empty()) error = reason;
        return false;
    }
    void Say(const std::string& line) { *printed += line + "\n"; }
};

// The next byte of the script; false at its end, on a read error, or when a
// signal asks the program to close.
bool NextScriptByte(char* c) {
    if (g_signalled) return false;
    while (g_scriptAt == g_scriptHave) {
        if (g_signalled || g_scriptFd < 0) return false;
        pollfd p{g_scriptFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t got = read(g_scriptFd, g_scriptBuffer, sizeof g_scriptBuffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        g_scriptHave = static_cast<size_t>(got);
        g_scriptAt = 0;
    }
    *c = g_scriptBuffer[g_scriptAt++];
    return true;
}

bool ReadLine(std::string* line) {
    line->clear();
    char c;
    bool any = false;
    while (NextScriptByte(&c)) {
        any = true;
        if (c == '\n') return true;
        line->push_back(c);
    }
    return any && !g_signalled;
}

void OnSignal(int) { g_signalled = 1; }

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

// quote: \" stands for a quote too, as in the quoted texts of "print a11y".
bool Unescaped(Command& c, const std::string& text, std::u16string* result, bool quote = false) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return c.Fail("a lone \\ at the end of the text");
        switch (text[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"':
            if (!quote) return c.Fail("unknown escape \\\"");
            out += '"';
            break;
        default: return c.Fail(std::string("unknown escape \\") + text[i]);
        }
    }
    *result = Utf16FromUtf8(out);
    return true;
}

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
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool ScreenPoint(Command& c, const char* verb, POINT* p) {
    std::vector<std::string> w = Words(c.args);
    int x, y;
    if (w.size() != 2 || !ParseInt(w[0], 0, kScreenWidth - 1, &x) || !ParseInt(w[1], 0, kScreenHeight - 1, &y))
        return c.Fail(std::string(verb) + " needs X Y on the screen (0..239, 0..319)");
    *p = POINT{x, y};
    return true;
}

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
    {"RETURN", VK_RETURN},   {"BACK", VK_BACK}, {"DELETE", VK_DELETE}, {"LEFT", VK_LEFT},
    {"RIGHT", VK_RIGHT},     {"UP", VK_UP},     {"DOWN", VK_DOWN},     {"HOME", VK_HOME},
    {"END", VK_END},         {"TAB", VK_TAB},   {"ESCAPE", VK_ESCAPE}, {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL}, {"MENU", VK_MENU}, {"SPACE", VK_SPACE},   {"F6", VK_F6},
    {"F10", VK_F10},         {nullptr, 0},
};

bool KeyOfName(Command& c, const std::string& name, UINT* vk) {
    for (const KeyName* k = kKeyNames; k->name; k++) {
        if (name == k->name) {
            *vk = k->virtualKey;
            return true;
        }
    }
    if (name.size() == 1) {
        char ch = name[0];
        if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 32);
        if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
            *vk = (UINT)ch;
            return true;
        }
    }
    return c.Fail("unknown key '" + name + "'");
}

bool OneKey(Command& c, const char* verb, UINT* vk) {
    std::vector<std::string> w = Words(c.args);
    if (w.size() != 1) return c.Fail(std::string(verb) + " needs one key name");
    return KeyOfName(c, w[0], vk);
}

// The key that types an ASCII character on the usual desktop layout;
// everything else arrives as a packet key (0xE7) carrying its character.
UINT KeyOfCharacter(char16_t c) {
    if (c >= 'a' && c <= 'z') return (UINT)(c - 32);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; d++)
        if (c == (char16_t)kShiftedDigits[d]) return (UINT)('0' + d);
    struct Oem {
        char a, b;
        UINT vk;
    };
    static const Oem kOem[] = {{';', ':', 0xBA},  {'=', '+', 0xBB}, {',', '<', 0xBC},  {'-', '_', 0xBD},
                               {'.', '>', 0xBE},  {'/', '?', 0xBF}, {'`', '~', 0xC0},  {'[', '{', 0xDB},
                               {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}, {0, 0, 0}};
    for (const Oem* o = kOem; o->vk; o++)
        if (c == (char16_t)o->a || c == (char16_t)o->b) return o->vk;
    switch (c) {
    case ' ': return VK_SPACE;
    case '\t': return VK_TAB;
    }
    return 0xE7;
}

bool WindowOfId(Command& c, const std::string& text, HWND* hwnd) {
    int id;
    if (!ParseInt(text, -32768, 65535, &id)) return c.Fail("bad window id '" + text + "'");
    *hwnd = ChildByControlId(id);
    if (!*hwnd) return c.Fail("no window with id " + text);
    return true;
}

// ---------------------------------------------------------------- the verbs

bool Stylus(Command& c, UINT message, const char* verb) {
    POINT p;
    if (!ScreenPoint(c, verb, &p)) return false;
    InputStylus(message, p.x, p.y);
    return true;
}

bool VerbTap(Command& c) {
    POINT p;
    if (!ScreenPoint(c, "tap", &p)) return false;
    InputStylus(WM_LBUTTONDOWN, p.x, p.y);
    InputStylus(WM_LBUTTONUP, p.x, p.y);
    return true;
}
bool VerbDown(Command& c) { return Stylus(c, WM_LBUTTONDOWN, "down"); }
bool VerbMove(Command& c) { return Stylus(c, WM_MOUSEMOVE, "move"); }
bool VerbUp(Command& c) { return Stylus(c, WM_LBUTTONUP, "up"); }

bool VerbKey(Command& c) {
    UINT vk;
    if (!OneKey(c, "key", &vk)) return false;
    InputKey(WM_KEYDOWN, vk, 0);
    InputKey(WM_KEYUP, vk, 0);
    return true;
}

bool VerbKeyDown(Command& c) {
    UINT vk;
    if (!OneKey(c, "keydown", &vk)) return false;
    InputKey(WM_KEYDOWN, vk, 0);
    return true;
}

bool VerbKeyUp(Command& c) {
    UINT vk;
    if (!OneKey(c, "keyup", &vk)) return false;
    InputKey(WM_KEYUP, vk, 0);
    return true;
}

// The key pressed and released while a modifier is held.
bool WithModifier(Command& c, const char* verb, UINT modifier) {
    UINT vk;
    if (!OneKey(c, verb, &vk)) return false;
    InputKey(WM_KEYDOWN, modifier, 0);
    InputKey(WM_KEYDOWN, vk, 0);
    InputKey(WM_KEYUP, vk, 0);
    InputKey(WM_KEYUP, modifier, 0);
    return true;
}

bool VerbCtrl(Command& c) { return WithModifier(c, "ctrl", VK_CONTROL); }
bool VerbAlt(Command& c) { return WithModifier(c, "alt", VK_MENU); }

bool VerbType(Command& c) {
    if (c.args.empty()) return c.Fail("type needs a text");
    for (char16_t ch : Utf16FromUtf8(c.args)) {
        UINT vk = KeyOfCharacter(ch);
        InputKey(WM_KEYDOWN, vk, ch);
        InputKey(WM_KEYUP, vk, 0);
    }
    return true;
}

bool VerbMenu(Command& c) {
    size_t slash = c.args.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == c.args.size())
        return c.Fail("menu needs CAPTION/ITEM");
    RECT r;
    if (!MenuBarButtonRect(Utf16FromUtf8(c.args.substr(0, slash)), &r))
        return c.Fail("no menu bar button '" + c.args.substr(0, slash) + "'");
    TapCentre(r);
    g_pendingMenuItem = Utf16FromUtf8(c.args.substr(slash + 1));
    return true;
}

bool VerbClip(Command& c) {
    std::u16string text;
    if (!Unescaped(c, c.args, &text)) return false;
    ClipboardPutText(text);
    return true;
}

bool VerbShot(Command& c) {
    if (c.args.empty()) return c.Fail("shot needs a file name");
    if (!c.allowFiles) return true;
    int s = ScreenScale();
    if (!SavePng(c.args.c_str(), ScreenPixels(), kScreenWidth * s, kScreenHeight * s))
        return c.Fail("cannot write " + c.args);
    return true;
}

// ---------------------------------------------------------------- the accessibility tree

std::string Quoted(const std::u16string& text) {
    std::string escaped = Escaped(text);
    std::string out = "\"";
    for (char ch : escaped) {
        if (ch == '"') out += '\\';
        out += ch;
    }
    return out + "\"";
}

const char* const kLiveNames[] = {"off", "polite", "assertive"};

std::string A11yLine(const A11yNode& n) {
    std::string line(2 * (size_t)n.depth, ' ');
    line += std::string(A11yRoleName(n.role)) + " " + Quoted(n.name);
    if (!n.description.empty()) line += " description=" + Quoted(n.description);
    if (n.hasText) {
        line += " text=" + Quoted(n.text);
        if (n.caret >= 0)
            line += " caret=" + std::to_string(n.caret) + " sel=" + std::to_string(n.selStart) + "," +
                    std::to_string(n.selEnd);
    }
    if (n.live > A11Y_LIVE_OFF && n.live <= A11Y_LIVE_ASSERTIVE) line += std::string(" live=") + kLiveNames[n.live];
    std::string states;
    for (DWORD bit = 1; bit <= A11Y_STATE_SHOWING; bit <<= 1) {
        if (!(n.states & bit)) continue;
        if (!states.empty()) states += ",";
        states += A11yStateName(bit);
    }
    line += " states=" + (states.empty() ? std::string("none") : states);
    line += " bounds=" + std::to_string(n.bounds.left) + "," + std::to_string(n.bounds.top) + "," +
            std::to_string(n.bounds.right - n.bounds.left) + "," + std::to_string(n.bounds.bottom - n.bounds.top);
    std::string actions;
    for (int a = 0; a < A11Y_ACTION_COUNT; a++) {
        if (!(n.actions & (1u << a))) continue;
        if (!actions.empty()) actions += ",";
        actions += A11yActionName(a);
    }
    if (!actions.empty()) line += " actions=" + actions;
    return line;
}

// "act ACTION [ROLE ]"NAME"": the action of the first node in the tree
// with that name (and role) that offers it.
bool VerbAct(Command& c) {
    size_t space = c.args.find(' ');
    size_t quote = c.args.find('"');
    if (space == std::string::npos || quote == std::string::npos || quote < space || c.args.size() < quote + 2 ||
        c.args.back() != '"')
        return c.Fail("act needs ACTION [ROLE] \"NAME\"");
    std::string action = c.args.substr(0, space);
    std::string role = c.args.substr(space + 1, quote - space - 1);
    while (!role.empty() && role.back() == ' ') role.pop_back();
    std::u16string name;
    if (!Unescaped(c, c.args.substr(quote + 1, c.args.size() - quote - 2), &name, true)) return false;
    int which = -1;
    for (int a = 0; a < A11Y_ACTION_COUNT; a++)
        if (action == A11yActionName(a)) which = a;
    if (which < 0) return c.Fail("unknown action '" + action + "'");
    for (const A11yNode& n : A11yBuildTree()) {
        if (n.name != name || !(n.actions & (1u << which))) continue;
        if (!role.empty() && role != A11yRoleName(n.role)) continue;
        if (!A11yDoAction(n.window, n.part, which)) return c.Fail("cannot " + action + " " + Quoted(name) + " now");
        return true;
    }
    return c.Fail("no node " + Quoted(name) + " to " + action);
}

bool VerbPrint(Command& c) {
    std::vector<std::string> w = Words(c.args);
    if (w.empty()) return c.Fail("print needs what to print");
    const std::string& what = w[0];
    bool needsId = what == "text" || what == "sel" || what == "display" || what == "rect";
    if (needsId != (w.size() == 2) || w.size() > 2) return c.Fail("bad arguments to print " + what);
    HWND h = nullptr;
    if (needsId && !WindowOfId(c, w[1], &h)) return false;
    if (what == "text") {
        LRESULT length = SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
        if (length < 0) length = 0;
        if (length > (1 << 20)) length = 1 << 20;
        std::u16string text((size_t)length + 1, u'\0');
        LRESULT got = SendMessageW(h, WM_GETTEXT, (WPARAM)text.size(), (LPARAM)text.data());
        if (got < 0) got = 0;
        if (got > length) got = length;
        text.resize((size_t)got);
        c.Say("text: " + Escaped(text));
    } else if (what == "sel") {
        DWORD start = 0, end = 0;
        SendMessageW(h, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        c.Say("sel: " + std::to_string(start) + " " + std::to_string(end));
    } else if (what == "focus") {
        HWND f = GetFocus();
        c.Say("focus: " + std::to_string(f ? GetDlgCtrlID(f) : 0));
    } else if (what == "display") {
        c.Say("display: " + Escaped(GdiDrawnTexts(h, u" | ")));
    } else if (what == "rect") {
        RECT r{};
        GetWindowRect(h, &r);
        c.Say("rect: " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
              std::to_string(r.bottom));
    } else if (what == "clipboard") {
        c.Say("clipboard: " + Escaped(ClipboardPeekText()));
    } else if (what == "title") {
        c.Say("title: " + Escaped(WindowTitleText(ForegroundTitleWindow())));
    } else if (what == "opened") {
        c.Say("opened: " + Escaped(ShellLastRequest()));
    } else if (what == "a11y") {
        for (const A11yNode& n : A11yBuildTree()) c.Say(A11yLine(n));
    } else if (what == "announcements") {
        // Taken from the queue: each is printed once.
        bool any = false;
        A11yEvent e;
        while (A11yTakeEvent(&e)) {
            if (e.event != EVENT_OBJECT_LIVEREGIONCHANGED) continue;
            c.Say(std::string("announce: ") + kLiveNames[e.live <= A11Y_LIVE_ASSERTIVE ? e.live : 0] + " " +
                  Quoted(e.announcement));
            any = true;
        }
        if (!any) c.Say("announce: none");
    } else if (what == "events") {
        // Taken from the queue, each as the event, the window's control id
        // (0 for a top-level window or one gone since) and the part.
        bool any = false;
        A11yEvent e;
        while (A11yTakeEvent(&e)) {
            c.Say(std::string("event: ") + A11yEventName(e.event) + " " +
                  std::to_string(IsWindow(e.window) ? GetDlgCtrlID(e.window) : 0) + " " + std::to_string(e.part));
            any = true;
        }
        if (!any) c.Say("event: none");
    } else if (what == "message") {
        std::u16string text;
        c.Say(MessageBoxOpen(&text) ? "message: " + Escaped(text) : std::string("message: none"));
    } else {
        return c.Fail("cannot print '" + what + "'");
    }
    return true;
}

struct Verb {
    const char* name;
    bool (*run)(Command& c);
};

const Verb kVerbs[] = {
    {"tap", VerbTap},   {"down", VerbDown},       {"move", VerbMove},   {"up", VerbUp},
    {"key", VerbKey},   {"keydown", VerbKeyDown}, {"keyup", VerbKeyUp}, {"ctrl", VerbCtrl},
    {"alt", VerbAlt},   {"type", VerbType},       {"menu", VerbMenu},   {"clip", VerbClip},
    {"shot", VerbShot}, {"print", VerbPrint},     {"act", VerbAct},     {nullptr, nullptr},
};

void Finish(const std::string& printed, const std::string& error) {
    std::fputs(printed.c_str(), stdout);
    std::fflush(stdout);
    if (error.empty()) return;
    std::fprintf(stderr, "vazuvevo2: script: line %d: %s\n", g_lineNumber, error.c_str());
    std::fflush(stderr);
    _exit(2);
}

bool MenuSecondHalf(std::string* error) {
    std::u16string item = g_pendingMenuItem;
    g_pendingMenuItem.clear();
    RECT r;
    if (!MenuPopupItemRect(item, &r)) {
        *error = "no menu item '" + Utf8FromUtf16(item) + "'";
        return false;
    }
    TapCentre(r);
    return true;
}

void Pump(bool wait) {
    if (!wait) return;
    std::string printed, error;
    if (HeadlessPendingStep(&error)) {
        Finish(printed, error);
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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        error = HeadlessRunCommand(line.substr(first), true, &printed);
        Finish(printed, error);
        return;
    }
    // A message box still open would wait for ever: it is dismissed first.
    g_closeSent = true;
    MessageBoxDismiss();
    InputClose();
}

void NoScreen() {}
void NoRaise() {}

// The headless host opens nothing: ShellExecuteEx only records the request.
const HostOps kHeadlessHost = {"headless", Pump, NoScreen, nullptr, nullptr, NoRaise, nullptr};

}   // namespace

std::string HeadlessRunCommand(const std::string& line, bool allowFiles, std::string* printed) {
    Command c{std::string(), allowFiles, printed, std::string()};
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    c.args = space == std::string::npos ? std::string() : line.substr(space + 1);
    for (const Verb* v = kVerbs; v->name; v++)
        if (verb == v->name) return v->run(c) ? std::string() : c.error;
    return "unknown command '" + verb + "'";
}

bool HeadlessStepPending() { return !g_pendingMenuItem.empty(); }

bool HeadlessPendingStep(std::string* error) {
    if (g_pendingMenuItem.empty()) return false;
    MenuSecondHalf(error);
    return true;
}

bool HeadlessHostStart() {
    int scale = ScaleFromEnvironment();
    if (scale < 0) {
        std::fprintf(stderr, "vazuvevo2: VAZUVEVO2_SCALE must be 1 to %d\n", kMaxScale);
        return false;
    }
    ScreenSetScale(scale ? scale : 1);
    const char* path = EnvironmentValue(EnvName::kVazuvevo2Script);
    if (path && *path) {
        g_scriptFd = open(path, O_RDONLY | O_CLOEXEC);
        if (g_scriptFd < 0) {
            std::fprintf(stderr, "vazuvevo2: cannot read the script %s\n", path);
            return false;
        }
    } else {
        g_scriptFd = STDIN_FILENO;
    }
    CatchCloseSignals(OnSignal);
    g_host = &kHeadlessHost;
    return true;
}
