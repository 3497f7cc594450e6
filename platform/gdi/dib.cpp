// The .bmp decoder (see dib.h). The file is a 14-byte file header, an info
// header (12 bytes for the core one, 40 or more for BITMAPINFOHEADER and its
// V4 and V5 successors), the palette for the palette depths, and the rows,
// each padded to four bytes, from where the file header says.
//
// Every field is read through Field, which refuses to reach past the bytes,
// and every size is checked against kDibMaxSide before anything is
// allocated, so a file that lies about itself gives no picture instead of
// a read or an allocation out of bounds.
#include "platform/gdi/dib.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// clang-format off
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kOffsetOfPixelsAt = 10;       // in the file header
constexpr uint32_t kCoreHeaderBytes = 12;      // BITMAPCOREHEADER
constexpr uint32_t kInfoHeaderBytes = 40;      // BITMAPINFOHEADER; V4 is 108, V5 124
constexpr uint32_t kOs2HeaderBytes = 64;       // OS/2 2.x: its compression numbers mean other things
constexpr uint32_t kAlphaMaskHeaderBytes = 56; // the first header size that holds an alpha mask
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;
// clang-format on

// The bytes, read only through bounds-checked calls.
struct Bytes {
    const uint8_t* data;
    size_t size;
};

// A little-endian field of 1 to 4 bytes at offset; false when it does not
// lie wholly inside the bytes.
bool Field(const Bytes& b, size_t offset, int width, uint32_t* value) {
    assert(width >= 1 && width <= 4);
    if (offset > b.size || b.size - offset < static_cast<size_t>(width)) return false;
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; i--) v = (v << 8) | b.data[offset + i];
    *value = v;
    return true;
}

// What the headers say, once checked.
struct Layout {
    int width, height;
    bool topDown;
    int bitsPerPixel;
    size_t pixelsAt;      // the first byte of the first row in the file
    size_t rowBytes;      // one row with its padding
    size_t paletteAt;     // palette depths: the first entry
    int paletteEntries;   // palette depths: how many colours it holds
    int paletteEntryBytes;
    uint32_t masks[4];   // 16 and 32 bits: red, green, blue, alpha
};

// One colour channel of a bit field: where it sits and how wide it is.
struct Channel {
    uint32_t mask;
    int shift, bits;
};

Channel ChannelOf(uint32_t mask) {
    assert(mask != 0);
    int shift = 0;
    while (!(mask >> shift & 1u)) shift++;
    int bits = 0;
    while (shift + bits < 32 && (mask >> (shift + bits) & 1u)) bits++;
    return Channel{mask, shift, bits};
}

// A channel's value widened to eight bits, scaled and rounded down, so the
// brightest value becomes 0xFF.
uint32_t Widen(uint32_t pixel, const Channel& c) {
    uint32_t v = (pixel & c.mask) >> c.shift;
    return v * 0xFFu / ((1u << c.bits) - 1);
}

// R5G6B5's six green bits widened as these pictures have always been: the
// top three scaled as if the low three were clear, plus the low three times
// four (so the brightest green is 0xFE). Pictures stay as they were drawn
// when the desktop library converted them.
uint32_t WidenGreenInHalves(uint32_t pixel, const Channel& c) {
    assert(c.bits == 6);
    uint32_t v = (pixel & c.mask) >> c.shift;
    return (v & 0x38u) * 0xFFu / 0x3Fu + ((v & 0x07u) << 2);
}

// The bit-field layouts a file may declare: the common pixel formats, each
// with the alpha masks it may carry (alpha itself is ignored: the layer's
// pixels are opaque). Any other set of masks is refused.
struct BitfieldLayout {
    int bits;
    uint32_t red, green, blue;
    uint32_t alphas[2];   // the alpha masks allowed (0: none)
    bool greenInHalves;   // green widened by WidenGreenInHalves
};

