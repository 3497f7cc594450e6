// A registry file of the test's own in a fresh temporary folder, named by
// VAZUVEVO2_REGISTRY for as long as the test runs, with small helpers to
// read and write files and to read the key the calculator uses.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/hive.h"
#include "platform/winapi.h"

inline const char16_t kCalcKey[] = u"Software\\ZNT\\VazuVevo2";
inline const char16_t kCalcKeyPath[] = u"HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2";

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

struct TempRegistry {
    std::string dir;
    std::string file;   // in a folder that does not exist yet
    TempRegistry() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vzreg-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        file = dir + "/config/registry.reg";
        setenv("VAZUVEVO2_REGISTRY", file.c_str(), 1);
    }
    ~TempRegistry() {
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
        unsetenv("VAZUVEVO2_REGISTRY");
    }
    // Puts bytes where the registry file goes (making its folder).
    void Put(const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        WriteFileBytes(file, bytes);
    }
    std::string Bytes() const { return ReadFileBytes(file); }
    // The file as a tree; fails the test when it does not parse.
    Hive Parsed() const {
        Hive hive;
        std::string bytes = Bytes();
        HiveParseError error{0, ""};
        EXPECT_TRUE(HiveParse(bytes.data(), bytes.size(), &hive, &error))
            << file << " line " << error.line << ": " << error.what;
        return hive;
    }
};

// The stored bytes of a value of the calculator's key in the file, or
// nothing (and false) when the key or value is missing.
inline bool StoredValue(const Hive& hive, const char16_t* name, std::string* bytes, DWORD* type = nullptr) {
    Hive copy = hive;
    HiveKey* key = HiveFindKey(&copy, kCalcKeyPath);
    if (key == nullptr) return false;
    const HiveValue* value = HiveFindValue(*key, name);
    if (value == nullptr) return false;
    bytes->assign(value->data.begin(), value->data.end());
    if (type != nullptr) *type = value->type;
    return true;
}

inline std::string Utf16Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}
