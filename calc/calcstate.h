// The calculator's one state record and the services around it: answer
// formatting in four bases, error texts, evaluation of a UTF-16 text, the
// expression history and the settings kept in the registry.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

enum DisplayBase : int32_t {
    kBaseBinary = 0,
    kBaseOctal = 1,
    kBaseDecimal = 2,
    kBaseHex = 3,
};

constexpr uint32_t kFlagAnswerShown = 1u;
constexpr int kAnswerTextSize = 128;
constexpr int kAnswerBytes = 64;   // room for the 8-bit answer text of any base
constexpr int kErrorTextSize = 64;
constexpr int kHistorySize = 4096;

struct CalcState {
    uint32_t flags;        // bit 0: the answer is shown (the editor's flag)
    int32_t displayBase;   // a DisplayBase
    double answer;
    WCHAR answerText[kAnswerTextSize];   // FormatAnswer of answer
    WCHAR errorText[kErrorTextSize];
    WCHAR history[kHistorySize];   // NUL-terminated entries, oldest first, closed by ""
    uint32_t historyEnd;           // position of the closing empty string
    uint32_t historyBrowse;        // entry shown while browsing, else historyEnd
};

// calcstate.cpp
void CalcStateInit(CalcState* state);    // CalcStateReset, then LoadSettings
void CalcStateReset(CalcState* state);   // every field to its initial value; loads nothing
LPCWSTR SetAnswer(CalcState* state, double answer);
LPCWSTR FormatAnswer(CalcState* state);
// The answer text of a value in a display base, as ASCII bytes: out holds
// kAnswerBytes, the result is the length without the NUL written after it.
int FormatAnswerBytes(double answer, int32_t displayBase, char* out);
void FormatBinary(LPWSTR out, uint32_t value);   // out: at least 35 units
LPCWSTR ErrorText(CalcState* state);             // null while the error code is 0
double EvaluateText(CalcState* state, LPCWSTR expression);

// history.cpp
bool HistoryAdd(CalcState* state, LPCWSTR text);
LPCWSTR HistoryPrevious(CalcState* state);
LPCWSTR HistoryNext(CalcState* state);

// settings.cpp
void LoadSettings(CalcState* state);
void SaveSettings(CalcState* state);
void ReadKeyImagePath(LPWSTR buffer, DWORD capacityBytes);
// The editor text kept for the next start; an empty or null text removes it.
void ReadDraft(LPWSTR buffer, DWORD capacityBytes);
void SaveDraft(LPCWSTR text);
