// A CLIPBOARD owner for the desktop tests that answers every request for
// text with an INCR transfer, as owners of large selections do: SIZE bytes
// of digits ("1234567890" over and over) in steps of CHUNK bytes, each sent
// once the requestor has deleted the last. With STALL it stops answering
// after that many steps, as an owner that hangs would.
//   incr_owner LOG SIZE CHUNK [STALL]
// LOG gets one line per event: "ready" once it owns the selection,
// "request TARGET" for each request, "chunk N BYTES" for each step sent and
// "end" for the closing empty step. It runs until it is killed.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_connection_t* g_c;
FILE* g_log;

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(g_c, xcb_intern_atom(g_c, 0, (uint16_t)std::strlen(name), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

void Log(const std::string& line) {
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
}

// The transfer under way (one at a time is enough for a test).
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property, type;
    size_t sent;
    int steps;
    bool done;
};

}   // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: incr_owner LOG SIZE CHUNK [STALL]\n", stderr);
        return 2;
    }
    g_log = std::fopen(argv[1], "w");
    const size_t size = std::strtoul(argv[2], nullptr, 10), chunk = std::strtoul(argv[3], nullptr, 10);
    const int stall = argc > 4 ? std::atoi(argv[4]) : -1;
    g_c = xcb_connect(nullptr, nullptr);
    if (!g_log || xcb_connection_has_error(g_c) || chunk == 0) return 1;
    std::string text;
    while (text.size() < size) text += "1234567890";
    text.resize(size);

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_c)).data;
    xcb_window_t window = xcb_generate_id(g_c);
    const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(g_c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, mask);
    const xcb_atom_t clipboard = Atom("CLIPBOARD"), targets = Atom("TARGETS"), utf8 = Atom("UTF8_STRING"),
                     incr = Atom("INCR");
    xcb_set_selection_owner(g_c, window, clipboard, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(g_c, xcb_get_input_focus(g_c), nullptr));
    Log("ready");

    Transfer t{};
    while (xcb_generic_event_t* e = xcb_wait_for_event(g_c)) {
        const uint8_t type = e->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(e);
            xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(g_c, xcb_get_atom_name(g_c, r->target), nullptr);
            Log("request " + (name ? std::string(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name))
                                   : std::string("?")));
            std::free(name);
            xcb_selection_notify_event_t answer{};
            answer.response_type = XCB_SELECTION_NOTIFY;
            answer.time = r->time;
            answer.requestor = r->requestor;
            answer.selection = r->selection;
            answer.target = r->target;
            answer.property = r->property;
            if (r->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8, XCB_ATOM_STRING};
                xcb_change_property(g_c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32, 3,
                                    offered);
            } else if (r->target == utf8 || r->target == XCB_ATOM_STRING) {
                t = Transfer{r->requestor, r->property, r->target, 0, 0, false};
                const uint32_t watch[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
                xcb_change_window_attributes(g_c, r->requestor, XCB_CW_EVENT_MASK, watch);
                const uint32_t total = (uint32_t)size;
                xcb_change_property(g_c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, incr, 32, 1, &total);
            } else {
                answer.property = XCB_ATOM_NONE;
            }
            xcb_send_event(g_c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (t.requestor && !t.done && p->window == t.requestor && p->atom == t.property &&
                p->state == XCB_PROPERTY_DELETE && t.steps != stall) {
                const size_t step = std::min(chunk, size - t.sent);
                xcb_change_property(g_c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8, (uint32_t)step,
                                    text.data() + t.sent);
                t.sent += step;
                if (step == 0) {
                    t.done = true;
                    Log("end");
                } else {
                    Log("chunk " + std::to_string(++t.steps) + " " + std::to_string(step));
                }
            }
        }
        xcb_flush(g_c);
        std::free(e);
    }
    return 0;
}
