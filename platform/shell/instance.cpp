// One running copy per window class: FindWindowW across the user's copies of
// the program, and SetForegroundWindow on what it finds.
//
// Windows of this process are found through the window manager. Other copies
// are found through a lock file per class name in a folder only the user
// can write: $XDG_RUNTIME_DIR/vazuvevo2/ when that runtime folder is the
// user's own and private; else vazuvevo2/ in the user's cache folder
// ($XDG_CACHE_HOME, or ~/.cache); else $TMPDIR/vazuvevo2-UID/ (or /tmp). Each
// must be a real folder of the user's with no access for anyone else, so
// another user cannot plant one to keep us from locking. When none will do,
// the copy runs unguarded and says so on standard error.
//
// The copy that owns the class holds an exclusive flock on it for the rest
// of its life and has its pid and title written in it. The
// check and the claim are one step: a FindWindowW that finds nobody takes
// the lock at once, so of two copies started together exactly one gets it
// and the other finds the first. A copy found that way is represented by a
// handle from a reserved range that no window handle can have (a kernel-half
// address; the window manager's handles stay below 2^63) carrying its pid;
// SetForegroundWindow on it signals that copy (SIGUSR1), whose handler
// passes the request to the host's raise hook.
//
// What the desktop gave the asking copy to raise a window with (an
// activation token, a startup id) goes along as data: before it signals, it
// writes them to a small file beside the owner's lock ("CLASS.raise",
// renamed into place whole), and the owner's host takes that file from its
// pump after the raise hook ran, never in the handler. The owner takes the
// file by renaming it to a name of its own first, so a request that lands
// meanwhile waits for the next signal instead of being removed unread. A
// file that is too long, not the user's, or holds control characters is
// removed unused.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/environment.h"
#include "platform/core/hosttext.h"
#include "platform/core/user_folders.h"
#include "platform/host_seam.h"
#include "platform/shell/shellpieces.h"

namespace {

static_assert(sizeof(void*) == 8, "the reserved handle range assumes 64-bit addresses");

constexpr uint64_t kRemoteTag = 0xFFFFA00000000000ull;
constexpr uint64_t kRemoteTagMask = 0xFFFFF00000000000ull;

struct HeldLock {
    std::u16string className;
    int fd;
    std::string path;
};

struct FoundCopy {
    pid_t pid;
    std::string lockPath;
};

std::vector<HeldLock> g_held;     // classes this process owns
std::vector<FoundCopy> g_found;   // other copies FindWindowW reported
bool g_signalInstalled = false;
std::string g_activationToken;   // what this copy's desktop gave it (InstanceSetLaunchIds)
std::string g_startupId;

// A raise request is a line or two of ids; a file longer than this was not
// written by a copy of ours.
constexpr size_t kRaiseRequestBytes = 4096;
constexpr size_t kLaunchIdBytes = 2000;   // each id; two with their keys stay within the request
constexpr char kTokenKey[] = "token ";
constexpr char kStartupKey[] = "startup ";

std::string ToUtf8(LPCWSTR text) { return text ? Utf8FromUtf16(text) : std::string(); }

// A folder that exists, is a real folder (not a link) and belongs to us,
// with no access for anyone else.
bool PrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

// A folder of the user's own that nobody else can enter: the runtime folder
// must be that already, we never change it.
bool OwnPrivate(const char* path) {
    struct stat st;
    return path != nullptr && path[0] == '/' && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

std::string LockFolder() {
    const char* runtime = EnvironmentValue(EnvName::kXdgRuntimeDir);
    if (OwnPrivate(runtime)) {
        std::string path = std::string(runtime) + "/vazuvevo2";
        if (PrivateFolder(path)) return path;
    }
    std::string cache = UserBaseFolder(EnvName::kXdgCacheHome, ".cache");
    if (!cache.empty()) {
        // The cache folder itself is made when missing, as the user's own.
        if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) cache.clear();
        std::string path = cache + "/vazuvevo2";
        if (!cache.empty() && PrivateFolder(path)) return path;
    }
    const char* tmp = EnvironmentValue(EnvName::kTmpdir);
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string path = base + "/vazuvevo2-" + std::to_string(static_cast<unsigned long>(getuid()));
    if (PrivateFolder(path)) return path;
    std::fprintf(stderr,
                 "vazuvevo2: no private folder for the single-instance lock (runtime, cache and %s are not "
                 "usable); running without the check for another copy\n",
                 path.c_str());
    return std::string();
}

// The class name as a file name: letters, digits, "-" and "_" stay; every
// other byte of its UTF-8 becomes %XX.
std::string LockPath(const std::string& folder, LPCWSTR className) {
    std::string name = ToUtf8(className);
    std::string file;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            file += (char)c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            file += hex;
        }
    }
    return folder + "/" + file + ".lock";
}

