// The window's state file (window_state.h). Window state lives here, apart
// from the settings in the registry: it belongs to one desktop and its
// screens, and a registry copied to another machine should not carry it.
//
// The file is a few bytes and is never written in place: a new file made
// beside it ("window.new-PID-XXXXXX", mode 0600) is renamed over it, so a
// reader sees the old line or the new one, whole. Its folders are made when
// missing, for the user alone (0700).
#include "platform/host/window_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/device.h"
#include "platform/core/user_folders.h"

namespace {

// Longer than any record: a file that fills it is damaged.
constexpr size_t kReadBytes = 32;

// What the file holds now: its scale, 0 when there is no file or it is
// damaged (damaged then says so), -1 when it cannot be read (errno set).
int ReadScale(const std::string& path, bool* damaged) {
    *damaged = false;
    // Non-blocking, so a FIFO in its place is not waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;   // no file, or no folder for one
    char bytes[kReadBytes];
    size_t size = 0;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    while (regular && size < sizeof bytes) {
        ssize_t got = read(fd, bytes + size, sizeof bytes - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
    }
    close(fd);
    int scale = regular && size < sizeof bytes ? WindowStateParse(bytes, size) : 0;
    *damaged = scale == 0;
    return scale;
}

bool Report(const std::string& path) {
    std::fprintf(stderr, "vazuvevo2: cannot save the window state %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

}   // namespace

std::string WindowStatePath() {
    std::string state = UserBaseFolder(EnvName::kXdgStateHome, ".local/state");
    return state.empty() ? state : state + "/vazuvevo2/window";
}

int WindowStateLoadScale() {
    std::string path = WindowStatePath();
    if (path.empty()) return 0;
    bool damaged = false;
    int scale = ReadScale(path, &damaged);
    if (scale < 0) {
        std::fprintf(stderr, "vazuvevo2: cannot read the window state %s: %s\n", path.c_str(), std::strerror(errno));
        return 0;
    }
    if (damaged) std::fprintf(stderr, "vazuvevo2: ignoring the damaged window state %s\n", path.c_str());
    return scale;
}

bool WindowStateSaveScale(int scale) {
    assert(scale >= 1 && scale <= kMaxScale);
    std::string path = WindowStatePath();
    if (path.empty()) {
        std::fputs("vazuvevo2: cannot save the window state: no home folder\n", stderr);
        return false;
    }
    bool damaged = false;
    if (ReadScale(path, &damaged) == scale) return true;
    std::string folder = path.substr(0, path.rfind('/'));
    if (!MakeUserFolders(folder)) return Report(path);
    char record[16];
    std::snprintf(record, sizeof record, "scale %d\n", scale);
    return ReplaceFileWhole(path, record) || Report(path);
}

int WindowStateParse(const char* bytes, size_t size) {
    if (size > 0 && bytes[size - 1] == '\n') size--;
    if (size != 7 || std::memcmp(bytes, "scale ", 6) != 0) return 0;
    int scale = bytes[6] - '0';
    return scale >= 1 && scale <= kMaxScale ? scale : 0;
}
