// The registry tree and its file form. A hive file is the registry editor's
// export text: a header line, then "[ROOT\path]" key lines each followed by
// its values ("name"= or @= with a quoted string, dword:, hex: or hex(N):
// bytes, long byte lists continued with "\", "-" to delete). The file's
// encoding is checked whole first (UTF-16LE/BE with a byte-order mark, else
// UTF-8; REGEDIT4 text that is not UTF-8 is taken as Latin-1), then it is
// parsed line by line into a fresh tree, each line decoded to UTF-16 as it
// is reached, so a file is never held twice; any fault anywhere rejects the
// whole text.
// The writer gives the same layout in UTF-8 with CRLF line ends, choosing
// for each value a form that parses back to the very same type and bytes.
#include "platform/core/hive.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>

namespace {

const char kHeader5[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";
const char16_t* const kRoots[] = {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER",   u"HKEY_CLASSES_ROOT",
                                  u"HKEY_USERS",         u"HKEY_CURRENT_CONFIG", nullptr};
constexpr size_t kHexLineWidth = 80;   // the writer's byte lines, "\" included

// ---------------------------------------------------------------- UTF-16 / UTF-8

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool WellFormedUtf16(std::u16string_view s) {
    for (size_t i = 0; i < s.size(); i++) {
        if (IsHighSurrogate(s[i])) {
            if (i + 1 >= s.size() || !IsLowSurrogate(s[i + 1])) return false;
            i++;
        } else if (IsLowSurrogate(s[i])) {
            return false;
        }
    }
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool DecodeUtf8(const uint8_t* b, size_t n, std::u16string* out) {
    out->clear();
    out->reserve(n);
    size_t i = 0;
    while (i < n) {
        uint32_t c = b[i];
        int extra;
        uint32_t min;
        if (c < 0x80) {
            out->push_back((char16_t)c);
            i++;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, c &= 0x07;
        } else {
            return false;
        }
        if (n - i <= (size_t)extra) return false;
        for (int k = 1; k <= extra; k++) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            c = c << 6 | (b[i + k] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            out->push_back((char16_t)(0xD800 + (c >> 10)));
            out->push_back((char16_t)(0xDC00 + (c & 0x3FF)));
        } else {
            out->push_back((char16_t)c);
        }
        i += extra + 1;
    }
    return true;
}

// s must be well-formed.
void AppendUtf8(std::string* out, std::u16string_view s) {
    for (size_t i = 0; i < s.size(); i++) {
        uint32_t c = s[i];
        if (IsHighSurrogate(s[i]) && i + 1 < s.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            i++;
        }
        if (c < 0x80) {
            out->push_back((char)c);
        } else if (c < 0x800) {
            out->push_back((char)(0xC0 | c >> 6));
            out->push_back((char)(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back((char)(0xE0 | c >> 12));
            out->push_back((char)(0x80 | (c >> 6 & 0x3F)));
            out->push_back((char)(0x80 | (c & 0x3F)));
        } else {
            out->push_back((char)(0xF0 | c >> 18));
            out->push_back((char)(0x80 | (c >> 12 & 0x3F)));
            out->push_back((char)(0x80 | (c >> 6 & 0x3F)));
            out->push_back((char)(0x80 | (c & 0x3F)));
        }
    }
}

bool StartsWithAscii(const uint8_t* b, size_t n, const char* prefix) {
    size_t k = std::strlen(prefix);
    return n >= k && std::memcmp(b, prefix, k) == 0;
}

// How a file's text is stored: its encoding and where the text begins
// (behind a byte-order mark).
enum class FileEncoding { kUtf16Little, kUtf16Big, kUtf8, kLatin1 };
struct FileText {
    const uint8_t* bytes;
    size_t size;
    FileEncoding encoding;
};

// The file checked whole before a line is read, so that a fault of its
// encoding anywhere is that and not a fault of a line; false (with the
// reason) when it cannot be decoded or holds a NUL. Nothing of the size of
// the file is allocated: the UTF-8 is decoded in pieces of a bounded size,
// each cut before a byte that begins a character (a cut elsewhere, in a run
// of continuation bytes, lies in text that is not UTF-8 either way).
bool CheckFile(const uint8_t* b, size_t n, FileText* text, const char** what) {
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        bool little = b[0] == 0xFF;
        if ((n - 2) % 2 != 0) {
            *what = "UTF-16 text with an odd number of bytes";
            return false;
        }
        for (size_t i = 2; i < n; i += 2) {
            if (b[i] == 0 && b[i + 1] == 0) {
                *what = "a NUL character in the text";
                return false;
            }
        }
        *text = FileText{b + 2, n - 2, little ? FileEncoding::kUtf16Little : FileEncoding::kUtf16Big};
        return true;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b += 3, n -= 3;
    constexpr size_t kPiece = 64 * 1024;
    std::u16string piece;
    bool utf8 = true;
    for (size_t at = 0; at < n && utf8;) {
        size_t cut = n - at <= kPiece ? n : at + kPiece;
        while (cut < n && cut > at && (b[cut] & 0xC0) == 0x80) cut--;
        if (cut == at) cut = at + kPiece;
        utf8 = DecodeUtf8(b + at, cut - at, &piece);
        at = cut;
    }
    if (!utf8 && !StartsWithAscii(b, n, kHeader4)) {
        *what = "text that is not UTF-8";
        return false;
    }
    // Strict UTF-8 and Latin-1 alike have U+0000 only as a zero byte.
    if (std::memchr(b, 0, n) != nullptr) {
        *what = "a NUL character in the text";
        return false;
    }
    *text = FileText{b, n, utf8 ? FileEncoding::kUtf8 : FileEncoding::kLatin1};   // else an old 8-bit export
    return true;
}

// ---------------------------------------------------------------- names

char16_t Fold(char16_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? (char16_t)(c - 32) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (char16_t)(c - 0x20);
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (char16_t)(c & ~1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : (char16_t)(c - 1);
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3CB) return (char16_t)(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return (char16_t)(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return (char16_t)(c - 0x50);
    return c;
}

// Index of the root in kRoots, or -1.
int RootIndex(std::u16string_view name) {
    for (int i = 0; kRoots[i] != nullptr; i++)
        if (HiveNamesEqual(name, kRoots[i])) return i;
    return -1;
}

// path with its root written the usual way; false when the path is invalid.
bool CanonicalRoot(std::u16string_view path, std::u16string* out) {
    if (!HiveKeyPathValid(path)) return false;
    size_t cut = path.find(u'\\');
    std::u16string_view root = path.substr(0, cut);
    out->assign(kRoots[RootIndex(root)]);
    if (cut != std::u16string_view::npos) out->append(path.substr(cut));
    return true;
}

// True when a is b or a key below b.
bool PathAtOrBelow(std::u16string_view a, std::u16string_view b) {
    if (a.size() < b.size() || !HiveNamesEqual(a.substr(0, b.size()), b)) return false;
    return a.size() == b.size() || a[b.size()] == u'\\';
}

// ---------------------------------------------------------------- parsing

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimLeft(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) i++;
    return s.substr(i);
}

std::u16string_view TrimRight(std::u16string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) n--;
    return s.substr(0, n);
}

int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits, the whole of s.
bool ParseHex32(std::u16string_view s, DWORD* value) {
    if (s.empty() || s.size() > 8) return false;
    DWORD v = 0;
    for (char16_t c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | (DWORD)d;
    }
    *value = v;
    return true;
}

bool StartsWithNoCase(std::u16string_view s, const char* prefix) {
    size_t k = std::strlen(prefix);
    if (s.size() < k) return false;
    for (size_t i = 0; i < k; i++)
        if (Fold(s[i]) != Fold((char16_t)(unsigned char)prefix[i])) return false;
    return true;
}

// Lookups of the tree being read, so that any text reads in time linear in
// its size (give or take a logarithm), whatever its shape. The listed keys
// are kept sorted by folded path, so the keys below a path follow it in one
// run, and the listed key that shares the most whole parts with a new path
// is one of its two neighbours in that order. A key deletion marks the keys
// of that run gone and a value deletion marks one value gone; what is gone
// is dropped in one pass at the end.
std::u16string Folded(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = Fold(c);
    return out;
}

struct KeyIndex {
    bool alive;
    std::unordered_map<std::u16string, size_t> values;   // folded name: index of a live value
    std::vector<bool> valueAlive;
};

// Units at the start of two folded paths that make whole parts of both.
size_t SharedParts(std::u16string_view a, std::u16string_view b) {
    size_t n = 0, shared = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        n++;
        bool boundaryA = n == a.size() || a[n] == u'\\';
        bool boundaryB = n == b.size() || b[n] == u'\\';
        if (boundaryA && boundaryB) shared = n;
    }
    return shared;
}

struct ParseIndex {
    std::map<std::u16string, size_t> sorted;   // folded path of a live listed key: its index
    std::vector<KeyIndex> keys;

    // The listed key's index, appending it with the spelling of the paths
    // that already exist.
    size_t AddKey(Hive* hive, const std::u16string& path) {
        std::u16string folded = Folded(path);
        auto next = sorted.lower_bound(folded);
        if (next != sorted.end() && next->first == folded) return next->second;
        std::u16string spelt = path;
        size_t best = 0;
        const HiveKey* from = nullptr;
        if (next != sorted.end()) {
            best = SharedParts(folded, next->first);
            from = &hive->keys[next->second];
        }
        if (next != sorted.begin()) {
            auto before = std::prev(next);
            size_t shared = SharedParts(folded, before->first);
            if (shared > best) best = shared, from = &hive->keys[before->second];
        }
        if (best > 0) spelt.replace(0, best, from->path, 0, best);
        sorted.emplace_hint(next, std::move(folded), hive->keys.size());
        hive->keys.push_back(HiveKey{std::move(spelt), {}});
        keys.push_back(KeyIndex{true, {}, {}});
        return hive->keys.size() - 1;
    }

    void SetValue(Hive* hive, size_t key, const std::u16string& name, DWORD type, std::vector<uint8_t>* data) {
        HiveKey& k = hive->keys[key];
        KeyIndex& index = keys[key];
        auto inserted = index.values.emplace(Folded(name), k.values.size());
        if (inserted.second) {
            k.values.push_back(HiveValue{name, type, std::move(*data)});
            index.valueAlive.push_back(true);
        } else {
            HiveValue& v = k.values[inserted.first->second];
            v.type = type;
            v.data = std::move(*data);
        }
    }

    void DeleteValue(Hive* hive, size_t key, const std::u16string& name) {
        KeyIndex& index = keys[key];
        auto found = index.values.find(Folded(name));
        if (found == index.values.end()) return;
        index.valueAlive[found->second] = false;
        hive->keys[key].values[found->second].data = std::vector<uint8_t>();
        index.values.erase(found);
    }

    // The listed keys at or below the path are gone: the path itself, and
    // the run of paths that begin with it and a backslash.
    void DeleteKey(Hive* hive, const std::u16string& path) {
        std::u16string folded = Folded(path);
        auto self = sorted.find(folded);
        if (self != sorted.end()) Forget(hive, self);
        folded.push_back(u'\\');
        auto last = sorted.lower_bound(folded);
        while (last != sorted.end() && last->first.compare(0, folded.size(), folded) == 0) last = Forget(hive, last);
    }

    std::map<std::u16string, size_t>::iterator Forget(Hive* hive, std::map<std::u16string, size_t>::iterator at) {
        KeyIndex& gone = keys[at->second];
        gone.alive = false;
        gone.values.clear();
        hive->keys[at->second].values = std::vector<HiveValue>();
        return sorted.erase(at);
    }

    // Drops the keys and values that were deleted.
    void Compact(Hive* hive) {
        size_t kept = 0;
        for (size_t i = 0; i < hive->keys.size(); i++) {
            if (!keys[i].alive) continue;
            std::vector<HiveValue>& values = hive->keys[i].values;
            size_t live = 0;
            for (size_t j = 0; j < values.size(); j++)
                if (keys[i].valueAlive[j]) {
                    if (live != j) values[live] = std::move(values[j]);
                    live++;
                }
            values.resize(live);
            if (kept != i) hive->keys[kept] = std::move(hive->keys[i]);
            kept++;
        }
        hive->keys.resize(kept);
    }
};

// The file's lines one at a time, each decoded as it is reached into one
// buffer (a checked file decodes line by line as it does whole: a line feed
// never lies inside a character).
struct Lines {
    FileText file;
    size_t pos = 0;
    int number = 0;
    std::u16string line{};
    bool Next(std::u16string_view* out) {
        if (pos >= file.size) return false;
        const uint8_t* at = file.bytes + pos;
        size_t left = file.size - pos, length = 0, step = 1;
        if (file.encoding == FileEncoding::kUtf16Little || file.encoding == FileEncoding::kUtf16Big) {
            step = 2;
            bool little = file.encoding == FileEncoding::kUtf16Little;
            line.clear();
            for (; length < left; length += 2) {
                char16_t c = little ? (char16_t)(at[length] | at[length + 1] << 8)
                                    : (char16_t)(at[length] << 8 | at[length + 1]);
                if (c == u'\n') break;
                line.push_back(c);
            }
        } else {
            const void* feed = std::memchr(at, '\n', left);
            length = feed ? (size_t)((const uint8_t*)feed - at) : left;
            if (file.encoding == FileEncoding::kLatin1) {
                line.assign(at, at + length);
            } else {
                bool decoded = DecodeUtf8(at, length, &line);
                assert(decoded && "CheckFile decoded the whole text");
                (void)decoded;
            }
        }
        std::u16string_view l(line);
        if (!l.empty() && l.back() == u'\r') l.remove_suffix(1);
        pos += length + step;
        number++;
        *out = l;
        return true;
    }
};

struct Parser {
    Lines lines;
    Hive* hive;
    ParseIndex index = {};
    bool regedit4 = false;
    static constexpr size_t kNoKey = (size_t)-1;
    size_t key = kNoKey;   // the section the values go to
    const char* what = nullptr;

    bool Fail(const char* reason) {
        what = reason;
        return false;
    }

    // A quoted text from s[0] == '"'; *rest is what follows the closing quote.
    bool Quoted(std::u16string_view s, std::u16string* out, std::u16string_view* rest) {
        out->clear();
        size_t i = 1;
        for (;;) {
            if (i >= s.size()) return Fail("a quoted text without its closing quote");
            char16_t c = s[i++];
            if (c == u'"') break;
            if (c == u'\\') {
                if (i >= s.size()) return Fail("a quoted text without its closing quote");
                c = s[i++];
                if (c != u'\\' && c != u'"') return Fail("an unknown escape in a quoted text");
            }
            out->push_back(c);
        }
        *rest = s.substr(i);
        return true;
    }

    // Comma-separated two-digit bytes; a line ending in "\" goes on in the next.
    bool HexBytes(std::u16string_view s, std::vector<uint8_t>* out) {
        out->clear();
        std::u16string joined;
        std::u16string_view part = TrimRight(s);
        while (!part.empty() && part.back() == u'\\') {
            joined.append(part.substr(0, part.size() - 1));
            std::u16string_view next;
            if (!lines.Next(&next)) return Fail("a byte list continued past the end of the text");
            part = TrimRight(TrimLeft(next));
        }
        joined.append(part);
        std::u16string_view rest = TrimLeft(TrimRight(joined));
        if (rest.empty()) return true;
        for (;;) {
            rest = TrimLeft(rest);
            if (rest.size() < 2 || HexDigit(rest[0]) < 0 || HexDigit(rest[1]) < 0)
                return Fail("a byte that is not two hex digits");
            out->push_back((uint8_t)(HexDigit(rest[0]) << 4 | HexDigit(rest[1])));
            rest = TrimLeft(rest.substr(2));
            if (rest.empty()) return true;
            if (rest[0] != u',') return Fail("bytes not separated by commas");
            rest = rest.substr(1);
        }
    }

    bool KeyLine(std::u16string_view line) {
        size_t close = line.rfind(u']');
        if (close == std::u16string_view::npos) return Fail("a key line without its closing bracket");
        if (!TrimLeft(line.substr(close + 1)).empty()) return Fail("text behind a key line");
        std::u16string_view inner = line.substr(1, close - 1);
        bool remove = !inner.empty() && inner[0] == u'-';
        if (remove) inner.remove_prefix(1);
        std::u16string path;
        if (!CanonicalRoot(inner, &path)) return Fail("a key name that is not valid");
        if (remove) {
            index.DeleteKey(hive, path);
            key = kNoKey;
        } else {
            key = index.AddKey(hive, path);
        }
        return true;
    }

    bool ValueLine(std::u16string_view line) {
        if (key == kNoKey) return Fail("a value outside any key");
        std::u16string name;
        std::u16string_view rest;
        if (line[0] == u'@') {
            rest = line.substr(1);
        } else if (!Quoted(line, &name, &rest)) {
            return false;
        }
        if (!HiveValueNameValid(name)) return Fail("a value name that is not valid");
        rest = TrimLeft(rest);
        if (rest.empty() || rest[0] != u'=') return Fail("a value without \"=\"");
        rest = TrimLeft(rest.substr(1));

        DWORD type;
        std::vector<uint8_t> data;
        if (!rest.empty() && rest[0] == u'-') {
            if (!TrimLeft(rest.substr(1)).empty()) return Fail("text behind a value deletion");
            index.DeleteValue(hive, key, name);
            return true;
        } else if (!rest.empty() && rest[0] == u'"') {
            std::u16string text;
            std::u16string_view tail;
            if (!Quoted(rest, &text, &tail)) return false;
            if (!TrimLeft(tail).empty()) return Fail("text behind a quoted value");
            type = REG_SZ;
            for (char16_t c : text) {
                data.push_back((uint8_t)c);
                data.push_back((uint8_t)(c >> 8));
            }
            data.push_back(0);
            data.push_back(0);
        } else if (StartsWithNoCase(rest, "dword:")) {
            DWORD v;
            if (!ParseHex32(TrimRight(rest.substr(6)), &v)) return Fail("a dword that is not 1 to 8 hex digits");
            type = REG_DWORD;
            data = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
        } else if (StartsWithNoCase(rest, "hex:")) {
            type = REG_BINARY;
            if (!HexBytes(rest.substr(4), &data)) return false;
        } else if (StartsWithNoCase(rest, "hex(")) {
            size_t close = rest.find(u')');
            if (close == std::u16string_view::npos || !ParseHex32(rest.substr(4, close - 4), &type) ||
                close + 1 >= rest.size() || rest[close + 1] != u':')
                return Fail("a hex(type): prefix that is not valid");
            if (!HexBytes(rest.substr(close + 2), &data)) return false;
            if (regedit4 && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
                // The old form stores these texts in 8 bits.
                std::vector<uint8_t> wide;
                for (uint8_t b : data) {
                    wide.push_back(b);
                    wide.push_back(0);
                }
                data.swap(wide);
            }
        } else {
            return Fail("a value of unknown form");
        }
        index.SetValue(hive, key, name, type, &data);
        return true;
    }

    bool Run() {
        std::u16string_view line;
        if (!lines.Next(&line)) return Fail("an empty file");
        std::string header;
        AppendUtf8(&header, WellFormedUtf16(line) ? TrimRight(line) : u"");
        if (header == kHeader4)
            regedit4 = true;
        else if (header != kHeader5)
            return Fail("no registry editor header");
        while (lines.Next(&line)) {
            line = TrimLeft(line);
            if (TrimRight(line).empty() || line[0] == u';') continue;
            if (line[0] == u'[') {
                if (!KeyLine(line)) return false;
            } else if (line[0] == u'"' || line[0] == u'@') {
                if (!ValueLine(line)) return false;
            } else {
                return Fail("a line that is neither key nor value");
            }
        }
        return true;
    }
};

// ---------------------------------------------------------------- writing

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
        if (i + 1 == units) return c == 0 && WellFormedUtf16(*text);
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

// ---------------------------------------------------------------- the tree

bool HiveNamesEqual(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool HiveKeyPathValid(std::u16string_view path) {
    if (!WellFormedUtf16(path) || path.find(u'\n') != std::u16string_view::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t cut = path.find(u'\\', start);
        size_t end = cut == std::u16string_view::npos ? path.size() : cut;
        if (end == start) return false;
        if (start == 0 && RootIndex(path.substr(0, end)) < 0) return false;
        if (cut == std::u16string_view::npos) return true;
        start = cut + 1;
    }
}

bool HiveValueNameValid(std::u16string_view name) {
    return WellFormedUtf16(name) && name.find(u'\n') == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

HiveKey* HiveFindKey(Hive* hive, std::u16string_view path) {
    for (HiveKey& k : hive->keys)
        if (HiveNamesEqual(k.path, path)) return &k;
    return nullptr;
}

const HiveValue* HiveFindValue(const HiveKey& key, std::u16string_view name) {
    for (const HiveValue& v : key.values)
        if (HiveNamesEqual(v.name, name)) return &v;
    return nullptr;
}

bool HiveKeyExists(const Hive& hive, std::u16string_view path) {
    if (path.find(u'\\') == std::u16string_view::npos && RootIndex(path) >= 0) return true;
    for (const HiveKey& k : hive.keys)
        if (PathAtOrBelow(k.path, path)) return true;
    return false;
}

std::u16string HiveCanonicalPath(const Hive& hive, std::u16string_view path) {
    std::u16string out(path);
    size_t best = 0;
    const HiveKey* from = nullptr;
    for (const HiveKey& k : hive.keys) {
        // The longest run of whole parts that k shares with path.
        size_t n = 0, shared = 0;
        while (n < k.path.size() && n < path.size() && Fold(k.path[n]) == Fold(path[n])) {
            n++;
            bool boundaryK = n == k.path.size() || k.path[n] == u'\\';
            bool boundaryP = n == path.size() || path[n] == u'\\';
            if (boundaryK && boundaryP) shared = n;
        }
        if (shared > best) best = shared, from = &k;
    }
    if (from != nullptr) out.replace(0, best, from->path, 0, best);
    return out;
}

HiveKey* HiveAddKey(Hive* hive, std::u16string_view path) {
    if (HiveKey* k = HiveFindKey(hive, path)) return k;
    hive->keys.push_back(HiveKey{HiveCanonicalPath(*hive, path), {}});
    return &hive->keys.back();
}

bool HiveSetValue(HiveKey* key, std::u16string_view name, DWORD type, const uint8_t* data, size_t size) {
    for (HiveValue& v : key->values) {
        if (!HiveNamesEqual(v.name, name)) continue;
        if (v.type == type && v.data.size() == size && (size == 0 || std::memcmp(v.data.data(), data, size) == 0))
            return false;
        v.type = type;
        v.data.assign(data, data + size);
        return true;
    }
    key->values.push_back(HiveValue{std::u16string(name), type, std::vector<uint8_t>(data, data + size)});
    return true;
}

bool HiveDeleteValue(HiveKey* key, std::u16string_view name) {
    for (size_t i = 0; i < key->values.size(); i++) {
        if (HiveNamesEqual(key->values[i].name, name)) {
            key->values.erase(key->values.begin() + i);
            return true;
        }
    }
    return false;
}

void HiveDeleteKey(Hive* hive, std::u16string_view path) {
    std::vector<HiveKey> kept;
    for (HiveKey& k : hive->keys)
        if (!PathAtOrBelow(k.path, path)) kept.push_back(std::move(k));
    hive->keys.swap(kept);
}

bool HiveEqual(const Hive& a, const Hive& b) {
    if (a.keys.size() != b.keys.size()) return false;
    for (size_t i = 0; i < a.keys.size(); i++) {
        const HiveKey& x = a.keys[i];
        const HiveKey& y = b.keys[i];
        if (x.path != y.path || x.values.size() != y.values.size()) return false;
        for (size_t j = 0; j < x.values.size(); j++) {
            const HiveValue& v = x.values[j];
            const HiveValue& w = y.values[j];
            if (v.name != w.name || v.type != w.type || v.data != w.data) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- file form

bool HiveParse(const void* bytes, size_t size, Hive* hive, HiveParseError* error) {
    FileText text;
    const char* what = nullptr;
    if (!CheckFile((const uint8_t*)bytes, size, &text, &what)) {
        if (error) *error = HiveParseError{0, what};
        return false;
    }
    Hive built;
    Parser parser{Lines{text}, &built};
    if (!parser.Run()) {
        if (error) *error = HiveParseError{parser.lines.number, parser.what};
        return false;
    }
    parser.index.Compact(&built);
    hive->keys.swap(built.keys);
    return true;
}

std::string HiveFormat(const Hive& hive) {
    std::string out(kHeader5);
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