// The pid and title the owner wrote: "PID\nTITLE\n". False while the owner
// has not finished writing them.
bool ReadOwner(int fd, pid_t* pid, std::string* title) {
    char buffer[2048];
    ssize_t got = pread(fd, buffer, sizeof buffer - 1, 0);
    if (got <= 0) return false;
    buffer[got] = '\0';
    char* line = std::strchr(buffer, '\n');
    if (!line) return false;
    char* titleEnd = std::strchr(line + 1, '\n');
    if (!titleEnd) return false;
    long value = std::strtol(buffer, nullptr, 10);
    if (value <= 0) return false;
    *pid = (pid_t)value;
    title->assign(line + 1, titleEnd);
    return true;
}

// The title as the lock file keeps it: one line, at most kTitleBytes bytes.
// Both the owner and the copies that compare with it use this form.
constexpr size_t kTitleBytes = 1000;
std::string TitleRecord(LPCWSTR title) {
    std::string text = ToUtf8(title);
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (text.size() > kTitleBytes) text.resize(kTitleBytes);
    return text;
}

// The record is written over the one a former owner left, never emptied
// first: emptying would free the file's blocks and have the next write and
// close allocate and flush them again, on every start. The first byte goes
// last: until then it is a NUL, so a copy reading meanwhile sees no record
// (ReadOwner stops at it) rather than the former owner's or a torn one;
// once it is in, what follows the record's second line end is never read,
// and the truncation only drops the rest of a longer former record.
void WriteOwner(int fd, LPCWSTR title) {
    std::string record = std::to_string((long)getpid()) + "\n" + TitleRecord(title) + "\n";
    assert(record.size() > 1);
    const char none = '\0';
    if (pwrite(fd, &none, 1, 0) != 1) return;
    const ssize_t rest = static_cast<ssize_t>(record.size() - 1);
    if (pwrite(fd, record.data() + 1, rest, 1) != rest) return;
    if (pwrite(fd, record.data(), 1, 0) != 1) return;
    int truncated = ftruncate(fd, static_cast<off_t>(record.size()));
    (void)truncated;
}

// The request file beside a lock file: "CLASS.raise" for "CLASS.lock".
std::string RaisePath(const std::string& lockPath) {
    assert(lockPath.size() > 5 && lockPath.compare(lockPath.size() - 5, 5, ".lock") == 0);
    return lockPath.substr(0, lockPath.size() - 5) + ".raise";
}

