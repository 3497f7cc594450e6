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

#include "platform/core/utf16.h"
#include "platform/core/utf8.h"
#include "platform/winapi.h"

namespace {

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

// Stands for "up to and including the NUL": a text of length -1 is read
// until its terminator is written, in the same pass as the conversion.
constexpr size_t kUntilTerminator = 0x7FFFFFFF;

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
    size_t length = toTerminator ? kUntilTerminator : (size_t)wideLength;
    unsigned char substitute = defaultChar ? static_cast<unsigned char>(defaultChar[0]) : '?';
    int written = 0;
    size_t pos = 0;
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
        char32_t cp = Utf16Next(wide, length, &pos);
        unsigned char bytes[4];
        int count;
        if (codePage == CP_UTF8) {
            count = Utf8Encode(cp, bytes);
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
    size_t total = toTerminator ? kUntilTerminator : (size_t)length;
    int written = 0;
    size_t pos = 0;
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
            cp = Utf8Next(bytes, total, &pos);
            if (cp == kUtf8Malformed) cp = kUtf16Replacement;
        } else {
            ++pos;
            cp = kOem437High[byte - 0x80];
        }
        WCHAR units[2];
        int count = Utf16Split(cp, units);
        if (outCapacity > 0) {
            if (written + count > outCapacity) return 0;
            for (int i = 0; i < count; ++i) out[written + i] = units[i];
        }
        written += count;
    }
    return written;
}
