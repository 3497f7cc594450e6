// The tree's include rules, checked from the sources themselves: which
// folder may include which, that only the host folder includes a window
// system's headers, and that
// project headers are spelled from the root; and that the programs read the
// environment only through its table. layering_check runs them over
// the whole tree; layering_checker_test shows on a table that they refuse
// what they should.
#pragma once

#include <string>
#include <vector>

// Why the line of a source file (path from the root, "ui/keyboard.cpp") is
// refused; "" when it is allowed, or is neither an include nor a read of the
// environment.
std::string LayeringRefusal(const std::string& file, const std::string& line);

// Every source file under root checked, line by line: one entry
// "FILE:LINE: TEXT: REASON" for each refused line, in path order.
// filesChecked: how many source files were read.
std::vector<std::string> LayeringCheckTree(const std::string& root, int* filesChecked);
