// Bitmaps and icons from .bmp bytes: SHLoadDIBitmap (a file), LoadBitmapW
// (RT_BITMAP resources), LoadIconW/DrawIcon/DestroyIcon (RT_ICON resources).
//
// The bytes are decoded by dib.cpp into the layer's 32-bit pixels, so a
// 1-bit picture becomes its two palette colours. A bitmap keeps such a
// picture as its bits and the two colours (GdiObject::bits): the keyboard's
// picture at scale 2 is 29 KiB so instead of 0.9 MiB. It is the same
// bitmap to every call (32 bits per pixel to GetObjectW, its palette's
// colours whatever the context's text colours), only made 32-bit for good
// once something draws on it. Icons are always 32-bit. Outside bytes are never
// trusted: a file that is not a regular file, too big, not a BMP, claiming
// a picture wider or taller than kMaxBitmapSide, or that the decoder refuses
// (truncated, lying about its sizes, colours outside its palette) gives no
// bitmap.
//
// Icons are shared, as the platform's resource icons are: LoadIconW gives
// the same icon for the same resource, and DestroyIcon leaves it alive.
//
// A bitmap's size is its picture's size in device units; its pixels are
// physical. A resource picture may come in larger sizes drawn for screens
// of more pixels, or draw itself for a scale: a size that is exactly the
// scale's is taken, else the resource's drawing, else the size closest to
// the scale, resampled by nearest neighbour; and again when the scale
// changes. A file is one size only, enlarged by nearest neighbour.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdirecord.h"
#include "platform/host_seam.h"

struct IconRecord {
    GdiObject* bitmap;
};

namespace {

constexpr size_t kMaxFileBytes = (size_t)kMaxBitmapSide * kMaxBitmapSide * 4 + (1u << 20);

// Shared icons live as long as the process (never destroyed, so reachable).
std::unordered_map<const void*, IconRecord*>& g_iconsByResource = *new std::unordered_map<const void*, IconRecord*>;
std::unordered_set<IconRecord*>& g_icons = *new std::unordered_set<IconRecord*>;

static_assert(kDibMaxSide == kMaxBitmapSide, "the decoder refuses what the bitmaps cannot hold");

// The picture of .bmp bytes, a 1-bit one as its bits; false when they are
// no picture the decoder takes.
bool DecodeBmp(const BYTE* bytes, size_t size, DibPicture* picture) {
    return bytes && size <= kMaxFileBytes && DibDecodeTwoColour(bytes, size, picture);
}

// Fill a bitmap's physical pixels, or its bits, from a picture of any size.
void FillFrom(GdiObject* bitmap, DibPicture* picture) {
    const int width = bitmap->width * bitmap->scale, height = bitmap->height * bitmap->scale;
    const bool same = picture->width == width && picture->height == height;
    if (!picture->bits.empty()) {
        std::vector<uint32_t>().swap(bitmap->pixels);
        bitmap->twoColours[0] = picture->colours[0];
        bitmap->twoColours[1] = picture->colours[1];
        if (same) {
            bitmap->bits.swap(picture->bits);
            return;
        }
        bitmap->bits.resize(DibBitRowBytes(width) * height);
        GdiResampleBits(picture->bits.data(), picture->width, picture->height, bitmap->bits.data(), width, height);
        return;
    }
    std::vector<uint8_t>().swap(bitmap->bits);
    if (same) {
        bitmap->pixels.swap(picture->pixels);
        return;
    }
    bitmap->pixels.resize(static_cast<size_t>(width) * height);
    GdiResample(picture->pixels.data(), picture->width, picture->height, bitmap->pixels.data(), width, height);
}

// A file's picture, enlarged by nearest neighbour at a scale above 1.
GdiObject* LoadBmpBytes(const BYTE* bytes, size_t size) {
    DibPicture picture;
    if (!DecodeBmp(bytes, size, &picture)) return nullptr;
    GdiObject* bitmap = GdiNewUnfilledBitmap(picture.width, picture.height);
    if (bitmap) FillFrom(bitmap, &picture);
    return bitmap;
}

// The width a .bmp header claims (0 when it claims none).
int64_t ClaimedWidth(const BITMAPRESOURCE& r) {
    if (!r.bytes || r.size < 26 || r.bytes[0] != 'B' || r.bytes[1] != 'M') return 0;
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | r.bytes[at + i];
        return v;
    };
    return le(14, 4) == 12 ? static_cast<int64_t>(le(18, 2)) : static_cast<int32_t>(le(18, 4));
}

// The picture a resource draws for a scale, when it draws one.
bool DrawPicture(const BITMAPRESOURCE* data, int scale, DibPicture* picture) {
    if (!data->draw) return false;
    size_t size = data->draw(scale, nullptr, 0);
    if (size == 0 || size > kMaxFileBytes) return false;
    std::vector<BYTE> bytes(size);
    return data->draw(scale, bytes.data(), size) == size && DecodeBmp(bytes.data(), size, picture);
}

