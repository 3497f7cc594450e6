// The environment's table and what is told of it: the accessor reads what
// the table names; --help of each program shows the entries it reads; the
// README's table and each manual page's ENVIRONMENT section name every
// variable their program reads, with the values the table gives, and none
// it does not read. The texts are read from the source tree.
#include "platform/core/environment.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = static_cast<int>(EnvName::kCount);

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(VZ_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in) << relative;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs of white space as one space, none at the ends.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The variable names a text spells: its runs of capitals, digits and "_"
// that begin with a capital and hold a "_" or are a table's name.
std::set<std::string> NamesIn(const std::string& text) {
    std::set<std::string> names;
    for (size_t i = 0; i < text.size();) {
        if (!std::isupper(static_cast<unsigned char>(text[i]))) {
            i++;
            continue;
        }
        size_t end = i;
        while (end < text.size() && (std::isupper(static_cast<unsigned char>(text[end])) ||
                                     std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            end++;
        bool wordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        bool wordEnd = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        if (wordStart && wordEnd && end - i > 1) names.insert(text.substr(i, end - i));
        i = end;
    }
    return names;
}

std::string RunCommand(const std::string& command, int* status) {
    FILE* p = popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr) << command;
    std::string out;
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    int raw = pclose(p);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// ---------------------------------------------------------------- the manual pages

// One line of a manual page as its reader sees the text: the arguments of
// a font request joined (by spaces for .B and .I, without for the
// alternating ones such as .BR), other requests as nothing, and the
// escapes the pages use as their characters.
std::string ManLineText(const std::string& line) {
    std::string text;
    if (!line.empty() && line[0] == '.') {
        size_t cut = line.find(' ');
        std::string request = line.substr(1, cut == std::string::npos ? std::string::npos : cut - 1);
        if (cut == std::string::npos) return "";
        std::vector<std::string> args;
        std::string arg;
        bool quoted = false, inArg = false;
        for (size_t i = cut + 1; i < line.size(); i++) {
            char c = line[i];
            if (c == '"') {
                quoted = !quoted;
                inArg = true;
            } else if (c == ' ' && !quoted) {
                if (inArg) args.push_back(arg);
                arg.clear();
                inArg = false;
            } else {
                arg += c;
                inArg = true;
            }
        }
        if (inArg) args.push_back(arg);
        const char* joiner;
        if (request == "B" || request == "I")
            joiner = " ";
        else if (request == "BR" || request == "RB" || request == "IR" || request == "RI" || request == "BI" ||
                 request == "IB")
            joiner = "";
        else
            return "";
        for (size_t i = 0; i < args.size(); i++) text += (i ? joiner : "") + args[i];
    } else {
        text = line;
    }
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char e = text[++i];
        if (e == '-' || e == ' ' || e == '.')
            out += e == ' ' ? ' ' : e;
        else if (e == 'e')
            out += '\\';
        else if (e == '&')
            continue;
        else if (e == 'f')
            i++;   // a font change: \fB, \fR
        else if (e == '(' && i + 2 < text.size()) {
            std::string glyph = text.substr(i + 1, 2);
            i += 2;
            out += glyph == "mu" ? "x" : glyph == "dq" ? "\"" : glyph == "->" ? "->" : "-";
        } else {
            out += e;
        }
    }
    return out;
}

struct ManEntry {
    std::string tag;    // the .TP entry's tag line, as text
    std::string body;   // what follows it, to the next entry, squeezed
};

// The .TP entries of a manual page's ENVIRONMENT section. An entry's first
// sentence says the values the variable takes.
std::vector<ManEntry> ManEnvironment(const std::string& page) {
    std::vector<ManEntry> entries;
    bool inSection = false, tagNext = false, inEntry = false;
    for (const std::string& line : Lines(page)) {
        if (line.rfind(".SH", 0) == 0) {
            inSection = line == ".SH ENVIRONMENT";
            inEntry = false;
            continue;
        }
        if (!inSection) continue;
        if (line == ".TP") {
            tagNext = true;
            inEntry = false;
        } else if (tagNext) {
            entries.push_back(ManEntry{ManLineText(line), ""});
            tagNext = false;
            inEntry = true;
        } else if (line == ".PP") {
            inEntry = false;
        } else if (inEntry) {
            entries.back().body += " " + ManLineText(line);
        }
    }
    for (ManEntry& e : entries) e.body = Squeezed(e.body);
    return entries;
}

void ExpectManPageTellsItsEnvironment(const char* page, unsigned reader) {
    SCOPED_TRACE(page);
    std::vector<ManEntry> entries = ManEnvironment(ReadSource(page));
    ASSERT_FALSE(entries.empty()) << "no ENVIRONMENT entries";
    std::set<std::string> read;
    for (const EnvEntry& e : kEnvironment) {
        if ((e.readers & reader) == 0) continue;
        read.insert(e.variable);
        const ManEntry* found = nullptr;
        for (const ManEntry& m : entries)
            if (NamesIn(m.tag).count(e.variable)) found = &m;
        if (!found) {
            ADD_FAILURE() << e.variable << " has no entry";
            continue;
        }
        std::string first = found->body.substr(0, found->body.find(". "));
        EXPECT_TRUE(Contains(Lower(first), Lower(e.values)))
            << e.variable << ": its entry's first sentence does not say \"" << e.values << "\": " << found->body;
    }
    for (const ManEntry& m : entries)
        for (const std::string& name : NamesIn(m.tag))
            EXPECT_TRUE(read.count(name)) << "the entry " << m.tag << " names " << name << ", which it does not read";
}

// ---------------------------------------------------------------- the README

struct ReadmeRow {
    std::set<std::string> variables;   // the names in its first cell
    std::string readBy;
    std::string what;   // backquotes taken out; it begins with the values
};

std::vector<ReadmeRow> ReadmeEnvironment(const std::string& readme) {
    std::vector<ReadmeRow> rows;
    bool inSection = false;
    for (const std::string& line : Lines(readme)) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## Environment";
            continue;
        }
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        std::string cellsText = line.substr(0, line.find_last_not_of(" |") + 1);
        std::vector<std::string> cells;
        size_t start = 1;
        for (size_t bar; (bar = cellsText.find(" | ", start)) != std::string::npos; start = bar + 3)
            cells.push_back(cellsText.substr(start, bar - start));
        cells.push_back(cellsText.substr(start));
        EXPECT_EQ(cells.size(), 3u) << line;
        if (cells.size() != 3) continue;
        ReadmeRow row;
        for (size_t tick = cells[0].find('`'); tick != std::string::npos;) {
            size_t close = cells[0].find('`', tick + 1);
            if (close == std::string::npos) break;
            row.variables.insert(cells[0].substr(tick + 1, close - tick - 1));
            tick = cells[0].find('`', close + 1);
        }
        row.readBy = cells[1];
        for (char c : cells[2])
            if (c != '`') row.what += c;
        rows.push_back(row);
    }
    return rows;
}

