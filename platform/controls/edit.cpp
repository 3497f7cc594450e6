// The "EDIT" class: a window over the text model of edit_text.h.
//
// This file owns what the model cannot know: the window's geometry (lines
// wrapped at the client width less the scroll bar, the first line shown,
// the horizontal offset of a single-line edit), drawing (text, selection
// inverted, a 1-pixel caret that blinks while the edit has the focus and
// the host fires timers, a thin scroll bar when the text is taller than the
// window), the mouse (place, drag to select, drag the scroll bar), the
// clipboard commands, and the messages. Every message that changes what is
// shown invalidates the window, so the next idle moment paints it.
//
// Per-window state lives on the heap; its address is in the first
// cbWndExtra slot, made at WM_NCCREATE and freed at WM_NCDESTROY (a
// message without state goes to DefWindowProcW).
#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/controls/controls.h"
#include "platform/controls/edit_text.h"
#include "platform/core/utf16.h"
#include "platform/wm/wm.h"

namespace {

constexpr int kMarginX = 2;    // blank columns left and right of the text
constexpr int kMarginY = 1;    // blank rows above the first line
constexpr int kBarWidth = 7;   // the scroll bar along the right edge
constexpr int kMinThumb = 6;
constexpr UINT_PTR kBlinkTimer = 1;
constexpr UINT kBlinkMs = 500;

// WM_VSCROLL requests.
constexpr int kSbLineUp = 0, kSbLineDown = 1, kSbPageUp = 2, kSbPageDown = 3;
constexpr int kSbThumbPosition = 4, kSbThumbTrack = 5, kSbTop = 6, kSbBottom = 7;

// What the window shows once its pending paint is done: the view, which
// moves or repaints every row when any part of it changes, and row by row
// the line drawn there with its selected part and caret, as offsets into
// the line. Each change compares the new state with it and invalidates
// only the rows that differ.
constexpr int kShownRows = 64;
constexpr size_t kNoCaret = SIZE_MAX;

struct ShownRow {
    size_t start, end;       // the line drawn in the row
    size_t selFrom, selTo;   // its selected part from the line's start; equal when none
    size_t caret;            // the caret from the line's start, or kNoCaret
};

struct Shown {
    bool valid;
    SIZE size;
    HFONT font;
    bool enabled;
    size_t firstLine;
    int scrollX;
    bool barShown;
    size_t lineCount;
    size_t textLength;
    int rows;
    ShownRow row[kShownRows];
};

struct EditState {
    HWND hwnd;
    EditText model;
    HFONT font;   // from WM_SETFONT, null: the context's own
    std::vector<EditLine> lines;
    bool layoutValid;
    SIZE layoutSize;   // the client size the lines were made for
    bool barShown;
    int lineHeight;
    size_t firstLine;   // the line at the top of the window
    int scrollX;        // single line: pixels scrolled off the left
    bool focused;
    bool caretOn;
    bool dragging;         // selecting with the stylus
    bool barDragging;      // moving the scroll bar's thumb
    int asciiWidth[128];   // measured widths, -1 unknown
    std::unordered_map<char32_t, int> otherWidth;
    Shown shown;
    // The text's change since `shown` was taken, gathered from every layout
    // that took one: the first changeHead and last changeTail units are as
    // they were.
    bool textChanged;
    size_t changeHead, changeTail;
    // The selection the readers were last told of (NotifyWinEvent).
    size_t toldAnchor, toldCaret;
};

EditState* StateOf(HWND hwnd) { return reinterpret_cast<EditState*>(GetWindowLongPtrW(hwnd, 0)); }

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongPtrW(hwnd, GWL_STYLE); }

// ---------------------------------------------------------------- measuring

