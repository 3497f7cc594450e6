// The answer display: the one-line strip of class "AnswerDISP00A" (control
// 1002 of the panel). At its right it shows the error message while the
// evaluator's error code is set, else the answer text of the CalcState; at
// its left the angle-mode and display-base letters, drawn last so that they
// cover a long answer where the two meet.
//
// To a screen reader the strip is the "answer": its text is what the right
// end shows, its description the two modes in words ("degrees, decimal"),
// and each new answer is announced once, politely, modes included.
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
    LPCWSTR word;     // the letter as a screen reader says it
};

static const ModeLetter kAngleLetters[] = {
    {kAngleRadians, u"R", u"radians"},
    {kAngleDegrees, u"D", u"degrees"},
    {kAngleGrades, u"G", u"grades"},
    {0, nullptr, nullptr},
};

static const ModeLetter kBaseLetters[] = {
    {kBaseBinary, u"B", u"binary"},   {kBaseOctal, u"O", u"octal"}, {kBaseDecimal, u"D", u"decimal"},
    {kBaseHex, u"H", u"hexadecimal"}, {0, nullptr, nullptr},
};

static const ModeLetter kUnknownMode = {0, u"?", u"unknown"};

// A value the table does not know (only a stored setting can bring one)
// shows as "?": the display never reads outside its tables.
static const ModeLetter* ModeOf(const ModeLetter* table, int32_t value) {
    for (; table->letter != nullptr; table++) {
        if (table->value == value) return table;
    }
    return &kUnknownMode;
}

static LPCWSTR LetterOf(const ModeLetter* table, int32_t value) { return ModeOf(table, value)->letter; }

static LPCWSTR ShownText() {
    LPCWSTR text = ErrorText(g_calc);
    return text != nullptr ? text : g_calc->answerText;
}

// WM_GETOBJECT: the strip as one node, and no parts.
static LRESULT DescribeDisplay(WPARAM part, A11YNODE* node) {
    if (part != 0 || node == nullptr || node->cbSize != sizeof(A11YNODE) || g_calc == nullptr) return FALSE;
    node->role = A11Y_ROLE_STATUS_BAR;
    lstrcpynW(node->name, u"answer", A11Y_NAME_UNITS);
    WCHAR modes[A11Y_DESCRIPTION_UNITS];
    wsprintfW(modes, u"%s, %s", ModeOf(kAngleLetters, GetAngleMode())->word,
              ModeOf(kBaseLetters, g_calc->displayBase)->word);
    lstrcpynW(node->description, modes, A11Y_DESCRIPTION_UNITS);
    node->hasText = TRUE;
    lstrcpynW(node->text, ShownText(), A11Y_TEXT_UNITS);
    node->live = A11Y_LIVE_POLITE;
    return TRUE;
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
    if (message == WM_GETOBJECT) return DescribeDisplay(wParam, (A11YNODE*)lParam);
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

    LPCWSTR text = ShownText();
    DrawTextW(dc, text, lstrlenW(text), &rect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);

    WCHAR label[8];
    wsprintfW(label, u"%s %s", LetterOf(kAngleLetters, GetAngleMode()), LetterOf(kBaseLetters, g_calc->displayBase));
    DrawTextW(dc, label, lstrlenW(label), &rect, DT_SINGLELINE | DT_VCENTER);
    ReleaseDC(g_display, dc);
}

void AnnounceAnswer() {
    if (g_display == nullptr) return;
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, g_display, OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, g_display, OBJID_CLIENT, CHILDID_SELF);
}

// A new base writes the answer anew as well.
void AnswerModesChanged() {
    if (g_display == nullptr) return;
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, g_display, OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, g_display, OBJID_CLIENT, CHILDID_SELF);
}
