// The answer display: the one-line strip of class "AnswerDISP00A" (control
// 1002 of the panel). At its right it shows the error message while the
// evaluator's error code is set, else the answer text of the CalcState; at
// its left the angle-mode and display-base letters, drawn last so that they
// cover a long answer where the two meet.
//
// The display keeps no state of its own. Every paint reads the CalcState,
// the error code and the angle mode, and draws the whole strip at once
// through a context fetched for the occasion; whoever changes what it shows
// calls PaintAnswerDisplay instead of invalidating it.
#include "eval/eval.h"
#include "ui/ui.h"

struct ModeLetter {
    int32_t value;
    LPCWSTR letter;   // null: end of the table
};

static const ModeLetter kAngleLetters[] = {
    {kAngleRadians, u"R"},
    {kAngleDegrees, u"D"},
    {kAngleGrades, u"G"},
    {0, nullptr},
};

static const ModeLetter kBaseLetters[] = {
    {kBaseBinary, u"B"}, {kBaseOctal, u"O"}, {kBaseDecimal, u"D"}, {kBaseHex, u"H"}, {0, nullptr},
};

// A value the table does not know (only a stored setting can bring one)
// shows as "?": the display never reads outside its tables.
static LPCWSTR LetterOf(const ModeLetter* table, int32_t value) {
    for (; table->letter != nullptr; table++) {
        if (table->value == value) return table->letter;
    }
    return u"?";
}

void RegisterAnswerDisplayClass(HINSTANCE instance) {
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = AnswerDisplayProc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = u"AnswerDISP00A";
    RegisterClassW(&wc);
}

LRESULT AnswerDisplayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // The paint context only validates the update region: the strip is
        // always drawn whole, through a context of its own.
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        PaintAnswerDisplay();
        EndPaint(hwnd, &paint);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void PaintAnswerDisplay() {
    if (g_display == nullptr || g_calc == nullptr) return;   // the panel is not made yet
    HDC dc = GetDC(g_display);
    RECT rect;
    GetClientRect(g_display, &rect);
    FillRect(dc, &rect, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    InflateRect(&rect, -4, -1);

    LPCWSTR text = ErrorText(g_calc);
    if (text == nullptr) text = g_calc->answerText;
    DrawTextW(dc, text, lstrlenW(text), &rect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);

    WCHAR label[8];
    wsprintfW(label, u"%s %s", LetterOf(kAngleLetters, GetAngleMode()), LetterOf(kBaseLetters, g_calc->displayBase));
    DrawTextW(dc, label, lstrlenW(label), &rect, DT_SINGLELINE | DT_VCENTER);
    ReleaseDC(g_display, dc);
}
