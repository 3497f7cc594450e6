// The ATK objects over the mirror of the layer's tree: what each answers
// atk-bridge when a reader asks (children, states, extents, actions, text).
// Every answer is read from the mirror (a11y_mirror.cpp), never from the
// windows, so a reader's question never runs the program's code; only an
// action posts the messages its tap or command would (A11yDoAction).
//
// ATK is a GObject library and its objects are GObject subclasses: three
// small types, the minimum its idiom asks for. A plain object (the
// application, panels, buttons, menus) with AtkComponent and AtkAction; a
// text (the editor, the answer) that adds AtkText; a window (the frame,
// dialogs, alerts) that adds AtkWindow, whose signals the readers take as
// window events. Each holds a pointer to its slot, cleared when the node is
// gone.
//
// Extents are window pixels at the current scale: device units times
// ScreenScale(), moved by the picture's offset in the window; the screen's
// coordinates add where the host says the window lies (X11 asks the
// server). Wayland has no screen coordinates: there they are the window's.
#include "platform/host/a11y_atk.h"

#include <cstring>

std::vector<A11ySlot*> g_a11yTops;
A11yWindowView g_a11yView;

namespace {

// ---------------------------------------------------------------- the types

struct VzAccessible {
    AtkObject parent;
    A11ySlot* slot;
};
struct VzAccessibleClass {
    AtkObjectClass parent;
};
struct VzText {
    VzAccessible parent;
};
struct VzTextClass {
    VzAccessibleClass parent;
};
struct VzWindow {
    VzAccessible parent;
};
struct VzWindowClass {
    VzAccessibleClass parent;
};

// The application has no slot, nor has an object whose node is gone.
A11ySlot* SlotOf(gpointer object) { return reinterpret_cast<VzAccessible*>(object)->slot; }
bool IsApplication(gpointer object);

constexpr AtkRole kRoles[A11Y_ROLE_COUNT] = {
    ATK_ROLE_UNKNOWN,  ATK_ROLE_FRAME, ATK_ROLE_PANEL,     ATK_ROLE_DIALOG,      ATK_ROLE_ALERT,
    ATK_ROLE_LABEL,    ATK_ROLE_ICON,  ATK_ROLE_TEXT,      ATK_ROLE_PUSH_BUTTON, ATK_ROLE_TOGGLE_BUTTON,
    ATK_ROLE_MENU_BAR, ATK_ROLE_MENU,  ATK_ROLE_MENU_ITEM, ATK_ROLE_STATUSBAR,
};

// A top-level window's own node (a frame, a dialog, an alert): the node an
// AtkWindow stands for.
bool IsWindowNode(const A11yNode& n) {
    return (n.role == A11Y_ROLE_FRAME || n.role == A11Y_ROLE_DIALOG || n.role == A11Y_ROLE_ALERT) && n.part == 0 &&
           n.parent < 0;
}

// ---------------------------------------------------------------- AtkObject

const std::vector<A11ySlot*>* ChildrenOf(gpointer object) {
    if (IsApplication(object)) return &g_a11yTops;
    A11ySlot* slot = SlotOf(object);
    return slot ? &slot->children : nullptr;
}

gint GetNChildren(AtkObject* object) {
    const std::vector<A11ySlot*>* children = ChildrenOf(object);
    return children ? (gint)children->size() : 0;
}

AtkObject* RefChild(AtkObject* object, gint i) {
    const std::vector<A11ySlot*>* children = ChildrenOf(object);
    if (!children || i < 0 || i >= (gint)children->size()) return nullptr;
    return ATK_OBJECT(g_object_ref((*children)[(size_t)i]->object));
}

gint GetIndexInParent(AtkObject* object) {
    A11ySlot* slot = SlotOf(object);
    return slot ? A11yIndexInParent(slot) : -1;
}

AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    if (IsApplication(object)) return set;
    A11ySlot* slot = SlotOf(object);
    if (!slot) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    const A11yNode& n = slot->node;
    for (DWORD bit = 1; bit <= A11Y_STATE_SHOWING; bit <<= 1)
        if ((n.states & bit) && A11yAtkState(bit) != ATK_STATE_INVALID) atk_state_set_add_state(set, A11yAtkState(bit));
    if (!(n.states & A11Y_STATE_DISABLED)) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    }
    if (n.states & A11Y_STATE_SHOWING) atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    if (n.role == A11Y_ROLE_TOGGLE_BUTTON && (n.states & A11Y_STATE_PRESSED))
        atk_state_set_add_state(set, ATK_STATE_CHECKED);
    if (n.role == A11Y_ROLE_TEXT) {
        atk_state_set_add_state(set, ATK_STATE_EDITABLE);
        atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
    }
    if (n.hasText) atk_state_set_add_state(set, ATK_STATE_SELECTABLE_TEXT);
    // The window on top is the active one.
    if (!slot->parent && !g_a11yTops.empty() && g_a11yTops.back() == slot)
        atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    return set;
}

