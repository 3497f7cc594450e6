// The accessibility tree and its events: the walk over the live windows
// that asks each to describe itself (WM_GETOBJECT, the contract in
// winapi.h), the actions a reader runs through the tree, and the queue of
// what NotifyWinEvent reported, for the hosts to read.
//
// The layer keeps no tree between walks: every walk asks the windows
// afresh, so the tree is never out of step with what they show, and a run
// that nobody reads pays only for the events it queues.
#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/wm/windowrecord.h"

namespace {

constexpr int kMaxParts = 256;   // a window that never answers FALSE stops here

const char* const kRoleNames[A11Y_ROLE_COUNT] = {
    "none", "frame",       "panel",         "dialog",   "alert", "label",     "icon",
    "text", "push button", "toggle button", "menu bar", "menu",  "menu item", "status bar",
};

const char* const kActionNames[A11Y_ACTION_COUNT] = {"press", "open", "close"};

struct EventName {
    DWORD event;
    const char* name;
};

const EventName kEventNames[] = {
    {EVENT_OBJECT_FOCUS, "focus"},
    {EVENT_OBJECT_VALUECHANGE, "value"},
    {EVENT_OBJECT_TEXTSELECTIONCHANGED, "selection"},
    {EVENT_OBJECT_DESCRIPTIONCHANGE, "description"},
    {EVENT_OBJECT_NAMECHANGE, "name"},
    {EVENT_OBJECT_STATECHANGE, "state"},
    {EVENT_OBJECT_LIVEREGIONCHANGED, "live"},
    {EVENT_SYSTEM_ALERT, "alert"},
    {EVENT_SYSTEM_DIALOGSTART, "dialog start"},
    {EVENT_SYSTEM_DIALOGEND, "dialog end"},
    {EVENT_SYSTEM_MENUPOPUPSTART, "menu start"},
    {EVENT_SYSTEM_MENUPOPUPEND, "menu end"},
    {0, nullptr},
};

std::deque<A11yEvent> g_events;

std::u16string Units(const WCHAR* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n]) n++;
    return std::u16string(text, n);
}

// What the layer knows of a window before it asks: the window's node, or a
// part's, which starts from the window's showing and disabled states.
void Prefill(WindowRecord* w, int part, A11YNODE* node) {
    std::memset(node, 0, sizeof *node);
    node->cbSize = sizeof *node;
    node->caret = -1;
    bool top = IsTopLevel(w);
    DWORD states = 0;
    if (VisibleChain(w->handle)) states |= A11Y_STATE_SHOWING;
    if (!EnabledChain(w->handle)) states |= A11Y_STATE_DISABLED;
    if (part > 0) {
        node->states = states;
        return;
    }
    node->role = top ? A11Y_ROLE_FRAME : A11Y_ROLE_PANEL;
    if (top) A11yCopyText(node->name, A11Y_NAME_UNITS, w->text);
    if (GetFocus() == w->handle) states |= A11Y_STATE_FOCUSED;
    if (w->style & WS_TABSTOP) states |= A11Y_STATE_FOCUSABLE;
    node->states = states;
    int b = BorderWidth(w);
    SIZE client = ClientSizeOf(w);
    SetRect(&node->bounds, -b, -b, client.cx + b, client.cy + b);
}

// Asks the window for one node; false when it has no such part.
bool Describe(WindowRecord* w, int part, A11YNODE* node) {
    Prefill(w, part, node);
    LRESULT described = SendMessageW(w->handle, WM_GETOBJECT, (WPARAM)part, (LPARAM)node);
    if (!described) return part == 0;   // a window that keeps the message is described as it stands
    if (part > 0 && !EnabledChain(w->handle)) node->states |= A11Y_STATE_DISABLED;
    if (part > 0 && !VisibleChain(w->handle)) node->states &= ~(DWORD)A11Y_STATE_SHOWING;
    return true;
}

