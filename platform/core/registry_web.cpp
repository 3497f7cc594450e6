// The registry's store in a browser: the hive's text form in the page's
// local storage under one key, read once when the registry first asks and
// written whole on a save. localStorage.setItem replaces the value at once
// or not at all, so a save that does not fit the storage quota keeps the
// old hive; the page then shows a message box. A stored text that does not
// parse is moved aside to a second key (which keeps the newest damaged text)
// and the tree starts from the device's default registry. Only one tab runs
// the calculator at a time (web/page.js), so nobody else writes the key
// while it runs and it is read once. A damaged text is reported as the
// desktop's damaged file is (RegistryReport), so the calculator shows it.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/program_name.h"
#include "platform/core/registry_store.h"

namespace {

bool g_loaded;

// clang-format off
EM_JS(char*, JsStoreRead, (), {
    var text = null;
    try { text = localStorage.getItem("vazuvevo2.registry"); } catch (e) {}
    if (text === null) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(void, JsStoreMoveAside, (), {
    try {
        localStorage.setItem("vazuvevo2.registry.bad", localStorage.getItem("vazuvevo2.registry"));
        localStorage.removeItem("vazuvevo2.registry");
    } catch (e) {}
});
// 0 saved, 1 over the quota, 2 no storage at all.
EM_JS(int, JsStoreWrite, (const char* text), {
    return Module.vzStoreWrite ? Module.vzStoreWrite(UTF8ToString(text)) : 2;
});
// clang-format on

}   // namespace

bool RegistryStoreRefresh(Hive* hive, bool dirty) {
    if (g_loaded) return false;
    g_loaded = true;
    RegistryUseDefault(hive);
    char* text = JsStoreRead();
    if (!text) return true;
    std::string bytes = text;
    std::free(text);
    Hive parsed;
    HiveParseError error{0, ""};
    if (HiveParse(bytes.data(), bytes.size(), &parsed, &error)) {
        hive->keys.swap(parsed.keys);
        return true;
    }
    if (RegistryReadOnly()) {
        RegistryReport("%s: the stored registry is damaged (line %d: %s); started from the default registry\n",
                       ProgramName(), error.line, error.what);
        return true;
    }
    RegistryReport(
        "%s: the stored registry is damaged (line %d: %s); kept it aside and started from the default "
        "registry\n",
        ProgramName(), error.line, error.what);
    JsStoreMoveAside();
    return true;
}

bool RegistryStoreSave(const Hive& hive) { return JsStoreWrite(HiveFormat(hive).c_str()) == 0; }