// clang-format off
constexpr BitfieldLayout kBitfieldLayouts[] = {
    {16, 0x7C00u, 0x03E0u, 0x001Fu, {0, 0x8000u}, false},        // X1R5G5B5, A1R5G5B5
    {16, 0x001Fu, 0x03E0u, 0x7C00u, {0, 0x8000u}, false},        // X1B5G5R5, A1B5G5R5
    {16, 0xF800u, 0x07C0u, 0x003Eu, {0x0001u, 0x0001u}, false},  // R5G5B5A1
    {16, 0x003Eu, 0x07C0u, 0xF800u, {0x0001u, 0x0001u}, false},  // B5G5R5A1
    {16, 0xF800u, 0x07E0u, 0x001Fu, {0, 0}, true},               // R5G6B5
    {16, 0x001Fu, 0x07E0u, 0xF800u, {0, 0}, false},              // B5G6R5
    {16, 0x0F00u, 0x00F0u, 0x000Fu, {0xF000u, 0xF000u}, false},  // A4R4G4B4
    {16, 0x000Fu, 0x00F0u, 0x0F00u, {0xF000u, 0xF000u}, false},  // A4B4G4R4
    {16, 0xF000u, 0x0F00u, 0x00F0u, {0x000Fu, 0x000Fu}, false},  // R4G4B4A4
    {16, 0x00F0u, 0x0F00u, 0xF000u, {0x000Fu, 0x000Fu}, false},  // B4G4R4A4
    {32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, {0, 0xFF000000u}, false},   // X8R8G8B8, A8R8G8B8
    {32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, {0, 0xFF000000u}, false},   // X8B8G8R8, A8B8G8R8
    {32, 0xFF000000u, 0x00FF0000u, 0x0000FF00u, {0, 0x000000FFu}, false},   // R8G8B8X8, R8G8B8A8
    {32, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, {0, 0x000000FFu}, false},   // B8G8R8X8, B8G8R8A8
    {0, 0, 0, 0, {0, 0}, false},
};
// clang-format on

const BitfieldLayout* FindLayout(int bits, const uint32_t masks[4]) {
    for (const BitfieldLayout* l = kBitfieldLayouts; l->bits != 0; l++)
        if (l->bits == bits && l->red == masks[0] && l->green == masks[1] && l->blue == masks[2] &&
            (l->alphas[0] == masks[3] || l->alphas[1] == masks[3]))
            return l;
    return nullptr;
}

