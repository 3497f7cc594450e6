// The user's base folders (user_folders.h): one rule for every file the
// program keeps under the user's home, so that an odd environment (no
// $HOME, a relative $XDG_...) finds the same folders everywhere.
#include "platform/core/user_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/core/environment.h"

std::string UserBaseFolder(EnvName variable, const char* underHome) {
    const char* named = EnvironmentValue(variable);
    if (named != nullptr && named[0] == '/') return named;
    const char* home = EnvironmentValue(EnvName::kHome);
    if (home == nullptr || home[0] != '/') {
        // A session started without one (a service, env -i) still has a
        // home: the user's entry says where.
        struct passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::string();
    return std::string(home) + "/" + underHome;
}

bool MakeUserFolders(const std::string& folder) {
    for (size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
        std::string part = folder.substr(0, cut);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (cut == std::string::npos) break;
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool WriteWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

bool ReplaceFileWhole(const std::string& path, const std::string& text) {
    std::string temp = path + ".new-" + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);   // mode 0600
    if (fd < 0) return false;
    bool ok = WriteWhole(fd, text) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
    if (ok) saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return false;
}
