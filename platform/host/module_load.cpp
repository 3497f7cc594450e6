// Finding, checking and loading the desktop modules: the hosts'
// (vazuvevo2-x11.so, vazuvevo2-wayland.so) and the accessibility module
// (vazuvevo2-a11y.so). One rule finds them, relative to the program's own
// folder (/proc/self/exe), so an installed, moved or unpacked tree finds
// its own and nothing else: first the module folder the install puts them
// in (VZ_MODULE_RELDIR: ../lib/vazuvevo2 from bin/, or the multiarch
// folder under /usr/lib in the Debian package), then the program's own
// folder, where the build tree keeps them. The first one present is the
// one used, damaged or not.
//
// It is opened once, checked (module_check.h) and loaded through
// /proc/self/fd/N, so the file loaded is the file checked. The descriptor
// stays open while the module is loaded: the loader knows the module by
// that name, and would hand the same module back for a later module given
// the same descriptor number.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/desktop_host.h"
#include "platform/host/module_check.h"

namespace {

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    std::string s(path);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

// FOLDER (absolute, its links resolved) followed by the relative path REL,
// each ".." taking the last name off, so messages name the file plainly.
std::string Follow(std::string folder, const char* rel) {
    while (*rel) {
        size_t n = std::strcspn(rel, "/");
        std::string part(rel, n);
        if (part == "..") {
            size_t slash = folder.rfind('/');
            folder.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".")
            folder += "/" + part;
        rel += n + (rel[n] == '/');
    }
    return folder;
}

// A dlerror text with the descriptor's name replaced by the module's path.
std::string LoadError(const char* error, const char* byFd, const std::string& path) {
    std::string s = error ? error : "unknown error";
    size_t at = s.find(byFd);
    if (at != std::string::npos) s.replace(at, std::strlen(byFd), path);
    return s;
}

}   // namespace

bool DesktopModuleLoad(const char* name, const char* what, const char* const* entryNames, void** entries, int count,
                       std::string* why) {
    std::string exe = ExecutableFolder();
    if (exe.empty()) {
        *why = std::string("cannot load ") + what + ": the program's own folder is unknown";
        return false;
    }
    const std::string candidates[] = {Follow(exe, VZ_MODULE_RELDIR) + "/" + name, exe + "/" + name};
    for (const std::string& path : candidates) {
        // Non-blocking, so that a FIFO in its place is refused, not waited on.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
        const char* damage =
            fd < 0 ? (errno == ELOOP ? "a loop of symbolic links" : std::strerror(errno)) : ModuleCheckFile(fd);
        if (damage) {
            *why = "the desktop module " + path + " is damaged (" + damage + ")";
            if (fd >= 0) close(fd);
            return false;
        }
        char byFd[32];
        std::snprintf(byFd, sizeof byFd, "/proc/self/fd/%d", fd);
        // The window system's libraries are bound lazily, as they would be
        // linked to a program. The module itself is linked -z now.
        void* module = dlopen(byFd, RTLD_LAZY | RTLD_LOCAL);
        if (!module) {
            *why = std::string("cannot load ") + what + ": " + LoadError(dlerror(), byFd, path);
            close(fd);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            entries[i] = dlsym(module, entryNames[i]);
            if (!entries[i]) {
                *why = "the desktop module " + path + " is damaged (it lacks " + entryNames[i] + ")";
                dlclose(module);
                close(fd);
                return false;
            }
        }
        return true;
    }
    *why = std::string("cannot load ") + what + ": " + name + " not found beside " + exe;
    return false;
}
