// The registry calls over one tree in memory. The tree comes from the
// registry's store (registry_store.h: a file on the desktop, the page's
// storage in a browser), which is asked to refresh it when a key is opened
// while no handle is open, and it goes back to the store whole when a handle
// is closed after a change. Without a stored tree it starts from the
// device's default registry built into the program.
// In read-only mode (platform/core/registry.h) the store is never written,
// and it neither moves nor removes anything. Each failure the store meets is
// one line on standard error, and recorded for the program to show
// (RegTakeFailureText); the registry itself shows nothing.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/program_name.h"
#include "platform/core/registry.h"
#include "platform/core/registry_store.h"
#include "platform/winapi.h"

extern const unsigned char g_defaultRegistry[];
extern const unsigned long g_defaultRegistry_size;

void RegistryUseDefault(Hive* hive) {
    hive->keys.clear();
    if (!HiveParse(g_defaultRegistry, g_defaultRegistry_size, hive, nullptr)) hive->keys.clear();
}

struct RegKeyRecord {
    std::u16string path;   // from its root, with the case of the tree
};

namespace {

struct Registry {
    Hive hive;
    bool dirty = false;   // the tree differs from the store
    std::vector<RegKeyRecord*> handles;
};

Registry g_registry;
bool g_readOnly = false;   // RegistrySetReadOnly: never write, move or remove a stored file
std::string g_failure;     // the last failure's line without the tag, for RegTakeFailureText

const char16_t* const kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};

// Reads the store again when it asks to. Only while no handle is open, so a
// handle's key never disappears.
void Refresh() {
    Registry& r = g_registry;
    if (!r.handles.empty()) return;
    if (RegistryStoreRefresh(&r.hive, r.dirty)) r.dirty = false;
}

void Save() {
    Registry& r = g_registry;
    if (r.dirty && !g_readOnly && RegistryStoreSave(r.hive)) r.dirty = false;
}

bool IsOpenHandle(HKEY key) {
    for (RegKeyRecord* h : g_registry.handles)
        if (h == key) return true;
    return false;
}

bool IsRoot(HKEY key, int* index) {
    UINT_PTR v = (UINT_PTR)key;
    if (v < 0x80000000u || v > 0x80000003u) return false;
    *index = (int)(v - 0x80000000u);
    return true;
}

// The path of an open key or a root; false for anything else.
bool KeyPath(HKEY key, std::u16string* path) {
    int root;
    if (IsRoot(key, &root)) {
        *path = kRootNames[root];
        return true;
    }
    if (key == nullptr || !IsOpenHandle(key)) return false;
    *path = key->path;
    return true;
}

std::u16string Text(LPCWSTR text) {
    if (text == nullptr) return std::u16string();
    return std::u16string(text);
}

LONG JoinPath(HKEY parent, LPCWSTR subKey, std::u16string* path) {
    if (!KeyPath(parent, path)) return ERROR_INVALID_HANDLE;
    if (subKey != nullptr && subKey[0] != 0) {
        path->push_back(u'\\');
        path->append(subKey);
    }
    return HiveKeyPathValid(*path) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

HKEY NewHandle(const std::u16string& path) {
    RegKeyRecord* record = new RegKeyRecord{HiveCanonicalPath(g_registry.hive, path)};
    g_registry.handles.push_back(record);
    return record;
}

// A change made through a root with no handle open has no close to wait for.
void SaveIfNoHandle() {
    if (g_registry.handles.empty()) Save();
}

}   // namespace

bool RegistryReadOnly() { return g_readOnly; }

void RegistryReport(const char* format, ...) {
    // As long as it comes: a line naming two paths of PATH_MAX is longer
    // than any fixed line would be.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    std::fputs(text.c_str(), stderr);
    std::string tag = std::string(ProgramName()) + ": ";
    if (text.compare(0, tag.size(), tag) == 0) text.erase(0, tag.size());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    g_failure = text;
}

void RegistrySetReadOnly(bool readOnly) { g_readOnly = readOnly; }

DWORD RegTakeFailureText(LPWSTR buffer, DWORD capacity) {
    std::u16string text;
    if (!g_failure.empty()) {
        int units = MultiByteToWideChar(CP_UTF8, 0, g_failure.data(), static_cast<int>(g_failure.size()), nullptr, 0);
        text.resize(units > 0 ? static_cast<size_t>(units) : 0);
        if (units > 0)
            MultiByteToWideChar(CP_UTF8, 0, g_failure.data(), static_cast<int>(g_failure.size()), text.data(), units);
    }
    g_failure.clear();
    if (buffer == nullptr || capacity == 0) return 0;
    DWORD copied = text.size() < capacity ? static_cast<DWORD>(text.size()) : capacity - 1;
    std::memcpy(buffer, text.data(), copied * sizeof(WCHAR));
    buffer[copied] = 0;
    return copied;
}

LONG RegOpenKeyExW(HKEY parent, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Refresh();
    std::u16string path;
    LONG status = JoinPath(parent, subKey, &path);
    if (status != ERROR_SUCCESS) return status == ERROR_INVALID_PARAMETER ? ERROR_FILE_NOT_FOUND : status;
    if (!HiveKeyExists(g_registry.hive, path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options, REGSAM access,
                     void* security, PHKEY result, LPDWORD disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Refresh();
    std::u16string path;
    LONG status = JoinPath(parent, subKey, &path);
    if (status != ERROR_SUCCESS) return status;
    Registry& r = g_registry;
    bool existed = HiveKeyExists(r.hive, path);
    if (!existed) {
        HiveAddKey(&r.hive, path);
        r.dirty = true;
    }
    if (disposition != nullptr) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    Refresh();
    std::u16string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    HiveKey* listed = HiveFindKey(&g_registry.hive, path);
    const HiveValue* value = listed != nullptr ? HiveFindValue(*listed, Text(name)) : nullptr;
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    DWORD stored = (DWORD)value->data.size();
    if (type != nullptr) *type = value->type;
    if (data != nullptr && *size < stored) {
        *size = stored;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr && stored > 0) std::memcpy(data, value->data.data(), stored);
    if (size != nullptr) *size = stored;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    Refresh();
    std::u16string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    std::u16string valueName = Text(name);
    if (!HiveValueNameValid(valueName) || (data == nullptr && size > 0)) return ERROR_INVALID_PARAMETER;
    Registry& r = g_registry;
    if (HiveSetValue(HiveAddKey(&r.hive, path), valueName, type, data, size)) r.dirty = true;
    SaveIfNoHandle();
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    Refresh();
    std::u16string path;
    if (!KeyPath(key, &path)) return ERROR_INVALID_HANDLE;
    Registry& r = g_registry;
    HiveKey* listed = HiveFindKey(&r.hive, path);
    if (listed == nullptr || !HiveDeleteValue(listed, Text(name))) return ERROR_FILE_NOT_FOUND;
    r.dirty = true;
    SaveIfNoHandle();
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    int root;
    if (IsRoot(key, &root)) return ERROR_SUCCESS;
    std::vector<RegKeyRecord*>& handles = g_registry.handles;
    for (size_t i = 0; i < handles.size(); i++) {
        if (handles[i] != key) continue;
        handles.erase(handles.begin() + i);
        delete key;
        Save();
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_HANDLE;
}