A11yNode NodeOf(WindowRecord* w, int part, const A11YNODE& d) {
    A11yNode n;
    n.parent = -1;
    n.depth = 0;
    n.window = w->handle;
    n.part = part;
    n.role = d.role < A11Y_ROLE_COUNT ? d.role : A11Y_ROLE_PANEL;
    n.name = Units(d.name, A11Y_NAME_UNITS);
    n.description = Units(d.description, A11Y_DESCRIPTION_UNITS);
    n.hasText = d.hasText != FALSE;
    n.text = n.hasText ? Units(d.text, A11Y_TEXT_UNITS) : std::u16string();
    int length = (int)n.text.size();
    n.caret = n.hasText && d.caret >= 0 ? std::min(d.caret, length) : -1;
    n.selStart = n.hasText ? std::clamp(std::min(d.selStart, d.selEnd), 0, length) : 0;
    n.selEnd = n.hasText ? std::clamp(std::max(d.selStart, d.selEnd), 0, length) : 0;
    n.states = d.states;
    POINT origin = ClientOriginOnScreen(w->handle);
    n.bounds = d.bounds;
    OffsetRect(&n.bounds, origin.x, origin.y);
    n.live = d.live;
    n.actions = 0;
    for (int a = 0; a < A11Y_ACTION_COUNT; a++)
        if (d.actions[a].how != A11Y_DO_NOTHING) n.actions |= 1u << a;
    return n;
}

struct Walk {
    std::vector<A11yNode>* tree;
    std::vector<HWND> tops;     // visible top-level windows, bottom up
    std::vector<HWND> owners;   // what each asked to be listed under
};

int Append(Walk& walk, A11yNode node, int parent) {
    node.parent = parent;
    node.depth = parent < 0 ? 0 : (*walk.tree)[(size_t)parent].depth + 1;
    walk.tree->push_back(node);
    return (int)walk.tree->size() - 1;
}

void WalkWindow(Walk& walk, HWND hwnd, int parent) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w || w->destroying || !(w->style & WS_VISIBLE)) return;
    A11YNODE d;
    Describe(w, 0, &d);
    if (d.role == A11Y_ROLE_NONE) return;
    int self = Append(walk, NodeOf(w, 0, d), parent);
    // Parts name earlier parts as parents: their indexes in the tree so far.
    std::vector<int> parts{self};
    for (int part = 1; part < kMaxParts && WindowOf(hwnd); part++) {
        if (!Describe(w, part, &d)) break;
        int at = d.parent >= 0 && d.parent < part ? parts[(size_t)d.parent] : self;
        parts.push_back(Append(walk, NodeOf(w, part, d), at));
    }
    std::vector<HWND> children = w->children;
    for (HWND child : children) WalkWindow(walk, child, self);
    for (size_t i = 0; i < walk.tops.size(); i++)
        if (walk.owners[i] == hwnd && walk.tops[i] != hwnd) WalkWindow(walk, walk.tops[i], self);
}

// The window, and the owner it names when it is one of the walk's.
HWND ListedUnder(const Walk& walk, size_t i) {
    HWND owner = walk.owners[i];
    for (size_t j = 0; j < walk.tops.size(); j++)
        if (walk.tops[j] == owner && j != i) return owner;
    return nullptr;
}

}   // namespace

std::vector<A11yNode> A11yBuildTree() {
    std::vector<A11yNode> tree;
    Walk walk{&tree, {}, {}};
    for (HWND h : TopLevelsBottomUp()) {
        WindowRecord* w = WindowOf(h);
        if (!w || w->destroying || !(w->style & WS_VISIBLE)) continue;
        A11YNODE d;
        Describe(w, 0, &d);
        walk.tops.push_back(h);
        walk.owners.push_back(d.owner);
    }
    for (size_t i = 0; i < walk.tops.size(); i++) {
        if (ListedUnder(walk, i)) continue;
        WalkWindow(walk, walk.tops[i], -1);
    }
    return tree;
}

