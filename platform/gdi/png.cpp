// Writing the screen as a PNG file, rows top to bottom: 8-bit palette
// indexes when the picture has at most 256 colours (the screen almost
// always has), else 8-bit RGB. Either reads back as the same pixels.
//
// Palette pictures are packed here, not by libpng and zlib's general
// compressor: the screen is long runs of one colour and rows that repeat
// the row above, so each byte is coded as a literal or as the longer of a
// run (distance 1) and a repeat of the row above (distance one row), with
// deflate's fixed codes. That finds what zlib's fastest level finds on a
// screen at a fraction of its cost. RGB pictures go through libpng.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A picture of up to 256 colours as palette indexes, the palette in the
// order the colours first appear; false for more colours. Most neighbours
// share a colour, so the last one is tried before the table.
bool Palettize(const uint32_t* pixels, size_t count, std::vector<png_color>* palette, std::vector<png_byte>* indexes) {
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;   // no 0x00RRGGBB colour
    constexpr int kSlotBits = 10;
    uint32_t colours[1 << kSlotBits];
    png_byte slotIndex[1 << kSlotBits];
    std::memset(colours, 0xFF, sizeof colours);
    palette->clear();
    indexes->resize(count);
    uint32_t last = kEmpty;
    png_byte lastIndex = 0;
    for (size_t i = 0; i < count; i++) {
        uint32_t p = pixels[i] & 0xFFFFFF;
        if (p != last) {
            uint32_t slot = (p * 2654435761u) >> (32 - kSlotBits);
            while (colours[slot] != p && colours[slot] != kEmpty) slot = (slot + 1) & ((1u << kSlotBits) - 1);
            if (colours[slot] == kEmpty) {
                if (palette->size() == 256) return false;
                colours[slot] = p;
                slotIndex[slot] = static_cast<png_byte>(palette->size());
                palette->push_back(
                    png_color{static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8), static_cast<png_byte>(p)});
            }
            last = p;
            lastIndex = slotIndex[slot];
        }
        (*indexes)[i] = lastIndex;
    }
    return true;
}

// Deflate's fixed codes (RFC 1951, 3.2.6): lengths 3 to 258 and distances
// as a base and extra bits, in code order, each ending with a sentinel.
struct CodeBase {
    int base;
    int extraBits;
};

const CodeBase kLengthCodes[] = {
    // codes 257 to 285
    {3, 0},  {4, 0},  {5, 0},  {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},  {11, 1},  {13, 1},
    {15, 1}, {17, 1}, {19, 2}, {23, 2},  {27, 2},  {31, 2},  {35, 3},  {43, 3},  {51, 3},  {59, 3},
    {67, 4}, {83, 4}, {99, 4}, {115, 4}, {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0}, {0, 0},
};

const CodeBase kDistanceCodes[] = {
    // codes 0 to 29
    {1, 0},     {2, 0},     {3, 0},     {4, 0},      {5, 1},      {7, 1},      {9, 2},     {13, 2},
    {17, 3},    {25, 3},    {33, 4},    {49, 4},     {65, 5},     {97, 5},     {129, 6},   {193, 6},
    {257, 7},   {385, 7},   {513, 8},   {769, 8},    {1025, 9},   {1537, 9},   {2049, 10}, {3073, 10},
    {4097, 11}, {6145, 11}, {8193, 12}, {12289, 12}, {16385, 13}, {24577, 13}, {0, 0},
};

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;

// The code whose range holds value: the last whose base is not above it.
int CodeFor(const CodeBase* codes, int value) {
    int code = 0;
    while (codes[code + 1].base && codes[code + 1].base <= value) code++;
    return code;
}

// Bits into bytes, least significant first, as deflate stores them.
struct BitWriter {
    std::vector<png_byte>* out;
    uint64_t bits;
    int count;
};

void PutBits(BitWriter* w, uint32_t value, int n) {
    w->bits |= static_cast<uint64_t>(value) << w->count;
    w->count += n;
    while (w->count >= 8) {
        w->out->push_back(static_cast<png_byte>(w->bits));
        w->bits >>= 8;
        w->count -= 8;
    }
}

// A Huffman code goes most significant bit first.
void PutCode(BitWriter* w, uint32_t code, int n) {
    uint32_t reversed = 0;
    for (int i = 0; i < n; i++) reversed |= ((code >> i) & 1) << (n - 1 - i);
    PutBits(w, reversed, n);
}

// A literal byte, the end of the block (256) or a length code (257 on).
void PutSymbol(BitWriter* w, int symbol) {
    if (symbol < 144)
        PutCode(w, 0x30 + symbol, 8);
    else if (symbol < 256)
        PutCode(w, 0x190 + symbol - 144, 9);
    else if (symbol < 280)
        PutCode(w, symbol - 256, 7);
    else
        PutCode(w, 0xC0 + symbol - 280, 8);
}

void PutMatch(BitWriter* w, int length, int distance) {
    assert(length >= kMinMatch && length <= kMaxMatch && distance >= 1 && distance <= 32768);
    int l = CodeFor(kLengthCodes, length);
    PutSymbol(w, 257 + l);
    PutBits(w, static_cast<uint32_t>(length - kLengthCodes[l].base), kLengthCodes[l].extraBits);
    int d = CodeFor(kDistanceCodes, distance);
    PutCode(w, static_cast<uint32_t>(d), 5);
    PutBits(w, static_cast<uint32_t>(distance - kDistanceCodes[d].base), kDistanceCodes[d].extraBits);
}

