// What the web build's C++ library (Debian's emscripten 3.1.6, libc++ 13)
// lacks of the C++20 the tree uses; included first in every web source.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}   // namespace std
#endif

#if defined(__cplusplus) && !defined(__cpp_lib_to_chars)
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace std {
// The one floating-point form the tree writes, chars_format::general at a
// precision, which is defined as printf's "%.*g" conversion.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    assert(format == chars_format::general);
    char text[64];
    int length = snprintf(text, sizeof text, "%.*g", precision, value);
    if (length < 0 || length > last - first) return {last, errc::value_too_large};
    memcpy(first, text, static_cast<size_t>(length));
    return {first + length, errc{}};
}
}   // namespace std
#endif
