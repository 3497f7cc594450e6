// Reading a hive file: the registry editor's export text, a header line,
// then "[ROOT\path]" key lines each followed by its values ("name"= or @=
// with a quoted string, dword:, hex: or hex(N): bytes, long byte lists
// continued with "\", "-" to delete). The file's encoding is checked whole
// first (UTF-16LE/BE with a byte-order mark, else strict UTF-8; REGEDIT4
// text that is not UTF-8 is taken as Latin-1), then it is parsed line by
// line into a fresh tree, each line decoded to UTF-16 as it is reached, so
// a file is never held twice; any fault anywhere rejects the whole text.
#include <cassert>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>

#include "platform/core/hive.h"
#include "platform/core/hive_form.h"
#include "platform/core/utf16.h"
#include "platform/core/utf8.h"

namespace {

// ---------------------------------------------------------------- decoding

// The whole of b as strict UTF-8; false at the first malformed sequence.
bool DecodeUtf8(const uint8_t* b, size_t n, std::u16string* out) {
    out->clear();
    out->reserve(n);
    for (size_t i = 0; i < n;) {
        if (b[i] < 0x80) {
            out->push_back(b[i++]);
            continue;
        }
        char32_t c = Utf8Next(b, n, &i);
        if (c == kUtf8Malformed) return false;
        char16_t units[2];
        out->append(units, (size_t)Utf16Split(c, units));
    }
    return true;
}

bool StartsWithAscii(const uint8_t* b, size_t n, const char* prefix) {
    size_t k = std::strlen(prefix);
    return n >= k && std::memcmp(b, prefix, k) == 0;
}

// Whether the whole of b is strict UTF-8.
bool IsUtf8(const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n;) {
        if (b[i] < 0x80) {
            i++;
        } else if (Utf8Next(b, n, &i) == kUtf8Malformed) {
            return false;
        }
    }
    return true;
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
// the file is allocated.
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
    bool utf8 = IsUtf8(b, n);
    if (!utf8 && !StartsWithAscii(b, n, kHiveHeader4)) {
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

bool SameAsAscii(std::u16string_view s, const char* ascii) {
    size_t k = std::strlen(ascii);
    if (s.size() != k) return false;
    for (size_t i = 0; i < k; i++)
        if (s[i] != (char16_t)(unsigned char)ascii[i]) return false;
    return true;
}

bool StartsWithNoCase(std::u16string_view s, const char* prefix) {
    size_t k = std::strlen(prefix);
    if (s.size() < k) return false;
    for (size_t i = 0; i < k; i++)
        if (HiveFold(s[i]) != HiveFold((char16_t)(unsigned char)prefix[i])) return false;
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
    for (char16_t& c : out) c = HiveFold(c);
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
                assert(decoded && "CheckFile found the whole text UTF-8");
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
        if (!HiveSpellRoot(inner, &path)) return Fail("a key name that is not valid");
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
        std::u16string_view header = TrimRight(line);
        if (SameAsAscii(header, kHiveHeader4))
            regedit4 = true;
        else if (!SameAsAscii(header, kHiveHeader5))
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

}   // namespace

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
