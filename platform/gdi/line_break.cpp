// Line breaking (line_break.h): greedy, a hard line at a time, one word
// after another. A word is its leading spaces and the characters up to the
// next space; it joins the line when the line's width with it stays within
// the width. A line already holding a word ends before one that does not
// fit. A word that does not fit even on a line of its own stays whole
// (kBreakAtSpaces, as DrawTextW's DT_WORDBREAK) or, with kBreakInsideWords
// (for texts such as file paths), fills the line it meets up to its last
// '/', '\', '-' or '.' that fits, and goes on at the start of the next
// line; only where no such character fits on a whole line does it break
// between any two characters.
#include "platform/gdi/line_break.h"

#include <cassert>

#include "platform/core/utf16.h"

namespace {

bool IsNewline(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsBreakAfter(char16_t c) { return c == u'/' || c == u'\\' || c == u'-' || c == u'.'; }

// The length of the character at text[i] (before end): 2 for a surrogate pair.
int CharLength(const char16_t* text, int i, int end) { return Utf16PairAt(text, (size_t)end, (size_t)i) ? 2 : 1; }

// The end of the part of text[start, end) that fits in room and ends the
// line: after the last '/', '\', '-' or '.' of the word [word, end) that
// fits; else, on a line that is empty so far, after the last character
// that fits, or the first character when none does; else start: nothing,
// the word goes to the next line.
int PieceEnd(const char16_t* text, int start, int word, int end, int room, bool emptyLine, TextWidth width,
             void* context) {
    int fits = start, breakAfter = start, used = 0;
    for (int i = start; i < end;) {
        int n = CharLength(text, i, end);
        used += width(context, text + i, n);
        if (used > room) break;
        i += n;
        fits = i;
        if (i > word && IsBreakAfter(text[i - 1])) breakAfter = i;
    }
    if (breakAfter > start) return breakAfter;
    if (!emptyLine) return start;
    return fits > start ? fits : start + CharLength(text, start, end);
}

}   // namespace

void BreakTextLines(const char16_t* text, int length, int maxWidth, LineBreaking breaking, TextWidth width,
                    void* context, std::vector<TextLine>* lines) {
    assert(length >= 0 && (length == 0 || text));
    int pos = 0;
    for (;;) {
        int end = pos;
        while (end < length && !IsNewline(text[end])) end++;
        // One hard line [pos, end).
        int lineStart = pos;
        do {
            int lineEnd = lineStart, used = 0;
            if (breaking == kBreakAtNewlines) lineEnd = end;
            for (int i = lineStart; lineEnd < end;) {
                int word = i;
                while (word < end && text[word] == u' ') word++;
                int j = word;
                while (j < end && text[j] != u' ') j++;
                int w = width(context, text + i, j - i);
                if (used + w <= maxWidth || (lineEnd == lineStart && breaking != kBreakInsideWords)) {
                    used += w;
                    lineEnd = i = j;
                    continue;
                }
                // A word too wide for any line fills this one as far as it can.
                if (breaking == kBreakInsideWords && width(context, text + word, j - word) > maxWidth)
                    lineEnd = PieceEnd(text, i, word, j, maxWidth - used, lineEnd == lineStart, width, context);
                break;
            }
            lines->push_back({lineStart, lineEnd - lineStart});
            lineStart = lineEnd;
            while (lineStart < end && text[lineStart] == u' ') lineStart++;
        } while (lineStart < end);
        if (end >= length) break;
        pos = end + (text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n' ? 2 : 1);
        if (pos >= length) break;
    }
}

std::u16string JoinTextLines(const char16_t* text, const std::vector<TextLine>& lines, int maxLines,
                             const char16_t* ellipsis) {
    assert(maxLines >= 1);
    const int count = (int)lines.size();
    // Lines [head, count - tail) give way to the ellipsis, when there are too many.
    const int tail = count > maxLines ? (maxLines - 1) / 2 : 0;
    const int head = count > maxLines ? maxLines - 1 - tail : count;
    std::u16string joined;
    for (int i = 0; i < count; i++) {
        if (i > head && i < count - tail) continue;
        if (i > 0) joined += u'\n';
        if (i == head && head < count - tail)
            joined += ellipsis;
        else
            joined.append(text + lines[(size_t)i].start, (size_t)lines[(size_t)i].length);
    }
    return joined;
}
