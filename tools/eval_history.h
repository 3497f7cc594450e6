// The interactive session's line history on disk: plain lines, oldest
// first, in $XDG_STATE_HOME/vazuvevo2/eval_history.
#pragma once

#include <string>
#include <vector>

constexpr int kHistoryLines = 1000;          // kept, the newest
constexpr size_t kHistoryLineBytes = 4096;   // a longer line is damage

// What damage HistoryParse found: the reason in words, and the line (from
// 1) it lies on, 0 when it is the whole file's.
struct HistoryDamage {
    const char* why;
    long line;
};

// The file's text as its lines, oldest first, the newest kHistoryLines
// kept; false, with *damage said, for a text no save writes.
bool HistoryParse(const char* text, size_t size, std::vector<std::string>* lines, HistoryDamage* damage);

// The file's path; empty when the user has no home folder to keep it in.
std::string HistoryFilePath();

// The newest kHistoryLines lines of the file at path, oldest first. A
// missing file gives none; a damaged or unreadable one gives none and one
// line on stderr.
std::vector<std::string> HistoryFileLoad(const std::string& path);

// Writes the newest kHistoryLines lines to path through a temporary file of
// mode 0600 renamed over it, making its folder when needed; false, with one
// line on stderr, when that fails (the old file is then left as it was).
bool HistoryFileSave(const std::string& path, const std::vector<std::string>& lines);
