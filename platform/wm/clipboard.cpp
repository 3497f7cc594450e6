// Memory blocks (LocalAlloc and friends) and the clipboard.
//
// A block's handle is the address of its data, so a fixed block and a
// movable one are used alike; the layer keeps a set of live blocks, so a
// handle it never gave out, or one already freed, is refused rather than
// touched. The clipboard holds at most one block, of CF_UNICODETEXT, and
// owns it from SetClipboardData on: it frees it when it is emptied or
// replaced, and GetClipboardData hands it out without giving it away.
// With a desktop host the text itself lives in the desktop's clipboard
// (the host converts line breaks at its boundary); otherwise, and in unit
// tests without a host, it lives here in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/host_seam.h"

namespace {

struct BlockHeader {
    size_t size;
    int locks;
    // Keeps the data that follows aligned for any type.
    alignas(std::max_align_t) unsigned char data[1];
};

constexpr size_t kHeaderSize = offsetof(BlockHeader, data);

std::unordered_set<void*>& LiveBlocks() {
    static std::unordered_set<void*>* live = new std::unordered_set<void*>;
    return *live;
}

BlockHeader* HeaderOf(HLOCAL block) {
    if (!block || !LiveBlocks().count(block)) return nullptr;
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(block) - kHeaderSize);
}

struct Clipboard {
    bool open = false;
    HLOCAL block = nullptr;   // CF_UNICODETEXT, owned here
};

Clipboard g_clipboard;

bool HostClipboard() { return g_host && g_host->getClipboardText && g_host->setClipboardText; }

void DropBlock() {
    if (g_clipboard.block) LocalFree(g_clipboard.block);
    g_clipboard.block = nullptr;
}

// The text of a block: up to its first NUL or its end.
std::u16string BlockText(HLOCAL block) {
    BlockHeader* h = HeaderOf(block);
    if (!h) return std::u16string();
    const char16_t* units = reinterpret_cast<const char16_t*>(h->data);
    size_t n = h->size / sizeof(char16_t);
    size_t length = 0;
    while (length < n && units[length] != 0) length++;
    return std::u16string(units, length);
}

HLOCAL TextBlock(const std::u16string& text) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, (text.size() + 1) * sizeof(char16_t));
    if (!block) return nullptr;
    std::memcpy(LocalLock(block), text.data(), text.size() * sizeof(char16_t));
    LocalUnlock(block);
    return block;
}

}   // namespace

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
    // The limit is the same on every target; with 32-bit sizes only the
    // header's own room can overflow.
    if (static_cast<uint64_t>(bytes) > (uint64_t{1} << 40) || bytes > SIZE_MAX - kHeaderSize) return nullptr;
    void* raw = std::calloc(1, kHeaderSize + (bytes ? bytes : 1));
    if (!raw) return nullptr;
    BlockHeader* h = static_cast<BlockHeader*>(raw);
    h->size = bytes;
    h->locks = 0;
    HLOCAL block = reinterpret_cast<HLOCAL>(h->data);
    LiveBlocks().insert(block);
    return block;
}

LPVOID LocalLock(HLOCAL block) {
    BlockHeader* h = HeaderOf(block);
    if (!h) return nullptr;
    h->locks++;
    return h->data;
}

BOOL LocalUnlock(HLOCAL block) {
    BlockHeader* h = HeaderOf(block);
    if (!h || h->locks == 0) return FALSE;
    h->locks--;
    return h->locks > 0;
}

HLOCAL LocalFree(HLOCAL block) {
    BlockHeader* h = HeaderOf(block);
    if (!h) return block;   // not ours, or freed already: left alone
    if (block == g_clipboard.block) g_clipboard.block = nullptr;
    LiveBlocks().erase(block);
    std::free(h);
    return nullptr;
}

size_t LocalSize(HLOCAL block) {
    BlockHeader* h = HeaderOf(block);
    return h ? h->size : 0;
}

BOOL OpenClipboard(HWND owner) {
    if (g_clipboard.open) return FALSE;
    g_clipboard.open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!g_clipboard.open) return FALSE;
    g_clipboard.open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!g_clipboard.open) return FALSE;
    DropBlock();
    if (HostClipboard()) g_host->setClipboardText(std::u16string());
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!g_clipboard.open || format != CF_UNICODETEXT) return nullptr;
    HLOCAL block = static_cast<HLOCAL>(data);
    if (!HeaderOf(block)) return nullptr;   // also null: delayed rendering is not offered
    if (block != g_clipboard.block) DropBlock();
    g_clipboard.block = block;
    if (HostClipboard()) g_host->setClipboardText(BlockText(block));
    return data;
}

HANDLE GetClipboardData(UINT format) {
    if (!g_clipboard.open || format != CF_UNICODETEXT) return nullptr;
    if (HostClipboard()) {
        // The desktop's text, in a block the clipboard keeps until the next
        // change, so the caller may lock it but not free it.
        std::u16string text;
        if (!g_host->getClipboardText(&text)) return nullptr;
        if (!g_clipboard.block || BlockText(g_clipboard.block) != text) {
            HLOCAL block = TextBlock(text);
            if (!block) return nullptr;
            DropBlock();
            g_clipboard.block = block;
        }
    }
    return g_clipboard.block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_UNICODETEXT) return FALSE;
    if (HostClipboard()) {
        std::u16string text;
        return g_host->getClipboardText(&text) && !text.empty();
    }
    return g_clipboard.block != nullptr;
}

std::u16string ClipboardPeekText() { return BlockText(g_clipboard.block); }

void ClipboardPutText(const std::u16string& text) {
    HLOCAL block = TextBlock(text);
    if (!block) return;
    DropBlock();
    g_clipboard.block = block;
}
