// UTF-16 string calls: wsprintfW and the lstr family.
//
// wsprintfW writes at most 1024 characters, the terminating NUL included,
// whatever the format and arguments ask for, and returns how many it wrote
// before the NUL (0, with an empty text, for a null format; 0 and nothing
// written for a null buffer). A field is
//   % [flags] [width] [.precision] [l|h ...] conversion
// and the conversions it takes are:
//   %s        UTF-16 text; a null pointer prints "(null)"; the precision,
//             when given, is the most characters taken from it
//   %c        one UTF-16 unit (passed as an int)
//   %d, %i    a signed 32-bit number, "-" in front when negative
//   %u        an unsigned 32-bit number in decimal
//   %x, %X    an unsigned 32-bit number in hexadecimal, small or capital
//             digits
//   %%        a "%"
// Flags: '-' pads on the right instead of the left; '0' pads numbers with
// zeros after their sign or prefix (not with '-', and never %s or %c); '#'
// puts "0x" or "0X" in front of a non-zero %x or %X. The width is the
// least number of characters a field takes, padded with spaces. A
// precision on a number is read and ignored. Any number of 'l' and 'h'
// size prefixes are skipped and change nothing: every number is 32 bits,
// as on the handheld. Any other character after '%' is written as it
// stands (so "%%" is a "%"), and a field cut short by the end of the
// format writes nothing.
#include <cstdarg>

#include "platform/winapi.h"

namespace {

constexpr int kPrintfLimit = 1024;

struct Out {
    LPWSTR buffer;
    int length;
    void Put(WCHAR c) {
        if (length < kPrintfLimit - 1) buffer[length++] = c;
    }
};

// One converted field, padded to its width.
void PutField(Out* out, const WCHAR* prefix, int prefixLength, const WCHAR* body, int bodyLength, int width, bool left,
              bool zero) {
    int padding = width - prefixLength - bodyLength;
    if (!left && !zero)
        for (; padding > 0; padding--) out->Put(u' ');
    for (int i = 0; i < prefixLength; i++) out->Put(prefix[i]);
    if (!left && zero)
        for (; padding > 0; padding--) out->Put(u'0');
    for (int i = 0; i < bodyLength; i++) out->Put(body[i]);
    for (; padding > 0; padding--) out->Put(u' ');
}

}   // namespace

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    if (!buffer) return 0;
    Out out = {buffer, 0};
    if (!format) {
        buffer[0] = 0;
        return 0;
    }
    va_list args;
    va_start(args, format);
    for (const WCHAR* p = format; *p; p++) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        p++;
        bool left = false, zero = false, alternate = false;
        for (;; p++) {
            if (*p == u'-')
                left = true;
            else if (*p == u'0')
                zero = true;
            else if (*p == u'#')
                alternate = true;
            else
                break;
        }
        int width = 0;
        for (; *p >= u'0' && *p <= u'9'; p++) width = width < 100000 ? width * 10 + (*p - u'0') : width;
        int precision = -1;
        if (*p == u'.') {
            precision = 0;
            for (p++; *p >= u'0' && *p <= u'9'; p++)
                precision = precision < 100000 ? precision * 10 + (*p - u'0') : precision;
        }
        while (*p == u'l' || *p == u'h') p++;
        if (!*p) break;
        WCHAR digits[16];
        int count = 0;
        WCHAR prefix[2];
        int prefixLength = 0;
        switch (*p) {
        case u's': {
            static const WCHAR kNull[] = u"(null)";
            const WCHAR* text = va_arg(args, const WCHAR*);
            if (!text) text = kNull;
            int length = 0;
            while (text[length] && (precision < 0 || length < precision) && length < kPrintfLimit) length++;
            PutField(&out, nullptr, 0, text, length, width, left, false);
            break;
        }
        case u'c': {
            WCHAR c = (WCHAR)va_arg(args, int);
            PutField(&out, nullptr, 0, &c, 1, width, left, false);
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            uint32_t value;
            if (*p == u'd' || *p == u'i') {
                int32_t v = va_arg(args, int32_t);
                value = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
                if (v < 0) prefix[prefixLength++] = u'-';
            } else {
                value = va_arg(args, uint32_t);
            }
            unsigned base = (*p == u'x' || *p == u'X') ? 16 : 10;
            const char* set = *p == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            if (alternate && base == 16 && value) {
                prefix[prefixLength++] = u'0';
                prefix[prefixLength++] = *p;
            }
            WCHAR reversed[16];
            do {
                reversed[count++] = (WCHAR)set[value % base];
                value /= base;
            } while (value);
            for (int i = 0; i < count; i++) digits[i] = reversed[count - 1 - i];
            PutField(&out, prefix, prefixLength, digits, count, width, left, zero);
            break;
        }
        default: out.Put(*p); break;
        }
    }
    va_end(args);
    buffer[out.length] = 0;
    return out.length;
}

int lstrlenW(LPCWSTR text) {
    if (!text) return 0;
    int n = 0;
    while (text[n]) n++;
    return n;
}

LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR source) {
    if (!dest || !source) return nullptr;
    LPWSTR d = dest;
    while ((*d++ = *source++)) {
    }
    return dest;
}

LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR source, int capacity) {
    if (!dest || capacity <= 0) return dest;
    int i = 0;
    if (source)
        for (; i < capacity - 1 && source[i]; i++) dest[i] = source[i];
    dest[i] = 0;
    return dest;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; a++, b++) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}
