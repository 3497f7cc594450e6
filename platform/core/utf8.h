// UTF-8 both ways, one code point at a time. The decoder is strict: it
// takes only the shortest form of a code point that is no surrogate and at
// most U+10FFFF, and says so when a sequence is anything else (a bad lead
// byte, a stray continuation byte, an overlong form, an encoded surrogate,
// a value above U+10FFFF, a sequence cut short). Each caller chooses what
// a malformed sequence means to it: the code page calls write U+FFFD, the
// hive file refuses the whole text.
#pragma once

#include <cassert>
#include <cstddef>

// What Utf8Next gives for a malformed sequence; never a code point, so a
// U+FFFD that the text really holds stays apart from it.
constexpr char32_t kUtf8Malformed = 0xFFFFFFFF;

// The code point that begins at text[*pos] (*pos < length), moving *pos
// past it. A malformed sequence gives kUtf8Malformed and moves *pos past
// its longest start that some well-formed sequence shares (at least one
// byte): the next byte that could not continue it is read again as a lead.
// Bytes are read one at a time and none after the first that does not fit,
// so a text that ends in a NUL may give its length as "very long".
inline char32_t Utf8Next(const unsigned char* text, size_t length, size_t* pos) {
    assert(*pos < length);
    unsigned char lead = text[(*pos)++];
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    unsigned char lowest = 0x80, highest = 0xBF;   // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F;
        if (lead == 0xE0) lowest = 0xA0;    // below: overlong
        if (lead == 0xED) highest = 0x9F;   // above: a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07;
        if (lead == 0xF0) lowest = 0x90;    // below: overlong
        if (lead == 0xF4) highest = 0x8F;   // above: beyond U+10FFFF
    } else {
        return kUtf8Malformed;   // a continuation byte, C0/C1 (overlong) or F5 and up
    }
    for (int i = 0; i < extra; ++i) {
        if (*pos >= length) return kUtf8Malformed;
        unsigned char next = text[*pos];
        if (next < (i == 0 ? lowest : 0x80) || next > (i == 0 ? highest : 0xBF)) return kUtf8Malformed;
        cp = (cp << 6) | (next & 0x3F);
        ++*pos;
    }
    return cp;
}

// The UTF-8 bytes of a code point (no surrogate, at most U+10FFFF); how many.
inline int Utf8Encode(char32_t cp, unsigned char* out) {
    assert(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
    if (cp < 0x80) {
        out[0] = (unsigned char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (unsigned char)(0xC0 | (cp >> 6));
        out[1] = (unsigned char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (unsigned char)(0xE0 | (cp >> 12));
        out[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (unsigned char)(0xF0 | (cp >> 18));
    out[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (cp & 0x3F));
    return 4;
}