// Measures one character with the layer's font. Widths add up: the drawing
// advances by each character's width, so sums here match what is drawn.
int MeasureUnit(void* context, const char16_t* unit, size_t length) {
    EditState* st = static_cast<EditState*>(context);
    char32_t key = length == 2 ? Utf16Combine(unit[0], unit[1]) : unit[0];
    if (key < 128 && st->asciiWidth[key] >= 0) return st->asciiWidth[key];
    if (key >= 128) {
        auto it = st->otherWidth.find(key);
        if (it != st->otherWidth.end()) return it->second;
    }
    int width = 7;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc) {
        if (st->font) SelectObject(dc, st->font);
        SIZE size;
        if (GetTextExtentPoint32W(dc, unit, (int)length, &size)) width = size.cx;
        DeleteDC(dc);
    }
    if (key < 128) {
        st->asciiWidth[key] = width;
    } else if (st->otherWidth.size() < 4096) {
        st->otherWidth[key] = width;
    }
    return width;
}

void ForgetWidths(EditState* st) {
    for (int& w : st->asciiWidth) w = -1;
    st->otherWidth.clear();
    st->lineHeight = 0;
}

int LineHeight(EditState* st) {
    if (st->lineHeight > 0) return st->lineHeight;
    st->lineHeight = 14;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc) {
        if (st->font) SelectObject(dc, st->font);
        TEXTMETRICW tm;
        if (GetTextMetricsW(dc, &tm) && tm.tmHeight + tm.tmExternalLeading > 0) {
            st->lineHeight = tm.tmHeight + tm.tmExternalLeading;
        }
        DeleteDC(dc);
    }
    return st->lineHeight;
}

// ---------------------------------------------------------------- geometry

