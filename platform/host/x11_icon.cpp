// The X11 window's icon: icon 101 of the program's resources, in the
// largest size the resource holds, decoded with the layer's .bmp decoder
// and set as _NET_WM_ICON (width, height, then opaque ARGB pixels) for the
// title bar and the task bar.
#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/host/x11_host.h"
#include "platform/host_seam.h"

namespace {

constexpr int kIconId = 101;

}   // namespace

void X11SetIcon() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kIconId), RT_ICON);
    const BITMAPRESOURCE* icon = found ? (const BITMAPRESOURCE*)LockResource(LoadResource(nullptr, found)) : nullptr;
    if (!icon) return;
    DibPicture best{0, 0, {}};
    for (int i = -1; i < icon->sizeCount; i++) {
        const BITMAPRESOURCE& r = i < 0 ? *icon : icon->sizes[i];
        DibPicture picture;
        if (r.bytes && DibDecode(r.bytes, r.size, &picture) && picture.width > best.width) best = std::move(picture);
    }
    if (best.width == 0) return;
    std::vector<uint32_t> data;
    data.reserve(2 + best.pixels.size());
    data.push_back((uint32_t)best.width);
    data.push_back((uint32_t)best.height);
    for (uint32_t p : best.pixels) data.push_back(p | 0xFF000000u);
    if (data.size() * 4 + 64 > g_x11.maxRequestBytes) return;
    X11SetProperty(g_x11.window, X11AtomOf(kAtomNetWmIcon), XCB_ATOM_CARDINAL, 32, (uint32_t)data.size(), data.data());
}
