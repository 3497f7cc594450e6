// The few SDL2 calls the layer's bitmap reader makes, for the web build,
// which has no SDL: a minimal reader of uncompressed .bmp bytes (1, 4, 8, 24
// and 32 bits per pixel, bottom-up or top-down) into 32-bit ARGB pixels.
// It stands in only until the layer reads bitmaps without SDL.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct SDL_RWops {
    const unsigned char* bytes;
    size_t size;
};

struct SDL_Surface {
    int w, h, pitch;
    void* pixels;
};

enum { SDL_PIXELFORMAT_ARGB8888 = 1 };

inline SDL_RWops* SDL_RWFromConstMem(const void* bytes, int size) {
    if (!bytes || size <= 0) return nullptr;
    SDL_RWops* rw = static_cast<SDL_RWops*>(std::malloc(sizeof(SDL_RWops)));
    rw->bytes = static_cast<const unsigned char*>(bytes);
    rw->size = static_cast<size_t>(size);
    return rw;
}

inline uint32_t SdlShimLe(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

inline void SDL_FreeSurface(SDL_Surface* s) {
    if (!s) return;
    std::free(s->pixels);
    std::free(s);
}

inline SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* rw, int freeSource) {
    const unsigned char* b = rw->bytes;
    size_t size = rw->size;
    SDL_Surface* out = nullptr;
    if (size >= 54 && b[0] == 'B' && b[1] == 'M') {
        uint32_t offset = SdlShimLe(b + 10, 4), header = SdlShimLe(b + 14, 4);
        int32_t w = static_cast<int32_t>(SdlShimLe(b + 18, 4)), h = static_cast<int32_t>(SdlShimLe(b + 22, 4));
        int bits = static_cast<int>(SdlShimLe(b + 28, 2));
        uint32_t compression = SdlShimLe(b + 30, 4), colours = SdlShimLe(b + 46, 4);
        bool topDown = h < 0;
        if (topDown) h = -h;
        bool depthOk = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
        if (colours == 0 && bits <= 8) colours = 1u << bits;
        size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
        const unsigned char* palette = b + 14 + header;
        bool fits = depthOk && compression == 0 && w > 0 && h > 0 && offset <= size && header <= size &&
                    (bits > 8 || colours <= (1u << bits)) && stride * static_cast<size_t>(h) <= size - offset &&
                    (bits > 8 || 14 + header + 4 * static_cast<size_t>(colours) <= offset);
        if (fits) {
            out = static_cast<SDL_Surface*>(std::malloc(sizeof(SDL_Surface)));
            out->w = w;
            out->h = h;
            out->pitch = w * 4;
            uint32_t* pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
            out->pixels = pixels;
            for (int y = 0; y < h && out; y++) {
                const unsigned char* row = b + offset + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
                for (int x = 0; x < w; x++) {
                    uint32_t argb;
                    if (bits <= 8) {
                        int per = 8 / bits;
                        uint32_t index = (row[x / per] >> ((per - 1 - x % per) * bits)) & ((1u << bits) - 1);
                        if (index >= colours) {
                            SDL_FreeSurface(out);
                            out = nullptr;
                            break;
                        }
                        const unsigned char* c = palette + 4 * index;
                        argb = 0xFF000000u | (c[2] << 16) | (c[1] << 8) | c[0];
                    } else {
                        const unsigned char* c = row + x * (bits / 8);
                        argb = 0xFF000000u | (c[2] << 16) | (c[1] << 8) | c[0];
                    }
                    pixels[static_cast<size_t>(y) * w + x] = argb;
                }
            }
        }
    }
    if (freeSource) std::free(rw);
    return out;
}

inline SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* s, int format, int flags) {
    SDL_Surface* copy = static_cast<SDL_Surface*>(std::malloc(sizeof(SDL_Surface)));
    *copy = *s;
    size_t bytes = static_cast<size_t>(s->pitch) * s->h;
    copy->pixels = std::malloc(bytes);
    std::memcpy(copy->pixels, s->pixels, bytes);
    return copy;
}

inline int SDL_LockSurface(SDL_Surface* s) { return 0; }
inline void SDL_UnlockSurface(SDL_Surface* s) {}
