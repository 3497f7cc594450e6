// The X11 host's picture on its way to the window: two buffers in memory
// shared with the server (MIT-SHM), each filled with only what it lacks and
// sent as the changed rectangles; a buffer is written again only once the
// server's completion event says it has read it. The second buffer is made
// only when a frame is due while the first is still being read, which a
// local server seldom lets happen, so it usually costs no memory. Where MIT-SHM cannot be
// used (the extension absent, a display over the network, a segment the
// server cannot attach) one buffer in our memory goes out through plain
// PutImage in strips that fit the largest request.
//
// A segment is a memfd handed to the server (MIT-SHM 1.2) on a local
// socket, else a System V segment; the first one is attached with a check,
// so a server that cannot reach it sends us to PutImage.
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/x11_host.h"

namespace {

constexpr int kBufferCount = 2;

struct Segment {
    xcb_shm_seg_t id;   // 0: none
    void* memory;
    size_t bytes;
    bool busy;   // sent, its completion not yet seen
};

bool g_shm;     // presenting through MIT-SHM
bool g_shmFd;   // segments are memfds (MIT-SHM 1.2 on a local socket)
uint8_t g_completionType;
xcb_gcontext_t g_gc;
DesktopBuffer g_buffers[kBufferCount];
Segment g_segments[kBufferCount];
int g_lastBuffer;
bool g_attached;   // a segment was attached once
xcb_shm_query_version_cookie_t g_version;
bool g_versionAsked;          // its reply not read yet
xcb_void_cookie_t g_attach;   // the first attach, to be confirmed
bool g_attachAsked;
std::vector<uint32_t> g_plainPixels;   // the PutImage buffer
std::vector<uint32_t> g_strip;         // rows of a rectangle, side by side

bool LocalSocket(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && address.ss_family == AF_UNIX;
}

void FreeSegment(Segment* s) {
    if (!s->id) return;
    xcb_shm_detach(g_x11.connection, s->id);
    if (g_shmFd)
        munmap(s->memory, s->bytes);
    else
        shmdt(s->memory);
    *s = Segment{};
}

// The server's MIT-SHM version, asked for at start: 1.2 takes memfds.
bool VersionKnown() {
    if (!g_versionAsked) return g_shm;
    g_versionAsked = false;
    xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(g_x11.connection, g_version, nullptr);
    if (!version) return g_shm = false;
    g_shmFd = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    std::free(version);
    return true;
}

// A segment of bytes attached to the server. The first attach is checked
// (X11PresentConfirm, once the first frame is on its way): it decides
// whether the server can reach our memory at all.
bool MakeSegment(Segment* s, size_t bytes, bool checked) {
    if (!VersionKnown()) return false;
    xcb_connection_t* c = g_x11.connection;
    const xcb_shm_seg_t id = xcb_generate_id(c);
    void* memory = nullptr;
    xcb_void_cookie_t cookie;
    int sysvId = -1;
    if (g_shmFd) {
        int fd = memfd_create("vazuvevo2-frame", MFD_CLOEXEC);
        if (fd < 0) return false;
        if (ftruncate(fd, (off_t)bytes) != 0 ||
            (memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) == MAP_FAILED) {
            close(fd);
            return false;
        }
        // The connection takes the descriptor over and closes it once sent.
        cookie = checked ? xcb_shm_attach_fd_checked(c, id, fd, 0) : xcb_shm_attach_fd(c, id, fd, 0);
    } else {
        sysvId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (sysvId < 0) return false;
        memory = shmat(sysvId, nullptr, 0);
        if (memory == (void*)-1) {
            shmctl(sysvId, IPC_RMID, nullptr);
            return false;
        }
        cookie =
            checked ? xcb_shm_attach_checked(c, id, (uint32_t)sysvId, 0) : xcb_shm_attach(c, id, (uint32_t)sysvId, 0);
    }
    if (checked) {
        g_attach = cookie;
        g_attachAsked = true;
    }
    if (!g_shmFd) {
        // The server has to attach before the segment may be marked for removal.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        shmctl(sysvId, IPC_RMID, nullptr);
    }
    *s = Segment{id, memory, bytes, false};
    g_attached = true;
    return true;
}

// Gives up MIT-SHM: from now on one buffer and PutImage.
void UsePlain() {
    for (Segment& s : g_segments) FreeSegment(&s);
    g_shm = false;
}

void PutPlain(const RECT& r) {
    const DesktopFrame& f = g_x11.frame;
    const int w = r.right - r.left;
    const uint32_t rowBytes = (uint32_t)w * 4;
    const uint32_t maxRows = (g_x11.maxRequestBytes - 64) / rowBytes;
    const int stripRows = maxRows > 0 ? (int)maxRows : 1;
    for (int y = r.top; y < r.bottom; y += stripRows) {
        const int rows = std::min(stripRows, r.bottom - y);
        const uint32_t* from = g_plainPixels.data() + (size_t)y * f.width + r.left;
        if (w != f.width) {
            g_strip.resize((size_t)w * rows);
            for (int i = 0; i < rows; i++) std::memcpy(&g_strip[(size_t)i * w], from + (size_t)i * f.width, rowBytes);
            from = g_strip.data();
        }
        xcb_put_image(g_x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, g_x11.window, g_gc, (uint16_t)w, (uint16_t)rows,
                      (int16_t)r.left, (int16_t)y, 0, 24, rowBytes * rows, reinterpret_cast<const uint8_t*>(from));
    }
}

bool IsCompletion(const xcb_generic_event_t* e, const void*) {
    return g_shm && (e->response_type & 0x7F) == g_completionType;
}

}   // namespace

