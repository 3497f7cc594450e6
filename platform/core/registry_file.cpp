// The registry's store on the desktop: one hive file. It is read when the
// registry asks for a refresh and the file is new or has changed, and
// written back whole on a save. The file is never written in place: a new
// file beside it is flushed to disk and renamed over it, so a crash at any
// moment leaves the old file or the new one, whole. When the file is a
// symbolic link (or a chain of them) the file it finally names is the one
// replaced, beside itself, and the links stay. The new file has a name no
// one can foresee ("registry.reg.new-PID-XXXXXX"), made afresh and never
// opened through a link or a planted special file. A file that does not
// parse is moved aside (".bad", or ".bad.N" when earlier ones are there) and
// never overwritten; one that cannot be read is left alone and not saved
// over. A tree whose file form would pass the read limit is not saved: what
// is written can always be read back. Without a file the tree starts from
// the device's default registry.
// In read-only mode (platform/core/registry.h) nothing on disk is touched:
// a damaged file stays where it is and no change is saved. Each failure is
// reported through RegistryReport (registry_store.h).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/environment.h"
#include "platform/core/program_name.h"
#include "platform/core/registry.h"
#include "platform/core/registry_store.h"
#include "platform/core/user_folders.h"

namespace {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};
};

struct FileStore {
    bool loaded = false;
    std::string file;      // empty: no file, the tree lives in memory only
    bool canSave = true;   // false while the file could not be read
    FileStamp stamp;       // the file as last read or written
};

FileStore g_store;

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

FileStamp StampOfPath(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return FileStamp{};
    return StampOf(st);
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    if (!a.exists) return true;
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
}

// $VAZUVEVO2_REGISTRY, else $XDG_CONFIG_HOME/vazuvevo2/registry.reg, else
// ~/.config/vazuvevo2/registry.reg.
std::string RegistryFilePath() {
    const char* named = EnvironmentValue(EnvName::kVazuvevo2Registry);
    if (named != nullptr && named[0] != 0) return named;
    std::string config = UserBaseFolder(EnvName::kXdgConfigHome, ".config");
    if (config.empty()) return std::string();
    return config + "/vazuvevo2/registry.reg";
}

