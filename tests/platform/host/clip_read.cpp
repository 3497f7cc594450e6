// A CLIPBOARD requestor for the desktop tests: it asks the owner for the
// selection as TARGET and prints what came (for TARGETS, the atoms' names
// one a line), reading INCR transfers step by step. Status 1 when the owner
// refused or did not answer within two seconds.
//   clip_read TARGET
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_connection_t* g_c;

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(g_c, xcb_intern_atom(g_c, 0, (uint16_t)std::strlen(name), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

std::string AtomName(xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(g_c, xcb_get_atom_name(g_c, atom), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : "?";
    std::free(reply);
    return name;
}

// The next event of type, within two seconds; null when none came.
xcb_generic_event_t* Wait(uint8_t type) {
    pollfd fd{xcb_get_file_descriptor(g_c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(g_c)) {
            if ((e->response_type & 0x7F) == type) return e;
            std::free(e);
        }
        if (poll(&fd, 1, 2000) <= 0) return nullptr;
    }
}

// Reads and deletes the property: its type and bytes.
std::string Take(xcb_window_t window, xcb_atom_t property, xcb_atom_t* type, int* format) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        g_c, xcb_get_property(g_c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
    if (!reply) return "";
    *type = reply->type;
    *format = reply->format;
    std::string bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                      (size_t)xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: clip_read TARGET\n", stderr);
        return 2;
    }
    g_c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_c)).data;
    xcb_window_t window = xcb_generate_id(g_c);
    const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(g_c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, mask);
    const xcb_atom_t property = Atom("CLIP_READ"), incr = Atom("INCR");
    xcb_convert_selection(g_c, window, Atom("CLIPBOARD"), Atom(argv[1]), property, XCB_CURRENT_TIME);
    xcb_flush(g_c);
    xcb_generic_event_t* e = Wait(XCB_SELECTION_NOTIFY);
    if (!e || reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == XCB_ATOM_NONE) return 1;
    std::free(e);
    xcb_atom_t type;
    int format;
    std::string data = Take(window, property, &type, &format);
    if (type == incr) {
        data.clear();
        for (;;) {
            xcb_flush(g_c);
            e = Wait(XCB_PROPERTY_NOTIFY);
            if (!e) return 1;
            const bool step = reinterpret_cast<xcb_property_notify_event_t*>(e)->state == XCB_PROPERTY_NEW_VALUE;
            std::free(e);
            if (!step) continue;
            std::string piece = Take(window, property, &type, &format);
            if (piece.empty()) break;
            data += piece;
        }
    }
    if (type == XCB_ATOM_ATOM) {
        for (size_t i = 0; i + 4 <= data.size(); i += 4) {
            xcb_atom_t atom;
            std::memcpy(&atom, data.data() + i, 4);
            std::printf("%s\n", AtomName(atom).c_str());
        }
    } else {
        std::fwrite(data.data(), 1, data.size(), stdout);
    }
    return 0;
}
