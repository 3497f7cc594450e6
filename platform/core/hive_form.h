// What the hive's parser, writer and tree share: the header lines of the
// file form, the folding under which names compare without regard to case
// (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters), and the
// spelling of a key path's root.
#pragma once

#include <string>
#include <string_view>

inline constexpr char kHiveHeader5[] = "Windows Registry Editor Version 5.00";
inline constexpr char kHiveHeader4[] = "REGEDIT4";

// The unit two names share when they differ only in case.
inline char16_t HiveFold(char16_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? (char16_t)(c - 32) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (char16_t)(c - 0x20);
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (char16_t)(c & ~1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : (char16_t)(c - 1);
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3CB) return (char16_t)(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return (char16_t)(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return (char16_t)(c - 0x50);
    return c;
}

// path with its root written the usual way; false when the path is invalid.
bool HiveSpellRoot(std::u16string_view path, std::u16string* out);
