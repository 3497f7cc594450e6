// Text: the device's face at the sizes its font objects name, and the calls
// that measure and draw with the font selected in a context (DrawTextW,
// ExtTextOutW, GetTextExtentPoint32W, GetTextMetricsW).
//
// The face ("DejaVu Sans") is found once, at the path Debian installs it
// to or else with fontconfig, which is loaded only then (in a browser: the
// page's own copy, at its one place), and the face is loaded once with
// FreeType; each pixel size a font object names (SYSTEM_FONT's 11, the
// smaller dialog fonts) gets its own FreeType size of that face, its own
// metrics and its own cache of glyphs. Each character's grey-level glyph is
// rendered once per size and kept; drawing blends it between the text colour
// and what lies beneath, which in OPAQUE mode is the background colour
// filled over the text's cell first.
// Any UTF-16 is accepted: a pair of surrogates is one character, a lone
// surrogate draws as U+FFFD, and a character the face lacks, or one outside
// the characters it is drawn for (FaceCovers), draws as the face's
// missing-glyph box. Without a usable face text is measured with
// fixed metrics and draws nothing, so layout still works.
//
// Layout is the same at every scale: text is measured with the font at its
// own size in device units. At a scale above 1 the glyphs are rendered at
// scale x that size and each is placed at scale x its pen position at
// scale 1, so the text is sharp and every line break, width and fit stays
// as it is on the plain screen.
#include <algorithm>
#include <string>
#include <unordered_map>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "platform/core/utf16.h"
#include "platform/gdi/gdirecord.h"
#include "platform/gdi/line_break.h"

