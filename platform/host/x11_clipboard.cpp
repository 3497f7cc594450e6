// The X11 host's clipboard: the CLIPBOARD selection, as its owner (the text
// the program copied, offered as UTF8_STRING and Latin-1 STRING, sent in
// INCR steps when it is larger than a request may be) and as the requestor
// (UTF8_STRING, else STRING, whole or in INCR steps).
//
// A paste waits for the owner on the program's thread, each step with a
// time-out, so an owner that stops answering costs a second and no more;
// events that come meanwhile are put aside for the pump. Reading stops once
// far more than the editor holds (511 characters) has come: what came is
// given, and the editor keeps what fits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/hosttext.h"
#include "platform/host/x11_host.h"

namespace {

constexpr int kStepTimeoutMs = 1000;
constexpr size_t kReadLimit = 64 * 1024;   // bytes read from an owner at most
constexpr size_t kIncrChunk = 64 * 1024;   // bytes per INCR step we send

// What we own: the text as the layer gave it, and when we took the selection.
bool g_owner;
std::u16string g_ownText;
xcb_timestamp_t g_ownedSince;

// An INCR transfer we send: the requestor deletes the property to ask for
// the next step; an empty step ends it.
struct Outgoing {
    xcb_window_t requestor;   // 0: the slot is free
    xcb_atom_t property, type;
    std::string data;
    size_t sent;
};
constexpr int kOutgoingCount = 4;
Outgoing g_outgoing[kOutgoingCount];

xcb_timestamp_t Now() { return g_x11.lastTime ? g_x11.lastTime : XCB_CURRENT_TIME; }

void WatchProperties(xcb_window_t window, bool watch) {
    const uint32_t mask[] = {watch ? (uint32_t)XCB_EVENT_MASK_PROPERTY_CHANGE : 0u};
    xcb_change_window_attributes(g_x11.connection, window, XCB_CW_EVENT_MASK, mask);
}

// The text in the form target names: UTF8_STRING or STRING.
std::string TextAs(xcb_atom_t target) {
    const std::u16string plain = LfFromCrLf(g_ownText);
    return target == XCB_ATOM_STRING ? X11Latin1FromUtf16(plain) : Utf8FromUtf16(plain);
}

// Puts data on the requestor's property, whole or as an INCR transfer;
// false when no slot is free for the transfer.
bool Offer(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, std::string data) {
    if (data.size() + 64 <= g_x11.maxRequestBytes) {
        X11SetProperty(requestor, property, type, 8, (uint32_t)data.size(), data.data());
        return true;
    }
    for (Outgoing& o : g_outgoing) {
        if (o.requestor) continue;
        o = Outgoing{requestor, property, type, std::move(data), 0};
        WatchProperties(requestor, true);
        const uint32_t size = (uint32_t)o.data.size();
        X11SetProperty(requestor, property, X11AtomOf(kAtomIncr), 32, 1, &size);
        return true;
    }
    return false;
}

void OnRequest(const xcb_selection_request_event_t* e) {
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = e->time;
    answer.requestor = e->requestor;
    answer.selection = e->selection;
    answer.target = e->target;
    answer.property = XCB_ATOM_NONE;
    // A requestor that names no property is an old one: the target is the property.
    const xcb_atom_t property = e->property ? e->property : e->target;
    const xcb_atom_t utf8 = X11AtomOf(kAtomUtf8String);
    if (g_owner && e->selection == X11AtomOf(kAtomClipboard)) {
        if (e->target == X11AtomOf(kAtomTargets)) {
            const xcb_atom_t targets[] = {X11AtomOf(kAtomTargets), X11AtomOf(kAtomTimestamp), utf8, XCB_ATOM_STRING};
            X11SetProperty(e->requestor, property, XCB_ATOM_ATOM, 32, 4, targets);
            answer.property = property;
        } else if (e->target == X11AtomOf(kAtomTimestamp)) {
            X11SetProperty(e->requestor, property, XCB_ATOM_INTEGER, 32, 1, &g_ownedSince);
            answer.property = property;
        } else if (e->target == utf8 || e->target == XCB_ATOM_STRING) {
            if (Offer(e->requestor, property, e->target, TextAs(e->target))) answer.property = property;
        }
    }
    xcb_send_event(g_x11.connection, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
}

// The requestor took a step of an INCR transfer: the next one goes.
bool OnPropertyDeleted(const xcb_property_notify_event_t* e) {
    for (Outgoing& o : g_outgoing) {
        if (!o.requestor || o.requestor != e->window || o.property != e->atom) continue;
        const size_t step = std::min(kIncrChunk, o.data.size() - o.sent);
        X11SetProperty(o.requestor, o.property, o.type, 8, (uint32_t)step, o.data.data() + o.sent);
        o.sent += step;
        if (step == 0) {
            WatchProperties(o.requestor, false);
            o = Outgoing{};
        }
        return true;
    }
    return false;
}

// The CLIPBOARD's owner as the server has it now; none when it gave no reply.
xcb_window_t ClipboardOwner() {
    xcb_connection_t* c = g_x11.connection;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, X11AtomOf(kAtomClipboard)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : (xcb_window_t)XCB_WINDOW_NONE;
    std::free(reply);
    return owner;
}

// ---------------------------------------------------------------- reading another owner's text

struct Awaited {
    xcb_atom_t property;
};

bool IsSelectionNotify(const xcb_generic_event_t* e, const void*) {
    if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
    const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
    return n->requestor == g_x11.window && n->selection == X11AtomOf(kAtomClipboard);
}

bool IsNewStep(const xcb_generic_event_t* e, const void* context) {
    if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    return p->window == g_x11.window && p->atom == static_cast<const Awaited*>(context)->property &&
           p->state == XCB_PROPERTY_NEW_VALUE;
}

// Reads and deletes our property: its bytes, up to what the limit leaves,
// appended to data; false when the server gave no reply.
bool TakeProperty(std::string* data, xcb_atom_t* type) {
    xcb_connection_t* c = g_x11.connection;
    const uint32_t room = (uint32_t)((kReadLimit - std::min(kReadLimit, data->size()) + 3) / 4);
    xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 1, g_x11.window, X11AtomOf(kAtomSelectionData), XCB_GET_PROPERTY_TYPE_ANY, 0, room);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return false;
    *type = reply->type;
    if (reply->format == 8 || reply->type == X11AtomOf(kAtomIncr))
        data->append(static_cast<const char*>(xcb_get_property_value(reply)),
                     reply->format == 8 ? (size_t)xcb_get_property_value_length(reply) : 0);
    // What did not fit the limit was deleted with the rest.
    std::free(reply);
    return true;
}

// The selection converted to target; false when the owner refused it or
// never answered.
bool Receive(xcb_atom_t target, std::string* data, xcb_atom_t* type) {
    xcb_connection_t* c = g_x11.connection;
    const xcb_atom_t property = X11AtomOf(kAtomSelectionData);
    xcb_delete_property(c, g_x11.window, property);
    xcb_convert_selection(c, g_x11.window, X11AtomOf(kAtomClipboard), target, property, Now());
    xcb_generic_event_t* e = X11WaitForEvent(IsSelectionNotify, nullptr, kStepTimeoutMs);
    if (!e) return false;
    const bool refused = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == XCB_ATOM_NONE;
    std::free(e);
    data->clear();
    if (refused || !TakeProperty(data, type)) return false;
    if (*type != X11AtomOf(kAtomIncr)) return true;
    // An INCR transfer: our deleting the property asked for the first step.
    data->clear();
    const Awaited awaited{property};
    for (;;) {
        e = X11WaitForEvent(IsNewStep, &awaited, kStepTimeoutMs);
        if (!e) break;   // the owner stopped: what came is kept
        std::free(e);
        const size_t before = data->size();
        if (!TakeProperty(data, type)) break;
        if (data->size() == before || data->size() >= kReadLimit) break;
    }
    return true;
}

// UTF-8 bytes cut at the limit may end inside a character: that part goes.
void DropCutCharacter(std::string* utf8) {
    size_t end = utf8->size(), back = 0;
    while (back < 4 && back < end && ((unsigned char)(*utf8)[end - 1 - back] & 0xC0) == 0x80) back++;
    if (back == end) return;
    const unsigned char lead = (unsigned char)(*utf8)[end - 1 - back];
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (back + 1 < length) utf8->resize(end - 1 - back);
}

}   // namespace

