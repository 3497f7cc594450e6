// The Wayland window's picture: two wl_shm buffers in memfd memory, filled
// with only what each lacks (desktop_frame.h), attached with damage for
// just the rectangles written, and paced by frame callbacks. A buffer the
// compositor still holds (no wl_buffer.release yet) is never written; when
// both are held, the changes wait in their pending areas for a release.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cassert>
#include <cstdio>

#include "platform/host/wayland_host.h"

namespace {

struct ShmBuffer {
    wl_buffer* buffer;
    void* memory;
    size_t size;
    bool busy;   // attached and not released yet
};

ShmBuffer g_buffers[2];
DesktopBuffer g_pending[2];     // what each buffer lacks
wl_callback* g_frameCallback;   // the last frame is not shown yet
bool g_needed = true;

void OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnRelease};

void OnFrameDone(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    if (callback == g_frameCallback) g_frameCallback = nullptr;
}
const wl_callback_listener kFrameListener = {OnFrameDone};

void DestroyBuffer(ShmBuffer* b) {
    if (b->buffer) wl_buffer_destroy(b->buffer);
    if (b->memory) munmap(b->memory, b->size);
    *b = ShmBuffer{};
}

bool CreateBuffer(ShmBuffer* b, DesktopBuffer* pending, int width, int height) {
    const int stride = width * 4;
    const size_t size = (size_t)stride * height;
    int fd = memfd_create("vazuvevo2-frame", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0) {
        if (fd >= 0) close(fd);
        std::perror("vazuvevo2: the window's buffer");
        return false;
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        std::perror("vazuvevo2: the window's buffer");
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(g_wl.shm, fd, (int32_t)size);
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->buffer, &kBufferListener, b);
    b->memory = memory;
    b->size = size;
    b->busy = false;
    *pending = DesktopBuffer{};
    pending->pixels = static_cast<uint32_t*>(memory);
    pending->stride = width;
    pending->whole = true;
    return true;
}

bool BuffersReady() {
    const int w = g_window.bufferWidth, h = g_window.bufferHeight;
    if (w <= 0 || h <= 0) return false;
    for (int i = 0; i < 2; i++)
        if (!g_buffers[i].buffer && !CreateBuffer(&g_buffers[i], &g_pending[i], w, h)) return false;
    return true;
}

}   // namespace

void WaylandPresentResize() {
    for (ShmBuffer& b : g_buffers) DestroyBuffer(&b);
    DesktopFrameLayout(&g_window.frame, g_window.bufferWidth, g_window.bufferHeight);
    g_needed = true;
}

void WaylandPresentNeeded() { g_needed = true; }
bool WaylandPresentPending() { return g_needed; }

bool WaylandPresent() {
    if (!g_window.configured || g_frameCallback || !BuffersReady()) return false;
    DesktopFrameCollect(g_window.frame, g_pending, 2);
    int i = !g_buffers[0].busy ? 0 : !g_buffers[1].busy ? 1 : -1;
    g_needed = false;
    if (i < 0) {
        // The changes wait in both buffers' pending areas until one is released.
        g_needed = true;
        return false;
    }
    RECT sent[kScreenChangedAreas + 4];
    ShmBuffer* free = &g_buffers[i];
    int count = DesktopFrameFill(g_window.frame, &g_pending[i], sent);
    if (count == 0) return false;
    assert(count <= kScreenChangedAreas + 4);
    wl_surface* surface = g_window.surface;
    wl_surface_attach(surface, free->buffer, 0, 0);
    for (int i = 0; i < count; i++)
        wl_surface_damage_buffer(surface, sent[i].left, sent[i].top, sent[i].right - sent[i].left,
                                 sent[i].bottom - sent[i].top);
    g_frameCallback = wl_surface_frame(surface);
    wl_callback_add_listener(g_frameCallback, &kFrameListener, nullptr);
    wl_surface_commit(surface);
    free->busy = true;
    return true;
}

void WaylandPresentDestroy() {
    for (ShmBuffer& b : g_buffers) DestroyBuffer(&b);
    if (g_frameCallback) wl_callback_destroy(g_frameCallback);
    g_frameCallback = nullptr;
}