void X11PresentPrefetch() {
    if (LocalSocket(xcb_get_file_descriptor(g_x11.connection)))
        xcb_prefetch_extension_data(g_x11.connection, &xcb_shm_id);
}

void X11PresentStart() {
    xcb_connection_t* c = g_x11.connection;
    g_gc = xcb_generate_id(c);
    const uint32_t noExposures[] = {0};
    xcb_create_gc(c, g_gc, g_x11.window, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    g_shm = false;
    if (!LocalSocket(xcb_get_file_descriptor(c))) return;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return;
    // The version is read when the first segment is made.
    g_version = xcb_shm_query_version(c);
    g_versionAsked = true;
    g_completionType = (uint8_t)(shm->first_event + XCB_SHM_COMPLETION);
    g_shm = true;
}

bool X11PresentConfirm() {
    if (!g_attachAsked) return false;
    g_attachAsked = false;
    xcb_generic_error_t* error = xcb_request_check(g_x11.connection, g_attach);
    if (!error) return false;
    std::free(error);
    // The server cannot reach our memory: what it was sent is lost, and
    // goes again through PutImage.
    UsePlain();
    X11PresentResize(g_x11.frame.width, g_x11.frame.height);
    return true;
}

void X11PresentResize(int width, int height) {
    DesktopFrameLayout(&g_x11.frame, width, height);
    const size_t bytes = (size_t)width * height * 4;
    // A segment too small goes at once: the server has read, or will read,
    // what it was sent before the detach.
    for (Segment& seg : g_segments)
        if (seg.id && seg.bytes < bytes) FreeSegment(&seg);
    // The segments are made as frames need them: the second only when the
    // first is still in the server's hands as the next frame is due.
    if (!g_shm) g_plainPixels.resize(bytes / 4);
    for (int i = 0; i < kBufferCount; i++) {
        g_buffers[i].pixels = g_shm ? static_cast<uint32_t*>(g_segments[i].memory) : g_plainPixels.data();
        g_buffers[i].stride = width;
        DesktopBufferNeedsWhole(&g_buffers[i]);
    }
}

void X11PresentExpose() {
    for (DesktopBuffer& b : g_buffers) DesktopBufferNeedsWhole(&b);
}

bool X11Present() {
    const DesktopFrame& f = g_x11.frame;
    RECT sent[kScreenChangedAreas];
    if (!g_shm) {
        DesktopFrameCollect(f, g_buffers, 1);
        const int count = DesktopFrameFill(f, &g_buffers[0], sent);
        for (int i = 0; i < count; i++) PutPlain(sent[i]);
        return true;
    }
    DesktopFrameCollect(f, g_buffers, kBufferCount);
    // The buffer sent last lacks the least; the other is the fallback.
    int use = -1;
    for (int k = 0; k < kBufferCount && use < 0; k++) {
        const int i = (g_lastBuffer + k) % kBufferCount;
        if (!g_segments[i].busy) use = i;
    }
    if (use < 0) return false;
    Segment& s = g_segments[use];
    if (!s.id) {
        if (!MakeSegment(&s, (size_t)f.width * f.height * 4, !g_attached)) {
            UsePlain();
            X11PresentResize(f.width, f.height);
            return X11Present();
        }
        g_buffers[use].pixels = static_cast<uint32_t*>(s.memory);
        DesktopBufferNeedsWhole(&g_buffers[use]);
    }
    const int count = DesktopFrameFill(f, &g_buffers[use], sent);
    if (count == 0) return true;
    for (int i = 0; i < count; i++) {
        const RECT& r = sent[i];
        // One completion for the lot: the last rectangle asks for it.
        xcb_shm_put_image(g_x11.connection, g_x11.window, g_gc, (uint16_t)f.width, (uint16_t)f.height, (uint16_t)r.left,
                          (uint16_t)r.top, (uint16_t)(r.right - r.left), (uint16_t)(r.bottom - r.top), (int16_t)r.left,
                          (int16_t)r.top, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, i == count - 1, s.id, 0);
    }
    s.busy = true;
    g_lastBuffer = use;
    return true;
}

void X11PresentNow() {
    while (!X11Present()) {
        xcb_generic_event_t* e = X11WaitForEvent(IsCompletion, nullptr, 1000);
        if (!e) return;
        X11PresentHandleEvent(e);
        std::free(e);
    }
}

bool X11PresentHandleEvent(const xcb_generic_event_t* event) {
    if (!IsCompletion(event, nullptr)) return false;
    const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
    for (Segment& s : g_segments)
        if (s.id && s.id == done->shmseg) s.busy = false;
    return true;
}

void X11PresentStop() {
    for (Segment& s : g_segments) FreeSegment(&s);
    g_plainPixels.clear();
    g_plainPixels.shrink_to_fit();
}
