// Arbitrary bytes through the code-page calls: as UTF-8 and as code page
// 437 text to UTF-16 and back, and as UTF-16 (lone surrogates included)
// to both 8-bit forms. Checks that no call writes past the capacity it is
// given, that a count-only call agrees with the converting one, and that
// UTF-8 decoded by us encodes back to text that decodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/winapi.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

constexpr char kGuard = 0x5A;

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    int length = static_cast<int>(size);

    // UTF-8 and OEM to UTF-16, with a capacity that may be too small.
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_OEMCP)}) {
        int needed = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
        Check(needed >= 0 && needed <= 2 * length);
        std::vector<WCHAR> wide(needed + 1, 0x5A5A);
        int got = MultiByteToWideChar(codePage, 0, bytes, length, wide.data(), needed);
        Check(got == needed && wide[needed] == 0x5A5A);
        if (needed > 1) {
            int shorter = needed / 2;
            std::vector<WCHAR> small(shorter + 1, 0x5A5A);
            Check(MultiByteToWideChar(codePage, 0, bytes, length, small.data(), shorter) == 0);
            Check(small[shorter] == 0x5A5A);
        }
        if (codePage == CP_UTF8) {
            int back = WideCharToMultiByte(CP_UTF8, 0, wide.data(), needed, nullptr, 0, nullptr, nullptr);
            std::vector<char> utf8(back + 1, kGuard);
            Check(WideCharToMultiByte(CP_UTF8, 0, wide.data(), needed, utf8.data(), back, nullptr, nullptr) == back);
            Check(utf8[back] == kGuard);
            std::vector<WCHAR> again(needed + 1, 0);
            Check(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), back, again.data(), needed) == needed);
            Check(std::memcmp(again.data(), wide.data(), needed * sizeof(WCHAR)) == 0);
        } else {
            // Code page 437 covers every byte: the way back restores the bytes.
            std::vector<char> oem(length + 1, kGuard);
            Check(WideCharToMultiByte(CP_OEMCP, 0, wide.data(), needed, oem.data(), length, nullptr, nullptr) ==
                  length);
            Check(std::memcmp(oem.data(), bytes, size) == 0 && oem[length] == kGuard);
        }
    }

    // The bytes as UTF-16 units, to both 8-bit forms.
    int units = length / 2;
    std::vector<WCHAR> wide(units + 1);
    if (units > 0) std::memcpy(wide.data(), data, units * sizeof(WCHAR));
    wide[units] = 0;
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_OEMCP)}) {
        int needed = WideCharToMultiByte(codePage, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
        Check(needed >= 1 && needed <= 3 * (units + 1));
        std::vector<char> out(needed + 1, kGuard);
        Check(WideCharToMultiByte(codePage, 0, wide.data(), -1, out.data(), needed, nullptr, nullptr) == needed);
        Check(out[needed - 1] == 0 && out[needed] == kGuard);
        int shorter = needed / 2;
        std::vector<char> small(shorter + 1, kGuard);
        if (shorter > 0) {
            Check(WideCharToMultiByte(codePage, 0, wide.data(), -1, small.data(), shorter, nullptr, nullptr) == 0);
            Check(small[shorter] == kGuard);
        }
    }
    return 0;
}