// An id that may go in a request: not too long, no control characters (so
// no line break can forge a second line).
bool PlainId(const std::string& id) {
    if (id.size() > kLaunchIdBytes) return false;
    for (unsigned char c : id) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// The asking copy's side: its ids, for the owner of lockPath. Nothing is
// written when it has none.
void WriteRaiseRequest(const std::string& lockPath) {
    std::string request;
    if (!g_activationToken.empty() && PlainId(g_activationToken)) request += kTokenKey + g_activationToken + "\n";
    if (!g_startupId.empty() && PlainId(g_startupId)) request += kStartupKey + g_startupId + "\n";
    if (request.empty()) return;
    assert(request.size() <= kRaiseRequestBytes);
    std::string path = RaisePath(lockPath);
    std::string temp = path + ".new-" + std::to_string((long)getpid()) + "-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool written = WriteWhole(fd, request);
    if (close(fd) != 0) written = false;
    if (!written || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

}   // namespace

bool InstanceParseRaiseRequest(const std::string& request, std::string* token, std::string* startupId) {
    size_t at = 0;
    while (at < request.size()) {
        size_t end = request.find('\n', at);
        if (end == std::string::npos) return false;
        std::string line = request.substr(at, end - at);
        at = end + 1;
        size_t tokenKey = sizeof kTokenKey - 1, startupKey = sizeof kStartupKey - 1;
        if (line.compare(0, tokenKey, kTokenKey) == 0) {
            *token = line.substr(tokenKey);
        } else if (line.compare(0, startupKey, kStartupKey) == 0) {
            *startupId = line.substr(startupKey);
        } else {
            return false;
        }
    }
    return PlainId(*token) && PlainId(*startupId);
}

namespace {

// The owner's side: takes the request waiting beside one of its locks.
bool TakeRaiseRequest(const std::string& lockPath, std::string* token, std::string* startupId) {
    std::string path = RaisePath(lockPath);
    std::string taken = path + ".taken-" + std::to_string((long)getpid());
    if (rename(path.c_str(), taken.c_str()) != 0) return false;
    int fd = open(taken.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    unlink(taken.c_str());
    std::string request;
    struct stat st;
    bool usable = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
    if (usable) {
        char buffer[kRaiseRequestBytes + 1];
        ssize_t got = read(fd, buffer, sizeof buffer);
        usable = got > 0 && (size_t)got <= kRaiseRequestBytes;
        if (usable) request.assign(buffer, (size_t)got);
    }
    if (fd >= 0) close(fd);
    token->clear();
    startupId->clear();
    if (usable && InstanceParseRaiseRequest(request, token, startupId)) return true;
    token->clear();
    startupId->clear();
    std::fprintf(stderr, "vazuvevo2: ignoring a damaged raise request %s\n", path.c_str());
    return false;
}

void OnRaiseSignal(int) {
    int saved = errno;
    const HostOps* host = g_host;
    if (host && host->raise) host->raise();
    errno = saved;
}

void InstallRaiseSignal() {
    if (g_signalInstalled) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnRaiseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGUSR1, &action, nullptr) == 0) g_signalInstalled = true;
}

bool HoldsClass(LPCWSTR className) {
    for (const HeldLock& held : g_held) {
        if (held.className == className) return true;
    }
    return false;
}

HWND RemoteHandle(pid_t pid) { return (HWND)(uintptr_t)(kRemoteTag | ((uint64_t)(uint32_t)pid << 4)); }

bool DecodeRemote(HWND hwnd, pid_t* pid) {
    uint64_t value = (uint64_t)(uintptr_t)hwnd & ~(uint64_t)1;
    if ((value & kRemoteTagMask) != kRemoteTag) return false;
    *pid = (pid_t)((value & ~kRemoteTagMask) >> 4);
    return true;
}

// Another copy that owns the class, or null; claims the class when nobody
// owns it.
HWND FindOrClaim(LPCWSTR className, LPCWSTR title) {
    std::string folder = LockFolder();
    if (folder.empty()) return nullptr;
    std::string path = LockPath(folder, className);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return nullptr;
    }
    // The handler is in place before the lock is ours: a copy that finds us
    // may signal as soon as our pid is in the file.
    InstallRaiseSignal();
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        WriteOwner(fd, title);
        // A request a former owner never took is not ours to act on.
        unlink(RaisePath(path).c_str());
        g_held.push_back(HeldLock{className, fd, path});
        return nullptr;
    }
    if (errno != EWOULDBLOCK) {
        close(fd);
        return nullptr;
    }
    // Held: the owner may still be writing its record. Wait for it a while;
    // if it never appears, the class is owned all the same.
    pid_t pid = 0;
    std::string ownerTitle;
    bool known = false;
    for (int attempt = 0; attempt < 200 && !known; attempt++) {
        known = ReadOwner(fd, &pid, &ownerTitle);
        if (!known) usleep(10000);
    }
    close(fd);
    if (!known) pid = 0;
    if (known && title && ownerTitle != TitleRecord(title)) return nullptr;
    for (FoundCopy& found : g_found) {
        if (found.pid == pid) {
            found.lockPath = path;
            return RemoteHandle(pid);
        }
    }
    g_found.push_back(FoundCopy{pid, path});
    return RemoteHandle(pid);
}

