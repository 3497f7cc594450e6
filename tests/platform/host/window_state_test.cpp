// The window's state file as a user's desktop meets it: where it is found,
// the round trip, a damaged file ignored with one line, and a folder that
// cannot take it.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/window_state.h"

namespace fs = std::filesystem;

namespace {

class WindowStateTest : public ::testing::Test {
  protected:
    fs::path root;

    void SetUp() override {
        char pattern[] = "/tmp/vz-window-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }
    fs::path File() const { return root / "state" / "vazuvevo2" / "window"; }
    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Only the file itself is left in its folder: no temporary file stays.
    void ExpectOnlyTheFile() const {
        for (const fs::directory_entry& e : fs::directory_iterator(File().parent_path()))
            EXPECT_EQ(e.path(), File()) << "left behind";
    }
};

TEST_F(WindowStateTest, RoundTripMakesPrivateFoldersAndOneLine) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(WindowStateLoadScale(), 0);   // none yet: no line
    for (int scale : {3, 1, 4, 2}) {
        EXPECT_TRUE(WindowStateSaveScale(scale));
        EXPECT_EQ(Contents(File()), "scale " + std::to_string(scale) + "\n");
        EXPECT_EQ(WindowStateLoadScale(), scale);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    struct stat st;
    ASSERT_EQ(stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const fs::path& folder : {root / "state", File().parent_path()}) {
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    ExpectOnlyTheFile();

    // The same scale again is not written: the file is the same one.
    ASSERT_EQ(stat(File().c_str(), &st), 0);
    ino_t before = st.st_ino;
    EXPECT_TRUE(WindowStateSaveScale(2));
    ASSERT_EQ(stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before);
    // Another scale replaces it by a new file.
    EXPECT_TRUE(WindowStateSaveScale(3));
    ASSERT_EQ(stat(File().c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before);
}

TEST_F(WindowStateTest, StateFolderFallsBackToTheHomeFolder) {
    struct Case {
        const char* state;   // nullptr: unset
        bool home;           // $HOME set
    } cases[] = {{nullptr, true}, {"", true}, {"relative/state", true}, {nullptr, false}};
    struct passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    for (const Case& c : cases) {
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        if (!c.home) unsetenv("HOME");
        std::string home = c.home ? (root / "home").string() : std::string(pw->pw_dir);
        EXPECT_EQ(WindowStatePath(), home + "/.local/state/vazuvevo2/window") << (c.state ? c.state : "unset");
        setenv("HOME", (root / "home").c_str(), 1);
    }
    // Every missing folder on the way is made.
    unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(WindowStateSaveScale(2));
    EXPECT_EQ(Contents(root / "home" / ".local" / "state" / "vazuvevo2" / "window"), "scale 2\n");
    EXPECT_EQ(WindowStateLoadScale(), 2);
}

TEST_F(WindowStateTest, DamagedFileIsIgnoredWithOneLine) {
    struct Case {
        std::string bytes;
        int scale;   // 0: damaged
    } cases[] = {
        {"scale 1", 1},
        {"scale 4\n", 4},
        {"", 0},
        {"\n", 0},
        {"scale", 0},
        {"scale \n", 0},
        {"scale 0\n", 0},
        {"scale 8\n", 8},
        {"scale 9", 0},
        {"scale 22\n", 0},
        {"scale 3\n\n", 0},
        {"scale 3\r\n", 0},
        {"scale 3 \n", 0},
        {" scale 3\n", 0},
        {"Scale 3\n", 0},
        {"scale\t3\n", 0},
        {"scale -3\n", 0},
        {std::string("scale 3\0", 8), 0},
        {"scale 3\nscale 2\n", 0},
        {std::string(1 << 20, 'x'), 0},
        {"scale 2\n" + std::string(100, ' '), 0},
    };
    for (const Case& c : cases) {
        Put(File(), c.bytes);
        testing::internal::CaptureStderr();
        int scale = WindowStateLoadScale();
        std::string said = testing::internal::GetCapturedStderr();
        std::string shown = c.bytes.substr(0, 20);
        EXPECT_EQ(scale, c.scale) << shown;
        EXPECT_EQ(said, c.scale ? "" : "vazuvevo2: ignoring the damaged window state " + File().string() + "\n")
            << shown;
        // The damaged file is left as it is, and a save replaces it.
        EXPECT_EQ(Contents(File()), c.bytes);
    }
    EXPECT_TRUE(WindowStateSaveScale(3));
    EXPECT_EQ(WindowStateLoadScale(), 3);

    // A folder in the file's place reads as damaged too.
    fs::remove(File());
    fs::create_directories(File());
    testing::internal::CaptureStderr();
    EXPECT_EQ(WindowStateLoadScale(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vazuvevo2: ignoring the damaged window state " + File().string() + "\n");
}

// A folder that cannot take the file: the save fails with one line and
// leaves nothing behind. (Root ignores permissions, so the obstacles are
// things in the way rather than modes.)
TEST_F(WindowStateTest, UnwritableFolderFailsWithOneLine) {
    struct Case {
        const char* what;
        void (*plant)(const fs::path& root, const fs::path& file);
    } cases[] = {
        {"the state folder is a file", [](const fs::path& r, const fs::path&) { Put(r / "state", "x"); }},
        {"its vazuvevo2 folder is a file", [](const fs::path&, const fs::path& f) { Put(f.parent_path(), "x"); }},
        {"a folder with files where the file goes", [](const fs::path&, const fs::path& f) { Put(f / "inside", "x"); }},
        {"a folder without write access",
         [](const fs::path&, const fs::path& f) {
             fs::create_directories(f.parent_path());
             chmod(f.parent_path().c_str(), 0500);
         }},
    };
    for (const Case& c : cases) {
        if (geteuid() == 0 && std::string(c.what) == "a folder without write access") continue;
        std::error_code ignored;
        fs::permissions(File().parent_path(), fs::perms::owner_all, ignored);
        fs::remove_all(root / "state");
        c.plant(root, File());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WindowStateSaveScale(2)) << c.what;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("vazuvevo2: cannot save the window state " + File().string() + ": ", 0), 0u)
            << c.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        // Loading finds no state there: a folder in the file's place reads
        // as damaged, the rest as no file at all.
        testing::internal::CaptureStderr();
        EXPECT_EQ(WindowStateLoadScale(), 0) << c.what;
        std::string loadSaid = testing::internal::GetCapturedStderr();
        bool folderInPlace = fs::is_directory(File());
        EXPECT_EQ(loadSaid,
                  folderInPlace ? "vazuvevo2: ignoring the damaged window state " + File().string() + "\n" : "")
            << c.what;
        if (fs::is_directory(File().parent_path())) {
            for (const fs::directory_entry& e : fs::directory_iterator(File().parent_path()))
                EXPECT_EQ(e.path(), File()) << c.what << ": left behind";
        }
    }
}

}   // namespace