// A resource picture at the current scale: its size is the first
// picture's, its pixels come from the size closest to scale x that. Above
// scale 1 the first picture gives only the size: enlarging it would be
// wasted on pixels that the chosen size replaces.
GdiObject* LoadPicture(const BITMAPRESOURCE* data) {
    DibPicture first;
    if (!DecodeBmp(data->bytes, data->size, &first)) return nullptr;
    GdiObject* bitmap = GdiNewUnfilledBitmap(first.width, first.height);
    if (!bitmap) return nullptr;
    bitmap->picture = data;
    if (bitmap->scale == 1)
        FillFrom(bitmap, &first);
    else
        GdiReloadPicture(bitmap);
    return bitmap;
}

const BITMAPRESOURCE* FindBmpResource(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(instance, name, type);
    if (!found) return nullptr;
    const BITMAPRESOURCE* data = (const BITMAPRESOURCE*)LockResource(LoadResource(instance, found));
    return data && data->bytes ? data : nullptr;
}

// Opened non-blocking, so a FIFO or a device in place of the file is
// refused by the check of its type instead of waiting in the open.
bool ReadWholeFile(const char* path, std::vector<BYTE>* out) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (uint64_t)info.st_size <= kMaxFileBytes;
    if (ok) {
        out->resize((size_t)info.st_size);
        size_t done = 0;
        while (ok && done < out->size()) {
            ssize_t got = read(fd, out->data() + done, out->size() - done);
            if (got < 0 && errno == EINTR) continue;
            ok = got > 0;
            if (ok) done += (size_t)got;
        }
    }
    close(fd);
    return ok;
}

}   // namespace

HBITMAP SHLoadDIBitmap(LPCWSTR path) {
    if (!path || !path[0]) return nullptr;
    int size = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return nullptr;
    std::string utf8((size_t)size, '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8.data(), size, nullptr, nullptr) != size) return nullptr;
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(utf8.c_str(), &bytes)) return nullptr;
    return (HBITMAP)LoadBmpBytes(bytes.data(), bytes.size());
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    const BITMAPRESOURCE* data = FindBmpResource(instance, name, RT_BITMAP);
    return data ? (HBITMAP)LoadPicture(data) : nullptr;
}

bool GdiReloadPicture(GdiObject* bitmap) {
    const BITMAPRESOURCE* data = bitmap->picture;
    if (!data) return false;
    int s = GdiScale();
    bitmap->scale = s;
    int64_t wanted = (int64_t)bitmap->width * s;
    const BITMAPRESOURCE* best = data;
    int64_t bestWidth = bitmap->width;
    for (int i = 0; i < data->sizeCount; i++) {
        int64_t w = ClaimedWidth(data->sizes[i]);
        if (w > 0 && std::llabs(w - wanted) < std::llabs(bestWidth - wanted)) {
            best = &data->sizes[i];
            bestWidth = w;
        }
    }
    // The old pixels are replaced whole: they go first, so that the bitmap
    // and its decoded picture are not both held at once.
    std::vector<uint32_t>().swap(bitmap->pixels);
    std::vector<uint8_t>().swap(bitmap->bits);
    DibPicture picture;
    if (bestWidth != wanted && DrawPicture(data, s, &picture) && picture.width == wanted) {
        FillFrom(bitmap, &picture);
        return true;
    }
    if (!DecodeBmp(best->bytes, best->size, &picture) && !DecodeBmp(data->bytes, data->size, &picture)) {
        bitmap->pixels.assign(static_cast<size_t>(bitmap->width) * bitmap->height * s * s, 0);
        return true;
    }
    FillFrom(bitmap, &picture);
    return true;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    const BITMAPRESOURCE* data = FindBmpResource(instance, name, RT_ICON);
    if (!data) return nullptr;
    auto it = g_iconsByResource.find(data);
    if (it != g_iconsByResource.end()) return it->second;
    GdiObject* bitmap = LoadPicture(data);
    if (!bitmap) return nullptr;
    GdiExpandBits(bitmap);
    bitmap->stock = true;   // owned by the icon, never by the program
    IconRecord* icon = new IconRecord{bitmap};
    g_icons.insert(icon);
    g_iconsByResource[data] = icon;
    return icon;
}

BOOL DrawIcon(HDC handle, int x, int y, HICON icon) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || !icon || !g_icons.count(icon)) return FALSE;
    const GdiObject* b = icon->bitmap;
    return GdiBlitBitmap(dc, x, y, b->width, b->height, b, 0, 0, SRCCOPY);
}

BOOL DestroyIcon(HICON icon) { return icon && g_icons.count(icon) ? TRUE : FALSE; }

bool IconLargestPicture(int id, int* width, int* height, std::vector<uint32_t>* pixels) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON);
    const BITMAPRESOURCE* icon = found ? (const BITMAPRESOURCE*)LockResource(LoadResource(nullptr, found)) : nullptr;
    if (!icon) return false;
    DibPicture best{0, 0, {}};
    for (int i = -1; i < icon->sizeCount; i++) {
        const BITMAPRESOURCE& r = i < 0 ? *icon : icon->sizes[i];
        DibPicture picture;
        if (r.bytes && r.size <= kMaxFileBytes && DibDecode(r.bytes, r.size, &picture) && picture.width > best.width)
            best = std::move(picture);
    }
    if (best.width == 0) return false;
    *width = best.width;
    *height = best.height;
    *pixels = std::move(best.pixels);
    return true;
}