namespace {

constexpr size_t kGlyphCacheLimit = 4096;   // distinct characters kept at once, per size
constexpr UINT kEtoOpaque = 0x0002;         // ExtTextOutW options
constexpr UINT kEtoClipped = 0x0004;

struct Glyph {
    int left, top;   // bitmap offset from the pen, top above the baseline
    int width, rows;
    int advance;
    std::vector<uint8_t> alpha;   // width x rows grey levels
};

struct Face {
    bool tried;
    FT_Library library;
    FT_Face face;   // null: no usable face
};

// The face at one pixel size.
struct Font {
    bool tried;
    int pixels;
    FT_Size size;   // of the face; null without one
    int ascent, descent, height;
    int averageWidth, maxWidth;
    std::unordered_map<char32_t, Glyph> glyphs;
};

Face g_face;
Font g_fonts[kSystemFontPixels * kMaxScale + 1];   // by physical pixel size

#ifdef __EMSCRIPTEN__
// The page carries the face in its file system, at one place, and has no
// fontconfig: that place is all there is to find.
constexpr const char* kKnownFontPath = "/fonts/DejaVuSans.ttf";

std::string MatchFontFile(int* index) {
    *index = 0;
    return kKnownFontPath;
}
#else
// Where fonts-dejavu-core installs the face. Opening it there spares the
// start the reading of fontconfig's whole configuration.
constexpr const char* kKnownFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// fontconfig is asked only when the face is not at its known path, so it is
// loaded only then: a start that finds the face there maps neither
// fontconfig nor the expat it brings. Once loaded it stays loaded, as its
// own state does.
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";

struct Fontconfig {
    decltype(&FcInit) init;
    decltype(&FcNameParse) nameParse;
    decltype(&FcConfigSubstitute) configSubstitute;
    decltype(&FcDefaultSubstitute) defaultSubstitute;
    decltype(&FcFontMatch) fontMatch;
    decltype(&FcPatternDestroy) patternDestroy;
    decltype(&FcPatternGetString) patternGetString;
    decltype(&FcPatternGetInteger) patternGetInteger;
};

template <typename Call>
bool Bind(void* library, const char* name, Call* call) {
    void* symbol = dlsym(library, name);
    *call = reinterpret_cast<Call>(symbol);
    return symbol != nullptr;
}

// False when the library or one of its calls is missing.
bool LoadFontconfig(Fontconfig* fc) {
    void* library = dlopen(kFontconfigLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    return Bind(library, "FcInit", &fc->init) && Bind(library, "FcNameParse", &fc->nameParse) &&
           Bind(library, "FcConfigSubstitute", &fc->configSubstitute) &&
           Bind(library, "FcDefaultSubstitute", &fc->defaultSubstitute) &&
           Bind(library, "FcFontMatch", &fc->fontMatch) && Bind(library, "FcPatternDestroy", &fc->patternDestroy) &&
           Bind(library, "FcPatternGetString", &fc->patternGetString) &&
           Bind(library, "FcPatternGetInteger", &fc->patternGetInteger);
}

std::string MatchFontFile(int* index) {
    std::string path;
    Fontconfig fc = {};
    if (!LoadFontconfig(&fc) || !fc.init()) return path;
    FcPattern* pattern = fc.nameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    if (!pattern) return path;
    fc.configSubstitute(nullptr, pattern, FcMatchPattern);
    fc.defaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = fc.fontMatch(nullptr, pattern, &result);
    fc.patternDestroy(pattern);
    if (!match) return path;
    FcChar8* file = nullptr;
    if (fc.patternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        path = reinterpret_cast<const char*>(file);
    if (fc.patternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    fc.patternDestroy(match);
    return path;
}
#endif

Face& TheFace() {
    Face& face = g_face;
    if (face.tried) return face;
    face.tried = true;
    if (FT_Init_FreeType(&face.library)) return face;
    // The file at the known path counts only if it holds the face asked for.
    if (!FT_New_Face(face.library, kKnownFontPath, 0, &face.face)) {
        if (face.face->family_name && std::string(face.face->family_name) == "DejaVu Sans" &&
            !(face.face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC)))
            return face;
        FT_Done_Face(face.face);
    }
    face.face = nullptr;
    int index = 0;
    std::string path = MatchFontFile(&index);
    if (path.empty() || FT_New_Face(face.library, path.c_str(), index, &face.face)) face.face = nullptr;
    return face;
}

// The face at a pixel size.
Font& FontAt(int pixels) {
    Font& f = g_fonts[pixels];
    if (f.tried) return f;
    f.tried = true;
    f.pixels = pixels;
    // Without a face: SYSTEM_FONT's 11/3/7/12 metrics, scaled.
    f.ascent = pixels;
    f.descent = (3 * pixels + 5) / 11;
    f.height = f.ascent + f.descent;
    f.averageWidth = (7 * pixels + 5) / 11;
    f.maxWidth = (12 * pixels + 5) / 11;
    FT_Face face = TheFace().face;
    if (!face || FT_New_Size(face, &f.size)) {
        f.size = nullptr;
        return f;
    }
    if (FT_Activate_Size(f.size) || FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels)) {
        FT_Done_Size(f.size);
        f.size = nullptr;
        return f;
    }
    const FT_Size_Metrics& m = f.size->metrics;
    f.ascent = (int)((m.ascender + 63) >> 6);
    f.descent = (int)((-m.descender + 63) >> 6);
    f.height = f.ascent + f.descent;
    f.maxWidth = (int)((m.max_advance + 63) >> 6);
    FT_UInt x = FT_Get_Char_Index(face, 'x');
    if (x && !FT_Load_Glyph(face, x, FT_LOAD_DEFAULT)) f.averageWidth = (int)((face->glyph->advance.x + 32) >> 6);
    return f;
}

// The characters the face is drawn for: code page 437 and Latin-1, Greek,
// general punctuation, arrows and the mathematical operators, and U+FFFD.
// Every other character draws as the face's missing-glyph box, whatever the
// face has, so the desktop shows what the page shows (its copy of the face
// holds these characters only, web.sh).
struct CoveredRange {
    char32_t first, last;
};

const CoveredRange kCovered[] = {
    {0x0000, 0x00FF}, {0x0370, 0x03FF}, {0x2000, 0x206F}, {0x2190, 0x22FF}, {0xFFFD, 0xFFFD}, {0, 0},
};

bool FaceCovers(char32_t c) {
    for (const CoveredRange* r = kCovered; r->last; r++)
        if (c >= r->first && c <= r->last) return true;
    if (c > 0xFFFF) return false;
    WCHAR unit = static_cast<WCHAR>(c);
    char byte = 0;
    BOOL usedDefault = FALSE;
    return WideCharToMultiByte(CP_OEMCP, 0, &unit, 1, &byte, 1, nullptr, &usedDefault) == 1 && !usedDefault;
}

int DeviceFontPixels(const DrawContext* dc) {
    int pixels = dc && dc->font ? dc->font->fontPixels : kSystemFontPixels;
    return std::clamp(pixels, kMinFontPixels, kSystemFontPixels);
}

// The font a context measures with: its selected font object's size.
Font& FontOf(const DrawContext* dc) { return FontAt(DeviceFontPixels(dc)); }

// The font its glyphs are drawn with on a target of that scale.
Font& InkFontOf(const DrawContext* dc, int scale) { return FontAt(DeviceFontPixels(dc) * scale); }

const Glyph& GlyphOf(Font& f, char32_t c) {
    auto it = f.glyphs.find(c);
    if (it != f.glyphs.end()) return it->second;
    if (f.glyphs.size() >= kGlyphCacheLimit) f.glyphs.clear();
    Glyph g = {};
    g.advance = f.averageWidth;
    FT_Face face = TheFace().face;
    if (f.size && !FT_Activate_Size(f.size)) {
        FT_UInt index = FaceCovers(c) ? FT_Get_Char_Index(face, c) : 0;
        if (!FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_RENDER) ||
            (index && !FT_Load_Glyph(face, 0, FT_LOAD_DEFAULT | FT_LOAD_RENDER))) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& b = slot->bitmap;
            g.advance = (int)((slot->advance.x + 32) >> 6);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            if ((b.pixel_mode == FT_PIXEL_MODE_GRAY || b.pixel_mode == FT_PIXEL_MODE_MONO) && b.buffer &&
                b.width <= 256 && b.rows <= 256) {
                g.width = (int)b.width;
                g.rows = (int)b.rows;
                g.alpha.resize((size_t)g.width * g.rows);
                for (int y = 0; y < g.rows; y++) {
                    const unsigned char* row =
                        b.pitch >= 0 ? b.buffer + (size_t)y * b.pitch : b.buffer + (size_t)(g.rows - 1 - y) * -b.pitch;
                    for (int x = 0; x < g.width; x++) {
                        uint8_t a = b.pixel_mode == FT_PIXEL_MODE_GRAY
                                        ? (uint8_t)(b.num_grays > 1 ? row[x] * 255 / (b.num_grays - 1) : row[x])
                                        : (uint8_t)((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0);
                        g.alpha[(size_t)y * g.width + x] = a;
                    }
                }
            }
        }
    }
    return f.glyphs.emplace(c, std::move(g)).first->second;
}

int RunWidth(Font& f, const WCHAR* text, int length) {
    int64_t width = 0;
    for (size_t i = 0; i < (size_t)length;) width += GlyphOf(f, Utf16Next(text, (size_t)length, &i)).advance;
    return (int)std::min<int64_t>(width, kCoordinateLimit);
}

inline uint32_t Blend(uint32_t fg, uint32_t bg, unsigned a) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
        out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Draw a run with its cell's top-left at logical (x, y), inside clip
// (surface coordinates, already within the target). dx, when given, holds
// the advance of each UTF-16 unit. underline: index of the unit to
// underline, or -1.
void DrawRun(DrawContext* dc, const DrawTarget& t, int x, int y, const WCHAR* text, int length, const int* dx,
             const RECT& clip, int underline) {
    Font& f = FontOf(dc);
    Font& inkFont = InkFontOf(dc, t.scale);
    const int64_t scale = t.scale;
    int64_t width = 0;
    if (dx) {
        for (int i = 0; i < length; i++) width += dx[i];
    } else {
        width = RunWidth(f, text, length);
    }
    int64_t sx = GdiClamped((int64_t)x + t.originX), sy = GdiClamped((int64_t)y + t.originY);
    RECT cell = {(LONG)(sx * scale), (LONG)(sy * scale), (LONG)(GdiClamped(sx + width) * scale),
                 (LONG)((sy + f.height) * scale)},
         touched = {};
    if (dc->bkMode == OPAQUE && IntersectRect(&cell, &cell, &clip)) {
        for (int row = cell.top; row < cell.bottom; row++)
            std::fill_n(t.pixels + (size_t)row * t.stride + cell.left, cell.right - cell.left, PixelOf(dc->bkColour));
        touched = cell;
    }
    uint32_t ink = PixelOf(dc->textColour);
    int64_t pen = sx;
    LONG baseline = (LONG)((sy + f.ascent) * scale);
    for (size_t i = 0; i < (size_t)length;) {
        size_t start = i;
        char32_t c = Utf16Next(text, (size_t)length, &i);
        int64_t advance = GlyphOf(f, c).advance;
        const Glyph& g = GlyphOf(inkFont, c);
        if (dx) {
            advance = 0;
            for (size_t k = start; k < i; k++) advance += dx[k];
        }
        LONG left = (LONG)(GdiClamped(pen) * scale + g.left);
        RECT box = {left, baseline - g.top, left + g.width, baseline - g.top + g.rows};
        RECT visible;
        if (IntersectRect(&visible, &box, &clip)) {
            for (int row = visible.top; row < visible.bottom; row++) {
                uint32_t* d = t.pixels + (size_t)row * t.stride;
                const uint8_t* a = g.alpha.data() + (size_t)(row - box.top) * g.width;
                for (int col = visible.left; col < visible.right; col++) {
                    unsigned level = a[col - box.left];
                    if (level) d[col] = level == 255 ? ink : Blend(ink, d[col], level);
                }
            }
            UnionRect(&touched, &touched, &visible);
        }
        if (underline >= 0 && start <= (size_t)underline && (size_t)underline < i) {
            RECT line = {(LONG)(GdiClamped(pen) * scale), (LONG)(baseline + scale),
                         (LONG)(GdiClamped(pen + advance) * scale), (LONG)(baseline + 2 * scale)};
            if (IntersectRect(&line, &line, &clip)) {
                for (int col = line.left; col < line.right; col++) t.pixels[(size_t)line.top * t.stride + col] = ink;
                UnionRect(&touched, &touched, &line);
            }
        }
        pen += advance;
    }
    GdiTouched(dc, t, touched);
}

int FontRunWidth(void* font, const char16_t* text, int length) {
    return RunWidth(*static_cast<Font*>(font), text, length);
}

// Split text into the lines DrawTextW shows: at line breaks unless single
// line, and with word breaks at spaces to fit maxWidth. A word wider than
// the line stays whole, unless DT_EDITCONTROL breaks it.
void SplitLines(Font& f, const std::u16string& text, UINT format, int maxWidth, std::vector<TextLine>* lines) {
    int n = (int)text.size();
    if (format & DT_SINGLELINE) {
        lines->push_back({0, n});
        return;
    }
    LineBreaking breaking = kBreakAtNewlines;
    if (format & DT_WORDBREAK) breaking = (format & DT_EDITCONTROL) ? kBreakInsideWords : kBreakAtSpaces;
    BreakTextLines(text.data(), n, maxWidth, breaking, FontRunWidth, &f, lines);
}

}   // namespace

