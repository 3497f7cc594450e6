// The user's base folders between runs, as the desktop's base-directory
// rule names them: the registry's in the configuration folder, the window's
// state in the state folder, the single-instance lock's fallback in the
// cache folder.
#pragma once

#include <string>

#include "platform/core/environment.h"

// $variable when it is an absolute path, else the home folder and
// underHome ("HOME/.config"). The home folder is $HOME when it is an
// absolute path, else the password database's. Empty when there is none.
std::string UserBaseFolder(EnvName variable, const char* underHome);