// ---------------------------------------------------------------- the tests

TEST(EnvironmentTable, EachEntryIsWholeAndNamedOnce) {
    std::set<std::string> names;
    for (int i = 0; i < kEntries; i++) {
        const EnvEntry& e = kEnvironment[i];
        SCOPED_TRACE(e.variable);
        EXPECT_EQ(static_cast<int>(e.name), i);
        EXPECT_EQ(&EnvironmentEntry(e.name), &e);
        EXPECT_TRUE(names.insert(e.variable).second) << "twice";
        EXPECT_EQ(NamesIn(e.variable), std::set<std::string>{e.variable});
        EXPECT_NE(e.readers & (kReadByCalculator | kReadByEval), 0u);
        EXPECT_EQ(e.readers & ~(kReadByCalculator | kReadByEval), 0u);
        EXPECT_GT(std::string(e.values).size(), 0u);
        EXPECT_GT(std::string(e.help).size(), 0u);
        EXPECT_FALSE(Contains(e.help, "\n") || Contains(e.values, "\n"));
    }
}

TEST(EnvironmentTable, TheAccessorReadsTheNamedVariable) {
    for (const EnvEntry& e : kEnvironment) {
        std::string saved = getenv(e.variable) ? getenv(e.variable) : "";
        bool wasSet = getenv(e.variable) != nullptr;
        ASSERT_EQ(setenv(e.variable, (std::string("v-") + e.variable).c_str(), 1), 0);
        ASSERT_NE(EnvironmentValue(e.name), nullptr) << e.variable;
        EXPECT_EQ(std::string(EnvironmentValue(e.name)), std::string("v-") + e.variable);
        ASSERT_EQ(setenv(e.variable, "", 1), 0);
        ASSERT_NE(EnvironmentValue(e.name), nullptr) << e.variable << ": empty is a value";
        EXPECT_STREQ(EnvironmentValue(e.name), "");
        unsetenv(e.variable);
        EXPECT_EQ(EnvironmentValue(e.name), nullptr) << e.variable;
        if (wasSet) setenv(e.variable, saved.c_str(), 1);
    }
}

