// Surrogate pairs of UTF-16, for every part of the layer that walks text
// one character at a time: which units are halves of a pair, a pair made
// from and split into its code point, and the next character of a text in
// which a lone half reads as U+FFFD (the layer accepts any UTF-16; only
// what it shows or converts needs whole characters).
#pragma once

#include <cassert>
#include <cstddef>
#include <string_view>

constexpr char32_t kUtf16Replacement = 0xFFFD;

// A unit's class: the first (high) half of a pair, the second (low) half,
// or a character by itself.
constexpr bool Utf16IsHigh(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool Utf16IsLow(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool Utf16IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The code point of a high and a low half.
constexpr char32_t Utf16Combine(char16_t high, char16_t low) {
    assert(Utf16IsHigh(high) && Utf16IsLow(low));
    return 0x10000 + ((char32_t)(high - 0xD800) << 10) + (char32_t)(low - 0xDC00);
}

// The units of a code point (one, or a pair above U+FFFF); how many.
// The code point is not itself a surrogate and is at most U+10FFFF.
inline int Utf16Split(char32_t cp, char16_t* out) {
    assert(cp <= 0x10FFFF && !Utf16IsSurrogate(cp));
    if (cp < 0x10000) {
        out[0] = (char16_t)cp;
        return 1;
    }
    cp -= 0x10000;
    out[0] = (char16_t)(0xD800 + (cp >> 10));
    out[1] = (char16_t)(0xDC00 + (cp & 0x3FF));
    return 2;
}

// True when text[i] and text[i + 1] are the two halves of one pair.
inline bool Utf16PairAt(const char16_t* text, size_t length, size_t i) {
    return i + 1 < length && Utf16IsHigh(text[i]) && Utf16IsLow(text[i + 1]);
}
inline bool Utf16PairAt(std::u16string_view text, size_t i) { return Utf16PairAt(text.data(), text.size(), i); }

// The character at text[*pos] (*pos < length), moving *pos past it: a pair
// is one character, a lone half reads as U+FFFD.
inline char32_t Utf16Next(const char16_t* text, size_t length, size_t* pos) {
    assert(*pos < length);
    size_t i = *pos;
    if (Utf16PairAt(text, length, i)) {
        *pos = i + 2;
        return Utf16Combine(text[i], text[i + 1]);
    }
    *pos = i + 1;
    return Utf16IsSurrogate(text[i]) ? kUtf16Replacement : text[i];
}

// True when every half stands in a pair.
inline bool Utf16WellFormed(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); i++) {
        if (Utf16PairAt(text, i))
            i++;
        else if (Utf16IsSurrogate(text[i]))
            return false;
    }
    return true;
}
