// The interactive session's history file (eval_history.h). The file is the
// session's own: read once at the start, replaced whole at the end, so a
// reader never sees half of it and a crash leaves the old one. Lines are
// kept as typed; damage is what no save writes: a NUL byte, a line longer
// than any the editor hands over, a last line without its newline (a file
// cut short), a file too large to be the newest kHistoryLines lines.
#include "tools/eval_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/user_folders.h"
#include "tools/eval_cli.h"

namespace {

constexpr off_t kHistoryFileMost = static_cast<off_t>(kHistoryLines) * (kHistoryLineBytes + 1);

void SayDamaged(const std::string& path, const char* why, long line) {
    if (line > 0)
        std::fprintf(stderr,
                     "%s: the history file %s is damaged (%s on line %ld); it is not read, and is replaced "
                     "when the session ends\n",
                     kProgram, path.c_str(), why, line);
    else
        std::fprintf(stderr,
                     "%s: the history file %s is damaged (%s); it is not read, and is replaced when the "
                     "session ends\n",
                     kProgram, path.c_str(), why);
}

// The whole file into text; false, having said why, when it can't be read.
bool ReadWhole(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            std::fprintf(stderr, "%s: cannot read the history file %s (%s)\n", kProgram, path.c_str(),
                         std::strerror(errno));
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        SayDamaged(path, "not a regular file", 0);
        ok = false;
    } else if (ok && info.st_size > kHistoryFileMost) {
        SayDamaged(path, "too large", 0);
        ok = false;
    }
    if (ok) {
        text->resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < text->size()) {
            ssize_t n = read(fd, text->data() + got, text->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text->resize(got);
    }
    close(fd);
    return ok;
}

}   // namespace

std::string HistoryFilePath() {
    std::string state = UserBaseFolder(EnvName::kXdgStateHome, ".local/state");
    return state.empty() ? state : state + "/vazuvevo2/eval_history";
}

bool HistoryParse(const char* text, size_t size, std::vector<std::string>* lines, HistoryDamage* damage) {
    lines->clear();
    if (size > static_cast<size_t>(kHistoryFileMost)) {
        *damage = {"too large", 0};
        return false;
    }
    if (size > 0 && text[size - 1] != '\n') {
        *damage = {"cut short: no newline at its end", 0};
        return false;
    }
    long number = 0;
    for (const char* start = text; start < text + size;) {
        const char* end = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(text + size - start)));
        assert(end != nullptr);   // the text ends in a newline
        ++number;
        size_t length = static_cast<size_t>(end - start);
        if (length > kHistoryLineBytes) {
            *damage = {"a line too long", number};
            lines->clear();
            return false;
        }
        if (std::memchr(start, 0, length) != nullptr) {
            *damage = {"a NUL byte", number};
            lines->clear();
            return false;
        }
        lines->emplace_back(start, length);
        start = end + 1;
    }
    if (lines->size() > static_cast<size_t>(kHistoryLines)) lines->erase(lines->begin(), lines->end() - kHistoryLines);
    return true;
}

std::vector<std::string> HistoryFileLoad(const std::string& path) {
    std::vector<std::string> lines;
    std::string text;
    if (!ReadWhole(path, &text)) return lines;
    HistoryDamage damage;
    if (!HistoryParse(text.data(), text.size(), &lines, &damage)) SayDamaged(path, damage.why, damage.line);
    return lines;
}

bool HistoryFileSave(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    size_t first = lines.size() > static_cast<size_t>(kHistoryLines) ? lines.size() - kHistoryLines : 0;
    for (size_t i = first; i < lines.size(); ++i) {
        if (lines[i].size() > kHistoryLineBytes) continue;   // never written, so never damage
        text += lines[i];
        text += '\n';
    }
    MakeUserFolders(path.substr(0, path.rfind('/')));
    if (ReplaceFileWhole(path, text)) return true;
    std::fprintf(stderr, "%s: cannot save the history file %s (%s)\n", kProgram, path.c_str(), std::strerror(errno));
    return false;
}
