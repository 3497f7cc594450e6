// The X11 window's icon: icon 101 of the program's resources, in the
// largest size the resource holds (IconLargestPicture), set as _NET_WM_ICON (width, height, then opaque ARGB pixels) for the
// title bar and the task bar.
#include <cstdint>
#include <vector>

#include "platform/host/x11_host.h"
#include "platform/host_seam.h"

namespace {

constexpr int kIconId = 101;

}   // namespace

void X11SetIcon() {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!IconLargestPicture(kIconId, &width, &height, &pixels)) return;
    std::vector<uint32_t> data;
    data.reserve(2 + pixels.size());
    data.push_back((uint32_t)width);
    data.push_back((uint32_t)height);
    for (uint32_t p : pixels) data.push_back(p | 0xFF000000u);
    if (data.size() * 4 + 64 > g_x11.maxRequestBytes) return;
    X11SetProperty(g_x11.window, X11AtomOf(kAtomNetWmIcon), XCB_ATOM_CARDINAL, 32, (uint32_t)data.size(), data.data());
}
