// The settings that outlive a run: angle mode, display base, the 32
// variables and the newest part of the history, kept as four values of one
// registry key of the current user, plus the keyboard picture path that is
// only ever read, and the draft: the editor text of a program that may be
// ended in the background, kept in a fifth value only such a program reads
// or removes (the others keep it as they keep any value they do not know).
// The key is opened, never created: without it nothing is loaded or saved.
// Nothing here allocates.
#include <cstring>

#include "calc/calcstate.h"
#include "eval/eval.h"

static const WCHAR kSettingsKey[] = u"Software\\ZNT\\VazuVevo2";
static const WCHAR kValueAngle[] = u"DRG";
static const WCHAR kValueBase[] = u"BASE";
static const WCHAR kValueVariables[] = u"Var";
static const WCHAR kValueHistory[] = u"History";
static const WCHAR kValueKeyImage[] = u"Keyimage";
static const WCHAR kValueDraft[] = u"Draft";

constexpr DWORD kVariableBytes = 256;
constexpr DWORD kHistoryReadBytes = kHistorySize;   // half of the buffer, in bytes
constexpr DWORD kHistorySaveBytes = 3072;           // gathering stops once this much is taken

static HKEY OpenSettingsKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, 0, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// A 32-bit value; a shorter stored value fills the low bytes.
static bool ReadDword(HKEY key, LPCWSTR name, DWORD* value) {
    BYTE bytes[4] = {0, 0, 0, 0};
    DWORD type = 0, size = sizeof(bytes);
    if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return false;
    *value = (DWORD)bytes[0] | (DWORD)bytes[1] << 8 | (DWORD)bytes[2] << 16 | (DWORD)bytes[3] << 24;
    return true;
}

static void WriteDword(HKEY key, LPCWSTR name, DWORD value) {
    BYTE bytes[4] = {(BYTE)value, (BYTE)(value >> 8), (BYTE)(value >> 16), (BYTE)(value >> 24)};
    RegSetValueExW(key, name, 0, REG_DWORD, bytes, sizeof(bytes));
}

// The history value into the buffer, every entry well-formed UTF-16; on
// success the end and browse positions stand on the first empty string. The read fills at most half the buffer and
// the rest is zero, so the walk always ends inside it.
static void LoadHistory(CalcState* state, HKEY key) {
    WCHAR stored[kHistoryReadBytes / sizeof(WCHAR)];
    DWORD type = 0, size = sizeof(stored);
    if (RegQueryValueExW(key, kValueHistory, nullptr, &type, (LPBYTE)stored, &size) != ERROR_SUCCESS) return;
    std::memset(state->history, 0, sizeof(state->history));
    std::memcpy(state->history, stored, size);
    const WCHAR* h = state->history;
    uint32_t end = 0;
    while (h[end] != 0) {
        while (h[end] != 0) end++;
        end++;
    }
    // Another program may have stored a lone surrogate. The editor shows it
    // as U+FFFD, so the entry would never compare equal to what the editor
    // gives back; it is made the same here, unit for unit.
    WCHAR* units = state->history;
    for (uint32_t i = 0; i < end; i++) {
        bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (high && i + 1 < end && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            i++;
        else if (high || low)
            units[i] = 0xFFFD;
    }
    state->historyEnd = end;
    state->historyBrowse = end;
}

void LoadSettings(CalcState* state) {
    HKEY key = OpenSettingsKey();
    if (key == nullptr) return;
    DWORD value = 0;
    // Out-of-range modes and bases would reach the angle conversion and the
    // display letters; such a stored value is ignored and the default stays.
    if (ReadDword(key, kValueAngle, &value) && value <= kAngleGrades) SetAngleMode((int32_t)value);
    if (ReadDword(key, kValueBase, &value) && value <= kBaseHex) state->displayBase = (int32_t)value;
    DWORD type = 0, size = kVariableBytes;
    RegQueryValueExW(key, kValueVariables, nullptr, &type, GetVariableStore(), &size);
    LoadHistory(state, key);
    RegCloseKey(key);
}

void SaveSettings(CalcState* state) {
    HKEY key = OpenSettingsKey();
    if (key == nullptr) return;
    WriteDword(key, kValueAngle, (DWORD)GetAngleMode());
    WriteDword(key, kValueBase, (DWORD)state->displayBase);
    RegSetValueExW(key, kValueVariables, 0, REG_BINARY, GetVariableStore(), kVariableBytes);

    // The newest entries, taken whole until they reach kHistorySaveBytes.
    // Entries of the editor's length always leave the value within what
    // loading reads back; a longer one stored by something else would not,
    // and would cost the whole history at the next start, so it stays out.
    const WCHAR* h = state->history;
    uint32_t end = state->historyEnd;
    uint32_t p = end;
    while (p > 0 && (end - p) * sizeof(WCHAR) < kHistorySaveBytes) {
        uint32_t start = p - 1;
        while (start > 0 && h[start - 1] != 0) start--;
        if ((end - start + 1) * sizeof(WCHAR) > kHistoryReadBytes) break;
        p = start;
    }
    RegSetValueExW(key, kValueHistory, 0, REG_MULTI_SZ, (const BYTE*)(h + p), (end - p + 1) * sizeof(WCHAR));
    RegCloseKey(key);
}

// A text value into the buffer, always terminated; empty when it is missing.
static void ReadText(LPCWSTR name, LPWSTR buffer, DWORD capacityBytes) {
    if (buffer == nullptr || capacityBytes < sizeof(WCHAR)) return;
    buffer[0] = 0;
    HKEY key = OpenSettingsKey();
    if (key == nullptr) return;
    DWORD type = 0, size = capacityBytes;
    if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)buffer, &size) == ERROR_SUCCESS) {
        // The text ends at its first NUL; a stored text without one keeps
        // its whole units and is terminated behind them when that still lies
        // within the capacity, and otherwise does not fit.
        DWORD units = size / sizeof(WCHAR);
        DWORD n = 0;
        while (n < units && buffer[n] != 0) n++;
        if (n == units) {
            if ((n + 1) * sizeof(WCHAR) <= capacityBytes)
                buffer[n] = 0;
            else
                buffer[0] = 0;
        }
    } else {
        buffer[0] = 0;
    }
    RegCloseKey(key);
}

void ReadKeyImagePath(LPWSTR buffer, DWORD capacityBytes) { ReadText(kValueKeyImage, buffer, capacityBytes); }

void ReadDraft(LPWSTR buffer, DWORD capacityBytes) { ReadText(kValueDraft, buffer, capacityBytes); }

void SaveDraft(LPCWSTR text) {
    HKEY key = OpenSettingsKey();
    if (key == nullptr) return;
    if (text == nullptr || text[0] == 0)
        RegDeleteValueW(key, kValueDraft);
    else
        RegSetValueExW(key, kValueDraft, 0, REG_SZ, (const BYTE*)text, (DWORD)((lstrlenW(text) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}