// Bytes equal from the start, at most limit.
int SameFor(const png_byte* a, const png_byte* b, int limit) {
    int n = 0;
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

// One row of the image data (its filter byte, then the indexes) coded
// after the row above (null for the first).
void PutRow(BitWriter* w, const png_byte* row, const png_byte* above, int size) {
    for (int i = 0; i < size;) {
        const int limit = std::min(kMaxMatch, size - i);
        int run = 0;
        if (i > 0)
            while (run < limit && row[i + run] == row[i - 1]) run++;
        const int repeat = above ? SameFor(row + i, above + i, limit) : 0;
        const int length = std::max(run, repeat);
        if (length < kMinMatch) {
            PutSymbol(w, row[i]);
            i++;
            continue;
        }
        PutMatch(w, length, repeat >= run ? size : 1);
        i += length;
    }
}

void PutBigEndian(std::vector<png_byte>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<png_byte>(value >> shift));
}

// The zlib stream of the picture's index rows: one final block of fixed
// codes, and the rows' Adler-32.
std::vector<png_byte> PackIndexes(const png_byte* indexes, int width, int height) {
    const int size = width + 1;   // the filter byte (none) first
    std::vector<png_byte> out;
    out.reserve(static_cast<size_t>(height) * 32 + 64);
    out.push_back(0x78);   // deflate with a 32 KB window
    out.push_back(0x01);   // no dictionary; the header's check bits
    BitWriter w{&out, 0, 0};
    PutBits(&w, 1, 1);   // the final block
    PutBits(&w, 1, 2);   // fixed codes
    std::vector<png_byte> rows(2 * static_cast<size_t>(size));
    png_byte* row = rows.data();
    png_byte* above = nullptr;
    uLong adler = adler32(0, nullptr, 0);
    for (int y = 0; y < height; y++) {
        row[0] = 0;
        std::memcpy(row + 1, indexes + static_cast<size_t>(y) * width, static_cast<size_t>(width));
        PutRow(&w, row, above, size);
        adler = adler32(adler, row, static_cast<uInt>(size));
        above = row;
        row = rows.data() + (row == rows.data() ? size : 0);
    }
    PutSymbol(&w, 256);
    if (w.count > 0) PutBits(&w, 0, 8 - w.count);
    PutBigEndian(&out, static_cast<uint32_t>(adler));
    return out;
}

// A chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::vector<png_byte>* file, const char* type, const png_byte* data, size_t size) {
    PutBigEndian(file, static_cast<uint32_t>(size));
    const size_t start = file->size();
    file->insert(file->end(), type, type + 4);
    file->insert(file->end(), data, data + size);
    PutBigEndian(file, static_cast<uint32_t>(crc32(0, file->data() + start, static_cast<uInt>(size + 4))));
}

// The whole file of a palette picture.
bool WritePalettePicture(FILE* file, const png_byte* indexes, int width, int height,
                         const std::vector<png_color>& palette) {
    static_assert(sizeof(png_color) == 3, "a palette is packed RGB triples");
    static const png_byte kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<png_byte> image = PackIndexes(indexes, width, height);
    std::vector<png_byte> bytes(kSignature, kSignature + sizeof kSignature);
    bytes.reserve(image.size() + 3 * 256 + 128);
    std::vector<png_byte> header;
    PutBigEndian(&header, static_cast<uint32_t>(width));
    PutBigEndian(&header, static_cast<uint32_t>(height));
    const png_byte rest[] = {8, PNG_COLOR_TYPE_PALETTE, 0, 0, 0};   // depth, type, compression, filter, interlace
    header.insert(header.end(), rest, rest + sizeof rest);
    PutChunk(&bytes, "IHDR", header.data(), header.size());
    PutChunk(&bytes, "PLTE", &palette[0].red, 3 * palette.size());
    PutChunk(&bytes, "IDAT", image.data(), image.size());
    PutChunk(&bytes, "IEND", nullptr, 0);
    return fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// libpng reports errors by longjmp; this frame holds nothing that needs
// destroying, so the jump only has to reach the cleanup below.
bool WriteRgbRows(FILE* file, const std::vector<png_bytep>& rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Shots are made while a user or a test waits: zlib's fastest level
    // with one cheap filter. An 8 KB window (dozens of rows back) and a
    // small hash find the same repeats as zlib's defaults on a screen,
    // with a quarter of the memory to set up and touch.
    png_set_compression_level(png, 1);
    png_set_compression_window_bits(png, 13);
    png_set_compression_mem_level(png, 5);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}   // namespace

bool SavePng(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !pixels || width <= 0 || height <= 0 || width > 1 << 14 || height > 1 << 14) return false;
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<png_color> palette;
    std::vector<png_byte> bytes;
    const bool fewColours = Palettize(pixels, count, &palette, &bytes);
    std::vector<png_bytep> rows;
    if (!fewColours) {
        bytes.resize(count * 3);
        for (size_t i = 0; i < count; i++) {
            bytes[i * 3] = (png_byte)(pixels[i] >> 16);
            bytes[i * 3 + 1] = (png_byte)(pixels[i] >> 8);
            bytes[i * 3 + 2] = (png_byte)pixels[i];
        }
        rows.resize((size_t)height);
        for (int y = 0; y < height; y++) rows[y] = bytes.data() + (size_t)y * width * 3;
    }
    FILE* file = fopen(path, "wb");
    if (!file) return false;
    bool ok = fewColours ? WritePalettePicture(file, bytes.data(), width, height, palette)
                         : WriteRgbRows(file, rows, width, height);
    ok = fclose(file) == 0 && ok;
    if (!ok) remove(path);
    return ok;
}
