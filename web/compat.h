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
