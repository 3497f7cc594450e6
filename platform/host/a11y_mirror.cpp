// The mirror of the layer's tree that the ATK objects read, and the events
// that tell the readers what changed: each walk (A11yBuildTree) is matched
// to the last by window and part, so a node keeps its object while it
// lives, and what differs is signalled as GTK's objects would signal it.
//
//  - a node that appears: children-changed::add on its parent (only the
//    top of a new subtree); a window (frame, dialog, alert) also "create";
//  - a node that goes: children-changed::remove, defunct; a window "destroy";
//  - name and description: property changes (atk_object_set_name);
//  - text: text-remove and text-insert of the part that changed, the
//    caret's move and a selection's change;
//  - states: state-change (a focus that moved is state-changed:focused);
//  - the window on top: "activate" (and "deactivate" for the one before).
//
// The layer's live-region events (a new answer) say the answer again even
// when its text did not change, so the same answer twice is heard twice.
#include <cassert>
#include <map>
#include <utility>

#include "platform/core/hosttext.h"
#include "platform/host/a11y_atk.h"

namespace {

using Key = std::pair<HWND, int>;
std::map<Key, A11ySlot*> g_slots;
A11ySlot* g_active;   // the window on top at the last walk

void SetText(A11ySlot* slot) {
    slot->text = slot->node.hasText ? Utf8FromUtf16(slot->node.text) : std::string();
    slot->characters = (int)g_utf8_strlen(slot->text.c_str(), -1);
}

void SetNames(A11ySlot* slot) {
    atk_object_set_name(slot->object, Utf8FromUtf16(slot->node.name).c_str());
    atk_object_set_description(slot->object, Utf8FromUtf16(slot->node.description).c_str());
}

AtkObject* ParentObject(const A11ySlot* slot) { return slot->parent ? slot->parent->object : A11yAtkApplication(); }

bool IsWindowObject(const A11ySlot* slot) { return ATK_IS_WINDOW(slot->object); }

// The text's change as one removal and one insertion between the common
// start and end (in characters).
void SignalText(A11ySlot* slot, const std::string& before, int beforeCharacters) {
    const char* a = before.c_str();
    const char* b = slot->text.c_str();
    int start = 0;
    while (start < beforeCharacters && start < slot->characters &&
           g_utf8_get_char(g_utf8_offset_to_pointer(a, start)) == g_utf8_get_char(g_utf8_offset_to_pointer(b, start)))
        start++;
    int tail = 0;
    while (tail < beforeCharacters - start && tail < slot->characters - start &&
           g_utf8_get_char(g_utf8_offset_to_pointer(a, beforeCharacters - 1 - tail)) ==
               g_utf8_get_char(g_utf8_offset_to_pointer(b, slot->characters - 1 - tail)))
        tail++;
    const int removed = beforeCharacters - start - tail, inserted = slot->characters - start - tail;
    if (removed > 0) {
        gchar* gone = g_utf8_substring(a, start, start + removed);
        g_signal_emit_by_name(slot->object, "text-remove", start, removed, gone);
        g_free(gone);
    }
    if (inserted > 0) {
        gchar* added = g_utf8_substring(b, start, start + inserted);
        g_signal_emit_by_name(slot->object, "text-insert", start, inserted, added);
        g_free(added);
    }
}

// The whole text again: a live node that announced itself unchanged.
void SignalSameText(A11ySlot* slot) {
    if (slot->characters == 0) return;
    g_signal_emit_by_name(slot->object, "text-remove", 0, slot->characters, slot->text.c_str());
    g_signal_emit_by_name(slot->object, "text-insert", 0, slot->characters, slot->text.c_str());
}

void SignalStates(A11ySlot* slot, DWORD before) {
    const DWORD after = slot->node.states;
    for (DWORD bit = 1; bit <= A11Y_STATE_SHOWING; bit <<= 1) {
        if ((before & bit) == (after & bit)) continue;
        const bool on = (after & bit) != 0;
        if (bit == A11Y_STATE_DISABLED) {
            atk_object_notify_state_change(slot->object, ATK_STATE_ENABLED, !on);
            atk_object_notify_state_change(slot->object, ATK_STATE_SENSITIVE, !on);
            continue;
        }
        atk_object_notify_state_change(slot->object, A11yAtkState(bit), on);
        if (bit == A11Y_STATE_SHOWING) atk_object_notify_state_change(slot->object, ATK_STATE_VISIBLE, on);
        if (bit == A11Y_STATE_PRESSED && slot->node.role == A11Y_ROLE_TOGGLE_BUTTON)
            atk_object_notify_state_change(slot->object, ATK_STATE_CHECKED, on);
    }
}

// What changed in a node that lived through the walk.
void SignalChanges(A11ySlot* slot, const A11yNode& before, const std::string& beforeText, int beforeCharacters) {
    const A11yNode& n = slot->node;
    if (n.name != before.name) atk_object_set_name(slot->object, Utf8FromUtf16(n.name).c_str());
    if (n.description != before.description)
        atk_object_set_description(slot->object, Utf8FromUtf16(n.description).c_str());
    if (n.hasText && n.text != before.text) SignalText(slot, beforeText, beforeCharacters);
    if (n.hasText && n.caret >= 0 && (n.caret != before.caret || n.text != before.text))
        g_signal_emit_by_name(slot->object, "text-caret-moved", A11yCharacterOffset(n.text, n.caret));
    if (n.hasText && (n.selStart != before.selStart || n.selEnd != before.selEnd))
        g_signal_emit_by_name(slot->object, "text-selection-changed");
    SignalStates(slot, before.states);
}

// One walk: the slots are matched, made and dropped, the children lists
// made anew, then every difference signalled.
void Walk(const std::vector<Key>& liveRegions) {
    std::vector<A11yNode> tree = A11yBuildTree();
    struct Before {
        A11ySlot* slot;
        A11yNode node;
        std::string text;
        int characters;
        bool fresh;
    };
    std::vector<Before> befores;
    befores.reserve(tree.size());
    std::vector<A11ySlot*> gone;
    for (auto& entry : g_slots) entry.second->seen = false;
    std::vector<A11ySlot*> bySlot(tree.size());
    for (size_t i = 0; i < tree.size(); i++) {
        const A11yNode& node = tree[i];
        const Key key{node.window, node.part};
        auto found = g_slots.find(key);
        A11ySlot* slot = found == g_slots.end() ? nullptr : found->second;
        if (slot && !A11yAtkFits(*slot, node)) {
            gone.push_back(slot);   // the same window now another kind of node
            g_slots.erase(found);
            slot = nullptr;
        }
        if (slot) {
            befores.push_back(Before{slot, slot->node, slot->text, slot->characters, false});
            slot->node = node;
        } else {
            slot = new A11ySlot{node, nullptr, nullptr, {}, std::string(), 0, false};
            slot->object = A11yAtkNew(slot);
            g_slots[key] = slot;
            befores.push_back(Before{slot, node, std::string(), 0, true});
        }
        slot->seen = true;
        SetText(slot);
        bySlot[i] = slot;
    }
    // Where each dropped node hung, to say so before the lists change.
    for (auto it = g_slots.begin(); it != g_slots.end();) {
        if (it->second->seen) {
            ++it;
            continue;
        }
        gone.push_back(it->second);
        it = g_slots.erase(it);
    }
    for (A11ySlot* slot : gone) {
        int at = A11yIndexInParent(slot);
        if (IsWindowObject(slot)) g_signal_emit_by_name(slot->object, "destroy");
        if (at >= 0) g_signal_emit_by_name(ParentObject(slot), "children-changed::remove", at, slot->object);
    }
    // The new lists.
    g_a11yTops.clear();
    for (A11ySlot* slot : bySlot) slot->children.clear();
    for (size_t i = 0; i < tree.size(); i++) {
        A11ySlot* slot = bySlot[i];
        assert(tree[i].parent < (int)i);   // depth-first: a parent comes first
        A11ySlot* parent = tree[i].parent >= 0 ? bySlot[(size_t)tree[i].parent] : nullptr;
        const bool moved = slot->parent != parent;
        slot->parent = parent;
        (parent ? parent->children : g_a11yTops).push_back(slot);
        if (moved || befores[i].fresh) atk_object_set_parent(slot->object, ParentObject(slot));
    }
    for (A11ySlot* slot : gone) {
        if (slot == g_active) g_active = nullptr;
        A11yAtkDetach(slot->object);
        g_object_unref(slot->object);
        delete slot;
    }
    // What differs, parents first (the walk's order).
    for (size_t i = 0; i < tree.size(); i++) {
        Before& b = befores[i];
        A11ySlot* slot = b.slot;
        if (b.fresh) {
            SetNames(slot);
            const bool parentFresh = tree[i].parent >= 0 && befores[(size_t)tree[i].parent].fresh;
            if (!parentFresh)
                g_signal_emit_by_name(ParentObject(slot), "children-changed::add", A11yIndexInParent(slot),
                                      slot->object);
            if (IsWindowObject(slot)) g_signal_emit_by_name(slot->object, "create");
            if (slot->node.states & A11Y_STATE_FOCUSED)
                atk_object_notify_state_change(slot->object, ATK_STATE_FOCUSED, TRUE);
            continue;
        }
        SignalChanges(slot, b.node, b.text, b.characters);
        if (slot->node.hasText && slot->node.text == b.node.text)
            for (const Key& k : liveRegions)
                if (k == Key{slot->node.window, slot->node.part}) SignalSameText(slot);
    }
    // The window on top is the active one.
    A11ySlot* top = nullptr;
    for (size_t i = g_a11yTops.size(); i-- > 0;)
        if (IsWindowObject(g_a11yTops[i])) {
            top = g_a11yTops[i];
            break;
        }
    if (top != g_active) {
        if (g_active) {
            atk_object_notify_state_change(g_active->object, ATK_STATE_ACTIVE, FALSE);
            g_signal_emit_by_name(g_active->object, "deactivate");
        }
        g_active = top;
        if (top) {
            atk_object_notify_state_change(top->object, ATK_STATE_ACTIVE, TRUE);
            g_signal_emit_by_name(top->object, "activate");
        }
    }
}

}   // namespace

int A11yIndexInParent(const A11ySlot* slot) {
    const std::vector<A11ySlot*>& siblings = slot->parent ? slot->parent->children : g_a11yTops;
    for (size_t i = 0; i < siblings.size(); i++)
        if (siblings[i] == slot) return (int)i;
    return -1;
}

void A11yMirrorStart() {
    A11yAtkApplication();
    A11yEvent e;
    while (A11yTakeEvent(&e)) {
    }
    Walk({});
}

void A11yMirrorRefresh(bool changed) {
    std::vector<Key> liveRegions;
    A11yEvent e;
    bool any = false;
    while (A11yTakeEvent(&e)) {
        any = true;
        if (e.event == EVENT_OBJECT_LIVEREGIONCHANGED) liveRegions.push_back(Key{e.window, e.part});
    }
    if (any || changed) Walk(liveRegions);
}
