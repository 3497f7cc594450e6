/* The floor of the window benchmark: the least an X client does to show a
 * window of the calculator's size at scale 2 (480 x 640) with a picture in
 * it. It connects with XCB, maps the window, draws a two-colour picture (a
 * title-bar band over a white face) into a MIT-SHM segment while the map
 * is on its way, and on the first Expose puts that one frame. Then it waits
 * for events until it is killed, putting the frame again on each Expose.
 * Plain C, so that no C++ runtime is loaded into the floor. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

enum { kWidth = 480, kHeight = 640, kBand = 52 };

static const char kClass[] = "xcb_shm_window\0xcb_shm_window";   // WM_CLASS: instance and class

int main(void) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xcb_shm_window: cannot open display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The picture below is 32-bit 0x00RRGGBB pixels, which is what a 24-bit
    // TrueColor screen (Xvfb's -screen WxHx24) takes.
    if (screen->root_depth != 24) {
        fprintf(stderr, "xcb_shm_window: the screen is %u bits deep, not 24\n", screen->root_depth);
        return 1;
    }
    xcb_shm_query_version_cookie_t shmVersion = xcb_shm_query_version(c);

    // No background: the server paints nothing of its own into the window,
    // so its first visible picture is the frame put below.
    xcb_window_t window = xcb_generate_id(c);
    uint32_t events = XCB_EVENT_MASK_EXPOSURE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 14, "xcb_shm_window");
    xcb_map_window(c, window);
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, NULL);
    xcb_flush(c);

    // The segment is marked for removal once attached on both sides, so it
    // goes with the process however the process ends.
    int id = shmget(IPC_PRIVATE, (size_t)kWidth * kHeight * 4, IPC_CREAT | 0600);
    uint32_t* pixels = id < 0 ? NULL : shmat(id, NULL, 0);
    xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(c, shmVersion, NULL);
    if (!shm || pixels == (void*)-1 || !pixels) {
        fprintf(stderr, "xcb_shm_window: no MIT-SHM\n");
        return 1;
    }
    xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_void_cookie_t attached = xcb_shm_attach_checked(c, seg, (uint32_t)id, 0);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) pixels[y * kWidth + x] = y < kBand ? 0x000080u : 0xFFFFFFu;
    xcb_generic_error_t* error = xcb_request_check(c, attached);
    shmctl(id, IPC_RMID, NULL);
    if (error) {
        fprintf(stderr, "xcb_shm_window: the server cannot attach the segment\n");
        return 1;
    }

    for (xcb_generic_event_t* e; (e = xcb_wait_for_event(c)) != NULL; free(e)) {
        if ((e->response_type & 0x7F) != XCB_EXPOSE || ((xcb_expose_event_t*)e)->count != 0) continue;
        xcb_shm_put_image(c, window, gc, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          seg, 0);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return 0;
}
