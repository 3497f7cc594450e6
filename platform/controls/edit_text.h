// The text of an edit control without its window: the buffer, the
// selection, the limit, one level of undo, caret movement and line layout.
//
// Invariants kept by every call here (the fuzz and property tests check them):
//  - the text holds no lone surrogate (text that comes in has each one
//    replaced by U+FFFD) and no NUL;
//  - anchor and caret lie within the text and never between the two halves
//    of a surrogate pair;
//  - typing, pasting and replacing the selection never make the text longer
//    than the limit (setting the whole text, as the window text, may);
//  - the undo snapshot obeys the same rules as the current text;
//  - every change of the text is noted in changeHead and changeTail, so a
//    layout can be brought up to date from the changed line alone.
// The window procedure in edit.cpp is a thin layer over these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The limit a new edit control has, and the largest one EM_LIMITTEXT can
// set (EM_LIMITTEXT 0 asks for it).
constexpr size_t kEditDefaultLimit = 30000;
constexpr size_t kEditMaximumLimit = 0x7FFFFFFE;

// changeHead and changeTail when the text is as it was.
constexpr size_t kEditUnchanged = SIZE_MAX;

// What a character or command asks of the clipboard; the caller owns it.
enum EditAction {
    kEditNothing,   // nothing happened
    kEditChanged,   // text, selection or caret changed
    kEditCopy,      // copy the selection to the clipboard
    kEditCut,       // copy the selection, then EditClearSelection
    kEditPaste,     // replace the selection with the clipboard text
};

struct EditText {
    std::u16string text;
    size_t anchor = 0;   // the fixed end of the selection
    size_t caret = 0;    // the moving end, where the caret is drawn
    size_t limit = kEditDefaultLimit;
    bool multiline = false;
    bool readOnly = false;

    // One level of undo: the state before the last change. Undoing swaps it
    // with the current state, so a second undo redoes.
    bool canUndo = false;
    std::u16string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    int lastEdit = 0;           // kind of the last change, for merging a run of typing
    size_t lastEditCaret = 0;   // caret after it

    char16_t pendingHigh = 0;   // a typed high surrogate waiting for its low half
    int goalX = -1;             // column kept across up/down moves, -1 none

    // The text changed since the last EditTakeChange only after its first
    // changeHead units and before its last changeTail units.
    size_t changeHead = kEditUnchanged;
    size_t changeTail = kEditUnchanged;
};

// One displayed line: [start, end) is drawn; next is where the following
// line starts (end plus the "\r\n" that ended it, or end for a wrap).
struct EditLine {
    size_t start;
    size_t end;
    size_t next;
    bool operator==(const EditLine&) const = default;
};

// Width in pixels of one character (one code unit, or a surrogate pair).
typedef int (*EditMeasureFn)(void* context, const char16_t* unit, size_t length);

// The layout of the text for vertical moves and mouse placement. Null
// lines: every "\r\n" ends a line and nothing wraps.
struct EditView {
    const std::vector<EditLine>* lines;
    EditMeasureFn measure;
    void* context;
    int pageLines;   // lines a page up or down moves
};

// Text from outside made safe to hold: stops at the first NUL (length
// (size_t)-1: NUL-terminated), lone surrogates become U+FFFD.
std::u16string EditSanitize(const char16_t* text, size_t length);

size_t EditSelStart(const EditText& e);
size_t EditSelEnd(const EditText& e);
bool EditHasSelection(const EditText& e);
std::u16string EditSelectedText(const EditText& e);

// WM_SETTEXT: the whole text, not held to the limit; caret to the start,
// undo emptied.
void EditSetText(EditText* e, const char16_t* text, size_t length);
// EM_SETSEL: start -1 (any negative) removes the selection and leaves the
// caret; an end that is negative or past the text means the end of the
// text; start above end is swapped, so the anchor is the smaller position
// and the caret the greater; positions inside a surrogate pair widen the
// selection to hold the whole pair.
bool EditSetSel(EditText* e, long start, long end);
// EM_LIMITTEXT: 0 sets kEditMaximumLimit. The text is not shortened.
void EditSetLimit(EditText* e, size_t limit);
// Replace the selection with text, cut to what the limit leaves room for
// (never splitting a surrogate pair). undoable false empties the undo
// buffer. False when nothing changed (no room, or read-only and checked).
bool EditReplaceSelection(EditText* e, const char16_t* text, size_t length, bool undoable);
bool EditClearSelection(EditText* e);   // WM_CLEAR, and the second half of a cut
bool EditUndo(EditText* e);             // false when there is nothing to undo
// Caret to pos (snapped out of a surrogate pair); extend keeps the anchor.
bool EditMoveCaret(EditText* e, size_t pos, bool extend);
void EditEmptyUndo(EditText* e);
// The change of the text since the last call, for EditRelayout: false when
// the text is as it was; else how many units at its start (head) and at
// its end (tail) are as they were. Forgets the change.
bool EditTakeChange(EditText* e, size_t* head, size_t* tail);

// WM_CHAR. Printable characters replace the selection, 8 deletes
// backwards, 13 breaks the line in a multi-line edit; 3, 24, 22 ask for
// copy, cut and paste; 26 undoes. Other control codes do nothing.
EditAction EditChar(EditText* e, char16_t ch);
// WM_KEYDOWN of the arrows, Home, End, Page Up/Down and Delete; shift
// extends the selection, ctrl with Home/End goes to the ends of the text.
// Shift+Delete cuts, Shift+Insert pastes, Ctrl+Insert copies.
EditAction EditKey(EditText* e, unsigned virtualKey, bool shift, bool ctrl, const EditView* view);

// Lays the text out at width pixels (wrap false: only "\r\n" breaks).
// Words wrap at spaces (spaces hang at the end of their line), a word wider
// than the line breaks between characters. Always at least one line.
void EditLayout(const std::u16string& text, int width, bool wrap, EditMeasureFn measure, void* context,
                std::vector<EditLine>* lines);
// Brings lines, the layout at width of the text as it was, up to date with
// text, which differs from it only after its first head units and before
// its last tail units (EditTakeChange). It lays out again from the first
// line whose layout looked at changed text, and stops at the first line
// after the change that starts where an old line started: from there on
// the old lines, moved by the change in length, are the new ones. The
// result equals EditLayout of the whole text.
void EditRelayout(const std::u16string& text, size_t head, size_t tail, int width, bool wrap, EditMeasureFn measure,
                  void* context, std::vector<EditLine>* lines);
// True when EditLayout at width would make more than count lines; lays out
// at most count + 1 of them.
bool EditLayoutExceeds(const std::u16string& text, size_t count, int width, bool wrap, EditMeasureFn measure,
                       void* context);
// The line that shows position pos (a position at a wrap shows at the
// start of the next line).
size_t EditLineOf(const std::vector<EditLine>& lines, size_t pos);
// The x of position pos within its line, from the line's left edge.
int EditXOf(const std::u16string& text, const EditLine& line, size_t pos, EditMeasureFn measure, void* context);
// The position in line nearest to x.
size_t EditPositionAt(const std::u16string& text, const std::vector<EditLine>& lines, size_t lineIndex, int x,
                      EditMeasureFn measure, void* context);
// Length of the character unit starting at pos (2 for a surrogate pair or
// a "\r\n", else 1), and of the one ending at pos.
size_t EditUnitAfter(const std::u16string& text, size_t pos);
size_t EditUnitBefore(const std::u16string& text, size_t pos);
