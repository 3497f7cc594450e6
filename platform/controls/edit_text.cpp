// The edit control's text model: buffer, selection, limit, undo, caret
// moves and line layout, with no window in sight (see edit_text.h for the
// invariants every call keeps).
#include "platform/controls/edit_text.h"

#include <algorithm>
#include <cassert>

#include "platform/core/utf16.h"

namespace {

enum EditKind { kKindNone = 0, kKindTyping = 1, kKindBackspace = 2, kKindDelete = 3 };

constexpr unsigned kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr unsigned kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E;

// True when pos falls between the halves of a surrogate pair.
bool InsidePair(const std::u16string& t, size_t pos) { return pos > 0 && Utf16PairAt(t, pos - 1); }

size_t SnapDown(const std::u16string& t, size_t pos) {
    pos = std::min(pos, t.size());
    return InsidePair(t, pos) ? pos - 1 : pos;
}

size_t SnapUp(const std::u16string& t, size_t pos) {
    pos = std::min(pos, t.size());
    return InsidePair(t, pos) ? pos + 1 : pos;
}

// Length of the glyph unit at i: a surrogate pair counts as one.
size_t GlyphLength(const std::u16string& t, size_t i) { return Utf16PairAt(t, i) ? 2 : 1; }

int Measure(EditMeasureFn measure, void* context, const char16_t* unit, size_t length) {
    if (!measure) return 1;
    int w = measure(context, unit, length);
    return w > 0 ? w : 0;
}

// Takes the undo snapshot before a change of the given kind; a run of the
// same kind continuing at the caret shares one snapshot.
void Remember(EditText* e, int kind) {
    bool continuing =
        kind != kKindNone && kind == e->lastEdit && e->caret == e->lastEditCaret && e->anchor == e->caret && e->canUndo;
    if (!continuing) {
        e->undoText = e->text;
        e->undoAnchor = e->anchor;
        e->undoCaret = e->caret;
        e->canUndo = true;
    }
}

// The header's invariant on the two ends of the selection: within the text,
// and never between the halves of a surrogate pair.
[[maybe_unused]] bool EndsHold(const EditText& e) {
    return e.anchor <= e.text.size() && e.caret <= e.text.size() && !InsidePair(e.text, e.anchor) &&
           !InsidePair(e.text, e.caret);
}

// Notes, before it happens, that removed units at at are replaced.
void NoteChange(EditText* e, size_t at, size_t removed) {
    assert(at + removed <= e->text.size());
    e->changeHead = std::min(e->changeHead, at);
    e->changeTail = std::min(e->changeTail, e->text.size() - at - removed);
}

// Notes that the whole text is replaced.
void NoteNewText(EditText* e) { e->changeHead = e->changeTail = 0; }

void Changed(EditText* e, int kind) {
    assert(EndsHold(*e));
    e->lastEdit = kind;
    e->lastEditCaret = e->caret;
    e->goalX = -1;
}

// Replaces the selection with already sanitized text, held to the limit.
bool Replace(EditText* e, std::u16string in, int kind, bool undoable) {
    assert(EndsHold(*e));
    size_t s = EditSelStart(*e), t = EditSelEnd(*e);
    size_t keep = e->text.size() - (t - s);
    size_t room = e->limit > keep ? e->limit - keep : 0;
    bool wanted = !in.empty();
    if (in.size() > room) {
        size_t n = room;
        if (n > 0 && Utf16IsHigh(in[n - 1])) n--;   // never keep half a pair
        in.resize(n);
    }
    if (wanted && in.empty()) return false;   // full: the selection stays
    if (!wanted && s == t) return false;      // nothing to remove or insert
    if (undoable) {
        Remember(e, kind);
    } else {
        EditEmptyUndo(e);
    }
    NoteChange(e, s, t - s);
    e->text.replace(s, t - s, in);
    e->anchor = e->caret = s + in.size();
    Changed(e, kind);
    return true;
}

bool EraseSelection(EditText* e) {
    size_t s = EditSelStart(*e), t = EditSelEnd(*e);
    if (s == t) return false;
    Remember(e, kKindNone);
    NoteChange(e, s, t - s);
    e->text.erase(s, t - s);
    e->anchor = e->caret = s;
    Changed(e, kKindNone);
    return true;
}

// The line that starts at ls. read is how far its layout looked: any text
// that agrees with this one before read has the same line there (read past
// the end of the text: only if it is as long, too).
EditLine BreakLine(const std::u16string& text, size_t ls, int width, bool wrap, EditMeasureFn measure, void* context,
                   size_t* read) {
    size_t n = text.size();
    int x = 0;
    size_t brk = std::u16string::npos;   // after the last space, where a word may wrap
    for (size_t i = ls;;) {
        if (i >= n) {
            *read = n + 1;
            return {ls, n, n};
        }
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            *read = i + 2;
            return {ls, i, i + 2};
        }
        size_t u = GlyphLength(text, i);
        if (wrap) {
            int w = Measure(measure, context, text.data() + i, u);
            if (text[i] == u' ') {   // spaces never push a word over: they hang
                brk = i + u;
            } else if (x + w > width && i > ls) {
                // The character that did not fit decided, with the one
                // after it (a pair's second half, or a "\n").
                *read = i + 2;
                size_t end = (brk != std::u16string::npos && brk > ls) ? brk : i;
                return {ls, end, end};
            }
            x += w;
        }
        i += u;
    }
}

