// The expression history: NUL-terminated UTF-16 entries, oldest first, in
// the fixed buffer of the CalcState, closed by one empty string (the shape of
// a REG_MULTI_SZ value). The closing empty string always lies inside the
// buffer (historyEnd <= kHistorySize - 1), entries are dropped whole and
// only from the oldest end, and nothing here allocates.
#include <cassert>
#include <cstring>

#include "calc/calcstate.h"

// The shape this file keeps: the closing "" inside the buffer, right behind
// the last entry's terminator, and the browse position at or before it.
namespace {

[[maybe_unused]] bool HistoryHolds(const CalcState* state) {
    uint32_t end = state->historyEnd;
    return end <= kHistorySize - 1 && state->history[end] == 0 && (end == 0 || state->history[end - 1] == 0) &&
           state->historyBrowse <= end;
}

}   // namespace

// The longest text that fits into the empty buffer with the closing "".
constexpr uint32_t kHistoryTextMax = kHistorySize - 2;

// Length of text in units, or kHistoryTextMax + 1 when it is longer than
// that (the rest is never looked at).
static uint32_t BoundedLength(LPCWSTR text) {
    uint32_t n = 0;
    while (n <= kHistoryTextMax && text[n] != 0) n++;
    return n;
}

static bool SameText(LPCWSTR a, LPCWSTR b) {
    while (*a != 0 && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

// Drops the oldest entry: the units behind its terminator, closing "" included,
// move to the front of the buffer.
static void DropOldest(CalcState* state) {
    WCHAR* h = state->history;
    uint32_t length = 0;
    while (length < state->historyEnd && h[length] != 0) length++;
    uint32_t dropped = length + 1;   // with its terminator
    if (dropped > state->historyEnd) dropped = state->historyEnd;
    std::memmove(h, h + dropped, (state->historyEnd - dropped + 1) * sizeof(WCHAR));
    state->historyEnd -= dropped;
}

bool HistoryAdd(CalcState* state, LPCWSTR text) {
    assert(HistoryHolds(state));
    if (text == nullptr || text[0] == 0) return false;
    state->historyBrowse = state->historyEnd;
    if (SameText(text, HistoryPrevious(state))) {
        state->historyBrowse = state->historyEnd;
        return false;
    }
    uint32_t n = BoundedLength(text);
    if (n > kHistoryTextMax) {
        // Could never fit, not even into the empty buffer.
        state->historyBrowse = state->historyEnd;
        return false;
    }
    while (kHistorySize - state->historyEnd < n + 2 && state->historyEnd > 0) DropOldest(state);
    std::memcpy(state->history + state->historyEnd, text, n * sizeof(WCHAR));
    state->historyEnd += n;
    state->history[state->historyEnd++] = 0;
    state->history[state->historyEnd] = 0;
    state->historyBrowse = state->historyEnd;
    assert(HistoryHolds(state));
    return true;
}

LPCWSTR HistoryPrevious(CalcState* state) {
    assert(HistoryHolds(state));
    const WCHAR* h = state->history;
    if (state->historyBrowse > 0) {
        uint32_t p = state->historyBrowse - 1;
        while (p > 0 && h[p - 1] != 0) p--;
        state->historyBrowse = p;
    }
    return h + state->historyBrowse;
}

LPCWSTR HistoryNext(CalcState* state) {
    assert(HistoryHolds(state));
    const WCHAR* h = state->history;
    while (state->historyBrowse < state->historyEnd) {
        if (h[state->historyBrowse++] == 0) break;
    }
    return h + state->historyBrowse;
}
