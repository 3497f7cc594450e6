// The user's base folders between runs, as the desktop's base-directory
// rule names them: the registry's in the configuration folder, the window's
// state in the state folder, the single-instance lock's fallback in the
// cache folder; and the steps every file kept there takes: its folders
// made for the user alone, its text written whole, and the file replaced
// whole.
#pragma once

#include <string>

#include "platform/core/environment.h"

// $variable when it is an absolute path, else the home folder and
// underHome ("HOME/.config"). The home folder is $HOME when it is an
// absolute path, else the password database's. Empty when there is none.
std::string UserBaseFolder(EnvName variable, const char* underHome);

// Makes each missing folder of folder (an absolute path), mode 0700. False,
// with errno set, when one cannot be made or folder is no folder.
bool MakeUserFolders(const std::string& folder);
// Writes all of text to fd, again after an interrupted or short write.
// False, with errno set, on the first failure.
bool WriteWhole(int fd, const std::string& text);
// Replaces the file at path with text, whole or not at all: the text goes
// to a new file beside it ("NAME.new-PID-XXXXXX", mode 0600), flushed to
// the disk, which is then renamed over it. False, with errno set, when a
// step fails; the new file is then removed.
bool ReplaceFileWhole(const std::string& path, const std::string& text);
