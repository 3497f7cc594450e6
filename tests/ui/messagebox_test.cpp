// Message boxes whose text holds a word wider than the box, as a user meets
// one: a damaged registry file at a long path, named twice in its box (the
// file and where it was moved). The box grows down to the menu bar and
// shows both paths whole, broken at '/', '-' and '.'; its picture matches
// committed reference shots at scales 1 and 2. A path so long that the text
// is taller than the screen leaves the first and the last lines with an
// ellipsis between, while the box's own text and the standard-error line
// stay whole.
//
// The shots must not depend on where a test's folder lies, so the registry
// file lives under one fixed folder in /tmp, which a lock keeps to one test
// at a time. VZ_UPDATE_BOX_SHOTS=1 writes the reference shots afresh
// instead of comparing them.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/png_read.h"
#include "tests/ui/script_cases.h"

namespace {

const char kFolder[] = "/tmp/vazuvevo2-long-path-box";
const char kLock[] = "/tmp/vazuvevo2-long-path-box.lock";
constexpr int kTopBarBottom = 26;
constexpr int kMenuBarTop = 320 - 26;

// The fixed folder, for one test at a time; emptied on both sides.
struct FixedFolder {
    int lock = open(kLock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    FixedFolder() {
        EXPECT_GE(lock, 0) << kLock;
        if (lock >= 0) {
            EXPECT_EQ(flock(lock, LOCK_EX), 0);
        }
        HeadlessRemoveDir(kFolder);
    }
    ~FixedFolder() {
        HeadlessRemoveDir(kFolder);
        if (lock >= 0) close(lock);
    }
};

// A path of `length` characters under the fixed folder, with no space:
// folders named as settings folders are, the file "registry.reg" last.
std::string LongRegistryPath(size_t length) {
    const std::string file = "/registry.reg";
    std::string path = kFolder;
    const char* const names[] = {"/home.config", "/vazuvevo2-settings", "/a-rather-long-folder.name"};
    for (int i = 0; path.size() + file.size() < length; i++) path += names[i % 3];
    path.resize(length - file.size());
    if (path.back() == '/') path.back() = 'x';
    return path + file;
}

void WriteDamagedRegistry(const std::string& path) {
    ASSERT_EQ(std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
    std::remove((path + ".bad").c_str());
    std::ofstream(path) << "not a registry\n";
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line of the accessibility tree that starts with prefix, or "".
std::string TreeLine(const std::string& out, const std::string& prefix) {
    for (const std::string& line : LinesOf(out))
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

// A quoted field of a tree line: name="..." or, for an empty key, the name.
std::string Field(const std::string& line, const std::string& key) {
    std::string open = key.empty() ? " \"" : " " + key + "=\"";
    size_t start = line.find(open);
    if (start == std::string::npos) return "";
    start += open.size();
    std::string value;
    for (size_t i = start; i < line.size() && line[i] != '"'; i++) {
        if (line[i] == '\\' && i + 1 < line.size()) i++;
        value += line[i] == 'n' && line[i - 1] == '\\' ? '\n' : line[i];
    }
    return value;
}

struct Bounds {
    int x = -1, y = -1, width = -1, height = -1;
};

Bounds BoundsOf(const std::string& line) {
    Bounds b;
    size_t at = line.find(" bounds=");
    if (at != std::string::npos) std::sscanf(line.c_str() + at, " bounds=%d,%d,%d,%d", &b.x, &b.y, &b.width, &b.height);
    return b;
}

struct BoxRun {
    HeadlessResult run;
    std::string message;   // what "print message" said
    std::string alert;     // the tree's line of the box
    std::string label;     // the tree's line of its text
};

BoxRun OpenBox(const std::string& registry, int scale, const std::string& shot) {
    RunDir dir;
    BoxRun box;
    box.run =
        RunHeadless(VZ_CALCULATOR_PATH, "print message\nprint a11y\n" + (shot.empty() ? "" : "shot " + shot + "\n"),
                    dir.path, {{"VAZUVEVO2_REGISTRY", registry}, {"VAZUVEVO2_SCALE", std::to_string(scale)}});
    std::string said = TreeLine(box.run.out, "message: ");
    box.message = said.empty() ? "" : said.substr(9);
    box.alert = TreeLine(box.run.out, "alert ");
    box.label = TreeLine(box.run.out, "  label ");
    return box;
}

class LongPathBoxTest : public ::testing::TestWithParam<int> {};

TEST_P(LongPathBoxTest, ShowsBothPathsWholeAndMatchesItsReferenceShot) {
    const int scale = GetParam();
    FixedFolder folder;
    const std::string registry = LongRegistryPath(200);
    ASSERT_EQ(registry.size(), 200u);
    ASSERT_EQ(registry.find(' '), std::string::npos);
    WriteDamagedRegistry(registry);
    RunDir shots;
    const std::string shot = shots.path + "/box.png";
    BoxRun box = OpenBox(registry, scale, shot);
    EXPECT_EQ(box.run.status, 0) << box.run.err;

    // The text names the file and where it went, and standard error says it whole.
    const std::string expected = "the registry file " + registry +
                                 " is damaged (line 1: no registry editor header); moved it to " + registry +
                                 ".bad and started from the default registry";
    EXPECT_EQ(box.message, expected);
    EXPECT_EQ(box.run.err, "vazuvevo2: " + expected + "\n");
    // The label holds the whole text (nothing elided), and the box grew
    // down to the menu bar, below the top bar.
    EXPECT_EQ(Field(box.alert, "description"), expected) << box.alert;
    EXPECT_EQ(Field(box.label, ""), expected) << box.label;
    Bounds b = BoundsOf(box.alert);
    EXPECT_GE(b.y, kTopBarBottom) << box.alert;
    EXPECT_EQ(b.y + b.height, kMenuBarTop) << box.alert;
    EXPECT_EQ(b.width, 240) << box.alert;

    // The picture: the box as drawn, pixel for pixel.
    Picture screen;
    ASSERT_TRUE(ReadPng(shot, &screen)) << shot << box.run.err;
    ASSERT_EQ(screen.width, 240 * scale);
    Picture drawn = CropPicture(screen, b.x * scale, b.y * scale, b.width * scale, b.height * scale);
    const std::string reference = std::string(VZ_BOX_SHOTS_DIR) + "/long-path-" + std::to_string(scale) + "x.png";
    EXPECT_EQ(UnlikeReference(drawn, reference, std::getenv("VZ_UPDATE_BOX_SHOTS") != nullptr), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, LongPathBoxTest, ::testing::Values(1, 2));

// Paths of 440 characters and of nearly PATH_MAX (room left for the name
// of the save's temporary file), whose line on standard error is longer
// than 8 KiB.
class TallBoxTest : public ::testing::TestWithParam<int> {};

TEST_P(TallBoxTest, TextTallerThanTheScreenKeepsItsFirstAndLastLines) {
    FixedFolder folder;
    const std::string registry = LongRegistryPath((size_t)GetParam());
    WriteDamagedRegistry(registry);
    BoxRun box = OpenBox(registry, 1, "");
    EXPECT_EQ(box.run.status, 0) << box.run.err;
    const std::string expected = "the registry file " + registry +
                                 " is damaged (line 1: no registry editor header); moved it to " + registry +
                                 ".bad and started from the default registry";
    // Standard error, the box's own text and the alert's description are whole.
    EXPECT_EQ(box.run.err, "vazuvevo2: " + expected + "\n");
    EXPECT_EQ(box.message, expected);
    // (The tree's descriptions hold 1023 units at most.)
    std::string description = Field(box.alert, "description");
    EXPECT_EQ(description, expected.substr(0, std::min<size_t>(expected.size(), 1023)));
    // The label shows the first lines, one line "…" and the last lines,
    // each a piece of the text in order.
    std::vector<std::string> shown = LinesOf(Field(box.label, ""));
    size_t ellipsis = 0;
    while (ellipsis < shown.size() && shown[ellipsis] != "\u2026") ellipsis++;
    ASSERT_LT(ellipsis, shown.size()) << box.label;
    ASSERT_GT(ellipsis, 0u);
    ASSERT_LT(ellipsis + 1, shown.size());
    EXPECT_GT(shown.size(), 10u);
    // The first lines follow each other from the text's start, the last
    // ones run to its end; between lines lie spaces only.
    size_t at = 0;
    for (size_t i = 0; i < ellipsis; i++) {
        while (i > 0 && at < expected.size() && expected[at] == ' ') at++;
        EXPECT_EQ(expected.compare(at, shown[i].size(), shown[i]), 0) << "line " << i << ": " << shown[i];
        at += shown[i].size();
    }
    size_t end = expected.size();
    for (size_t i = shown.size() - 1; i > ellipsis; i--) {
        while (i + 1 < shown.size() && end > 0 && expected[end - 1] == ' ') end--;
        ASSERT_GE(end, shown[i].size());
        EXPECT_EQ(expected.compare(end - shown[i].size(), shown[i].size(), shown[i]), 0)
            << "line " << i << ": " << shown[i];
        end -= shown[i].size();
    }
    EXPECT_LT(at, end) << "something of the middle gave way";
    const size_t first = ellipsis, last = shown.size() - 1 - ellipsis;
    EXPECT_TRUE(first == last || first == last + 1) << first << " lines before, " << last << " after";
    Bounds b = BoundsOf(box.alert);
    EXPECT_EQ(b.y, kTopBarBottom) << box.alert;
    EXPECT_EQ(b.y + b.height, kMenuBarTop) << box.alert;
}

INSTANTIATE_TEST_SUITE_P(PathLengths, TallBoxTest, ::testing::Values(440, 4060));

}   // namespace