// Appends the lines from ls, a line start, to the end of the text, or until
// lines holds most lines.
void LayOut(const std::u16string& text, size_t ls, int width, bool wrap, EditMeasureFn measure, void* context,
            std::vector<EditLine>* lines, size_t most) {
    while (lines->size() < most) {
        size_t read;
        EditLine line = BreakLine(text, ls, width, wrap, measure, context, &read);
        lines->push_back(line);
        if (line.end == text.size()) break;
        ls = line.next;
    }
}

// The lines as "\r\n" alone cuts them, for views without a layout.
std::vector<EditLine> PlainLines(const std::u16string& text) {
    std::vector<EditLine> lines;
    EditLayout(text, 0, false, nullptr, nullptr, &lines);
    return lines;
}

}   // namespace

std::u16string EditSanitize(const char16_t* text, size_t length) {
    std::u16string out;
    if (!text) return out;
    size_t n = 0;
    while (n < length && text[n] != 0) n++;
    out.reserve(n);
    for (size_t i = 0; i < n; i++) {
        char16_t c = text[i];
        if (Utf16PairAt(text, n, i)) {
            out.push_back(c);
            out.push_back(text[++i]);
        } else if (Utf16IsSurrogate(c)) {
            out.push_back(kUtf16Replacement);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

size_t EditSelStart(const EditText& e) { return std::min(e.anchor, e.caret); }
size_t EditSelEnd(const EditText& e) { return std::max(e.anchor, e.caret); }
bool EditHasSelection(const EditText& e) { return e.anchor != e.caret; }

std::u16string EditSelectedText(const EditText& e) {
    size_t s = EditSelStart(e);
    return e.text.substr(s, EditSelEnd(e) - s);
}

void EditSetText(EditText* e, const char16_t* text, size_t length) {
    NoteNewText(e);
    e->text = EditSanitize(text, length);
    e->anchor = e->caret = 0;
    e->pendingHigh = 0;
    EditEmptyUndo(e);
    Changed(e, kKindNone);
}

bool EditSetSel(EditText* e, long start, long end) {
    size_t oldAnchor = e->anchor, oldCaret = e->caret;
    if (start < 0) {
        e->anchor = e->caret;
    } else {
        size_t len = e->text.size();
        size_t s = std::min((size_t)start, len);
        size_t t = (end < 0 || (size_t)end > len) ? len : (size_t)end;
        if (s == t) {
            s = t = SnapDown(e->text, s);
        } else {
            // The smaller position is the fixed end and the caret goes to
            // the greater, whichever order they came in.
            if (s > t) std::swap(s, t);
            s = SnapDown(e->text, s);
            t = SnapUp(e->text, t);
        }
        e->anchor = s;
        e->caret = t;
    }
    Changed(e, kKindNone);
    return e->anchor != oldAnchor || e->caret != oldCaret;
}

void EditSetLimit(EditText* e, size_t limit) {
    e->limit = (limit == 0 || limit > kEditMaximumLimit) ? kEditMaximumLimit : limit;
}

bool EditReplaceSelection(EditText* e, const char16_t* text, size_t length, bool undoable) {
    return Replace(e, EditSanitize(text, length), kKindNone, undoable);
}

bool EditClearSelection(EditText* e) { return EraseSelection(e); }

bool EditUndo(EditText* e) {
    if (!e->canUndo) return false;
    NoteNewText(e);
    std::swap(e->text, e->undoText);
    std::swap(e->anchor, e->undoAnchor);
    std::swap(e->caret, e->undoCaret);
    Changed(e, kKindNone);
    return true;
}

void EditEmptyUndo(EditText* e) {
    e->canUndo = false;
    e->undoText.clear();
    e->undoAnchor = e->undoCaret = 0;
}

bool EditTakeChange(EditText* e, size_t* head, size_t* tail) {
    if (e->changeHead == kEditUnchanged) return false;
    *head = e->changeHead;
    *tail = e->changeTail;
    assert(*head + *tail <= e->text.size());
    e->changeHead = e->changeTail = kEditUnchanged;
    return true;
}

bool EditMoveCaret(EditText* e, size_t pos, bool extend) {
    size_t oldAnchor = e->anchor, oldCaret = e->caret;
    e->caret = SnapDown(e->text, pos);
    if (!extend) e->anchor = e->caret;
    assert(EndsHold(*e));
    e->lastEdit = kKindNone;
    return e->anchor != oldAnchor || e->caret != oldCaret;
}

EditAction EditChar(EditText* e, char16_t ch) {
    char16_t high = e->pendingHigh;
    e->pendingHigh = 0;
    e->goalX = -1;
    switch (ch) {
    case 3: return EditHasSelection(*e) ? kEditCopy : kEditNothing;
    case 24: return (EditHasSelection(*e) && !e->readOnly) ? kEditCut : kEditNothing;
    case 22: return e->readOnly ? kEditNothing : kEditPaste;
    case 26: return (!e->readOnly && EditUndo(e)) ? kEditChanged : kEditNothing;
    case 8:
        if (e->readOnly) return kEditNothing;
        if (EditHasSelection(*e)) return EditClearSelection(e) ? kEditChanged : kEditNothing;
        if (e->caret == 0) return kEditNothing;
        {
            size_t n = EditUnitBefore(e->text, e->caret);
            // The snapshot of a backspace run is the text before its first
            // character went; continuing runs keep it.
            bool continuing = e->lastEdit == kKindBackspace && e->caret == e->lastEditCaret && e->canUndo;
            if (!continuing) Remember(e, kKindNone);
            NoteChange(e, e->caret - n, n);
            e->text.erase(e->caret - n, n);
            e->anchor = e->caret = e->caret - n;
            Changed(e, kKindBackspace);
        }
        return kEditChanged;
    case 13:
        if (!e->multiline || e->readOnly) return kEditNothing;
        return Replace(e, u"\r\n", kKindTyping, true) ? kEditChanged : kEditNothing;
    default: break;
    }
    if (ch < 32 || ch == 127 || e->readOnly) return kEditNothing;
    if (Utf16IsHigh(ch)) {
        e->pendingHigh = ch;
        return kEditNothing;
    }
    if (Utf16IsLow(ch)) {
        if (!high) return kEditNothing;
        char16_t pair[2] = {high, ch};
        return Replace(e, std::u16string(pair, 2), kKindTyping, true) ? kEditChanged : kEditNothing;
    }
    return Replace(e, std::u16string(1, ch), kKindTyping, true) ? kEditChanged : kEditNothing;
}

EditAction EditKey(EditText* e, unsigned vk, bool shift, bool ctrl, const EditView* view) {
    std::vector<EditLine> plain;
    const std::vector<EditLine>* lines = view ? view->lines : nullptr;
    if (!lines) {
        plain = PlainLines(e->text);
        lines = &plain;
    }
    EditMeasureFn measure = view ? view->measure : nullptr;
    void* context = view ? view->context : nullptr;
    const std::u16string& t = e->text;
    bool vertical = vk == kVkUp || vk == kVkDown || vk == kVkPrior || vk == kVkNext;
    int goal = e->goalX;
    bool moved = false;

    switch (vk) {
    case kVkLeft:
        if (EditHasSelection(*e) && !shift) {
            moved = EditMoveCaret(e, EditSelStart(*e), false);
        } else {
            moved = EditMoveCaret(e, e->caret - EditUnitBefore(t, e->caret), shift);
        }
        break;
    case kVkRight:
        if (EditHasSelection(*e) && !shift) {
            moved = EditMoveCaret(e, EditSelEnd(*e), false);
        } else {
            moved = EditMoveCaret(e, e->caret + EditUnitAfter(t, e->caret), shift);
        }
        break;
    case kVkHome: moved = EditMoveCaret(e, ctrl ? 0 : (*lines)[EditLineOf(*lines, e->caret)].start, shift); break;
    case kVkEnd:
        if (ctrl) {
            moved = EditMoveCaret(e, t.size(), shift);
        } else {
            size_t li = EditLineOf(*lines, e->caret);
            const EditLine& line = (*lines)[li];
            size_t pos = line.end;
            // A wrapped line's end shows on the next line: stop before its last character.
            if (line.end == line.next && li + 1 < lines->size() && pos > line.start) {
                pos -= EditUnitBefore(t, pos);
            }
            moved = EditMoveCaret(e, pos, shift);
        }
        break;
    case kVkUp:
    case kVkDown:
    case kVkPrior:
    case kVkNext: {
        size_t li = EditLineOf(*lines, e->caret);
        if (goal < 0) goal = EditXOf(t, (*lines)[li], e->caret, measure, context);
        size_t step = (vk == kVkUp || vk == kVkDown) ? 1 : (size_t)std::max(1, view ? view->pageLines : 1);
        size_t target;
        if (vk == kVkUp || vk == kVkPrior) {
            target = li >= step ? li - step : 0;
        } else {
            target = std::min(li + step, lines->size() - 1);
        }
        if (target == li) {
            moved = shift ? false : EditMoveCaret(e, e->caret, false);
        } else {
            moved = EditMoveCaret(e, EditPositionAt(t, *lines, target, goal, measure, context), shift);
        }
        break;
    }
    case kVkInsert:
        if (shift) return e->readOnly ? kEditNothing : kEditPaste;
        if (ctrl) return EditHasSelection(*e) ? kEditCopy : kEditNothing;
        return kEditNothing;
    case kVkDelete:
        if (e->readOnly) return kEditNothing;
        if (shift) return EditHasSelection(*e) ? kEditCut : kEditNothing;
        e->goalX = -1;
        if (EditHasSelection(*e)) return EditClearSelection(e) ? kEditChanged : kEditNothing;
        {
            bool continuing = e->lastEdit == kKindDelete && e->caret == e->lastEditCaret && e->canUndo;
            size_t n = EditUnitAfter(t, e->caret);
            if (n == 0) return kEditNothing;
            if (!continuing) Remember(e, kKindNone);
            NoteChange(e, e->caret, n);
            e->text.erase(e->caret, n);
            e->anchor = e->caret;
            Changed(e, kKindDelete);
        }
        return kEditChanged;
    default: return kEditNothing;
    }
    e->goalX = vertical ? goal : -1;
    return moved ? kEditChanged : kEditNothing;
}

size_t EditUnitAfter(const std::u16string& t, size_t pos) {
    if (pos >= t.size()) return 0;
    if (t[pos] == u'\r' && pos + 1 < t.size() && t[pos + 1] == u'\n') return 2;
    return GlyphLength(t, pos);
}

size_t EditUnitBefore(const std::u16string& t, size_t pos) {
    pos = std::min(pos, t.size());
    if (pos == 0) return 0;
    if (pos >= 2 && t[pos - 2] == u'\r' && t[pos - 1] == u'\n') return 2;
    if (pos >= 2 && Utf16PairAt(t, pos - 2)) return 2;
    return 1;
}

void EditLayout(const std::u16string& text, int width, bool wrap, EditMeasureFn measure, void* context,
                std::vector<EditLine>* lines) {
    lines->clear();
    LayOut(text, 0, width, wrap, measure, context, lines, SIZE_MAX);
}

void EditRelayout(const std::u16string& text, size_t head, size_t tail, int width, bool wrap, EditMeasureFn measure,
                  void* context, std::vector<EditLine>* lines) {
    assert(!lines->empty());
    size_t n = text.size(), oldLength = lines->back().next;
    assert(head + tail <= n && head + tail <= oldLength);
    // A line before the change stays while its layout looked at unchanged
    // text only. How far a line looks grows from line to line, so the line
    // before the first line to lay out again is the one that must be checked.
    size_t first = EditLineOf(*lines, head);
    while (first > 0) {
        size_t read;
        BreakLine(text, (*lines)[first - 1].start, width, wrap, measure, context, &read);
        if (read <= head) break;
        first--;
    }
    // New lines until one starts in the unchanged tail where an old line
    // started (old is that line's index), or until the end of the text.
    std::vector<EditLine> fresh;
    size_t old = first, ls = (*lines)[first].start;
    for (;;) {
        size_t read;
        EditLine line = BreakLine(text, ls, width, wrap, measure, context, &read);
        fresh.push_back(line);
        if (line.end == n) {
            old = lines->size();
            break;
        }
        ls = line.next;
        if (ls >= n - tail) {
            size_t was = ls + oldLength - n;   // the same place in the old text
            while (old < lines->size() && (*lines)[old].start < was) old++;
            if (old < lines->size() && (*lines)[old].start == was) break;
        }
    }
    for (size_t i = old; i < lines->size(); i++) {
        EditLine& l = (*lines)[i];
        l.start = l.start + n - oldLength;
        l.end = l.end + n - oldLength;
        l.next = l.next + n - oldLength;
    }
    lines->erase(lines->begin() + static_cast<ptrdiff_t>(first), lines->begin() + static_cast<ptrdiff_t>(old));
    lines->insert(lines->begin() + static_cast<ptrdiff_t>(first), fresh.begin(), fresh.end());
}

bool EditLayoutExceeds(const std::u16string& text, size_t count, int width, bool wrap, EditMeasureFn measure,
                       void* context) {
    std::vector<EditLine> lines;
    LayOut(text, 0, width, wrap, measure, context, &lines, count + 1);
    return lines.size() > count;
}

size_t EditLineOf(const std::vector<EditLine>& lines, size_t pos) {
    if (lines.empty()) return 0;
    auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                               [](size_t p, const EditLine& line) { return p < line.start; });
    if (it == lines.begin()) return 0;
    return (size_t)(it - lines.begin()) - 1;
}

int EditXOf(const std::u16string& text, const EditLine& line, size_t pos, EditMeasureFn measure, void* context) {
    int x = 0;
    size_t stop = std::min(pos, line.end);
    for (size_t i = line.start; i < stop;) {
        size_t u = GlyphLength(text, i);
        x += Measure(measure, context, text.data() + i, u);
        i += u;
    }
    return x;
}

size_t EditPositionAt(const std::u16string& text, const std::vector<EditLine>& lines, size_t li, int x,
                      EditMeasureFn measure, void* context) {
    if (lines.empty()) return 0;
    li = std::min(li, lines.size() - 1);
    const EditLine& line = lines[li];
    size_t last = line.end;
    if (line.end == line.next && li + 1 < lines.size() && last > line.start) last -= EditUnitBefore(text, last);
    int cx = 0;
    for (size_t i = line.start; i < last;) {
        size_t u = GlyphLength(text, i);
        int w = Measure(measure, context, text.data() + i, u);
        if (x < cx + (w + 1) / 2) return i;
        cx += w;
        i += u;
    }
    return last;
}