bool ReadHeaders(const Bytes& b, Layout* l) {
    uint32_t magic, pixelsAt, headerBytes;
    if (!Field(b, 0, 2, &magic) || magic != ('B' | 'M' << 8)) return false;
    if (!Field(b, kOffsetOfPixelsAt, 4, &pixelsAt) || !Field(b, kFileHeaderBytes, 4, &headerBytes)) return false;
    const size_t info = kFileHeaderBytes;
    uint32_t width, height, bits, compression = kBiRgb, coloursUsed = 0;
    if (headerBytes == kCoreHeaderBytes) {
        // Unsigned 16-bit sides: the core header knows only bottom-up rows.
        if (!Field(b, info + 4, 2, &width) || !Field(b, info + 6, 2, &height) || !Field(b, info + 10, 2, &bits))
            return false;
        l->topDown = false;
        l->paletteEntryBytes = 3;
    } else if (headerBytes >= kInfoHeaderBytes && headerBytes != kOs2HeaderBytes) {
        if (!Field(b, info + 4, 4, &width) || !Field(b, info + 8, 4, &height) || !Field(b, info + 14, 2, &bits) ||
            !Field(b, info + 16, 4, &compression) || !Field(b, info + 32, 4, &coloursUsed))
            return false;
        // A negative height means top-down rows; the most negative has no
        // positive twin and is refused with the other oversized sides.
        l->topDown = static_cast<int32_t>(height) < 0;
        if (l->topDown) height = height == 0x80000000u ? 0 : 0u - height;
        if (static_cast<int32_t>(width) < 0) width = 0;
        l->paletteEntryBytes = 4;
    } else {
        return false;
    }
    if (width == 0 || height == 0 || width > kDibMaxSide || height > kDibMaxSide) return false;
    if (headerBytes > b.size - info) return false;
    l->width = static_cast<int>(width);
    l->height = static_cast<int>(height);
    l->bitsPerPixel = static_cast<int>(bits);

    switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
        if (compression != kBiRgb) return false;
        // More colours than the depth can name: the depth's full palette.
        l->paletteEntries = coloursUsed == 0 || coloursUsed > (1u << bits) ? 1 << bits : static_cast<int>(coloursUsed);
        l->paletteAt = info + headerBytes;
        if (b.size - l->paletteAt < static_cast<size_t>(l->paletteEntries) * l->paletteEntryBytes) return false;
        break;
    case 16:
    case 32:
        if (compression == kBiRgb) {
            l->masks[0] = bits == 16 ? 0x7C00u : 0x00FF0000u;
            l->masks[1] = bits == 16 ? 0x03E0u : 0x0000FF00u;
            l->masks[2] = bits == 16 ? 0x001Fu : 0x000000FFu;
        } else if (compression == kBiBitfields && headerBytes != kCoreHeaderBytes) {
            // Red, green and blue follow BITMAPINFOHEADER, inside the
            // later headers or as the first three entries after it.
            // The alpha mask is read only where a header holds one.
            int masks = headerBytes >= kAlphaMaskHeaderBytes ? 4 : 3;
            for (int i = 0; i < masks; i++)
                if (!Field(b, info + kInfoHeaderBytes + 4 * i, 4, &l->masks[i])) return false;
        } else {
            return false;
        }
        break;
    case 24:
        if (compression != kBiRgb) return false;
        break;
    default: return false;
    }

    l->rowBytes = (static_cast<size_t>(l->width) * bits + 31) / 32 * 4;
    l->pixelsAt = pixelsAt;
    // Every row whole, except that a palette depth's last row may lack its
    // padding.
    size_t lastRowBytes = bits < 8 ? (static_cast<size_t>(l->width) * bits + 7) / 8 : l->rowBytes;
    size_t need = l->rowBytes * static_cast<size_t>(l->height - 1) + lastRowBytes;
    return pixelsAt <= b.size && b.size - pixelsAt >= need;
}

// A 1-bit picture's rows as they are, turned top to bottom with their
// padding dropped; false for a set bit that names a colour the palette lacks.
bool KeepBits(const Bytes& b, const Layout& l, const uint32_t* palette, DibPicture* out) {
    assert(l.bitsPerPixel == 1);
    const size_t rowBytes = DibBitRowBytes(l.width);
    const uint8_t lastMask = static_cast<uint8_t>(0xFFu << ((8 - l.width % 8) % 8));
    std::vector<uint8_t> bits(rowBytes * static_cast<size_t>(l.height));
    uint8_t any = 0;
    for (int y = 0; y < l.height; y++) {
        const int fileRow = l.topDown ? y : l.height - 1 - y;
        const uint8_t* row = b.data + l.pixelsAt + l.rowBytes * static_cast<size_t>(fileRow);
        uint8_t* dest = bits.data() + rowBytes * static_cast<size_t>(y);
        std::memcpy(dest, row, rowBytes);
        dest[rowBytes - 1] &= lastMask;
        for (size_t i = 0; i < rowBytes; i++) any |= dest[i];
    }
    if (any && l.paletteEntries < 2) return false;
    out->width = l.width;
    out->height = l.height;
    out->pixels.clear();
    out->bits.swap(bits);
    out->colours[0] = palette[0];
    out->colours[1] = palette[1];
    return true;
}

