// See keyboard_script.h.
#include "tests/support/keyboard_script.h"

#include <cstdio>
#include <sstream>

namespace {

// The legends of both layers by key index, spelt in ASCII.
const char* const kLegends[2][42] = {
    {"2ndF", "Up",  "Down", "Left", "Right", "BS", "CL", "Copy",  "(", ")",    "7", "8", "9", "/",
     "Cut",  "y^x", "STO>", "4",    "5",     "6",  "*",  "Paste", ",", "Lans", "1", "2", "3", "-",
     "2-16", "#",   "Exp",  "0",    ".",     "=",  "+",  "SPC",   "A", "B",    "C", "D", "E", "F"},
    {"2ndF", "Up",   "Down", "Start", "End",   "DEL", "CL", "Acp",   "<",  ">",  "sin", "asin", "log", "%",
     "==",   "sqrt", "<STO", "cos",   "acos",  "ln",  "&",  "!",     "$o", "pi", "tan", "atan", "exp", "^",
     "DRG",  "$b",   "pow",  "h",     "atan2", "~",   "|",  "Blank", "U",  "V",  "W",   "X",    "Y",   "Z"},
};

std::vector<bool> ReadBuiltIn() {
    std::vector<bool> black(240 * 240, false);
    int width = 0, height = 0;
    std::vector<bool> file = MonoBmpPixels(ReadFileBytes(VZ_KEYBOARD_BMP), &width, &height);
    return width == 240 && height == 240 ? file : black;
}

}   // namespace

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::vector<unsigned char> b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((unsigned char)c);
    fclose(f);
    return b;
}

std::vector<bool> MonoBmpPixels(const std::vector<unsigned char>& b, int* width, int* height) {
    *width = *height = 0;
    auto le = [&](size_t at) {
        return (uint32_t)(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24);
    };
    if (b.size() < 62 || b[0] != 'B' || b[1] != 'M' || (le(28) & 0xFFFF) != 1 || le(30) != 0) return {};
    int w = (int)le(18), h = (int)le(22);
    size_t offset = le(10), stride = ((size_t)w + 31) / 32 * 4;
    if (w <= 0 || h <= 0 || b.size() < offset + stride * h) return {};
    std::vector<bool> black((size_t)w * h, false);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            size_t row = offset + stride * (size_t)(h - 1 - y);   // bottom-up
            black[(size_t)y * w + x] = (b[row + x / 8] & (0x80 >> (x % 8))) == 0;
        }
    *width = w;
    *height = h;
    return black;
}

const KeyboardRect& KeyboardScreenRect() {
    static KeyboardRect rect = [] {
        KeyboardRect r;
        HeadlessResult run = RunHeadless(VZ_CALCULATOR_PATH, "print rect 1004\n");
        sscanf(run.out.c_str(), "rect: %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom);
        return r;
    }();
    return rect;
}

int KeyIndex(int layer, const std::string& legend) {
    for (int i = 0; i < 42; i++)
        if (legend == kLegends[layer][i]) return i;
    return -1;
}

std::string At(int x, int y) {
    const KeyboardRect& r = KeyboardScreenRect();
    return std::to_string(r.left + x) + " " + std::to_string(r.top + y);
}

std::string KeyCentre(int index) { return At(8 + 32 * (index % 7) + 16, 20 * (index / 7) + 10); }

std::string Keys(const std::string& legends) {
    std::istringstream in(legends);
    std::string legend, script;
    while (in >> legend) {
        int layer = 0;
        if (legend.size() > 2 && legend.compare(0, 2, "2:") == 0) {
            layer = 1;
            legend = legend.substr(2);
            script += "tap " + KeyCentre(0) + "\n";
        }
        int index = KeyIndex(layer, legend);
        if (index < 0) {
            script += "# no key " + legend + "\nnosuchverb\n";   // fails the run loudly
            continue;
        }
        script += "tap " + KeyCentre(index) + "\n";
    }
    return script;
}

HeadlessResult RunCalculator(const std::string& script, const std::string& dir, const HeadlessEnv& env) {
    return RunHeadless(VZ_CALCULATOR_PATH, script, dir, env);
}

KeyboardShot ReadKeyboardShot(const std::string& png) {
    KeyboardShot shot;
    Picture picture;
    if (!ReadPng(png, &picture)) return shot;
    const KeyboardRect& r = KeyboardScreenRect();
    if (r.left + 240 > picture.width || r.top + 120 > picture.height) return shot;
    shot.ok = true;
    shot.black.assign(240 * 120, false);
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 240; x++) {
            uint32_t p = picture.At(r.left + x, r.top + y) & 0xFFFFFF;
            if (p != 0 && p != 0xFFFFFF) shot.ok = false;
            shot.black[(size_t)y * 240 + x] = p == 0;
        }
    return shot;
}

KeyboardShot ShotFromScreen(const uint32_t* screen, int left, int top) {
    KeyboardShot shot;
    if (left < 0 || top < 0 || left + 240 > 240 || top + 120 > 320) return shot;
    shot.ok = true;
    shot.black.assign(240 * 120, false);
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 240; x++) {
            uint32_t p = screen[(size_t)(top + y) * 240 + left + x] & 0xFFFFFF;
            if (p != 0 && p != 0xFFFFFF) shot.ok = false;
            shot.black[(size_t)y * 240 + x] = p == 0;
        }
    return shot;
}

const std::vector<bool>& BuiltInBitmap() {
    static std::vector<bool> bitmap = ReadBuiltIn();
    return bitmap;
}

int CountMismatches(const KeyboardShot& shot, int layer, const std::vector<int>& invertedKeys, std::string* where) {
    int count = 0;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 240; x++) {
            bool black = BitmapBlack(x, y + 120 * layer);
            for (int key : invertedKeys) {
                int left = 8 + 32 * (key % 7), top = 20 * (key / 7);
                if (x >= left && x < left + 32 && y >= top && y < top + 20) black = !black;
            }
            if (shot.Black(x, y) != black) {
                if (count < 5 && where) *where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
                count++;
            }
        }
    return count;
}
