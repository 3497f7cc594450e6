// The hostile registry shapes: each body fills its budget with lines of one
// kind and never passes it, so a 16 MiB file stays within the read limit.
#include "tests/support/hostile_hive.h"

#include <cstdio>

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// Appends line when it fits in the budget; false when it does not.
bool Put(std::string* text, size_t end, const std::string& line) {
    if (text->size() + line.size() > end) return false;
    text->append(line);
    return true;
}

std::string Numbered(const char* format, size_t n) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// How many numbered pairs of lines fit in room bytes.
size_t Pairs(const char* first, const char* second, size_t room) {
    size_t n = 0, used = 0;
    for (;;) {
        size_t more = Numbered(first, n).size() + Numbered(second, n).size();
        if (used + more > room) return n;
        used += more;
        n++;
    }
}

// A comment line that fills what is left up to end, when there is room for one.
void Pad(std::string* text, size_t end) {
    if (text->size() + 3 > end) return;
    text->append(";");
    text->append(end - text->size() - 2, 'x');
    text->append("\r\n");
}

// Many small keys, each with one value: what a large export looks like.
void PlainKeys(std::string* text, size_t bytes) {
    size_t end = text->size() + bytes;
    for (size_t n = 0; Put(text, end, Numbered("[HKEY_CURRENT_USER\\Software\\Plain\\K%zu]\r\n\"v\"=dword:1\r\n", n));
         n++) {
    }
}

// One key path of a great many parts.
void DeepPath(std::string* text, size_t bytes) {
    size_t end = text->size() + bytes;
    std::string line = "[HKEY_CURRENT_USER";
    size_t room = end - text->size();
    while (line.size() + 2 + 3 <= room) line += "\\a";
    line += "]\r\n";
    Put(text, end, line);
}

// Numbered lines of one kind, then as many of another, filling the budget.
void ThenAsMany(std::string* text, size_t end, const char* first, const char* second) {
    size_t n = Pairs(first, second, end - text->size());
    for (size_t i = 0; i < n; i++) text->append(Numbered(first, i));
    for (size_t i = 0; i < n; i++) text->append(Numbered(second, i));
    Pad(text, end);
}

// Keys listed, then every one of them deleted, first to last.
void KeyDeletions(std::string* text, size_t bytes) {
    ThenAsMany(text, text->size() + bytes, "[HKEY_CURRENT_USER\\Software\\Gone\\K%zu]\r\n",
               "[-HKEY_CURRENT_USER\\Software\\Gone\\K%zu]\r\n");
}

// One key's values set, then every one of them deleted, first to last.
void ValueDeletions(std::string* text, size_t bytes) {
    size_t end = text->size() + bytes;
    Put(text, end, "[HKEY_CURRENT_USER\\Software\\Values]\r\n");
    ThenAsMany(text, end, "\"v%zu\"=dword:1\r\n", "\"v%zu\"=-\r\n");
}

// One key with a great many values, some set again under another case.
void ManyValues(std::string* text, size_t bytes) {
    size_t end = text->size() + bytes;
    Put(text, end, "[HKEY_CURRENT_USER\\Software\\Many]\r\n");
    for (size_t n = 0;
         Put(text, end, Numbered(n % 4 == 3 ? "\"V%zu\"=dword:2\r\n" : "\"v%zu\"=dword:1\r\n", n % 4 == 3 ? n - 1 : n));
         n++) {
    }
}

// Keys whose paths share a long run of parts before they differ.
void SharedPrefix(std::string* text, size_t bytes) {
    size_t end = text->size() + bytes;
    std::string prefix = "[HKEY_CURRENT_USER\\Software";
    while (prefix.size() < 2000) prefix += "\\Shared";
    for (size_t n = 0; Put(text, end, prefix + Numbered("\\K%zu]\r\n", n)); n++) {
    }
    Pad(text, end);
}

// One value whose bytes fill a single line, and one whose bytes go on over
// a great many continued lines.
void LongLines(std::string* text, size_t bytes) {
    size_t end = text->size() + bytes;
    Put(text, end, "[HKEY_CURRENT_USER\\Software\\Long]\r\n");
    size_t half = text->size() + (end - text->size()) / 2;
    std::string line = "\"one\"=hex:00";
    while (text->size() + line.size() + 3 + 2 <= half) line += ",ff";
    Put(text, end, line + "\r\n");
    std::string continued = "\"many\"=hex:00";
    while (text->size() + continued.size() + 9 + 2 <= end) continued += ",01,\\\r\n  02";
    Put(text, end, continued + "\r\n");
}

}   // namespace

const HostileShape kHostileShapes[] = {
    {"plain_keys", PlainKeys},           {"deep_path", DeepPath},     {"key_deletions", KeyDeletions},
    {"value_deletions", ValueDeletions}, {"many_values", ManyValues}, {"long_lines", LongLines},
    {"shared_prefix", SharedPrefix},     {nullptr, nullptr},
};

std::string HostileHive(const HostileShape& shape, size_t bytes) {
    std::string text = kHeader;
    if (bytes > text.size()) shape.make(&text, bytes - text.size());
    return text;
}
