// Decodes bytes into edit operations (characters, keys, selections,
// replacements and pastes of any text including lone surrogates, limits,
// undo, layout widths, mouse placement) and checks after each that the
// text keeps the invariants of platform/controls/edit_text.h, and that the
// line table, brought up to date from the change alone as the edit window
// does, equals a layout of the whole text.
#include "tests/platform/controls/edit_ops.h"

#include <vector>

#include "platform/controls/edit_text.h"
#include "tests/platform/controls/op_reader.h"

namespace {

// A font where some characters have no width, so lines can run long.
int FakeMeasure(void*, const char16_t* unit, size_t length) {
    if (length == 2) return 9;
    return (int)(unit[0] % 7);
}

bool Fail(std::string* failure, const std::string& why, size_t op) {
    *failure = "op " + std::to_string(op) + ": " + why;
    return false;
}

bool LayoutOk(const EditText& e, int width, std::string* why) {
    std::vector<EditLine> lines;
    EditLayout(e.text, width, true, FakeMeasure, nullptr, &lines);
    if (lines.empty() || lines[0].start != 0) return *why = "layout does not start at 0", false;
    for (size_t i = 0; i < lines.size(); i++) {
        const EditLine& l = lines[i];
        if (!(l.start <= l.end && l.end <= l.next)) return *why = "line out of order", false;
        if (i + 1 < lines.size() && l.next != lines[i + 1].start) return *why = "lines leave a gap", false;
        if (i + 1 < lines.size() && l.next <= l.start) return *why = "empty wrapped line", false;
        if (OpInsidePair(e.text, l.end) || OpInsidePair(e.text, l.next)) return *why = "line splits a pair", false;
        if (l.next > l.end && e.text.compare(l.end, 2, u"\r\n") != 0) return *why = "hard break without CRLF", false;
        // Without its hanging spaces a line fits, unless it is one character.
        size_t stop = l.end;
        while (stop > l.start && e.text[stop - 1] == u' ') stop--;
        int w = EditXOf(e.text, {l.start, stop, stop}, stop, FakeMeasure, nullptr);
        size_t first = l.start + (l.start < stop ? ((OpIsHigh(e.text[l.start]) && l.start + 1 < stop) ? 2 : 1) : 0);
        if (w > width && stop > first) return *why = "line wider than the width", false;
    }
    if (lines.back().next != e.text.size()) return *why = "layout does not end at the text's end", false;
    size_t li = EditLineOf(lines, e.caret);
    if (li >= lines.size()) return *why = "caret on no line", false;
    for (size_t k = 0; k < lines.size(); k += 1 + lines.size() / 8) {
        size_t p = EditPositionAt(e.text, lines, k, width / 2, FakeMeasure, nullptr);
        if (p < lines[k].start || p > lines[k].end || OpInsidePair(e.text, p))
            return *why = "bad point position", false;
    }
    return true;
}

}   // namespace

bool EditRunOps(const uint8_t* data, size_t size, std::string* failure) {
    OpReader r{data, size};
    EditText e;
    e.multiline = (size & 1) == 0;
    std::u16string clip;
    int width = 40;
    std::vector<EditLine> lines, whole;
    EditLayout(e.text, width, e.multiline, FakeMeasure, nullptr, &lines);
    for (size_t op = 0; r.more(); op++) {
        size_t before = e.text.size();
        int widthBefore = width;
        bool growthAllowed = false;   // set for operations the limit does not hold
        EditView view{&lines, FakeMeasure, nullptr, 3};
        EditAction action = kEditNothing;
        switch (r.byte() % 13) {
        case 0: {
            char16_t c = OpUnit(&r);
            action = EditChar(&e, c);
            growthAllowed = c == 26;   // undo brings back what was there
            break;
        }
        case 1: {
            static const unsigned keys[] = {0x25, 0x27, 0x26, 0x28, 0x24, 0x23, 0x21, 0x22, 0x2E, 0x2D, 0x41};
            unsigned vk = keys[r.byte() % 11];
            uint8_t flags = r.byte();
            action = EditKey(&e, vk, flags & 1, flags & 2, (flags & 4) ? nullptr : &view);
            break;
        }
        case 2: {
            long s = (int16_t)r.word(), t = (int16_t)r.word();
            if (s > 64) s %= 64;
            if (t > 64) t %= 64;
            EditSetSel(&e, s, t);
            break;
        }
        case 3: {
            std::u16string s = OpUnits(&r, 24, true);
            EditReplaceSelection(&e, s.data(), s.size(), r.byte() & 1);
            break;
        }
        case 4: action = kEditPaste; break;
        case 5: clip = OpUnits(&r, 24, true); break;
        case 6: {
            std::u16string s = OpUnits(&r, 24, true);
            EditSetText(&e, s.data(), (r.byte() & 1) ? s.size() : (size_t)-1);
            growthAllowed = true;
            break;
        }
        case 7: {
            uint8_t b = r.byte();
            EditSetLimit(&e, b < 0xF0 ? b % 40 : r.word());
            break;
        }
        case 8:
            EditUndo(&e);
            growthAllowed = true;
            break;
        case 9: width = r.byte() % 64; break;
        case 10: {
            size_t li = r.byte();
            int x = r.byte();
            EditMoveCaret(&e, EditPositionAt(e.text, lines, li, x, FakeMeasure, nullptr), r.byte() & 1);
            break;
        }
        case 11: action = kEditCopy; break;
        case 12: action = kEditCut; break;
        }
        if (action == kEditCopy || action == kEditCut) {
            if (EditHasSelection(e)) clip = EditSelectedText(e);
            if (action == kEditCut) EditClearSelection(&e);
        } else if (action == kEditPaste) {
            EditReplaceSelection(&e, clip.data(), clip.size(), true);
        }
        std::string why;
        if (!OpTextOk(e.text, e.anchor, e.caret, &why)) return Fail(failure, why, op);
        if (e.canUndo && !OpTextOk(e.undoText, e.undoAnchor, e.undoCaret, &why))
            return Fail(failure, "undo: " + why, op);
        if (!growthAllowed && e.text.size() > before && e.text.size() > e.limit)
            return Fail(failure, "text grew past the limit", op);
        if (e.limit == 0 || e.limit > kEditMaximumLimit) return Fail(failure, "limit out of range", op);
        if (!LayoutOk(e, width, &why)) return Fail(failure, why, op);
        size_t head, tail;
        bool changed = EditTakeChange(&e, &head, &tail);
        if (width != widthBefore) {
            EditLayout(e.text, width, e.multiline, FakeMeasure, nullptr, &lines);
        } else if (changed) {
            if (head + tail > e.text.size()) return Fail(failure, "change record longer than the text", op);
            EditRelayout(e.text, head, tail, width, e.multiline, FakeMeasure, nullptr, &lines);
        }
        EditLayout(e.text, width, e.multiline, FakeMeasure, nullptr, &whole);
        if (lines != whole) return Fail(failure, "incremental layout differs from the whole layout", op);
        if (EditLayoutExceeds(e.text, whole.size(), width, e.multiline, FakeMeasure, nullptr) ||
            (!whole.empty() && !EditLayoutExceeds(e.text, whole.size() - 1, width, e.multiline, FakeMeasure, nullptr)))
            return Fail(failure, "EditLayoutExceeds miscounts", op);
    }
    return true;
}