AtkAttributeSet* Attribute(AtkAttributeSet* set, const char* name, const char* value) {
    AtkAttribute* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    a->name = g_strdup(name);
    a->value = g_strdup(value);
    return g_slist_prepend(set, a);
}

// A live node says how it is announced, as a page's live region does.
AtkAttributeSet* GetAttributes(AtkObject* object) {
    A11ySlot* slot = SlotOf(object);
    if (!slot || slot->node.live == A11Y_LIVE_OFF) return nullptr;
    const char* how = slot->node.live == A11Y_LIVE_ASSERTIVE ? "assertive" : "polite";
    AtkAttributeSet* set = Attribute(nullptr, "live", how);
    set = Attribute(set, "container-live", how);
    return Attribute(set, "atomic", "true");
}

// ---------------------------------------------------------------- AtkComponent

POINT ShiftFromWindow(const A11ySlot* slot, AtkCoordType type);

// The node's rectangle in window pixels.
void WindowExtents(const A11ySlot& slot, gint* x, gint* y, gint* width, gint* height) {
    const int s = ScreenScale();
    const POINT offset = g_a11yView.frame ? g_a11yView.frame->offset : POINT{0, 0};
    const RECT& b = slot.node.bounds;
    *x = offset.x + b.left * s;
    *y = offset.y + b.top * s;
    *width = (b.right - b.left) * s;
    *height = (b.bottom - b.top) * s;
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    *x = *y = *width = *height = 0;
    A11ySlot* slot = SlotOf(component);
    if (!slot) return;
    WindowExtents(*slot, x, y, width, height);
    POINT shift = ShiftFromWindow(slot, type);
    *x -= shift.x;
    *y -= shift.y;
}

// What to take from window coordinates to give type's: the parent's corner,
// or minus the window's corner on the screen.
POINT ShiftFromWindow(const A11ySlot* slot, AtkCoordType type) {
    POINT shift{0, 0};
    if (type == ATK_XY_PARENT && slot->parent) {
        gint px, py, pw, ph;
        WindowExtents(*slot->parent, &px, &py, &pw, &ph);
        shift = POINT{px, py};
    } else if (type == ATK_XY_SCREEN && g_a11yView.origin) {
        POINT origin;
        if (g_a11yView.origin(&origin)) shift = POINT{-origin.x, -origin.y};
    }
    return shift;
}

bool Contains(const A11ySlot& slot, gint x, gint y) {
    gint sx, sy, sw, sh;
    WindowExtents(slot, &sx, &sy, &sw, &sh);
    return (slot.node.states & A11Y_STATE_SHOWING) && x >= sx && y >= sy && x < sx + sw && y < sy + sh;
}

// The deepest showing node under the point, the last drawn first.
AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType type) {
    A11ySlot* slot = SlotOf(component);
    if (!slot) return nullptr;
    POINT shift = ShiftFromWindow(slot, type);
    x += shift.x;
    y += shift.y;
    if (!Contains(*slot, x, y)) return nullptr;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (size_t i = slot->children.size(); i-- > 0;)
            if (Contains(*slot->children[i], x, y)) {
                slot = slot->children[i];
                deeper = true;
                break;
            }
    }
    return ATK_OBJECT(g_object_ref(slot->object));
}

