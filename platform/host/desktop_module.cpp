// The desktop host lives in a module of its own (vazuvevo2-sdl.so), loaded
// only when a window is wanted, so a headless run never maps SDL or the
// display, audio and input libraries it brings along.
//
// The module is looked for beside the executable where an install puts it
// (the library folder relative to the program folder, so a moved or
// unpacked tree still finds it), then in the program's own folder, then in
// the build tree it was made in. It calls back into the layer through the
// program's exported symbols.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host_seam.h"

namespace {

constexpr const char kModuleName[] = "vazuvevo2-sdl.so";

using StartFn = int (*)();
using StopFn = void (*)();

StopFn g_stop;

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    std::string s(path);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

void* OpenModule(std::string* tried) {
    std::string exe = ExecutableFolder();
    const std::string candidates[] = {
        exe.empty() ? std::string() : exe + "/" VZ_MODULE_RELDIR "/" + kModuleName,
        exe.empty() ? std::string() : exe + "/" + kModuleName,
        std::string(VZ_BUILD_MODULE_DIR "/") + kModuleName,
    };
    for (const std::string& path : candidates) {
        if (path.empty() || access(path.c_str(), R_OK) != 0) continue;
        // SDL's libraries are bound lazily, as they would be linked to a
        // program: binding all of their functions at once costs the start
        // millions of instructions. The module itself is linked -z now.
        if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) return handle;
        *tried = dlerror();
        return nullptr;
    }
    *tried = std::string(kModuleName) + " not found beside " + (exe.empty() ? "the program" : exe);
    return nullptr;
}

}   // namespace

int DesktopHostStart() {
    std::string why;
    void* module = OpenModule(&why);
    StartFn start = module ? reinterpret_cast<StartFn>(dlsym(module, "VzDesktopHostStart")) : nullptr;
    g_stop = module ? reinterpret_cast<StopFn>(dlsym(module, "VzDesktopHostStop")) : nullptr;
    if (!start || !g_stop) {
        std::fprintf(stderr, "vazuvevo2: cannot load the desktop host: %s\n",
                     why.empty() ? "the module lacks its entry points" : why.c_str());
        return 2;
    }
    return start();
}

void DesktopHostStop() {
    if (g_stop) g_stop();
}
