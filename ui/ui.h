// What the calculator's windows share: the process-wide handles made at
// start-up, the one state record, and the operations each window owns.
#pragma once

#include "calc/calcstate.h"
#include "platform/winapi.h"
#include "res/resource.h"

// shell.cpp: made at start-up, valid until exit.
extern HINSTANCE g_instance;
extern HWND g_menuBar;
extern HWND g_mainWindow;
extern HWND g_panel;
extern HWND g_editor;     // control 1003 of the panel
extern HWND g_display;    // control 1002
extern HWND g_keyboard;   // control 1004
extern CalcState* g_calc;

BOOL InitInstance(HINSTANCE instance, int showCommand);
LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PanelDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND CreateMenuBar(HWND mainWindow);
void OpenWithShell(LPCWSTR pathOrAddress);

// display.cpp
void RegisterAnswerDisplayClass(HINSTANCE instance);
LRESULT AnswerDisplayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintAnswerDisplay();
void AnnounceAnswer();       // a new answer (or error) shows: readers say it once
void AnswerModesChanged();   // the angle mode or the display base changed

// editor.cpp
BOOL EditPreHandler(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendToEdit(UINT message, WPARAM wParam, LPARAM lParam);
void TypeText(LPCWSTR text);
void EvaluateEditText();
void HistoryBack();
void HistoryForward();
BOOL SaveEditText();
void LimitEditText();   // the editor's 511 characters
void CopyEditSelection();
void CutEditSelection();
void PasteIntoEdit();
void CaretToStart();
void CaretToEnd();
void KeepDraft();      // the editor text into the stored draft (none while an answer shows)
void RestoreDraft();   // the stored draft into the editor, the caret at its end
void ClearEdit();
void ClearAnswerShown();
void CopyAnswerToClipboard();

// keyboard.cpp
void RegisterKeyboardClass(HINSTANCE instance);
void ResetKeyStates();
void LoadKeyboardBitmap(HINSTANCE instance);
void ReleaseKeyboardBitmap();
LRESULT KeyboardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
int HitTestKey(int x, int y, RECT* rect);
void PressKey(bool down, int index, const RECT* rect);
void KeyAction(bool down, int index, const RECT* rect);
void DrawKeyboard(HDC dc, const RECT* rect);
void RedrawKeyboard();
LRESULT DescribeKeyboard(WPARAM part, A11YNODE* node);
void FocusKeyboard();   // F6 from the editor
