// The registry tree in memory: its keys in the order first written, each
// with its values, names that compare without regard to case, and the
// rules for a key path or value name that a hive file can hold. The file
// form is read in hive_parse.cpp and written in hive_write.cpp.
#include "platform/core/hive.h"

#include <cstring>

#include "platform/core/hive_form.h"
#include "platform/core/utf16.h"

namespace {

const char16_t* const kRoots[] = {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER",   u"HKEY_CLASSES_ROOT",
                                  u"HKEY_USERS",         u"HKEY_CURRENT_CONFIG", nullptr};

// Index of the root in kRoots, or -1.
int RootIndex(std::u16string_view name) {
    for (int i = 0; kRoots[i] != nullptr; i++)
        if (HiveNamesEqual(name, kRoots[i])) return i;
    return -1;
}

// True when a is b or a key below b.
bool PathAtOrBelow(std::u16string_view a, std::u16string_view b) {
    if (a.size() < b.size() || !HiveNamesEqual(a.substr(0, b.size()), b)) return false;
    return a.size() == b.size() || a[b.size()] == u'\\';
}

}   // namespace

bool HiveSpellRoot(std::u16string_view path, std::u16string* out) {
    if (!HiveKeyPathValid(path)) return false;
    size_t cut = path.find(u'\\');
    std::u16string_view root = path.substr(0, cut);
    out->assign(kRoots[RootIndex(root)]);
    if (cut != std::u16string_view::npos) out->append(path.substr(cut));
    return true;
}

bool HiveNamesEqual(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i] && HiveFold(a[i]) != HiveFold(b[i])) return false;
    return true;
}

bool HiveKeyPathValid(std::u16string_view path) {
    if (!Utf16WellFormed(path) || path.find(u'\n') != std::u16string_view::npos) return false;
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
    return Utf16WellFormed(name) && name.find(u'\n') == std::u16string_view::npos &&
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
        while (n < k.path.size() && n < path.size() && HiveFold(k.path[n]) == HiveFold(path[n])) {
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
