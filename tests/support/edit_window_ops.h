// Drives a real "EDIT" window of the layer with a stream of messages
// decoded from bytes, and checks what it reports after each one. The fuzz
// target and the property test both feed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs the messages in data on a fresh multi-line edit control. False,
// with the reason in failure, as soon as the control breaks an invariant.
bool EditWindowRunOps(const uint8_t* data, size_t size, std::string* failure);
