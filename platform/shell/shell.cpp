// Opening a document or an address for the program (ShellExecuteEx).
//
// A path that begins with "\" names a file on the device; it resolves under
// the device folder (DeviceFolder()), component by component, and a ".."
// component is refused so no request can climb out of that folder. Anything
// else (an address, a desktop path) is handed on as it is. The resolved
// request goes to the host's openDocument member (the desktop host starts
// xdg-open, host/opener.cpp); a host without one opens nothing. Every
// request that resolves is recorded for ShellLastRequest().
//
// The shell says itself what it could not open (ShellOpenFailed, naming
// the resolved file): a device path that climbs out, a file that is not
// there, an opener that cannot be started. A record or verb it does not
// take is the caller's mistake and shows nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/environment.h"
#include "platform/core/hosttext.h"
#include "platform/shell/shellpieces.h"

#ifndef VZ_DEVICE_DIR
#define VZ_DEVICE_DIR ""
#endif

namespace {

std::u16string g_lastRequest;

bool IsOpenVerb(LPCWSTR verb) {
    if (!verb || !verb[0]) return true;
    const char16_t open[] = u"open";
    for (int i = 0; i < 5; i++) {
        char16_t c = verb[i];
        if (c >= u'A' && c <= u'Z') c = (char16_t)(c - u'A' + u'a');
        if (c != open[i]) return false;
    }
    return true;
}

// "\Program Files\x\y.txt" -> DEVICE/Program Files/x/y.txt. Empty and "."
// components are dropped; ".." refuses the whole path (false).
bool ResolveDevicePath(const std::u16string& path, std::u16string* out) {
    std::u16string result = Utf16FromUtf8(DeviceFolder());
    while (result.size() > 1 && result.back() == u'/') result.pop_back();
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = i;
        while (end < path.size() && path[end] != u'\\' && path[end] != u'/') end++;
        std::u16string part = path.substr(i, end - i);
        if (part == u"..") return false;
        if (!part.empty() && part != u".") {
            result += u'/';
            result += part;
        }
        i = end + 1;
    }
    *out = result;
    return true;
}

// An address has a scheme: a letter, then letters, digits, "+", "-" or ".",
// then ":".
bool HasScheme(const std::u16string& text) {
    if (text.empty() || !((text[0] >= u'a' && text[0] <= u'z') || (text[0] >= u'A' && text[0] <= u'Z'))) return false;
    for (size_t i = 1; i < text.size(); i++) {
        char16_t c = text[i];
        if (c == u':') return i > 1;   // "C:" style drive letters are not schemes
        bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
                  c == u'-' || c == u'.';
        if (!ok) return false;
    }
    return false;
}

}   // namespace

// $VAZUVEVO2_DEVICE_DIR; else share/vazuvevo2/device beside the folder of
// the running program's own file, so an installed tree works under any
// prefix and wherever it is moved, and a program in the build tree finds
// the copy the build made there; else the configured install's folder.
std::string DeviceFolder() {
    const char* dir = EnvironmentValue(EnvName::kVazuvevo2DeviceDir);
    if (dir && dir[0]) return dir;
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string program(self, static_cast<size_t>(length));
        size_t binEnd = program.rfind('/');
        size_t prefixEnd =
            binEnd == std::string::npos || binEnd == 0 ? std::string::npos : program.rfind('/', binEnd - 1);
        if (prefixEnd != std::string::npos) {
            std::string beside = program.substr(0, prefixEnd) + "/share/vazuvevo2/device";
            struct stat st;
            if (stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return beside;
        }
    }
    return VZ_DEVICE_DIR;
}

std::u16string ShellLastRequest() { return g_lastRequest; }

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO)) return FALSE;
    if (!IsOpenVerb(info->lpVerb) || !info->lpFile || !info->lpFile[0]) return FALSE;
    std::u16string file(info->lpFile);

    std::u16string target;
    bool onDevice = file[0] == u'\\';
    if (onDevice) {
        if (!ResolveDevicePath(file, &target)) {
            ShellOpenFailed(Utf8FromUtf16(file));
            return FALSE;
        }
    } else {
        target = file;
        // The opener takes one argument; one that begins with "-" would be
        // read as an option, so a path like that is made explicit.
        if (target[0] == u'-' && !HasScheme(target)) target = u"./" + target;
    }
    g_lastRequest = target;

    std::string argument = Utf8FromUtf16(target);
    if (argument.empty()) return FALSE;
    struct stat found;
    bool opened = !onDevice || stat(argument.c_str(), &found) == 0;
    if (opened && g_host && g_host->openDocument) opened = g_host->openDocument(argument);
    if (!opened) ShellOpenFailed(argument);
    return opened ? TRUE : FALSE;
}
