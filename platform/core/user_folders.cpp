// The user's base folders (user_folders.h): one rule for every file the
// program keeps under the user's home, so that an odd environment (no
// $HOME, a relative $XDG_...) finds the same folders everywhere.
#include "platform/core/user_folders.h"

#include <pwd.h>
#include <unistd.h>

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
