// Drives an EditText with a stream of operations decoded from bytes and
// checks its invariants after each one. The fuzz target feeds it arbitrary
// bytes; the property test feeds it seeded random ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs the operations in data. False, with the reason in failure, as soon
// as an invariant breaks.
bool EditRunOps(const uint8_t* data, size_t size, std::string* failure);