// The copy is still the one holding the lock it was found by.
bool StillOwner(const FoundCopy& found) {
    int fd = open(found.lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool owner = false;
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);   // nobody holds it: that copy is gone
    } else if (errno == EWOULDBLOCK) {
        pid_t pid = 0;
        std::string title;
        owner = ReadOwner(fd, &pid, &title) && pid == found.pid;
    }
    close(fd);
    return owner;
}

}   // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
    HWND local = WindowFindTopLevel(className, title);
    if (local) return local;
    if (!className || !className[0] || IS_INTRESOURCE(className)) return nullptr;
    if (HoldsClass(className)) return nullptr;
    return FindOrClaim(className, title);
}

BOOL SetForegroundWindow(HWND hwnd) {
    pid_t pid = 0;
    if (DecodeRemote(hwnd, &pid)) {
        if (pid <= 0 || pid == getpid()) return FALSE;
        for (const FoundCopy& found : g_found) {
            if (found.pid != pid) continue;
            if (!StillOwner(found)) return FALSE;
            WriteRaiseRequest(found.lockPath);
            return kill(pid, SIGUSR1) == 0 ? TRUE : FALSE;
        }
        return FALSE;
    }
    HWND local = (HWND)((uintptr_t)hwnd & ~(uintptr_t)1);
    if (!local || !IsWindow(local)) return FALSE;
    WindowBringToFront(local);
    return TRUE;
}

void InstanceSetLaunchIds(const std::string& activationToken, const std::string& startupId) {
    g_activationToken = activationToken;
    g_startupId = startupId;
}

void InstanceTakeLaunchIds(std::string* activationToken, std::string* startupId) {
    const char* token = EnvironmentValue(EnvName::kXdgActivationToken);
    const char* id = EnvironmentValue(EnvName::kDesktopStartupId);
    *activationToken = token ? token : "";
    *startupId = id ? id : "";
    InstanceSetLaunchIds(*activationToken, *startupId);
    unsetenv(EnvironmentEntry(EnvName::kXdgActivationToken).variable);
    unsetenv(EnvironmentEntry(EnvName::kDesktopStartupId).variable);
}

bool InstanceTakeRaiseRequest(std::string* activationToken, std::string* startupId) {
    for (const HeldLock& held : g_held) {
        if (TakeRaiseRequest(held.path, activationToken, startupId)) return true;
    }
    return false;
}

uint32_t StartupIdTime(const std::string& startupId) {
    constexpr char kTimeKey[] = "_TIME";
    size_t at = startupId.rfind(kTimeKey);
    if (at == std::string::npos) return 0;
    at += sizeof kTimeKey - 1;
    if (at == startupId.size()) return 0;
    uint64_t time = 0;
    for (; at < startupId.size(); at++) {
        char c = startupId[at];
        if (c < '0' || c > '9') return 0;
        time = time * 10 + (uint64_t)(c - '0');
        if (time > UINT32_MAX) return 0;
    }
    return (uint32_t)time;
}
