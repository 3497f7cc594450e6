// The X11 host's picture on its way to the window. With MIT-SHM the
// layer composes its picture straight into memory shared with the server
// (ScreenUseMemory), so the picture is kept once and never copied: the
// rectangles the layer composed anew are put from it, and the layer
// composes into it again only once the server's completion event says it
// has read what it was sent. The windows' own pixels are the back buffer:
// they are drawn into at any time, and copied into the shared picture only
// while the server is not reading it. The window's background is the
// margins' colour, so the server paints the margins itself. Where MIT-SHM
// cannot be used (the extension absent, a display over the network, a
// segment the server cannot attach) the rectangles go from the layer's own
// picture through plain PutImage, in strips that fit the largest request.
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
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/x11_host.h"

namespace {

struct Segment {
    xcb_shm_seg_t id;   // 0: none
    void* memory;
    size_t bytes;
    int scale;   // the layer's scale it was made for
    bool busy;   // sent, its completion not yet seen
};

bool g_shm;     // presenting through MIT-SHM
bool g_shmFd;   // segments are memfds (MIT-SHM 1.2 on a local socket)
uint8_t g_completionType;
xcb_gcontext_t g_gc;
Segment g_segment;     // the layer's composed picture, shared with the server
bool g_whole;          // the window lost what it showed: the whole picture goes next
bool g_attached;       // a segment was attached once
bool g_versionAsked;   // its reply not read yet
xcb_shm_query_version_cookie_t g_version;
xcb_void_cookie_t g_attach;   // the first attach, to be confirmed
bool g_attachAsked;
std::vector<uint32_t> g_strip;   // rows of a rectangle, side by side

bool LocalSocket(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && address.ss_family == AF_UNIX;
}

// The segment goes: the layer composes into its own memory again if it
// still used this one (a scale change has already taken it back).
void FreeSegment() {
    Segment& s = g_segment;
    if (!s.id) return;
    if (s.scale == ScreenScale()) ScreenUseMemory(nullptr);
    xcb_shm_detach(g_x11.connection, s.id);
    if (g_shmFd)
        munmap(s.memory, s.bytes);
    else
        shmdt(s.memory);
    s = Segment{};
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
    *s = Segment{id, memory, bytes, ScreenScale(), false};
    g_attached = true;
    return true;
}

// Gives up MIT-SHM: from now on the layer's own picture and PutImage.
void UsePlain() {
    FreeSegment();
    g_shm = false;
    g_whole = true;
}

// r (window pixels, inside the picture) through plain PutImage.
void PutPlain(const uint32_t* picture, const RECT& r) {
    const DesktopFrame& f = g_x11.frame;
    const int pictureWidth = kScreenWidth * f.scale;
    const int w = r.right - r.left;
    const uint32_t rowBytes = (uint32_t)w * 4;
    const uint32_t maxRows = (g_x11.maxRequestBytes - 64) / rowBytes;
    const int stripRows = maxRows > 0 ? (int)maxRows : 1;
    for (int y = r.top; y < r.bottom; y += stripRows) {
        const int rows = std::min(stripRows, r.bottom - y);
        const uint32_t* from = picture + (size_t)(y - f.offset.y) * pictureWidth + (r.left - f.offset.x);
        if (w != pictureWidth) {
            g_strip.resize((size_t)w * rows);
            for (int i = 0; i < rows; i++)
                std::memcpy(&g_strip[(size_t)i * w], from + (size_t)i * pictureWidth, rowBytes);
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

void X11PresentAskVersion() {
    xcb_connection_t* c = g_x11.connection;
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

void X11PresentStart() {
    xcb_connection_t* c = g_x11.connection;
    g_gc = xcb_generate_id(c);
    const uint32_t noExposures[] = {0};
    xcb_create_gc(c, g_gc, g_x11.window, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    g_whole = true;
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
    return true;
}

void X11PresentResize(int width, int height) {
    DesktopFrameLayout(&g_x11.frame, width, height);
    // A segment of another scale goes at once: the server has read, or will
    // read, what it was sent before the detach.
    if (g_segment.id && g_segment.scale != g_x11.frame.scale) FreeSegment();
    g_whole = true;
}

void X11PresentExpose() { g_whole = true; }

bool X11Present() {
    const DesktopFrame& f = g_x11.frame;
    assert(f.scale == ScreenScale());
    if (g_shm && g_segment.busy) return false;
    if (g_shm && !g_segment.id) {
        const size_t bytes = (size_t)kScreenWidth * kScreenHeight * f.scale * f.scale * 4;
        if (!MakeSegment(&g_segment, bytes, !g_attached)) {
            UsePlain();
            return X11Present();
        }
        ScreenUseMemory(static_cast<uint32_t*>(g_segment.memory));
        g_whole = true;
    }
    const uint32_t* picture = ScreenPixels();
    RECT changed[kScreenChangedAreas];
    int count = ScreenTakeChanged(changed, kScreenChangedAreas);
    if (g_whole) {
        g_whole = false;
        changed[0] = RECT{0, 0, kScreenWidth, kScreenHeight};
        count = 1;
    }
    // The changed device units as window pixels, clipped to the window.
    const RECT window{0, 0, f.width, f.height};
    RECT sent[kScreenChangedAreas];
    int sentCount = 0;
    for (int i = 0; i < count; i++) {
        const RECT& u = changed[i];
        RECT r{u.left * f.scale + f.offset.x, u.top * f.scale + f.offset.y, u.right * f.scale + f.offset.x,
               u.bottom * f.scale + f.offset.y};
        if (IntersectRect(&r, &r, &window)) sent[sentCount++] = r;
    }
    if (sentCount == 0) return true;
    if (!g_shm) {
        for (int i = 0; i < sentCount; i++) PutPlain(picture, sent[i]);
        return true;
    }
    const int pictureWidth = kScreenWidth * f.scale, pictureHeight = kScreenHeight * f.scale;
    for (int i = 0; i < sentCount; i++) {
        const RECT& r = sent[i];
        // One completion for the lot: the last rectangle asks for it.
        xcb_shm_put_image(g_x11.connection, g_x11.window, g_gc, (uint16_t)pictureWidth, (uint16_t)pictureHeight,
                          (uint16_t)(r.left - f.offset.x), (uint16_t)(r.top - f.offset.y), (uint16_t)(r.right - r.left),
                          (uint16_t)(r.bottom - r.top), (int16_t)r.left, (int16_t)r.top, 24, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          i == sentCount - 1, g_segment.id, 0);
    }
    g_segment.busy = true;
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
    if (g_segment.id && g_segment.id == done->shmseg) g_segment.busy = false;
    return true;
}

void X11PresentStop() { FreeSegment(); }
