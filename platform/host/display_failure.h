// The line both halves of the desktop host give when no display can be
// opened (exit status 1): the loader when none is named, the module when
// the one named cannot be reached.
#pragma once

constexpr char kCannotOpenDisplay[] = "vazuvevo2: cannot open display\n";