std::string FolderOf(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

// The file a path finally names: each symbolic link on the way is followed
// (a relative one from its own folder), whether or not its target exists.
// False with errno ELOOP for a chain too long or a loop.
bool FinalTarget(const std::string& path, std::string* target) {
    *target = path;
    for (int hops = 0; hops < 40; hops++) {
        char buffer[4096];
        ssize_t n = readlink(target->c_str(), buffer, sizeof buffer);
        if (n < 0 && errno != EINVAL && errno != ENOENT && errno != ENOTDIR) return false;
        if (n < 0) {
            // Not a link: this is the file. Its folder is named plainly when it exists.
            char* folder = realpath(FolderOf(*target).c_str(), nullptr);
            if (folder != nullptr) {
                size_t cut = target->rfind('/');
                *target = std::string(folder) + (cut == std::string::npos ? "/" + *target : target->substr(cut));
                std::free(folder);
            }
            return true;
        }
        if (static_cast<size_t>(n) >= sizeof buffer) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(buffer, static_cast<size_t>(n));
        *target = next[0] == '/' ? next : FolderOf(*target) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

constexpr off_t kMaxFileBytes = (off_t)kHiveReadLimit;

// False with errno set, or with errno 0 when the file grew past the limit.
bool ReadWholeFile(int fd, std::string* bytes) {
    bytes->clear();
    char buffer[16384];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes->append(buffer, (size_t)got);
        if (bytes->size() > (size_t)kMaxFileBytes) {
            errno = 0;
            return false;
        }
    }
}

// Renames from to to unless to exists.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: look first.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// Moves a damaged file to FILE.bad, or to FILE.bad.1, .bad.2, ... when the
// names before are taken, so a file moved aside earlier is never replaced.
bool MoveAside(const std::string& file, std::string* aside) {
    for (int n = 0; n < 100; n++) {
        aside->assign(file).append(".bad");
        if (n > 0) aside->append(".").append(std::to_string(n));
        if (RenameNoReplace(file, *aside)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

void Load(const std::string& file, Hive* hive) {
    FileStore& r = g_store;
    r.loaded = true;
    r.file = file;
    r.canSave = !file.empty();
    r.stamp = FileStamp{};
    RegistryUseDefault(hive);
    if (file.empty()) return;

    // Non-blocking, so a FIFO in place of the file is refused instead of
    // waiting for a writer; reads of a regular file are not affected.
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return;
    std::string bytes;
    struct stat st;
    const char* failure = nullptr;
    const char* tooBig = "larger than 16 MiB";
    if (fd < 0 || fstat(fd, &st) != 0)
        failure = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        failure = "not a regular file";
    else if (st.st_size > kMaxFileBytes)
        failure = tooBig;
    else if (!ReadWholeFile(fd, &bytes))
        failure = errno != 0 ? std::strerror(errno) : tooBig;
    if (fd >= 0) close(fd);
    if (failure != nullptr) {
        RegistryReport("%s: cannot read the registry file %s (%s); running without saving to it\n", ProgramName(),
                       file.c_str(), failure);
        r.canSave = false;
        r.stamp = StampOfPath(file);
        return;
    }
    HiveParseError error{0, ""};
    Hive parsed;
    if (HiveParse(bytes.data(), bytes.size(), &parsed, &error)) {
        hive->keys.swap(parsed.keys);
        r.stamp = StampOf(st);
        return;
    }
    std::string aside, target;
    if (RegistryReadOnly()) {
        RegistryReport(
            "%s: the registry file %s is damaged (line %d: %s); left it as it is and started from the "
            "default registry\n",
            ProgramName(), file.c_str(), error.line, error.what);
        r.canSave = false;
    } else if (FinalTarget(file, &target) && MoveAside(target, &aside)) {
        RegistryReport(
            "%s: the registry file %s is damaged (line %d: %s); moved it to %s and started from "
            "the default registry\n",
            ProgramName(), file.c_str(), error.line, error.what, aside.c_str());
    } else {
        RegistryReport(
            "%s: the registry file %s is damaged (line %d: %s) and could not be moved aside (%s); "
            "running without saving to it\n",
            ProgramName(), file.c_str(), error.line, error.what, std::strerror(errno));
        r.canSave = false;
    }
    r.stamp = StampOfPath(file);
}

// The pid in the name of one of our new files: "FILE.new-PID-XXXXXX", or
// "FILE.new-PID" as older copies named them; 0 for any other name.
long NewFilePid(const char* name, const std::string& prefix) {
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    char* end = nullptr;
    long pid = std::strtol(name + prefix.size(), &end, 10);
    if (end == name + prefix.size() || pid <= 0) return 0;
    if (*end == 0) return pid;
    if (*end != '-' || std::strlen(end + 1) != 6) return 0;
    return pid;
}

// New files that writers killed halfway left behind beside file: those
// whose process is gone. A live writer's file is never touched.
void RemoveStaleNewFiles(const std::string& file) {
    if (RegistryReadOnly()) return;
    std::string folder = FolderOf(file);
    std::string prefix = file.substr(file.rfind('/') + 1) + ".new-";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (struct dirent* entry = readdir(dir)) {
        long pid = NewFilePid(entry->d_name, prefix);
        if (pid == 0 || pid == static_cast<long>(getpid())) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// A new file of ours beside target, made afresh under a name no one can
// foresee. Never through a link, and never waiting on a planted FIFO: a name
// that exists is passed over for another.
int CreateNewFile(const std::string& target, std::string* fresh) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        std::string suffix;
        for (unsigned char r : random) suffix.push_back(kLetters[r % (sizeof kLetters - 1)]);
        *fresh = target + ".new-" + std::to_string(static_cast<long>(getpid())) + "-" + suffix;
        int fd = open(fresh->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}   // namespace

// Reads the file again when it is new, another one, or changed by someone
// else.
bool RegistryStoreRefresh(Hive* hive, bool dirty) {
    FileStore& r = g_store;
    std::string want = RegistryFilePath();
    if (!r.loaded || want != r.file) {
        Load(want, hive);
        return true;
    }
    if (dirty || SameStamp(StampOfPath(r.file), r.stamp)) return false;
    Load(r.file, hive);
    return true;
}

bool RegistryStoreSave(const Hive& hive) {
    FileStore& r = g_store;
    if (!r.canSave || RegistryReadOnly()) return false;
    std::string text = HiveFormat(hive);
    if (text.size() > static_cast<size_t>(kMaxFileBytes)) {
        RegistryReport(
            "%s: did not save the registry file %s: it would be %zu bytes, more than the %ld that can be read back; "
            "the file keeps what it had\n",
            ProgramName(), r.file.c_str(), text.size(), static_cast<long>(kMaxFileBytes));
        return false;
    }
    std::string target, fresh;
    const char* step = "follow its links";
    int fd = -1;
    bool ok = FinalTarget(r.file, &target);
    std::string folder = FolderOf(target);
    if (ok) {
        step = "create its folder";
        ok = MakeUserFolders(folder);
    }
    if (ok) {
        step = "write";
        fd = CreateNewFile(target, &fresh);
        ok = fd >= 0 && fchmod(fd, 0600) == 0 && WriteWhole(fd, text) && fsync(fd) == 0;
    }
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok) {
        step = "replace";
        ok = rename(fresh.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        int error = errno;
        if (fd >= 0) unlink(fresh.c_str());
        RegistryReport("%s: could not save the registry file %s (%s: %s)\n", ProgramName(), r.file.c_str(), step,
                       std::strerror(error));
        return false;
    }
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    r.stamp = StampOfPath(r.file);
    RemoveStaleNewFiles(target);
    return true;
}

void RegistryRemoveStaleFiles() {
    std::string file = RegistryFilePath(), target;
    if (!file.empty() && FinalTarget(file, &target)) RemoveStaleNewFiles(target);
}