bool X11GetClipboardText(std::u16string* text) {
    text->clear();
    const xcb_window_t window = ClipboardOwner();
    if (window == XCB_WINDOW_NONE) return false;
    if (window == g_x11.window && g_owner) {
        *text = g_ownText;
        return true;
    }
    std::string data;
    xcb_atom_t type = XCB_ATOM_NONE;
    if (!Receive(X11AtomOf(kAtomUtf8String), &data, &type) && !Receive(XCB_ATOM_STRING, &data, &type)) return false;
    if (data.size() > kReadLimit) data.resize(kReadLimit);
    std::u16string got;
    if (type == XCB_ATOM_STRING) {
        for (unsigned char byte : data) got += (char16_t)byte;
    } else {
        DropCutCharacter(&data);
        got = Utf16FromUtf8(data);
    }
    *text = CrLfFromLf(got);
    return true;
}

bool X11SetClipboardText(const std::u16string& text) {
    g_ownText = text;
    g_ownedSince = Now();
    xcb_set_selection_owner(g_x11.connection, g_x11.window, X11AtomOf(kAtomClipboard), g_ownedSince);
    g_owner = ClipboardOwner() == g_x11.window;
    return g_owner;
}

bool X11ClipboardHandleEvent(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
    case XCB_SELECTION_REQUEST: OnRequest(reinterpret_cast<const xcb_selection_request_event_t*>(event)); return true;
    case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<const xcb_selection_clear_event_t*>(event)->selection == X11AtomOf(kAtomClipboard)) {
            g_owner = false;
            g_ownText.clear();
        }
        return true;
    case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return p->state == XCB_PROPERTY_DELETE && OnPropertyDeleted(p);
    }
    }
    return false;
}