int DrawTextW(HDC handle, LPCWSTR text, int length, LPRECT rect, UINT format) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || !rect) return 0;
    if (!text) length = 0;
    if (length < 0) length = lstrlenW(text);
    Font& f = FontOf(dc);
    bool calc = format & DT_CALCRECT;
    if (!calc) {
        dc->texts.emplace_back(text ? text : u"", (size_t)length);
        dc->drewText = true;
    }
    // '&' marks the next character as a mnemonic (underlined); "&&" is one '&'.
    std::u16string shown;
    shown.reserve(length);
    int underline = -1;
    for (int i = 0; i < length; i++) {
        if (text[i] == u'&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < length && text[i + 1] != u'&') {
                underline = (int)shown.size();
                continue;
            }
            i++;
            if (i >= length) break;
        }
        shown += text[i];
    }
    std::vector<TextLine> lines;
    SplitLines(f, shown, format, (int)std::max<int64_t>(0, (int64_t)rect->right - rect->left), &lines);
    int widest = 0;
    std::vector<int> widths(lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        widths[i] = RunWidth(f, shown.data() + lines[i].start, lines[i].length);
        widest = std::max(widest, widths[i]);
    }
    int total = (int)lines.size() * f.height;
    if (calc) {
        rect->right = (LONG)std::min<int64_t>((int64_t)rect->left + widest, INT32_MAX);
        rect->bottom = (LONG)std::min<int64_t>((int64_t)rect->top + total, INT32_MAX);
        return total;
    }
    int64_t y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            int64_t room = (int64_t)rect->bottom - rect->top - f.height;
            y = rect->top + (room >= 0 ? room / 2 : -((-room + 1) / 2));
        } else if (format & DT_BOTTOM) {
            y = (int64_t)rect->bottom - f.height;
        }
    }
    int result = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))
                     ? (int)std::clamp<int64_t>(y + f.height - rect->top, INT32_MIN, INT32_MAX)
                     : total;
    DrawTarget t;
    if (!GdiTarget(dc, &t)) return result;
    RECT clip = t.clip;
    if (!(format & DT_NOCLIP) && !GdiSurfaceRect(t, *rect, &clip)) return result;
    for (size_t i = 0; i < lines.size(); i++, y += f.height) {
        int64_t x = rect->left;
        if (format & DT_RIGHT)
            x = (int64_t)rect->right - widths[i];
        else if (format & DT_CENTER)
            x = rect->left + ((int64_t)rect->right - rect->left - widths[i]) / 2;
        const TextLine& l = lines[i];
        int mark = underline >= l.start && underline < l.start + l.length ? underline - l.start : -1;
        DrawRun(dc, t, GdiClamped(x), GdiClamped(y), shown.data() + l.start, l.length, nullptr, clip, mark);
    }
    return result;
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT length, const int* dx) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || (length && !text)) return FALSE;
    if (length > (1u << 24)) return FALSE;
    DrawTarget t;
    if (!GdiTarget(dc, &t)) return FALSE;
    RECT clip = t.clip, area;
    if (rect && (options & kEtoOpaque) && GdiSurfaceRect(t, *rect, &area)) {
        for (int row = area.top; row < area.bottom; row++)
            std::fill_n(t.pixels + (size_t)row * t.stride + area.left, area.right - area.left, PixelOf(dc->bkColour));
        GdiTouched(dc, t, area);
    }
    if (rect && (options & kEtoClipped) && !GdiSurfaceRect(t, *rect, &clip)) return TRUE;
    if (length) DrawRun(dc, t, x, y, text, (int)length, dx, clip, -1);
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int length, SIZE* size) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || !size || length < 0 || (length && !text)) return FALSE;
    Font& f = FontOf(dc);
    size->cx = RunWidth(f, text, length);
    size->cy = f.height;
    return TRUE;
}

BOOL GetTextMetricsW(HDC handle, TEXTMETRICW* metrics) {
    DrawContext* dc = GdiContext(handle);
    if (!dc || !metrics) return FALSE;
    Font& f = FontOf(dc);
    metrics->tmHeight = f.height;
    metrics->tmAscent = f.ascent;
    metrics->tmDescent = f.descent;
    metrics->tmInternalLeading = std::max(0, f.height - f.pixels);
    metrics->tmExternalLeading = 0;
    metrics->tmAveCharWidth = f.averageWidth;
    metrics->tmMaxCharWidth = f.maxWidth;
    return TRUE;
}
