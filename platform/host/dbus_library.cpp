// The on-demand binding of libdbus (dbus_library.h). Loaded RTLD_LOCAL: the
// accessibility module, when it comes, links libdbus itself, and the same
// file is then shared by the loader, not loaded twice.
#include "platform/host/dbus_library.h"

#include <dlfcn.h>

#include <cstdio>

DbusLibrary g_dbus;

namespace {

// The soname the package depends on (libdbus-1-3).
constexpr char kDbusLibrary[] = "libdbus-1.so.3";

enum class Bound { kNot, kYes, kFailed };
Bound g_bound = Bound::kNot;

template <typename Fn>
bool Bind(void* library, const char* name, Fn* fn) {
    *fn = reinterpret_cast<Fn>(dlsym(library, name));
    return *fn != nullptr;
}

}   // namespace

bool DbusLibraryLoad() {
    if (g_bound != Bound::kNot) return g_bound == Bound::kYes;
    g_bound = Bound::kFailed;
    void* library = dlopen(kDbusLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vazuvevo2: cannot load %s, so accessibility stays off: %s\n", kDbusLibrary, dlerror());
        return false;
    }
    bool bound = true;
#define VZ_DBUS_BIND(name) bound = Bind(library, "dbus_" #name, &g_dbus.name) && bound;
    VZ_DBUS_CALLS(VZ_DBUS_BIND)
#undef VZ_DBUS_BIND
    if (!bound) {
        std::fprintf(stderr, "vazuvevo2: %s lacks a call the accessibility question needs\n", kDbusLibrary);
        dlclose(library);
        return false;
    }
    g_bound = Bound::kYes;
    return true;
}
