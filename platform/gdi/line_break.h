// Line breaking: where a text shown in a rectangle of a given width breaks
// into lines, and the text that shows a list of lines (too many of them
// with the middle ones given way to an ellipsis). Both are pure functions
// of the text and a width measure, so DrawTextW and the message box break
// the same text at the same places.
#pragma once

#include <string>
#include <vector>

// One line: UTF-16 units [start, start + length) of the text.
struct TextLine {
    int start, length;
};

enum LineBreaking {
    kBreakAtNewlines,    // lines end only at CR, LF and CR LF
    kBreakAtSpaces,      // and before a word that no longer fits; a word wider than the width stays whole
    kBreakInsideWords,   // and a word wider than the width breaks after '/', '\', '-' or '.', else anywhere
};

// The width of text[0, length): the sum of its characters' widths, and a
// surrogate pair is one character.
typedef int (*TextWidth)(void* context, const char16_t* text, int length);

// The lines of text[0, length) within maxWidth. A hard line (up to CR, LF
// or CR LF) becomes one line or more; the spaces where a hard line breaks
// belong to no line, and a final line break opens no empty line. A word
// wider than maxWidth (kBreakInsideWords) goes on from the words before it
// up to the last '/', '\', '-' or '.' that fits; when none fits, it starts
// a line of its own and, if none fits there either, breaks after the last
// character that fits (never between the two halves of a surrogate pair;
// one character at least). Its rest starts the next line.
void BreakTextLines(const char16_t* text, int length, int maxWidth, LineBreaking breaking, TextWidth width,
                    void* context, std::vector<TextLine>* lines);

// The lines joined by LF, which DrawTextW breaks at exactly those lines when
// each fits its width. With more lines than maxLines (at least 1), the middle
// ones give way to one line holding ellipsis: the first and the last lines
// stay, the first half the larger.
std::u16string JoinTextLines(const char16_t* text, const std::vector<TextLine>& lines, int maxLines,
                             const char16_t* ellipsis);
