// What the accessibility module's parts share: the mirror of the layer's
// tree (a11y_mirror.cpp keeps it), the ATK objects over it (a11y_atk.cpp)
// and the module's entry and its bridge (a11y_bridge.cpp).
#pragma once

#include <atk/atk.h>

#include <string>
#include <vector>

#include "platform/host/a11y_module.h"
#include "platform/host_seam.h"

// One node of the layer's tree as the readers see it: the node as the last
// walk gave it, its ATK object, and where it hangs.
struct A11ySlot {
    A11yNode node;
    AtkObject* object;
    A11ySlot* parent;   // null: the application's child
    std::vector<A11ySlot*> children;
    std::string text;   // node.text in UTF-8
    int characters;     // its length in characters
    bool seen;          // in the last walk
};

// The application's children (the top-level windows' nodes) and the host's
// window as extents are reckoned from it.
extern std::vector<A11ySlot*> g_a11yTops;
extern A11yWindowView g_a11yView;

// ---------------------------------------------------------------- the objects (a11y_atk.cpp)

// The application object, made at the first call.
AtkObject* A11yAtkApplication();
// A new object for slot, of the type its node asks for: a window (frame,
// dialog, alert), a text (a node with text) or a plain object; it holds
// one reference.
AtkObject* A11yAtkNew(A11ySlot* slot);
// The slot is gone: the object no longer reaches it and says it is defunct.
void A11yAtkDetach(AtkObject* object);
// Whether the slot's node still fits its object's type.
bool A11yAtkFits(const A11ySlot& slot, const A11yNode& node);
// The ATK states of one of the layer's state bits (0: none).
AtkStateType A11yAtkState(DWORD state);
// A UTF-16 offset into text as a character offset.
int A11yCharacterOffset(const std::u16string& text, int units);

// ---------------------------------------------------------------- the mirror (a11y_mirror.cpp)

// The first walk, before the bridge exports anything.
void A11yMirrorStart();
// Takes the layer's events; when any came or changed, walks again and
// tells the readers what differs.
void A11yMirrorRefresh(bool changed);
// Where the slot stands among its parent's children (the application's,
// for a top); -1 when it is not there.
int A11yIndexInParent(const A11ySlot* slot);