SIZE ClientSize(HWND hwnd) {
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

size_t VisibleLines(EditState* st) {
    int room = ClientSize(st->hwnd).cy - kMarginY;
    int n = room / LineHeight(st);
    return n > 1 ? (size_t)n : 1;
}

int TextRight(EditState* st) { return ClientSize(st->hwnd).cx - kMarginX - (st->barShown ? kBarWidth : 0); }

// The layout check of debug builds: the lines equal a layout of the whole
// text, and the bar shows when the text at the full width is taller than
// the window.
void CheckLayout(EditState* st, int width, bool barAllowed) {
#ifndef NDEBUG
    std::vector<EditLine> whole;
    bool wrap = st->model.multiline;
    EditLayout(st->model.text, st->barShown ? width - kBarWidth : width, wrap, MeasureUnit, st, &whole);
    assert(whole == st->lines);
    EditLayout(st->model.text, width, wrap, MeasureUnit, st, &whole);
    assert(st->barShown == (barAllowed && whole.size() > VisibleLines(st)));
#else
    (void)st, (void)width, (void)barAllowed;
#endif
}

// Brings the lines up to date with the text and the window. A new size or
// font lays the whole text out again. A change of the text lays out again
// from the changed line only, at the width the scroll bar left the last
// time; only when the bar must appear or go is the whole text laid out
// once more. The bar shows when the text at the full width has more lines
// than the window shows.
void Layout(EditState* st) {
    SIZE size = ClientSize(st->hwnd);
    size_t head = 0, tail = 0;
    bool changed = EditTakeChange(&st->model, &head, &tail);
    if (changed) {
        st->changeHead = st->textChanged && st->changeHead < head ? st->changeHead : head;
        st->changeTail = st->textChanged && st->changeTail < tail ? st->changeTail : tail;
        st->textChanged = true;
    }
    bool sized = st->layoutValid && size.cx == st->layoutSize.cx && size.cy == st->layoutSize.cy;
    if (sized && !changed) return;
    const std::u16string& text = st->model.text;
    bool wrap = st->model.multiline;
    bool barAllowed = wrap && (StyleOf(st->hwnd) & WS_VSCROLL);
    int width = size.cx - 2 * kMarginX;
    size_t visible = VisibleLines(st);
    if (sized) {
        EditRelayout(text, head, tail, st->barShown ? width - kBarWidth : width, wrap, MeasureUnit, st, &st->lines);
        bool bar = barAllowed && (st->barShown ? EditLayoutExceeds(text, visible, width, wrap, MeasureUnit, st)
                                               : st->lines.size() > visible);
        if (bar != st->barShown) {
            st->barShown = bar;
            EditLayout(text, bar ? width - kBarWidth : width, wrap, MeasureUnit, st, &st->lines);
        }
    } else {
        st->layoutSize = size;
        EditLayout(text, width, wrap, MeasureUnit, st, &st->lines);
        st->barShown = barAllowed && st->lines.size() > visible;
        if (st->barShown) EditLayout(text, width - kBarWidth, wrap, MeasureUnit, st, &st->lines);
    }
    st->layoutValid = true;
    CheckLayout(st, width, barAllowed);
}

size_t MaxFirstLine(EditState* st) {
    size_t visible = VisibleLines(st);
    return st->lines.size() > visible ? st->lines.size() - visible : 0;
}

void ScrollToCaret(EditState* st) {
    Layout(st);
    size_t line = EditLineOf(st->lines, st->model.caret);
    size_t visible = VisibleLines(st);
    if (line < st->firstLine) st->firstLine = line;
    if (line >= st->firstLine + visible) st->firstLine = line - visible + 1;
    if (st->firstLine > MaxFirstLine(st)) st->firstLine = MaxFirstLine(st);
    if (!st->model.multiline) {
        int x = EditXOf(st->model.text, st->lines[line], st->model.caret, MeasureUnit, st);
        int room = TextRight(st) - kMarginX;
        if (room < 1) room = 1;
        if (x < st->scrollX) st->scrollX = x - room / 4 > 0 ? x - room / 4 : 0;
        if (x - st->scrollX >= room) st->scrollX = x - room + 1 + room / 4;
    } else {
        st->scrollX = 0;
    }
}

// The rows the window draws: every line from the first shown, the last
// one perhaps cut off at the bottom.
int RowsDrawn(EditState* st, SIZE size) {
    int lh = LineHeight(st);
    if (size.cy <= kMarginY || st->firstLine >= st->lines.size()) return 0;
    size_t rows = (size_t)((size.cy - kMarginY + lh - 1) / lh);
    size_t left = st->lines.size() - st->firstLine;
    return (int)(rows < left ? rows : left);
}

// What the window shows now; false when it has more rows than are kept.
bool TakeShown(EditState* st, Shown* out) {
    out->valid = true;
    out->size = ClientSize(st->hwnd);
    out->font = st->font;
    out->enabled = IsWindowEnabled(st->hwnd) != 0;
    out->firstLine = st->firstLine;
    out->scrollX = st->scrollX;
    out->barShown = st->barShown;
    out->lineCount = st->lines.size();
    out->textLength = st->model.text.size();
    out->rows = RowsDrawn(st, out->size);
    if (out->rows > kShownRows) return out->valid = false;
    size_t selStart = EditSelStart(st->model), selEnd = EditSelEnd(st->model);
    size_t caretLine = st->focused && st->caretOn ? EditLineOf(st->lines, st->model.caret) : kNoCaret;
    for (int r = 0; r < out->rows; r++) {
        const EditLine& line = st->lines[st->firstLine + (size_t)r];
        ShownRow& row = out->row[r];
        row.start = line.start;
        row.end = line.end;
        size_t from = selStart > line.start ? selStart : line.start;
        size_t to = selEnd < line.end ? selEnd : line.end;
        row.selFrom = from < to ? from - line.start : 0;
        row.selTo = from < to ? to - line.start : 0;
        row.caret = st->firstLine + (size_t)r == caretLine ? st->model.caret - line.start : kNoCaret;
    }
    return true;
}

// The text drawn in a row is the same when the row holds the same line of
// text that the change left as it was: before it, or after it and moved
// by the change in length.
bool SameRow(const EditState* st, const Shown& was, const ShownRow& a, const ShownRow& b, size_t length) {
    if (a.selFrom != b.selFrom || a.selTo != b.selTo || a.caret != b.caret) return false;
    if (!st->textChanged) return a.start == b.start && a.end == b.end;
    if (a.start == b.start && a.end == b.end && b.end <= st->changeHead) return true;
    return b.start - a.start == length - was.textLength && b.end - a.end == length - was.textLength &&
           a.start >= was.textLength - st->changeTail;
}

// Invalidates what differs between the window's picture and its state: the
// rows that changed, or all of it when the view did.
void ShowChanges(EditState* st) {
    Layout(st);
    if (st->firstLine > MaxFirstLine(st)) st->firstLine = MaxFirstLine(st);
    Shown now;
    bool kept = TakeShown(st, &now);
    const Shown& was = st->shown;
    bool whole =
        !kept || !was.valid || now.size.cx != was.size.cx || now.size.cy != was.size.cy || now.font != was.font ||
        now.enabled != was.enabled || now.firstLine != was.firstLine || now.scrollX != was.scrollX ||
        now.barShown != was.barShown || (now.barShown && now.lineCount != was.lineCount) ||
        (st->textChanged &&
         (st->changeHead + st->changeTail > now.textLength || st->changeHead + st->changeTail > was.textLength));
    if (whole) {
        InvalidateRect(st->hwnd, nullptr, FALSE);
    } else {
        int rows = now.rows > was.rows ? now.rows : was.rows;
        int first = -1, last = -1;
        for (int r = 0; r < rows; r++) {
            if (r < now.rows && r < was.rows && SameRow(st, was, was.row[r], now.row[r], now.textLength)) continue;
            if (first < 0) first = r;
            last = r;
        }
        if (first >= 0) {
            int lh = LineHeight(st);
            RECT band = {0, kMarginY + first * lh, now.size.cx, kMarginY + (last + 1) * lh};
            InvalidateRect(st->hwnd, &band, FALSE);
        }
    }
    st->shown = now;
    st->textChanged = false;
}

// Something changed that shows: bring the caret into view (the layout
// catches up with a change of the text), show it solid, and repaint what
// differs at the next idle moment.
void Changed(EditState* st) {
    ScrollToCaret(st);
    st->caretOn = true;
    // Readers hear of a new text, else of a moved caret or selection.
    const EditText& m = st->model;
    DWORD event = st->textChanged ? EVENT_OBJECT_VALUECHANGE : 0;
    if (!event && (m.caret != st->toldCaret || m.anchor != st->toldAnchor)) event = EVENT_OBJECT_TEXTSELECTIONCHANGED;
    st->toldCaret = m.caret;
    st->toldAnchor = m.anchor;
    ShowChanges(st);
    if (event) NotifyWinEvent(event, st->hwnd, OBJID_CLIENT, CHILDID_SELF);
}

size_t PositionAtPoint(EditState* st, int x, int y) {
    Layout(st);
    long row = y < kMarginY ? -1 : (y - kMarginY) / LineHeight(st);
    long line = (long)st->firstLine + row;
    if (line < 0) line = 0;
    if ((size_t)line >= st->lines.size()) line = (long)st->lines.size() - 1;
    return EditPositionAt(st->model.text, st->lines, (size_t)line, x - kMarginX + st->scrollX, MeasureUnit, st);
}

void ScrollTo(EditState* st, long first) {
    Layout(st);
    if (first < 0) first = 0;
    if ((size_t)first > MaxFirstLine(st)) first = (long)MaxFirstLine(st);
    if ((size_t)first == st->firstLine) return;
    st->firstLine = (size_t)first;
    ShowChanges(st);
}

// The thumb follows the stylus: the point's share of the bar is the share
// of the scrollable lines above the view.
void ScrollToBarPoint(EditState* st, int y) {
    int height = ClientSize(st->hwnd).cy;
    size_t range = MaxFirstLine(st);
    if (height <= 0 || range == 0) return;
    long first = (long)(((long long)y * (long long)(range + 1)) / height);
    ScrollTo(st, first);
}

// ---------------------------------------------------------------- clipboard

bool CopySelection(EditState* st) {
    if (!EditHasSelection(st->model)) return false;
    std::u16string text = EditSelectedText(st->model);
    if (!OpenClipboard(st->hwnd)) return false;
    bool placed = false;
    if (EmptyClipboard()) {
        HLOCAL block = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        char16_t* data = block ? static_cast<char16_t*>(LocalLock(block)) : nullptr;
        if (data) {
            std::memcpy(data, text.data(), text.size() * sizeof(char16_t));
            data[text.size()] = 0;
            LocalUnlock(block);
            placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        }
        if (block && !placed) LocalFree(block);
    }
    CloseClipboard();
    return placed;
}

bool Paste(EditState* st) {
    if (st->model.readOnly || !OpenClipboard(st->hwnd)) return false;
    bool changed = false;
    HLOCAL block = static_cast<HLOCAL>(GetClipboardData(CF_UNICODETEXT));
    const char16_t* text = block ? static_cast<const char16_t*>(LocalLock(block)) : nullptr;
    if (text) {
        changed = EditReplaceSelection(&st->model, text, LocalSize(block) / sizeof(char16_t), true);
        LocalUnlock(block);
    }
    CloseClipboard();
    return changed;
}

// What a character or a key asked of the clipboard. A cut removes the
// selection only once it is on the clipboard, so nothing is lost when the
// clipboard is busy.
bool Perform(EditState* st, EditAction action) {
    switch (action) {
    case kEditChanged: return true;
    case kEditCopy: CopySelection(st); return false;
    case kEditCut: return CopySelection(st) && EditClearSelection(&st->model);
    case kEditPaste: return Paste(st);
    default: return false;
    }
}

// ---------------------------------------------------------------- drawing

void Paint(EditState* st) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(st->hwnd, &ps);
    if (!dc) return;
    Layout(st);
    if (st->firstLine > MaxFirstLine(st)) st->firstLine = MaxFirstLine(st);
    if (st->font) SelectObject(dc, st->font);
    SIZE size = ClientSize(st->hwnd);
    RECT all = {0, 0, size.cx, size.cy};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(st->hwnd) ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNSHADOW));

    const std::u16string& text = st->model.text;
    int lh = LineHeight(st);
    int left = kMarginX - st->scrollX;
    int right = TextRight(st);
    size_t selStart = EditSelStart(st->model), selEnd = EditSelEnd(st->model);
    size_t caretLine = EditLineOf(st->lines, st->model.caret);
    int y = kMarginY;
    for (size_t i = st->firstLine; i < st->lines.size() && y < size.cy; i++, y += lh) {
        if (y + lh <= ps.rcPaint.top || y >= ps.rcPaint.bottom) continue;   // clipped away whole
        const EditLine& line = st->lines[i];
        RECT box = {left, y, right, y + lh};
        DrawTextW(dc, text.data() + line.start, (int)(line.end - line.start), &box,
                  DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
        size_t s = selStart > line.start ? selStart : line.start;
        size_t e = selEnd < line.end ? selEnd : line.end;
        if (s < e) {
            int x0 = left + EditXOf(text, line, s, MeasureUnit, st);
            int x1 = left + EditXOf(text, line, e, MeasureUnit, st);
            if (x0 < kMarginX) x0 = kMarginX;
            if (x1 > right) x1 = right;
            if (x1 > x0) PatBlt(dc, x0, y, x1 - x0, lh, DSTINVERT);
        }
        if (i == caretLine && st->focused && st->caretOn) {
            int x = left + EditXOf(text, line, st->model.caret, MeasureUnit, st);
            if (x > right - 1) x = right - 1;
            if (x < 0) x = 0;
            PatBlt(dc, x, y, 1, lh, DSTINVERT);
        }
    }

    if (st->barShown) {
        int x0 = size.cx - kBarWidth;
        PatBlt(dc, x0, 0, 1, size.cy, BLACKNESS);
        size_t total = st->lines.size(), visible = VisibleLines(st), range = MaxFirstLine(st);
        int thumb = (int)((long long)size.cy * (long long)visible / (long long)(total ? total : 1));
        if (thumb < kMinThumb) thumb = kMinThumb;
        if (thumb > size.cy) thumb = size.cy;
        int top = range ? (int)((long long)(size.cy - thumb) * (long long)st->firstLine / (long long)range) : 0;
        PatBlt(dc, x0 + 2, top, kBarWidth - 3, thumb, BLACKNESS);
    }
    EndPaint(st->hwnd, &ps);
}

