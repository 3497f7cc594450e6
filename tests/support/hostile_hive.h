// Registry files of hostile shapes, made to a given size: the shapes that
// once made loading take time growing with the square of the size, beside
// plain keys for comparison. Shared by the hive tests, the load benchmark
// and the fuzz seeds.
#pragma once

#include <cstddef>
#include <string>

struct HostileShape {
    const char* name;   // null ends the table
    // Appends the body (after the header line) of about bytes bytes, never more.
    void (*make)(std::string* text, size_t bytes);
};

// The table, plain keys first; a row with a null name closes it.
extern const HostileShape kHostileShapes[];

// The whole file of the shape: header and body, at most bytes long.
std::string HostileHive(const HostileShape& shape, size_t bytes);
