// The desktop window's state between runs: the scale the user last resized
// to, in $XDG_STATE_HOME/vazuvevo2/window (~/.local/state/vazuvevo2/window
// when unset or not absolute), one line "scale N". It is written atomically
// (a temporary file renamed over it); a damaged file is ignored with one
// line on standard error.
#pragma once

#include <cstddef>

#include <string>

// The remembered scale, 1 to kMaxScale, or 0 when there is none (no file,
// or a damaged one).
int WindowStateLoadScale();

// Remembers the scale; false (and one line on standard error) when it could
// not be written. Writing the scale already stored does nothing.
bool WindowStateSaveScale(int scale);

// The file, as the two above find it now; empty when there is no home
// folder to keep it in.
std::string WindowStatePath();

// The scale a file's bytes hold: exactly "scale N" (N 1 to kMaxScale) with
// an optional line end; 0 for anything else, which is a damaged file.
int WindowStateParse(const char* bytes, size_t size);