bool Decode(const uint8_t* bytes, size_t size, DibPicture* out, bool keepBits) {
    if (!bytes || !out) return false;
    const Bytes b{bytes, size};
    Layout l = {};
    if (!ReadHeaders(b, &l)) return false;

    uint32_t palette[256] = {};
    // Bit fields and 24 bits: each channel's values widened once, here.
    Channel channels[3] = {{0xFF0000u, 16, 8}, {0xFF00u, 8, 8}, {0xFFu, 0, 8}};
    uint8_t widened[3][256];
    if (l.bitsPerPixel <= 8) {
        for (int i = 0; i < l.paletteEntries; i++) {
            // Blue, green, red: read little-endian, already 0x00RRGGBB.
            if (!Field(b, l.paletteAt + static_cast<size_t>(i) * l.paletteEntryBytes, 3, &palette[i])) return false;
        }
    } else {
        bool greenInHalves = false;
        if (l.bitsPerPixel != 24) {
            const BitfieldLayout* layout = FindLayout(l.bitsPerPixel, l.masks);
            if (!layout) return false;
            channels[0] = ChannelOf(layout->red);
            channels[1] = ChannelOf(layout->green);
            channels[2] = ChannelOf(layout->blue);
            greenInHalves = layout->greenInHalves;
        }
        for (int c = 0; c < 3; c++)
            for (uint32_t v = 0; v < (1u << channels[c].bits); v++) {
                uint32_t pixel = v << channels[c].shift;
                widened[c][v] = static_cast<uint8_t>(c == 1 && greenInHalves ? WidenGreenInHalves(pixel, channels[c])
                                                                             : Widen(pixel, channels[c]));
            }
    }

    if (keepBits && l.bitsPerPixel == 1) return KeepBits(b, l, palette, out);

    std::vector<uint32_t> pixels(static_cast<size_t>(l.width) * l.height);
    const int bits = l.bitsPerPixel;
    const int bytesPerPixel = bits / 8;
    uint32_t highestIndex = 0;
    for (int y = 0; y < l.height; y++) {
        const int fileRow = l.topDown ? y : l.height - 1 - y;
        const uint8_t* row = b.data + l.pixelsAt + l.rowBytes * static_cast<size_t>(fileRow);
        assert(l.pixelsAt + l.rowBytes * static_cast<size_t>(fileRow) + (static_cast<size_t>(l.width) * bits + 7) / 8 <=
               b.size);
        uint32_t* dest = pixels.data() + static_cast<size_t>(y) * l.width;
        if (bits <= 8) {
            // A byte at a time: its pixels, highest bits first.
            const uint32_t indexMask = (1u << bits) - 1;
            const int perByte = 8 / bits;
            for (int x = 0; x < l.width; x += perByte) {
                const uint32_t byte = row[x / perByte];
                const int n = std::min(perByte, l.width - x);
                if (bits == 1 && n == 8) {   // two colours, eight whole pixels
                    for (int k = 0; k < 8; k++) dest[x + k] = palette[(byte >> (7 - k)) & 1];
                    highestIndex |= byte != 0;
                    continue;
                }
                for (int k = 0; k < n; k++) {
                    uint32_t index = (byte >> (8 - bits * (k + 1))) & indexMask;
                    highestIndex = index > highestIndex ? index : highestIndex;
                    dest[x + k] = palette[index];
                }
            }
        } else {
            for (int x = 0; x < l.width; x++) {
                const uint8_t* q = row + static_cast<size_t>(x) * bytesPerPixel;
                uint32_t v = q[0] | static_cast<uint32_t>(q[1]) << 8;
                if (bytesPerPixel >= 3) v |= static_cast<uint32_t>(q[2]) << 16;
                if (bytesPerPixel == 4) v |= static_cast<uint32_t>(q[3]) << 24;
                dest[x] = static_cast<uint32_t>(widened[0][(v & channels[0].mask) >> channels[0].shift]) << 16 |
                          static_cast<uint32_t>(widened[1][(v & channels[1].mask) >> channels[1].shift]) << 8 |
                          widened[2][(v & channels[2].mask) >> channels[2].shift];
            }
        }
    }
    // A pixel naming a colour the palette lacks spoils the picture.
    if (bits <= 8 && highestIndex >= static_cast<uint32_t>(l.paletteEntries)) return false;
    out->width = l.width;
    out->height = l.height;
    out->pixels.swap(pixels);
    out->bits.clear();
    return true;
}

}   // namespace

bool DibDecode(const uint8_t* bytes, size_t size, DibPicture* out) { return Decode(bytes, size, out, false); }

bool DibDecodeTwoColour(const uint8_t* bytes, size_t size, DibPicture* out) { return Decode(bytes, size, out, true); }
