// Arbitrary UTF-16 (lone surrogates, line breaks, '&' marks, anything) and
// arbitrary formats, rectangles and colours through DrawTextW, ExtTextOutW
// and GetTextExtentPoint32W on a memory context: text typed or pasted into
// the program reaches these calls as it stands.
//
// Input: 2 bytes of format, 8 bytes of rectangle (four signed 16-bit
// values), 1 byte of modes, then the text as 16-bit units.
#include <cstring>
#include <vector>

#include "platform/winapi.h"

namespace {

int16_t Take16(const uint8_t* p) { return (int16_t)(p[0] | p[1] << 8); }

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11) return 0;
    static HDC dc = nullptr;
    static HBITMAP canvas = nullptr;
    if (!dc) {
        dc = CreateCompatibleDC(nullptr);
        canvas = CreateCompatibleBitmap(dc, 64, 48);
        SelectObject(dc, canvas);
    }
    UINT format = (UINT)(data[0] | data[1] << 8);
    RECT r = {Take16(data + 2), Take16(data + 4), Take16(data + 6), Take16(data + 8)};
    uint8_t modes = data[10];
    std::vector<WCHAR> text((size - 11) / 2);
    if (!text.empty()) memcpy(text.data(), data + 11, text.size() * 2);
    SetBkMode(dc, modes & 1 ? TRANSPARENT : OPAQUE);
    SetTextColor(dc, RGB(modes * 7, modes * 13, modes * 29));
    RECT box = r;
    DrawTextW(dc, text.data(), (int)text.size(), &box, format);
    RECT calc = r;
    DrawTextW(dc, text.data(), (int)text.size(), &calc, format | DT_CALCRECT);
    SIZE extent;
    GetTextExtentPoint32W(dc, text.data(), (int)text.size(), &extent);
    std::vector<int> dx(text.size(), (int8_t)modes);
    ExtTextOutW(dc, r.left, r.top, modes & 6, &r, text.data(), (UINT)text.size(), modes & 8 ? dx.data() : nullptr);
    return 0;
}