bool A11yDoAction(HWND window, int part, int action) {
    WindowRecord* w = WindowOf(window);
    if (!w || part < 0 || action < 0 || action >= A11Y_ACTION_COUNT) return false;
    A11YNODE d;
    if (!Describe(w, part, &d) || d.role == A11Y_ROLE_NONE) return false;
    if (d.states & A11Y_STATE_DISABLED) return false;
    const A11YACTION& a = d.actions[action];
    HWND target = a.target ? a.target : window;
    if (!IsWindow(target)) return false;
    switch (a.how) {
    case A11Y_DO_TAP: {
        LPARAM at = MAKELPARAM(a.point.x, a.point.y);
        PostMessageW(target, WM_LBUTTONDOWN, 0x0001, at);   // MK_LBUTTON
        PostMessageW(target, WM_LBUTTONUP, 0, at);
        return true;
    }
    case A11Y_DO_POST: PostMessageW(target, a.message, a.wParam, a.lParam); return true;
    default: return false;
    }
}

const char* A11yRoleName(UINT role) { return role < A11Y_ROLE_COUNT ? kRoleNames[role] : "none"; }

const char* A11yActionName(int action) { return action >= 0 && action < A11Y_ACTION_COUNT ? kActionNames[action] : ""; }

const char* A11yStateName(DWORD state) {
    switch (state) {
    case A11Y_STATE_FOCUSED: return "focused";
    case A11Y_STATE_FOCUSABLE: return "focusable";
    case A11Y_STATE_PRESSED: return "pressed";
    case A11Y_STATE_DISABLED: return "disabled";
    case A11Y_STATE_SHOWING: return "showing";
    default: return "";
    }
}

A11YNODE* A11yNodeAsked(WPARAM part, LPARAM lParam) {
    A11YNODE* node = (A11YNODE*)lParam;
    return part == 0 && node && node->cbSize == sizeof(A11YNODE) ? node : nullptr;
}

void A11yCopyText(WCHAR* field, int capacity, const std::u16string& text) {
    if (capacity <= 0) return;
    size_t n = std::min(text.size(), (size_t)capacity - 1);
    std::memcpy(field, text.data(), n * sizeof(WCHAR));
    field[n] = 0;
}

void A11yTapAt(A11YACTION* action, HWND target, const RECT& clientRect) {
    action->how = A11Y_DO_TAP;
    action->target = target;
    action->point = POINT{(clientRect.left + clientRect.right) / 2, (clientRect.top + clientRect.bottom) / 2};
}

const char* A11yEventName(DWORD event) {
    for (const EventName* e = kEventNames; e->name; e++)
        if (e->event == event) return e->name;
    return "other";
}

bool A11yTakeEvent(A11yEvent* event) {
    if (g_events.empty()) return false;
    *event = g_events.front();
    g_events.pop_front();
    return true;
}

void NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild) {
    WindowRecord* w = WindowOf(hwnd);
    if (!w || (idObject != OBJID_CLIENT && idObject != 0) || idChild < 0) return;
    A11yEvent e{event, hwnd, (int)idChild, std::u16string(), A11Y_LIVE_OFF};
    if (event == EVENT_OBJECT_LIVEREGIONCHANGED) {
        // Said as it is now: text (else name), then the description.
        A11YNODE d;
        if (!Describe(w, (int)idChild, &d) || d.live == A11Y_LIVE_OFF) return;
        e.announcement = d.hasText ? Units(d.text, A11Y_TEXT_UNITS) : Units(d.name, A11Y_NAME_UNITS);
        std::u16string description = Units(d.description, A11Y_DESCRIPTION_UNITS);
        if (!description.empty()) e.announcement += u", " + description;
        e.live = d.live;
    }
    if (g_events.size() == (size_t)kA11yEventQueue) g_events.pop_front();
    g_events.push_back(e);
}
