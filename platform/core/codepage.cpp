// Conversions between UTF-16 and the 8-bit code pages the handheld offers:
// the OEM code page (437, the evaluator's character set) and UTF-8.
//
// Both directions walk the input one code point at a time. A lone surrogate
// or a malformed UTF-8 sequence is never an error: it becomes U+FFFD, which
// code page 437 lacks and so writes as its default character "?". Output
// never runs past the capacity given: when the room ends, the characters
// that fit are written and the call returns 0; with a capacity of 0 it only
// counts. A length of -1 means "up to and including the terminating NUL".
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/winapi.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code page 437, bytes 0x80 to 0xFF. Bytes below 0x80 are ASCII.
constexpr char16_t kOem437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct OemPair {
    char16_t unit;
    unsigned char byte;
};

// The same table sorted by UTF-16 unit, for the way back.
constexpr std::array<OemPair, 128> BuildOemReverse() {
    std::array<OemPair, 128> pairs{};
    for (int i = 0; i < 128; ++i) pairs[i] = {kOem437High[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(pairs.begin(), pairs.end(), [](const OemPair& a, const OemPair& b) { return a.unit < b.unit; });
    return pairs;
}
constexpr std::array<OemPair, 128> kOem437Reverse = BuildOemReverse();

// The OEM byte of a code point, or -1 when code page 437 lacks it.
int OemByteOf(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp > 0xFFFF) return -1;
    auto it = std::lower_bound(kOem437Reverse.begin(), kOem437Reverse.end(), static_cast<char16_t>(cp),
                               [](const OemPair& p, char16_t u) { return p.unit < u; });
    if (it != kOem437Reverse.end() && it->unit == cp) return it->byte;
    return -1;
}

// Next code point of UTF-16 text; a lone surrogate reads as U+FFFD.
char32_t NextFromWide(const WCHAR* text, int length, int* pos) {
    char32_t unit = text[*pos];
    ++*pos;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (*pos < length && text[*pos] >= 0xDC00 && text[*pos] <= 0xDFFF) {
            char32_t low = text[*pos];
            ++*pos;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        return kReplacement;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return kReplacement;
    return unit;
}

// Next code point of UTF-8 text. A malformed sequence (bad lead byte,
// missing or bad continuation, overlong form, surrogate, beyond U+10FFFF)
// reads as U+FFFD and consumes the bytes that began it up to the first
// one that does not fit.
char32_t NextFromUtf8(const unsigned char* text, int length, int* pos) {
    unsigned char lead = text[*pos];
    ++*pos;
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    unsigned char lowest = 0x80, highest = 0xBF;   // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lowest = 0xA0;
        if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lowest = 0x90;
        if (lead == 0xF4) highest = 0x8F;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (*pos >= length) return kReplacement;
        unsigned char next = text[*pos];
        if (i == 0 ? (next < lowest || next > highest) : (next < 0x80 || next > 0xBF)) return kReplacement;
        cp = (cp << 6) | (next & 0x3F);
        ++*pos;
    }
    return cp;
}

int EncodeUtf8(char32_t cp, unsigned char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

int EncodeUtf16(char32_t cp, WCHAR* out) {
    if (cp < 0x10000) {
        out[0] = static_cast<WCHAR>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<WCHAR>(0xD800 + (cp >> 10));
    out[1] = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
    return 2;
}

// Stands for "up to and including the NUL": a text of length -1 is read
// until its terminator is written, in the same pass as the conversion.
constexpr int kUntilTerminator = 0x7FFFFFFF;

}   // namespace

// One pass over the text. A run of ASCII units (the whole of a typical
// expression) is copied byte for byte, as both code pages write it; any
// other unit goes through the code point's own conversion.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR out, int outCapacity,
                        LPCSTR defaultChar, BOOL* usedDefault) {
    if (usedDefault) *usedDefault = FALSE;
    if (!wide || wideLength < -1 || outCapacity < 0 || (outCapacity > 0 && !out)) return 0;
    if (codePage != CP_OEMCP && codePage != CP_UTF8) return 0;
    bool toTerminator = wideLength == -1;
    int length = toTerminator ? kUntilTerminator : wideLength;
    unsigned char substitute = defaultChar ? static_cast<unsigned char>(defaultChar[0]) : '?';
    int written = 0;
    int pos = 0;
    while (pos < length) {
        WCHAR unit = wide[pos];
        if (unit < 0x80) {
            if (outCapacity > 0) {
                if (written >= outCapacity) return 0;
                out[written] = static_cast<char>(unit);
            }
            ++written;
            ++pos;
            if (unit == 0 && toTerminator) break;
            continue;
        }
        char32_t cp = NextFromWide(wide, length, &pos);
        unsigned char bytes[4];
        int count;
        if (codePage == CP_UTF8) {
            count = EncodeUtf8(cp, bytes);
        } else {
            int byte = OemByteOf(cp);
            if (byte < 0) {
                byte = substitute;
                if (usedDefault) *usedDefault = TRUE;
            }
            bytes[0] = static_cast<unsigned char>(byte);
            count = 1;
        }
        if (outCapacity > 0) {
            if (written + count > outCapacity) return 0;
            for (int i = 0; i < count; ++i) out[written + i] = static_cast<char>(bytes[i]);
        }
        written += count;
    }
    return written;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outCapacity) {
    if (!text || length < -1 || outCapacity < 0 || (outCapacity > 0 && !out)) return 0;
    if (codePage != CP_OEMCP && codePage != CP_UTF8) return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    bool toTerminator = length == -1;
    int total = toTerminator ? kUntilTerminator : length;
    int written = 0;
    int pos = 0;
    while (pos < total) {
        unsigned char byte = bytes[pos];
        if (byte < 0x80) {
            if (outCapacity > 0) {
                if (written >= outCapacity) return 0;
                out[written] = byte;
            }
            ++written;
            ++pos;
            if (byte == 0 && toTerminator) break;
            continue;
        }
        char32_t cp;
        if (codePage == CP_UTF8) {
            cp = NextFromUtf8(bytes, total, &pos);
        } else {
            ++pos;
            cp = kOem437High[byte - 0x80];
        }
        WCHAR units[2];
        int count = EncodeUtf16(cp, units);
        if (outCapacity > 0) {
            if (written + count > outCapacity) return 0;
            for (int i = 0; i < count; ++i) out[written + i] = units[i];
        }
        written += count;
    }
    return written;
}
