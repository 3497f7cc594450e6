// The expression editor: the behaviour around the standard multi-line edit
// control (control 1003 of the panel), which itself is never subclassed.
// The pre-handler sees the editor's keys, characters and taps before the
// control does: Enter evaluates, Up and Down browse the history, F6 gives
// the focus to the on-screen keyboard, an operator typed right after an
// evaluation continues from the answer. The on-screen
// keyboard types only through SendToEdit and TypeText, so its taps meet the
// same handling as the device's own keys. The keyboard and the shell reach
// the control only through the calls here.
//
// The answer-shown flag (bit 0 of the CalcState's flags) means: the editor
// still holds the expression just evaluated, entirely selected, and the
// answer in the display belongs to it. Only EvaluateEditText sets it.
#include <cstring>

#include "ui/ui.h"

// The editor holds at most 511 characters; every read of its text takes
// them and the terminator.
constexpr int kEditLimit = 511;
constexpr int kEditTextSize = kEditLimit + 1;

// The characters that, typed right after an evaluation, continue the
// calculation from the answer. Only the low 8 bits of a character count.
static const char kContinuationChars[] = "!%&*+-/:<=>^|";

static bool IsContinuation(WPARAM character) {
    unsigned char low = (unsigned char)(character & 0xFF);
    for (const char* c = kContinuationChars; *c != 0; c++) {
        if ((unsigned char)*c == low) return true;
    }
    return false;
}

static bool AnswerShown() { return (g_calc->flags & kFlagAnswerShown) != 0; }

static void ReadEditText(WCHAR* text) {
    text[0] = 0;
    GetWindowTextW(g_editor, text, kEditTextSize);
    text[kEditTextSize - 1] = 0;
}

static void SetSelection(WPARAM start, LPARAM end) { SendMessageW(g_editor, EM_SETSEL, start, end); }

BOOL EditPreHandler(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_RETURN: EvaluateEditText(); return TRUE;
        case VK_LEFT:
            if (!AnswerShown()) return FALSE;
            ClearAnswerShown();
            SetSelection((WPARAM)-1, -1);   // no selection, the caret stays at the end
            return TRUE;
        case VK_RIGHT:
            if (!AnswerShown()) return FALSE;
            ClearAnswerShown();
            SetSelection(0, 0);
            return TRUE;
        case VK_UP: HistoryBack(); return TRUE;
        case VK_DOWN: HistoryForward(); return TRUE;
        case VK_F6: FocusKeyboard(); return TRUE;
        default: return FALSE;
        }
    case WM_CHAR:
        if (AnswerShown()) {
            if (IsContinuation(wParam)) {
                // The answer comes back, the caret behind it; the character
                // itself is then appended by the edit control.
                LPCWSTR answer = FormatAnswer(g_calc);
                SetWindowTextW(g_editor, answer);
                int length = lstrlenW(answer);
                SetSelection((WPARAM)length, length);
            }
            ClearAnswerShown();
        }
        g_calc->historyBrowse = g_calc->historyEnd;   // typing ends browsing
        return FALSE;
    case WM_LBUTTONDOWN: ClearAnswerShown(); return FALSE;
    default: return FALSE;
    }
}

LRESULT SendToEdit(UINT message, WPARAM wParam, LPARAM lParam) {
    if (EditPreHandler(g_editor, message, wParam, lParam)) return TRUE;
    return SendMessageW(g_editor, message, wParam, lParam);
}

void TypeText(LPCWSTR text) {
    for (; *text != 0; text++) SendToEdit(WM_CHAR, (WPARAM)*text, 0);
}

void EvaluateEditText() {
    WCHAR text[kEditTextSize];
    ReadEditText(text);
    if (text[0] == 0) return;
    HistoryAdd(g_calc, text);
    SetAnswer(g_calc, EvaluateText(g_calc, text));
    PaintAnswerDisplay();
    AnnounceAnswer();
    SetSelection(0, -1);
    g_calc->flags |= kFlagAnswerShown;
}

void HistoryBack() {
    ClearAnswerShown();
    if (g_calc->historyBrowse == g_calc->historyEnd) {
        if (g_calc->historyEnd == 0) {
            CaretToEnd();
            return;
        }
        // Browsing starts: the text being edited joins the history first, so
        // that Down brings it back; step over it when it was added.
        if (SaveEditText()) HistoryPrevious(g_calc);
    }
    SetWindowTextW(g_editor, HistoryPrevious(g_calc));
    CaretToEnd();
}

void HistoryForward() {
    if (g_calc->historyBrowse == g_calc->historyEnd) return;
    LPCWSTR entry = HistoryNext(g_calc);
    if (entry == nullptr || entry[0] == 0) return;   // past the newest: the editor keeps its text
    ClearAnswerShown();
    SetWindowTextW(g_editor, entry);
    CaretToEnd();
}

BOOL SaveEditText() {
    WCHAR text[kEditTextSize];
    ReadEditText(text);
    return HistoryAdd(g_calc, text) ? TRUE : FALSE;
}

void KeepDraft() {
    WCHAR text[kEditTextSize];
    ReadEditText(text);
    // An answer on show was evaluated and is in the history already.
    SaveDraft(AnswerShown() ? nullptr : text);
}

void RestoreDraft() {
    WCHAR text[kEditTextSize];
    ReadDraft(text, sizeof text);
    text[kEditTextSize - 1] = 0;
    if (text[0] == 0) return;
    SetWindowTextW(g_editor, text);
    CaretToEnd();
}

void CaretToEnd() {
    WCHAR text[kEditTextSize];
    ReadEditText(text);
    int length = lstrlenW(text);
    if (length > 0) SetSelection((WPARAM)length, length);
}

void LimitEditText() { SendMessageW(g_editor, EM_LIMITTEXT, kEditLimit, 0); }

void CopyEditSelection() { SendMessageW(g_editor, WM_COPY, 0, 0); }

void CutEditSelection() { SendMessageW(g_editor, WM_CUT, 0, 0); }

void PasteIntoEdit() { SendMessageW(g_editor, WM_PASTE, 0, 0); }

void CaretToStart() { SetSelection(0, 0); }

void ClearEdit() {
    SetWindowTextW(g_editor, u"");
    ClearAnswerShown();
}

void ClearAnswerShown() {
    if (AnswerShown()) g_calc->flags &= ~kFlagAnswerShown;
}

void CopyAnswerToClipboard() {
    if (!OpenClipboard(g_mainWindow)) return;
    if (EmptyClipboard()) {
        LPCWSTR answer = FormatAnswer(g_calc);
        size_t bytes = ((size_t)lstrlenW(answer) + 1) * sizeof(WCHAR);
        HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes);
        if (block != nullptr) {
            void* data = LocalLock(block);
            if (data != nullptr) {
                std::memcpy(data, answer, bytes);
                LocalUnlock(block);
            }
            // Once set, the block is the clipboard's; a block it refused is
            // still ours to free.
            if (data == nullptr || SetClipboardData(CF_UNICODETEXT, block) == nullptr) LocalFree(block);
        }
    }
    CloseClipboard();
}
