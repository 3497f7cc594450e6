// The on-screen keyboard's picture (bitmap 2001) as one source for the two
// that use it: the generator that draws it (tools/mkkeyboard.cpp) and the
// keyboard window that blits and hit-tests its cells (ui/keyboard.cpp).
//
// The bitmap is 240 x 240 pixels: two layers of 120 rows (layer 0 above,
// layer 1, shown while 2ndF is on, below), each a grid of 7 x 6 keys of
// 32 x 20 pixels from x = 8. Keys are numbered row x 7 + column.
#pragma once

constexpr int kKeyboardWidth = 240;
constexpr int kKeyboardHeight = 240;
constexpr int kKeyboardLayerHeight = 120;   // layer 1 starts at this row
constexpr int kKeyColumns = 7;
constexpr int kKeyRows = 6;
constexpr int kKeyCount = kKeyColumns * kKeyRows;
constexpr int kKeyWidth = 32;
constexpr int kKeyHeight = 20;
constexpr int kKeyGridLeft = 8;
constexpr int kKeyGridRight = kKeyGridLeft + kKeyColumns * kKeyWidth;   // exclusive

static_assert(kKeyGridRight <= kKeyboardWidth, "the grid fits the bitmap's width");
static_assert(kKeyRows * kKeyHeight == kKeyboardLayerHeight, "a layer is its rows of keys");
static_assert(2 * kKeyboardLayerHeight == kKeyboardHeight, "the bitmap is its two layers");

// How a legend is drawn.
enum KeyLegendShape {
    kLegendText,            // the text in the sans face
    kLegendTriangleLeft,    // a filled triangle pointing left
    kLegendTriangleRight,   // and right
    kLegendBarLeft,         // a bar with a left triangle's point against it: to the start
    kLegendRightBar,        // a right triangle's point against a bar: to the end
    kLegendPower,           // "y" with a raised "x"
    kLegendBlank,
};

struct KeyLegend {
    KeyLegendShape shape;
    const char* text;   // UTF-8, for kLegendText
    int size = 0;       // pixel size to start from; 0: the usual one
};

// The pixel size of every word legend (more than one character), so that
// the keys read as a set: the largest at which each word fits its key at
// scale 1 (the keyboard picture's test checks that it still is).
constexpr int kLegendWordSize = 10;

// The point and the comma (and, less so, the caret and the tilde) are drawn
// larger than the other glyphs: at the usual size they are a few pixels of
// ink.
constexpr int kLegendMarkSize = 24;

// The legends of both layers, by key index, one keyboard row a line.
// clang-format off
inline constexpr KeyLegend kKeyLegends[2][kKeyCount] = {
    {
        {kLegendText, "2ndF"}, {kLegendText, "\u2191"}, {kLegendText, "\u2193"}, {kLegendTriangleLeft, ""},
            {kLegendTriangleRight, ""}, {kLegendText, "BS"}, {kLegendText, "CL"},
        {kLegendText, "Copy"}, {kLegendText, "("}, {kLegendText, ")"}, {kLegendText, "7"},
            {kLegendText, "8"}, {kLegendText, "9"}, {kLegendText, "\u00f7"},
        {kLegendText, "Cut"}, {kLegendPower, ""}, {kLegendText, "STO>"}, {kLegendText, "4"},
            {kLegendText, "5"}, {kLegendText, "6"}, {kLegendText, "\u00d7"},
        {kLegendText, "Paste"}, {kLegendText, ",", kLegendMarkSize}, {kLegendText, "Lans"}, {kLegendText, "1"},
            {kLegendText, "2"}, {kLegendText, "3"}, {kLegendText, "\u2212"},
        {kLegendText, "2-16"}, {kLegendText, "#"}, {kLegendText, "Exp"}, {kLegendText, "0"},
            {kLegendText, ".", kLegendMarkSize}, {kLegendText, "="}, {kLegendText, "+"},
        {kLegendText, "SPC"}, {kLegendText, "A"}, {kLegendText, "B"}, {kLegendText, "C"},
            {kLegendText, "D"}, {kLegendText, "E"}, {kLegendText, "F"},
    },
    {
        {kLegendText, "2ndF"}, {kLegendText, "\u2191"}, {kLegendText, "\u2193"}, {kLegendBarLeft, ""},
            {kLegendRightBar, ""}, {kLegendText, "DEL"}, {kLegendText, "CL"},
        {kLegendText, "Acp"}, {kLegendText, "<"}, {kLegendText, ">"}, {kLegendText, "sin"},
            {kLegendText, "asin"}, {kLegendText, "log"}, {kLegendText, "%"},
        {kLegendText, "="}, {kLegendText, "\u221a"}, {kLegendText, "<STO"}, {kLegendText, "cos"},
            {kLegendText, "acos"}, {kLegendText, "ln"}, {kLegendText, "&"},
        {kLegendText, "!"}, {kLegendText, "$o"}, {kLegendText, "pi"}, {kLegendText, "tan"},
            {kLegendText, "atan"}, {kLegendText, "exp"}, {kLegendText, "^", 20},
        {kLegendText, "DRG"}, {kLegendText, "$b"}, {kLegendText, "pow"}, {kLegendText, "h"},
            {kLegendText, "atan2"}, {kLegendText, "~", 18}, {kLegendText, "|"},
        {kLegendBlank, ""}, {kLegendText, "U"}, {kLegendText, "V"}, {kLegendText, "W"},
            {kLegendText, "X"}, {kLegendText, "Y"}, {kLegendText, "Z"},
    },
};
// clang-format on

// The spoken name of each legend, by layer and key index as kKeyLegends:
// what a screen reader says for the key. Digits, letters, function names
// and the clipboard words are themselves; every other legend is said in
// words, and no two keys of a layer share a name.
// clang-format off
inline constexpr const char* kKeySpokenNames[2][kKeyCount] = {
    {
        "second function", "history up", "history down", "left", "right", "backspace", "clear",
        "Copy", "open parenthesis", "close parenthesis", "7", "8", "9", "divide",
        "Cut", "y to the power x", "store right", "4", "5", "6", "multiply",
        "Paste", "comma", "last answer", "1", "2", "3", "minus",
        "display base", "hex prefix", "exponent", "0", "point", "evaluate", "plus",
        "space", "A", "B", "C", "D", "E", "F",
    },
    {
        "second function", "history up", "history down", "to start", "to end", "delete", "clear",
        "copy answer", "less than", "greater than", "sin", "asin", "log", "modulo",
        "equals sign", "square root", "store left", "cos", "acos", "ln", "bitwise and",
        "not", "octal prefix", "pi", "tan", "atan", "exp", "exclusive or",
        "angle mode", "binary prefix", "pow", "h", "atan2", "bitwise not", "bitwise or",
        "space", "U", "V", "W", "X", "Y", "Z",
    },
};
// clang-format on
