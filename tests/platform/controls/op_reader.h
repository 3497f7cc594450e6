// What the edit fuzz and property drivers share: reading operations from
// bytes, characters worth hitting often, and the text invariants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OpReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() {
        uint16_t lo = byte();
        return (uint16_t)(lo | (byte() << 8));
    }
};

// Mostly characters the edit treats specially (its control codes, line
// breaks, both surrogate halves, spaces for wrapping), sometimes any unit.
inline char16_t OpUnit(OpReader* r) {
    static const char16_t kInteresting[] = {u'a',   u'1',   u' ',   u'+', 8,    13,    3,     24,     22,
                                            26,     127,    1,      9,    27,   u'\r', u'\n', 0xD83D, 0xDE00,
                                            0xDBFF, 0xDC00, 0xFFFD, 0,    u'x', u' ',  u'W'};
    uint8_t b = r->byte();
    if (b < 0xE0) return kInteresting[b % (sizeof kInteresting / sizeof kInteresting[0])];
    return (char16_t)r->word();
}

// Up to maxLength units; without NULs when the text goes where a NUL ends it.
inline std::u16string OpUnits(OpReader* r, size_t maxLength, bool nul) {
    size_t n = r->byte() % maxLength;
    std::u16string s;
    for (size_t i = 0; i < n; i++) {
        char16_t c = OpUnit(r);
        if (c || nul) s.push_back(c);
    }
    return s;
}

inline bool OpIsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool OpIsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool OpInsidePair(const std::u16string& t, size_t pos) {
    return pos > 0 && pos < t.size() && OpIsHigh(t[pos - 1]) && OpIsLow(t[pos]);
}

// No NUL, no lone surrogate, both ends of the selection within the text
// and outside any pair.
inline bool OpTextOk(const std::u16string& t, size_t anchor, size_t caret, std::string* why) {
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == 0) return *why = "NUL in the text", false;
        if (OpIsHigh(t[i]) && !(i + 1 < t.size() && OpIsLow(t[i + 1]))) return *why = "lone high surrogate", false;
        if (OpIsLow(t[i]) && !(i > 0 && OpIsHigh(t[i - 1]))) return *why = "lone low surrogate", false;
    }
    if (anchor > t.size() || caret > t.size()) return *why = "selection outside the text", false;
    if (OpInsidePair(t, anchor) || OpInsidePair(t, caret)) return *why = "selection splits a pair", false;
    return true;
}
