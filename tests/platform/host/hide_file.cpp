// Preloaded into a program under test (LD_PRELOAD) to make one file seem
// missing: open() of the path named by VZ_HIDE_FILE fails with ENOENT, as
// if the file had never been installed; every other open goes through.
// FreeType opens font files with open() itself, so this hides a face
// from it.
#include <dlfcn.h>
#include <fcntl.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

typedef int (*OpenCall)(const char*, int, ...);

bool Hidden(const char* path) {
    const char* hidden = std::getenv("VZ_HIDE_FILE");
    return path && hidden && hidden[0] && std::strcmp(path, hidden) == 0;
}

int OpenThrough(const char* path, int flags, va_list args) {
    if (Hidden(path)) {
        errno = ENOENT;
        return -1;
    }
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    OpenCall next = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, "open"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(path, flags, mode);
}

}   // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    int fd = OpenThrough(path, flags, args);
    va_end(args);
    return fd;
}
