// Writing a hive file: the registry editor's Version 5.00 text in UTF-8
// with CRLF line ends, choosing for each value a form that parses back to
// the very same type and bytes.
#include <cstdio>
#include <string>

#include "platform/core/hive.h"
#include "platform/core/hive_form.h"
#include "platform/core/utf16.h"
#include "platform/core/utf8.h"

namespace {

constexpr size_t kHexLineWidth = 80;   // the writer's byte lines, "\" included

// s must be well-formed.
void AppendUtf8(std::string* out, std::u16string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char bytes[4];
        int n = Utf8Encode(Utf16Next(s.data(), s.size(), &i), bytes);
        out->append(reinterpret_cast<const char*>(bytes), (size_t)n);
    }
}

void AppendQuoted(std::string* out, std::u16string_view s) {
    out->push_back('"');
    std::u16string escaped;
    for (char16_t c : s) {
        if (c == u'\\' || c == u'"') escaped.push_back(u'\\');
        escaped.push_back(c);
    }
    AppendUtf8(out, escaped);
    out->push_back('"');
}

// A REG_SZ that the quoted form gives back byte for byte: whole units, one
// closing NUL and no other, no line break, well-formed UTF-16.
bool QuotableString(const HiveValue& v, std::u16string* text) {
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
    text->clear();
    size_t units = v.data.size() / 2;
    for (size_t i = 0; i < units; i++) {
        char16_t c = (char16_t)(v.data[2 * i] | v.data[2 * i + 1] << 8);
        if (i + 1 == units) return c == 0 && Utf16WellFormed(*text);
        if (c == 0 || c == u'\r' || c == u'\n') return false;
        text->push_back(c);
    }
    return false;
}

void AppendValue(std::string* out, const HiveValue& v) {
    size_t lineStart = out->size();
    if (v.name.empty())
        out->push_back('@');
    else
        AppendQuoted(out, v.name);
    out->push_back('=');
    std::u16string text;
    char buffer[32];
    if (QuotableString(v, &text)) {
        AppendQuoted(out, text);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = (DWORD)v.data[0] | (DWORD)v.data[1] << 8 | (DWORD)v.data[2] << 16 | (DWORD)v.data[3] << 24;
        std::snprintf(buffer, sizeof(buffer), "dword:%08x", (unsigned)d);
        out->append(buffer);
    } else {
        if (v.type == REG_BINARY)
            out->append("hex:");
        else {
            std::snprintf(buffer, sizeof(buffer), "hex(%x):", (unsigned)v.type);
            out->append(buffer);
        }
        size_t column = out->size() - lineStart;
        for (size_t i = 0; i < v.data.size(); i++) {
            bool last = i + 1 == v.data.size();
            size_t width = last ? 2 : 3;
            if (column > 2 && column + width + 1 > kHexLineWidth) {
                out->append("\\\r\n  ");
                column = 2;
            }
            std::snprintf(buffer, sizeof(buffer), last ? "%02x" : "%02x,", v.data[i]);
            out->append(buffer);
            column += width;
        }
    }
    out->append("\r\n");
}

}   // namespace

std::string HiveFormat(const Hive& hive) {
    std::string out(kHiveHeader5);
    out.append("\r\n");
    for (const HiveKey& k : hive.keys) {
        out.append("\r\n[");
        AppendUtf8(&out, k.path);
        out.append("]\r\n");
        for (const HiveValue& v : k.values) AppendValue(&out, v);
    }
    out.append("\r\n");
    return out;
}