void ComponentInit(AtkComponentIface* iface) {
    iface->get_extents = GetExtents;
    iface->ref_accessible_at_point = RefAccessibleAtPoint;
}

// ---------------------------------------------------------------- AtkAction

// The layer's action behind the object's i-th; -1 for none.
int ActionOf(gpointer object, gint i) {
    A11ySlot* slot = SlotOf(object);
    if (!slot || i < 0) return -1;
    for (int a = 0; a < A11Y_ACTION_COUNT; a++)
        if ((slot->node.actions & (1u << a)) && i-- == 0) return a;
    return -1;
}

gint GetNActions(AtkAction* action) {
    A11ySlot* slot = SlotOf(action);
    return slot ? __builtin_popcount(slot->node.actions) : 0;
}

gboolean DoAction(AtkAction* action, gint i) {
    int a = ActionOf(action, i);
    return a >= 0 && A11yDoAction(SlotOf(action)->node.window, SlotOf(action)->node.part, a);
}

const gchar* GetActionName(AtkAction* action, gint i) {
    int a = ActionOf(action, i);
    return a >= 0 ? A11yActionName(a) : nullptr;
}

const gchar* GetActionDescription(AtkAction*, gint) { return ""; }

void ActionInit(AtkActionIface* iface) {
    iface->get_n_actions = GetNActions;
    iface->do_action = DoAction;
    iface->get_name = GetActionName;
    iface->get_localized_name = GetActionName;
    iface->get_description = GetActionDescription;
}

// ---------------------------------------------------------------- AtkText

const A11ySlot* TextSlot(gpointer text) {
    A11ySlot* slot = SlotOf(text);
    return slot && slot->node.hasText ? slot : nullptr;
}

gchar* Substring(const A11ySlot* slot, gint start, gint end) {
    if (!slot) return g_strdup("");
    if (end < 0 || end > slot->characters) end = slot->characters;
    if (start < 0) start = 0;
    if (start > end) start = end;
    return g_utf8_substring(slot->text.c_str(), start, end);
}

gchar* GetText(AtkText* text, gint start, gint end) { return Substring(TextSlot(text), start, end); }

gint GetCharacterCount(AtkText* text) {
    const A11ySlot* slot = TextSlot(text);
    return slot ? slot->characters : 0;
}

gint GetCaretOffset(AtkText* text) {
    const A11ySlot* slot = TextSlot(text);
    if (!slot || slot->node.caret < 0) return -1;
    return A11yCharacterOffset(slot->node.text, slot->node.caret);
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
    const A11ySlot* slot = TextSlot(text);
    if (!slot || offset < 0 || offset >= slot->characters) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(slot->text.c_str(), offset));
}

gint GetNSelections(AtkText* text) {
    const A11ySlot* slot = TextSlot(text);
    return slot && slot->node.selStart != slot->node.selEnd ? 1 : 0;
}

gchar* GetSelection(AtkText* text, gint i, gint* start, gint* end) {
    const A11ySlot* slot = TextSlot(text);
    *start = *end = 0;
    if (!slot || i != 0 || slot->node.selStart == slot->node.selEnd) return nullptr;
    *start = A11yCharacterOffset(slot->node.text, slot->node.selStart);
    *end = A11yCharacterOffset(slot->node.text, slot->node.selEnd);
    return Substring(slot, *start, *end);
}

// The character or the line at offset; any other unit is the whole text.
gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
    const A11ySlot* slot = TextSlot(text);
    const gint count = slot ? slot->characters : 0;
    if (offset < 0) offset = 0;
    if (offset > count) offset = count;
    *start = 0;
    *end = count;
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        *start = offset;
        *end = offset < count ? offset + 1 : offset;
    } else if (granularity == ATK_TEXT_GRANULARITY_LINE && slot) {
        const char* s = slot->text.c_str();
        for (gint i = 0; i < count; i++)
            if (g_utf8_get_char(g_utf8_offset_to_pointer(s, i)) == '\n') {
                if (i < offset) *start = i + 1;
                if (i >= offset) {
                    *end = i + 1;
                    break;
                }
            }
    }
    return Substring(slot, *start, *end);
}

gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    AtkTextGranularity g = boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
                           : boundary == ATK_TEXT_BOUNDARY_LINE_START || boundary == ATK_TEXT_BOUNDARY_LINE_END
                               ? ATK_TEXT_GRANULARITY_LINE
                               : ATK_TEXT_GRANULARITY_PARAGRAPH;
    return GetStringAtOffset(text, offset, g, start, end);
}

void TextInit(AtkTextIface* iface) {
    iface->get_text = GetText;
    iface->get_character_count = GetCharacterCount;
    iface->get_caret_offset = GetCaretOffset;
    iface->get_character_at_offset = GetCharacterAtOffset;
    iface->get_n_selections = GetNSelections;
    iface->get_selection = GetSelection;
    iface->get_string_at_offset = GetStringAtOffset;
    iface->get_text_at_offset = GetTextAtOffset;
}

void WindowInit(AtkWindowIface*) {}

}   // namespace

// GObject's type macros name these by the type's name.
G_DEFINE_TYPE_WITH_CODE(VzAccessible, vz_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
G_DEFINE_TYPE_WITH_CODE(VzText, vz_text, vz_accessible_get_type(), G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))
G_DEFINE_TYPE_WITH_CODE(VzWindow, vz_window, vz_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))

static void vz_accessible_init(VzAccessible* self) { self->slot = nullptr; }
static void vz_accessible_class_init(VzAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = GetNChildren;
    atk->ref_child = RefChild;
    atk->get_index_in_parent = GetIndexInParent;
    atk->ref_state_set = RefStateSet;
    atk->get_attributes = GetAttributes;
}
static void vz_text_init(VzText*) {}
static void vz_text_class_init(VzTextClass*) {}
static void vz_window_init(VzWindow*) {}
static void vz_window_class_init(VzWindowClass*) {}

namespace {

AtkObject* g_application;

bool IsApplication(gpointer object) { return object == g_application; }

}   // namespace

AtkObject* A11yAtkApplication() {
    if (!g_application) {
        g_application = ATK_OBJECT(g_object_new(vz_accessible_get_type(), nullptr));
        atk_object_set_role(g_application, ATK_ROLE_APPLICATION);
        atk_object_set_name(g_application, "vazuvevo2");
    }
    return g_application;
}

AtkObject* A11yAtkNew(A11ySlot* slot) {
    const A11yNode& n = slot->node;
    GType type = IsWindowNode(n) ? vz_window_get_type() : n.hasText ? vz_text_get_type() : vz_accessible_get_type();
    AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
    reinterpret_cast<VzAccessible*>(object)->slot = slot;
    atk_object_set_role(object, kRoles[n.role < A11Y_ROLE_COUNT ? n.role : 0]);
    return object;
}

void A11yAtkDetach(AtkObject* object) {
    reinterpret_cast<VzAccessible*>(object)->slot = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

bool A11yAtkFits(const A11ySlot& slot, const A11yNode& node) {
    GType type = G_OBJECT_TYPE(slot.object);
    bool window = IsWindowNode(node);
    return slot.node.role == node.role && (type == vz_window_get_type()) == window &&
           (type == vz_text_get_type()) == (!window && node.hasText);
}

AtkStateType A11yAtkState(DWORD state) {
    switch (state) {
    case A11Y_STATE_FOCUSED: return ATK_STATE_FOCUSED;
    case A11Y_STATE_FOCUSABLE: return ATK_STATE_FOCUSABLE;
    case A11Y_STATE_PRESSED: return ATK_STATE_PRESSED;
    case A11Y_STATE_SHOWING: return ATK_STATE_SHOWING;
    default: return ATK_STATE_INVALID;   // disabled: the lack of enabled and sensitive
    }
}

int A11yCharacterOffset(const std::u16string& text, int units) {
    int characters = 0;
    for (int i = 0; i < units && i < (int)text.size(); i++)
        if (!(text[(size_t)i] >= 0xDC00 && text[(size_t)i] < 0xE000)) characters++;
    return characters;
}