// ---------------------------------------------------------------- messages

LRESULT GetText(EditState* st, WPARAM capacity, LPARAM buffer) {
    char16_t* out = reinterpret_cast<char16_t*>(buffer);
    if (!out || capacity == 0) return 0;
    const std::u16string& text = st->model.text;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    if (n > 0 && n < text.size() && Utf16IsHigh(text[n - 1])) n--;   // no half pair
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = 0;
    return (LRESULT)n;
}

LRESULT DialogCode(EditState* st, LPARAM lParam) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // A multi-line edit keeps Enter; Tab and Escape stay with the dialog.
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (st->model.multiline && (!msg || (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) ||
                                (msg->message == WM_CHAR && msg->wParam == 13))) {
        code |= DLGC_WANTALLKEYS;
    }
    return code;
}

void Character(EditState* st, WPARAM wParam) {
    if (wParam > 0xFFFF && wParam <= 0x10FFFF) {   // a whole code point: its two halves in turn
        char16_t halves[2];
        Utf16Split((char32_t)wParam, halves);
        Perform(st, EditChar(&st->model, halves[0]));
        Perform(st, EditChar(&st->model, halves[1]));
    } else {
        Perform(st, EditChar(&st->model, (char16_t)wParam));
    }
    Changed(st);
}

}   // namespace

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        EditState* st = new (std::nothrow) EditState();
        if (!st) return FALSE;
        st->hwnd = hwnd;
        ForgetWidths(st);
        const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        DWORD style = cs ? (DWORD)cs->style : StyleOf(hwnd);
        st->model.multiline = (style & ES_MULTILINE) != 0;
        st->model.readOnly = (style & ES_READONLY) != 0;
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) EditSetText(&st->model, cs->lpszName, (size_t)-1);
        SetWindowLongPtrW(hwnd, 0, (LONG_PTR)st);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    EditState* st = StateOf(hwnd);
    if (!st) return DefWindowProcW(hwnd, message, wParam, lParam);
    EditText& m = st->model;

    switch (message) {
    case WM_DESTROY: KillTimer(hwnd, kBlinkTimer); return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, 0, 0);
        delete st;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETTEXT:
        EditSetText(&m, reinterpret_cast<LPCWSTR>(lParam), (size_t)-1);
        st->firstLine = 0;
        st->scrollX = 0;
        Changed(st);
        return TRUE;
    case WM_GETTEXT: return GetText(st, wParam, lParam);
    case WM_GETTEXTLENGTH: return (LRESULT)m.text.size();
    case WM_SETFONT:
        st->font = (HFONT)wParam;
        ForgetWidths(st);
        st->layoutValid = false;
        if (LOWORD(lParam)) Changed(st);
        return 0;
    case WM_GETFONT: return (LRESULT)st->font;
    case WM_SIZE:
        st->layoutValid = false;
        Changed(st);
        return 0;
    case WM_ENABLE: ShowChanges(st); return 0;
    case WM_ERASEBKGND: return 1;   // the paint covers the whole window
    case WM_PAINT: Paint(st); return 0;
    case WM_SETFOCUS:
        st->focused = true;
        SetTimer(hwnd, kBlinkTimer, kBlinkMs, nullptr);
        Changed(st);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        KillTimer(hwnd, kBlinkTimer);
        ShowChanges(st);
        return 0;
    case WM_TIMER:
        if (wParam != kBlinkTimer) return 0;
        st->caretOn = !st->caretOn || !st->focused;
        ShowChanges(st);
        return 0;
    case WM_GETDLGCODE: return DialogCode(st, lParam);
    case WM_GETOBJECT: {
        // The text with its caret and selection, as far as the node holds it.
        A11YNODE* node = A11yNodeAsked(wParam, lParam);
        if (!node) return FALSE;
        node->role = A11Y_ROLE_TEXT;
        node->states |= A11Y_STATE_FOCUSABLE;
        node->hasText = TRUE;
        A11yCopyText(node->text, A11Y_TEXT_UNITS, m.text);
        node->caret = (int)std::min<size_t>(m.caret, A11Y_TEXT_UNITS - 1);
        node->selStart = (int)std::min<size_t>(EditSelStart(m), A11Y_TEXT_UNITS - 1);
        node->selEnd = (int)std::min<size_t>(EditSelEnd(m), A11Y_TEXT_UNITS - 1);
        return TRUE;
    }

    case EM_GETSEL: {
        DWORD s = (DWORD)EditSelStart(m), e = (DWORD)EditSelEnd(m);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = e;
        if (s > 0xFFFF || e > 0xFFFF) return -1;
        return (LRESULT)(DWORD)MAKELONG(s, e);
    }
    case EM_SETSEL:
        EditSetSel(&m, (long)(int32_t)(uint32_t)wParam, (long)(int32_t)(uint32_t)lParam);
        Changed(st);
        return 0;
    case EM_REPLACESEL:
        EditReplaceSelection(&m, reinterpret_cast<LPCWSTR>(lParam), (size_t)-1, wParam != 0);
        Changed(st);
        return 0;
    case EM_LIMITTEXT: EditSetLimit(&m, (size_t)wParam); return 0;
    case EM_GETLIMITTEXT: return (LRESULT)m.limit;
    case EM_CANUNDO: return m.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
        bool done = !m.readOnly && EditUndo(&m);
        Changed(st);
        return done ? TRUE : FALSE;
    }
    case EM_EMPTYUNDOBUFFER: EditEmptyUndo(&m); return 0;
    case EM_GETLINECOUNT: Layout(st); return (LRESULT)st->lines.size();
    case EM_SCROLLCARET: Changed(st); return TRUE;

    case WM_CUT:
        if (!m.readOnly) Perform(st, kEditCut);
        Changed(st);
        return 0;
    case WM_COPY: CopySelection(st); return 0;
    case WM_PASTE:
        Paste(st);
        Changed(st);
        return 0;
    case WM_CLEAR:
        if (!m.readOnly) EditClearSelection(&m);
        Changed(st);
        return 0;

    case WM_CHAR: Character(st, wParam); return 0;
    case WM_KEYDOWN: {
        Layout(st);
        EditView view{&st->lines, MeasureUnit, st, (int)VisibleLines(st)};
        EditAction action =
            EditKey(&m, (unsigned)wParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, &view);
        Perform(st, action);
        if (action != kEditNothing) Changed(st);
        return 0;
    }
    case WM_KEYUP: return 0;

    case WM_LBUTTONDOWN: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (GetFocus() != hwnd) SetFocus(hwnd);
        SetCapture(hwnd);
        Layout(st);
        if (st->barShown && x >= ClientSize(hwnd).cx - kBarWidth) {
            st->barDragging = true;
            ScrollToBarPoint(st, y);
            return 0;
        }
        st->dragging = true;
        EditMoveCaret(&m, PositionAtPoint(st, x, y), GetKeyState(VK_SHIFT) < 0);
        m.goalX = -1;
        Changed(st);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->barDragging) {
            ScrollToBarPoint(st, GET_Y_LPARAM(lParam));
        } else if (st->dragging) {
            size_t caret = m.caret;
            EditMoveCaret(&m, PositionAtPoint(st, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
            if (m.caret != caret) Changed(st);
        }
        return 0;
    case WM_LBUTTONUP:
        st->dragging = st->barDragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED: st->dragging = st->barDragging = false; return 0;
    case WM_VSCROLL: {
        long first = (long)st->firstLine, page = (long)VisibleLines(st);
        switch (LOWORD(wParam)) {
        case kSbLineUp: first--; break;
        case kSbLineDown: first++; break;
        case kSbPageUp: first -= page; break;
        case kSbPageDown: first += page; break;
        case kSbThumbPosition:
        case kSbThumbTrack: first = (long)HIWORD(wParam); break;
        case kSbTop: first = 0; break;
        case kSbBottom: first = (long)st->lines.size(); break;
        default: break;
        }
        ScrollTo(st, first);
        return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
