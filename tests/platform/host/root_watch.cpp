// A watcher of the X root window for the desktop tests: it prints every
// client message sent to the root, one line each, as a window manager or a
// launcher would receive them, until it is killed.
//   NAME WINDOW D0 D1 D2 D3 D4     a message of 32-bit values (_NET_ACTIVE_WINDOW)
//   startup WINDOW TEXT            a startup-notification message, its pieces joined
// "ready" is printed once the root's events are selected.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_connection_t* g_c;

std::string AtomName(xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(g_c, xcb_get_atom_name(g_c, atom), nullptr);
    if (!reply) return "?";
    std::string name(xcb_get_atom_name_name(reply), (size_t)xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

}   // namespace

int main() {
    g_c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_c)) {
        std::fputs("root_watch: cannot open display\n", stderr);
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(g_c)).data->root;
    const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(g_c, root, XCB_CW_EVENT_MASK, mask);
    std::free(xcb_get_input_focus_reply(g_c, xcb_get_input_focus(g_c), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    std::map<xcb_window_t, std::string> startup;   // messages still coming, by their window
    while (xcb_generic_event_t* e = xcb_wait_for_event(g_c)) {
        if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            std::string name = AtomName(m->type);
            if (m->format == 8 && (name == "_NET_STARTUP_INFO_BEGIN" || name == "_NET_STARTUP_INFO")) {
                std::string& text = startup[m->window];
                if (name == "_NET_STARTUP_INFO_BEGIN") text.clear();
                const char* piece = reinterpret_cast<const char*>(m->data.data8);
                size_t n = strnlen(piece, 20);
                text.append(piece, n);
                if (n < 20) {
                    std::printf("startup 0x%x %s\n", m->window, text.c_str());
                    startup.erase(m->window);
                }
            } else if (m->format == 32) {
                std::printf("%s 0x%x", name.c_str(), m->window);
                for (uint32_t d : m->data.data32) std::printf(" %u", d);
                std::printf("\n");
            }
            std::fflush(stdout);
        }
        std::free(e);
    }
    return 0;
}
