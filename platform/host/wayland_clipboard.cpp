// The Wayland clipboard: the seat's wl_data_device selection, read as UTF-8
// text and offered as such.
//
// Reading asks the owner for the text through a pipe and reads it on the
// program's thread, with a time-out of a second without progress (an owner
// that stops answering costs that and no more) and a cap far beyond the
// editor's limit. While this copy owns the selection its own text is
// returned without asking the compositor, which would have it ask us and
// wait on ourselves. Another client's request for our text is written to
// its descriptor without blocking for longer than that same second.
//
// Claiming the selection needs the serial of the last input event: a copy
// with no seat (or not yet given one) cannot claim it. The claim is made
// when the pump next runs, once for what the program put last: a copy is
// EmptyClipboard then SetClipboardData, and two claims with one serial
// would have the second refused (weston's clipboard keeps the first).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/hosttext.h"
#include "platform/host/wayland_host.h"

namespace {

// What is offered, best first; what is read is the first three.
const char* const kMimeTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};
constexpr int kReadableMimeTypes = 3;
constexpr size_t kReadCap = 64 * 1024;   // the editor holds 511 characters
constexpr int kStallMs = 1000;

wl_data_device* g_device;
// Offers as they are announced, with the readable types each carries (a bit
// per kMimeTypes entry); the selection is one of them.
struct Offer {
    wl_data_offer* offer;
    unsigned types;
};
constexpr int kOffers = 4;
Offer g_offers[kOffers];
int g_nextOffer;
Offer* g_selection;
wl_data_source* g_source;   // ours, while we own the selection
std::string g_sourceText;   // UTF-8, "\n" line breaks
bool g_claimPending;        // g_sourceText waits for the next pump to be claimed

void DestroyOffer(Offer* o) {
    if (!o || !o->offer) return;
    wl_data_offer_destroy(o->offer);
    if (g_selection == o) g_selection = nullptr;
    *o = Offer{};
}

void OnOfferType(void* data, wl_data_offer*, const char* mime) {
    Offer* o = static_cast<Offer*>(data);
    for (int i = 0; i < kReadableMimeTypes; i++)
        if (std::strcmp(mime, kMimeTypes[i]) == 0) o->types |= 1u << i;
}
void OnOfferSourceActions(void*, wl_data_offer*, uint32_t) {}
void OnOfferAction(void*, wl_data_offer*, uint32_t) {}
const wl_data_offer_listener kOfferListener = {OnOfferType, OnOfferSourceActions, OnOfferAction};

Offer* OfferOf(wl_data_offer* offer) {
    for (Offer& o : g_offers)
        if (offer && o.offer == offer) return &o;
    return nullptr;
}

void OnDataOffer(void*, wl_data_device*, wl_data_offer* offer) {
    // The slot reused is never the selection's.
    Offer* slot = &g_offers[g_nextOffer];
    if (slot == g_selection) slot = &g_offers[g_nextOffer = (g_nextOffer + 1) % kOffers];
    g_nextOffer = (g_nextOffer + 1) % kOffers;
    DestroyOffer(slot);
    slot->offer = offer;
    wl_data_offer_add_listener(offer, &kOfferListener, slot);
}
// Nothing is dropped on the window: an offer dragged in is let go at once.
void OnDragEnter(void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
    DestroyOffer(OfferOf(offer));
}
void OnDragLeave(void*, wl_data_device*) {}
void OnDragMotion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnDrop(void*, wl_data_device*) {}
void OnSelection(void*, wl_data_device*, wl_data_offer* offer) {
    Offer* now = OfferOf(offer);
    if (g_selection && g_selection != now) DestroyOffer(g_selection);
    g_selection = now;
}
const wl_data_device_listener kDeviceListener = {OnDataOffer,  OnDragEnter, OnDragLeave,
                                                 OnDragMotion, OnDrop,      OnSelection};

// Writes all of text to fd, waiting at most kStallMs for each step.
void WriteAll(int fd, const std::string& text) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return;
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, kStallMs) <= 0) return;
    }
}

void OnSourceTarget(void*, wl_data_source*, const char*) {}
void OnSourceSend(void*, wl_data_source*, const char*, int32_t fd) {
    WriteAll(fd, g_sourceText);
    close(fd);
}
void OnSourceCancelled(void*, wl_data_source* source) {
    wl_data_source_destroy(source);
    if (source == g_source) g_source = nullptr;
}
void OnSourceDropPerformed(void*, wl_data_source*) {}
void OnSourceFinished(void*, wl_data_source*) {}
void OnSourceAction(void*, wl_data_source*, uint32_t) {}
const wl_data_source_listener kSourceListener = {OnSourceTarget,        OnSourceSend,     OnSourceCancelled,
                                                 OnSourceDropPerformed, OnSourceFinished, OnSourceAction};

// The owner's text in mime: false when it stalls before the end or
// nothing can be asked.
bool Receive(wl_data_offer* offer, const char* mime, std::string* out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wl_data_offer_receive(offer, mime, fds[1]);
    close(fds[1]);
    wl_display_flush(g_wl.display);
    char chunk[4096];
    bool ended = false;
    while (out->size() < kReadCap) {
        pollfd p = {fds[0], POLLIN, 0};
        int ready = poll(&p, 1, kStallMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        out->append(chunk, (size_t)n);
    }
    close(fds[0]);
    if (out->size() >= kReadCap) {
        out->resize(kReadCap);
        ended = true;
    }
    return ended;
}

}   // namespace

void WaylandClipboardStart() {
    if (!g_wl.dataDeviceManager || !g_wl.seat) return;
    g_device = wl_data_device_manager_get_data_device(g_wl.dataDeviceManager, g_wl.seat);
    wl_data_device_add_listener(g_device, &kDeviceListener, nullptr);
}

void WaylandClipboardDestroy() {
    for (Offer& o : g_offers) DestroyOffer(&o);
    if (g_source) wl_data_source_destroy(g_source);
    if (g_device) wl_data_device_release(g_device);
    g_source = nullptr;
    g_device = nullptr;
}

bool WaylandClipboardGet(std::u16string* text) {
    text->clear();
    std::string utf8;
    if (g_source || g_claimPending) {
        utf8 = g_sourceText;
    } else {
        if (!g_selection) return false;
        int type = 0;
        while (type < kReadableMimeTypes && !(g_selection->types & (1u << type))) type++;
        if (type == kReadableMimeTypes || !Receive(g_selection->offer, kMimeTypes[type], &utf8)) return false;
    }
    *text = CrLfFromLf(Utf16FromUtf8(utf8));
    return true;
}

bool WaylandClipboardSet(const std::u16string& text) {
    if (!g_device || !WaylandInputSerial()) return false;
    g_sourceText = Utf8FromUtf16(LfFromCrLf(text));
    g_claimPending = true;
    return true;
}

void WaylandClipboardClaim() {
    if (!g_claimPending) return;
    g_claimPending = false;
    if (g_source) wl_data_source_destroy(g_source);
    g_source = nullptr;
    // Empty text empties the desktop's clipboard.
    if (!g_sourceText.empty()) {
        g_source = wl_data_device_manager_create_data_source(g_wl.dataDeviceManager);
        wl_data_source_add_listener(g_source, &kSourceListener, nullptr);
        for (const char* mime : kMimeTypes) wl_data_source_offer(g_source, mime);
    }
    wl_data_device_set_selection(g_device, g_source, WaylandInputSerial());
}