// Each program's --help shows each entry it reads whole (name, values,
// help), within 80 columns, and no entry of the other program alone.
TEST(EnvironmentHelp, EachProgramShowsTheEntriesItReads) {
    const struct {
        const char* program;
        unsigned reader;
    } kPrograms[] = {{VZ_CALCULATOR_PATH, kReadByCalculator | kReadByEval}, {VZ_EVAL_PATH, kReadByEval}};
    for (const auto& p : kPrograms) {
        SCOPED_TRACE(p.program);
        int status = -1;
        std::string out = RunCommand(std::string(p.program) + " --help", &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(Contains(out, EnvironmentHelpText(p.reader)));
        for (const std::string& line : Lines(out)) EXPECT_LE(line.size(), 80u) << line;
        std::string squeezed = Squeezed(out);
        for (const EnvEntry& e : kEnvironment) {
            bool shown = Contains(out, std::string("\n  ") + e.variable + " ");
            EXPECT_EQ(shown, (e.readers & p.reader) != 0) << e.variable;
            if (shown) {
                EXPECT_TRUE(Contains(squeezed, Squeezed(std::string(e.variable) + " " + e.values + " " + e.help)))
                    << e.variable;
            }
        }
    }
}

TEST(EnvironmentDocs, TheReadmeTableHasEveryVariableWithItsValuesAndReaders) {
    std::vector<ReadmeRow> rows = ReadmeEnvironment(ReadSource("README.md"));
    ASSERT_FALSE(rows.empty()) << "no table under ## Environment";
    std::set<std::string> table;
    for (const EnvEntry& e : kEnvironment) {
        SCOPED_TRACE(e.variable);
        table.insert(e.variable);
        const ReadmeRow* found = nullptr;
        for (const ReadmeRow& r : rows)
            if (r.variables.count(e.variable)) found = &r;
        if (!found) {
            ADD_FAILURE() << "no row";
            continue;
        }
        EXPECT_EQ(Lower(found->what).rfind(Lower(e.values), 0), 0u)
            << "the row does not begin with \"" << e.values << "\": " << found->what;
        EXPECT_EQ(Contains(found->readBy, "`vazuvevo2`"), (e.readers & kReadByCalculator) != 0) << found->readBy;
        EXPECT_EQ(Contains(found->readBy, "`vazuvevo2-eval"), (e.readers & kReadByEval) != 0) << found->readBy;
    }
    for (const ReadmeRow& r : rows)
        for (const std::string& name : r.variables) EXPECT_TRUE(table.count(name)) << name << " is read by neither";
}

TEST(EnvironmentDocs, TheCalculatorsManualPageTellsWhatItReads) {
    ExpectManPageTellsItsEnvironment("res/vazuvevo2.1", kReadByCalculator);
}

TEST(EnvironmentDocs, TheEvaluatorsManualPageTellsWhatItReads) {
    ExpectManPageTellsItsEnvironment("tools/vazuvevo2-eval.1", kReadByEval);
}

// The page reader above, on a table of lines the pages use.
TEST(EnvironmentDocs, ManLinesReadAsTheirText) {
    const struct {
        const char* line;
        const char* text;
    } kCases[] = {
        {".B VAZUVEVO2_SCALE", "VAZUVEVO2_SCALE"},
        {".BR x11 \", \" wayland \" or \" headless", "x11, wayland or headless"},
        {".RI ( vazuvevo2/registry.reg", "(vazuvevo2/registry.reg"},
        {".B \"print message\"", "print message"},
        {"from 1 to 8, 2 \\(mu max(1, round(Xft.dpi / 96))", "from 1 to 8, 2 x max(1, round(Xft.dpi / 96))"},
        {".RI $TMPDIR/vazuvevo2\\- UID", "$TMPDIR/vazuvevo2-UID"},
        {"at 150\\ % a", "at 150 % a"},
        {".TP", ""},
        {".IP", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(ManLineText(c.line), c.text) << c.line;
}

}   // namespace
