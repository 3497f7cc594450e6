// The registry as a tree in memory, and its file form: the registry
// editor's text format ("Windows Registry Editor Version 5.00" or the older
// "REGEDIT4"; UTF-16 with a byte-order mark or UTF-8). Parsing is all or
// nothing: a text damaged anywhere gives no tree. Writing gives Version 5.00
// in UTF-8, and parsing what was written gives the same tree again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi.h"

struct HiveValue {
    std::u16string name;         // empty: the key's default value ("@")
    DWORD type;                  // kept as stored, never interpreted
    std::vector<uint8_t> data;   // the stored bytes
};

struct HiveKey {
    std::u16string path;             // from its root: u"HKEY_CURRENT_USER\\Software\\ZNT"
    std::vector<HiveValue> values;   // in the order first written
};

// The keys in the order first written. A key also exists when only keys
// below it are listed.
struct Hive {
    std::vector<HiveKey> keys;
};

struct HiveParseError {
    int line;   // 1-based line of the text where it went wrong
    const char* what;
};

bool HiveParse(const void* bytes, size_t size, Hive* hive, HiveParseError* error);
std::string HiveFormat(const Hive& hive);

// Names of keys and values compare without regard to case.
bool HiveNamesEqual(std::u16string_view a, std::u16string_view b);
// A key name that a file can hold: no empty parts, no line feeds, well-formed
// UTF-16. Value names: no line feed, well-formed UTF-16.
bool HiveKeyPathValid(std::u16string_view path);
bool HiveValueNameValid(std::u16string_view name);

HiveKey* HiveFindKey(Hive* hive, std::u16string_view path);
const HiveValue* HiveFindValue(const HiveKey& key, std::u16string_view name);
// True for a listed key and for every key above a listed one.
bool HiveKeyExists(const Hive& hive, std::u16string_view path);
// The path with the case of the parts that already exist.
std::u16string HiveCanonicalPath(const Hive& hive, std::u16string_view path);
// The listed key, appended when it is not yet listed.
HiveKey* HiveAddKey(Hive* hive, std::u16string_view path);
// True when the tree changed.
bool HiveSetValue(HiveKey* key, std::u16string_view name, DWORD type, const uint8_t* data, size_t size);
bool HiveDeleteValue(HiveKey* key, std::u16string_view name);
// Removes the key and everything below it.
void HiveDeleteKey(Hive* hive, std::u16string_view path);

// Same keys, values, types and bytes, names spelt the same, in the same order.
bool HiveEqual(const Hive& a, const Hive& b);
