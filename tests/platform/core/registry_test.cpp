// The registry calls over a real hive file in a temporary folder: what opening,
// reading and writing do, when and how the file is written, and what happens
// to a file that is damaged or cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/core/hive.h"
#include "platform/core/registry.h"
#include "platform/winapi.h"
#include "tests/platform/core/temp_registry.h"

namespace {

HKEY OpenCalcKey() {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kCalcKey, 0, 0, &key), ERROR_SUCCESS);
    return key;
}

void SetDword(HKEY key, const char16_t* name, DWORD value) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(Registry, WithoutFileTheDefaultKeyExistsEmptyAndNothingIsWritten) {
    TempRegistry reg;
    HKEY key = OpenCalcKey();
    ASSERT_NE(key, nullptr);
    DWORD size = 4;
    BYTE data[4];
    EXPECT_EQ(RegQueryValueExW(key, u"DRG", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY parent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZNT", 0, 0, &parent), ERROR_SUCCESS);
    RegCloseKey(parent);
    EXPECT_FALSE(FileExists(reg.file));
    EXPECT_FALSE(FileExists(reg.dir + "/config"));
}

TEST(Registry, OpeningNeverCreatesAKey) {
    TempRegistry reg;
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZNT\\Missing", 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\\\ZNT", 0, 0, &key), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZNT\\Missing", 0, 0, &key), ERROR_SUCCESS);
    EXPECT_FALSE(FileExists(reg.file));
}

struct QueryCase {
    const char* name;
    bool withData;
    DWORD capacity;
    LONG result;
    DWORD sizeAfter;
    bool filled;
};

class RegistryQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(RegistryQuery, SucceedsOnlyWhenTheValueFits) {
    const QueryCase& c = GetParam();
    TempRegistry reg;
    HKEY key = OpenCalcKey();
    const BYTE stored[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(RegSetValueExW(key, u"Five", 0, REG_BINARY, stored, 5), ERROR_SUCCESS);
    BYTE data[8];
    std::memset(data, 0xEE, sizeof(data));
    DWORD size = c.capacity, type = 99;
    EXPECT_EQ(RegQueryValueExW(key, u"five", nullptr, &type, c.withData ? data : nullptr, &size), c.result);
    EXPECT_EQ(size, c.sizeAfter);
    if (c.filled) {
        EXPECT_EQ(std::memcmp(data, stored, 5), 0);
        EXPECT_EQ(data[5], 0xEE);
    } else {
        EXPECT_EQ(data[0], 0xEE);
    }
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    RegCloseKey(key);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryQuery,
                         testing::Values(QueryCase{"Exact", true, 5, ERROR_SUCCESS, 5, true},
                                         QueryCase{"Larger", true, 8, ERROR_SUCCESS, 5, true},
                                         QueryCase{"TooSmall", true, 4, ERROR_MORE_DATA, 5, false},
                                         QueryCase{"SizeOnly", false, 0, ERROR_SUCCESS, 5, false}),
                         [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST(Registry, MissingValueAndBadHandleFail) {
    TempRegistry reg;
    HKEY key = OpenCalcKey();
    BYTE data[4];
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Nope", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, u"Nope"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, u"Nope", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(key, u"Nope", 0, REG_BINARY, data, 4), ERROR_INVALID_HANDLE);
}

TEST(Registry, ASetValueIsOnDiskAfterCloseForItsOwnerOnly) {
    TempRegistry reg;
    HKEY key = OpenCalcKey();
    SetDword(key, u"DRG", 2);
    RegCloseKey(key);
    ASSERT_TRUE(FileExists(reg.file));
    EXPECT_EQ(ModeOf(reg.file), 0600u);
    EXPECT_EQ(ModeOf(reg.dir + "/config"), 0700u);
    std::string bytes;
    ASSERT_TRUE(StoredValue(reg.Parsed(), u"DRG", &bytes));
    EXPECT_EQ(bytes, std::string("\2\0\0\0", 4));
    EXPECT_EQ(reg.Bytes().rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    // Only the file is left in the folder: the new file was renamed over it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(reg.dir + "/config")) entries++, (void)e;
    EXPECT_EQ(entries, 1);
    // A file made readable by others is made private again at the next save.
    chmod(reg.file.c_str(), 0644);
    key = OpenCalcKey();
    SetDword(key, u"DRG", 1);
    RegCloseKey(key);
    EXPECT_EQ(ModeOf(reg.file), 0600u);
}

// Without VAZUVEVO2_REGISTRY the file lives in the user's configuration
// folder: $XDG_CONFIG_HOME, else ~/.config.
TEST(Registry, TheFileLivesInTheConfigurationFolder) {
    TempRegistry reg;
    unsetenv("VAZUVEVO2_REGISTRY");
    std::string home = reg.dir + "/home", xdg = reg.dir + "/xdg";
    const char* oldHome = getenv("HOME");
    const char* oldXdg = getenv("XDG_CONFIG_HOME");
    std::string savedHome = oldHome != nullptr ? oldHome : "", savedXdg = oldXdg != nullptr ? oldXdg : "";
    setenv("HOME", home.c_str(), 1);
    struct Where {
        bool withXdg;
        std::string file;
    } cases[] = {{true, xdg + "/vazuvevo2/registry.reg"}, {false, home + "/.config/vazuvevo2/registry.reg"}};
    for (const Where& w : cases) {
        if (w.withXdg)
            setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        HKEY key = OpenCalcKey();
        SetDword(key, u"DRG", w.withXdg ? 0 : 2);
        RegCloseKey(key);
        EXPECT_TRUE(FileExists(w.file)) << w.file;
    }
    if (oldXdg != nullptr)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
}

TEST(Registry, CreateAndDeleteChangeTheFile) {
    TempRegistry reg;
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\Made", 0, nullptr, 0, 0, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
    SetDword(key, u"Gone", 1);
    SetDword(key, u"Kept", 2);
    RegCloseKey(key);
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\test\\MADE", 0, nullptr, 0, 0, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegDeleteValueW(key, u"GONE"), ERROR_SUCCESS);
    SetDword(key, u"KEPT", 3);
    RegCloseKey(key);
    Hive hive = reg.Parsed();
    HiveKey* made = HiveFindKey(&hive, u"HKEY_CURRENT_USER\\Software\\Test\\Made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->path, u"HKEY_CURRENT_USER\\Software\\Test\\Made");   // as first written
    ASSERT_EQ(made->values.size(), 1u);
    EXPECT_EQ(made->values[0].name, u"Kept");
    EXPECT_EQ(made->values[0].data[0], 3);
}

TEST(Registry, ForeignKeysAndValuesSurviveASave) {
    TempRegistry reg;
    std::string original = ReadFileBytes(VZ_FIXTURES "/export_utf16.reg");
    reg.Put(original);
    Hive before;
    ASSERT_TRUE(HiveParse(original.data(), original.size(), &before, nullptr));
    HKEY key = OpenCalcKey();
    SetDword(key, u"BASE", 1);
    RegCloseKey(key);
    Hive after = reg.Parsed();
    HiveKey* calc = HiveFindKey(&before, kCalcKeyPath);
    ASSERT_NE(calc, nullptr);
    uint8_t one[4] = {1, 0, 0, 0};
    HiveSetValue(calc, u"BASE", REG_DWORD, one, 4);
    EXPECT_TRUE(HiveEqual(before, after)) << reg.Bytes();
}

TEST(Registry, AFileChangedOutsideIsReadAgain) {
    TempRegistry reg;
    reg.Put("REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n\"v\"=dword:1\r\n");
    HKEY key = OpenCalcKey();
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), 0);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
    reg.Put("REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n\"v\"=dword:00000022\r\n");
    key = OpenCalcKey();
    EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), 0);
    EXPECT_EQ(value, 0x22u);
    RegCloseKey(key);
}

TEST(Registry, ADamagedFileIsMovedAsideAndNeverOverwritten) {
    TempRegistry reg;
    std::string damaged =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n"
        "\"DRG\"=dword:00000002\r\n\"Var\"=hex:00,01,0";
    reg.Put(damaged);
    testing::internal::CaptureStderr();
    HKEY key = OpenCalcKey();
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(key, nullptr);   // the default registry's key
    DWORD size = 4;
    BYTE data[4];
    EXPECT_EQ(RegQueryValueExW(key, u"DRG", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(FileExists(reg.file));
    EXPECT_EQ(ReadFileBytes(reg.file + ".bad"), damaged);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(reg.file + ".bad"), std::string::npos) << said;
    SetDword(key, u"BASE", 3);
    RegCloseKey(key);
    reg.Parsed();
    EXPECT_EQ(ReadFileBytes(reg.file + ".bad"), damaged);
}

// Each failure of the file is one line on standard error and recorded with
// the same text (without the tag) for the program to show; taking the
// record clears it.
TEST(Registry, EachFailureIsRecordedAsItsStandardErrorLine) {
    const struct {
        const char* name;
        void (*arrange)(const TempRegistry& reg);
        bool save;   // the failure comes with a save
    } cases[] = {
        {"damaged", [](const TempRegistry& reg) { reg.Put("not a registry\n"); }, false},
        {"unreadable", [](const TempRegistry& reg) { std::filesystem::create_directories(reg.file + "/folder"); },
         false},
        {"save fails",
         [](const TempRegistry& reg) {
             // A name too long for the temporary file beside it.
             std::string name = reg.file.substr(0, reg.file.rfind('/') + 1) + std::string(245, 'r') + ".reg";
             setenv("VAZUVEVO2_REGISTRY", name.c_str(), 1);
         },
         true},
    };
    for (const auto& c : cases) {
        TempRegistry reg;
        WCHAR none[8] = {u'x'};
        RegTakeFailureText(none, 8);   // whatever an earlier case left
        c.arrange(reg);
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        if (c.save) {
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kCalcKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            SetDword(key, u"DRG", 1);
        } else {
            RegOpenKeyExW(HKEY_CURRENT_USER, kCalcKey, 0, 0, &key);
        }
        if (key != nullptr) RegCloseKey(key);
        std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        ASSERT_EQ(said.rfind("vazuvevo2: ", 0), 0u) << said;
        WCHAR text[2048];
        DWORD units = RegTakeFailureText(text, 2048);
        std::string expected = said.substr(11, said.size() - 12);
        EXPECT_EQ(units, expected.size()) << c.name;
        EXPECT_EQ(std::u16string(text), std::u16string(expected.begin(), expected.end())) << c.name;
        EXPECT_EQ(RegTakeFailureText(text, 2048), 0u) << c.name;
        EXPECT_EQ(text[0], 0) << c.name;
    }
}

// A second damaged file finds the first one's ".bad" taken: both are kept.
TEST(Registry, ASecondDamagedFileNeverReplacesTheFirstMovedAside) {
    TempRegistry reg;
    const std::string header =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n";
    std::string first = header + "\"DRG\"=dword:00000002\r\n\"Var\"=hex:00,01,0";
    std::string second = header + "\"BASE\"=dword:00000003\r\n\"History\"=hex(7):31,0";
    std::string third = header + "\"DRG\"=dword:";
    testing::internal::CaptureStderr();
    for (const std::string& damaged : {first, second, third}) {
        reg.Put(damaged);
        HKEY key = OpenCalcKey();
        RegCloseKey(key);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFileBytes(reg.file + ".bad"), first);
    EXPECT_EQ(ReadFileBytes(reg.file + ".bad.1"), second);
    EXPECT_EQ(ReadFileBytes(reg.file + ".bad.2"), third);
    EXPECT_NE(said.find(reg.file + ".bad.2 "), std::string::npos) << said;
}

// Saves "DRG" in a child process whose standard error goes to the file
// said, after prepare() (which may drop rights or set an alarm) has run
// there; the child's wait status. Exit 10: prepare failed; 11: no said
// file; 12: the key did not open.
template <typename Prepare>
int SaveDrgInChild(const std::string& said, Prepare prepare) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!prepare()) _exit(10);
        if (!freopen(said.c_str(), "w", stderr)) _exit(11);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kCalcKey, 0, 0, &key) != ERROR_SUCCESS) _exit(12);
        DWORD zero = 0;
        RegSetValueExW(key, u"DRG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
        RegCloseKey(key);
        fflush(stderr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Run in a child that is not root (root reads every file): its exit code
// says which check failed, 0 for none.
TEST(Registry, AnUnreadableFileIsLeftAloneAndNotSavedOver) {
    TempRegistry reg;
    std::string text = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n\"DRG\"=dword:2\r\n";
    reg.Put(text);
    std::string said = reg.dir + "/said";
    chmod(reg.file.c_str(), 0);
    int status = SaveDrgInChild(said, [&] {
        if (geteuid() != 0) return true;
        const uid_t nobody = 65534;
        return chown(reg.dir.c_str(), nobody, nobody) == 0 &&
               chown((reg.dir + "/config").c_str(), nobody, nobody) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    chmod(reg.file.c_str(), 0600);
    EXPECT_EQ(reg.Bytes(), text);
    EXPECT_FALSE(FileExists(reg.file + ".bad"));
    std::string message = ReadFileBytes(said);
    EXPECT_NE(message.find("cannot read"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

TEST(Registry, AFolderInPlaceOfTheFileIsLeftAlone) {
    TempRegistry reg;
    std::filesystem::create_directories(reg.file);
    testing::internal::CaptureStderr();
    HKEY key = OpenCalcKey();
    SetDword(key, u"DRG", 0);
    RegCloseKey(key);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_directory(reg.file));
    EXPECT_TRUE(std::filesystem::is_empty(reg.file));
}

// In a child with an alarm, so a read that waits for ever fails the test
// instead of hanging it: a FIFO in place of the file has no writer.
TEST(Registry, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
    TempRegistry reg;
    std::filesystem::create_directories(reg.dir + "/config");
    ASSERT_EQ(mkfifo(reg.file.c_str(), 0600), 0);
    std::string said = reg.dir + "/said";
    int status = SaveDrgInChild(said, [] {
        alarm(20);
        return true;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string message = ReadFileBytes(said);
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    struct stat st;
    ASSERT_EQ(lstat(reg.file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file far larger than any registry (here sparse) is not read into memory:
// it is left where it is, and nothing is saved over it.
TEST(Registry, AHugeFileIsLeftAloneAndNotSavedOver) {
    TempRegistry reg;
    reg.Put("REGEDIT4\r\n");
    const off_t size = (off_t)17 << 20;
    ASSERT_EQ(truncate(reg.file.c_str(), size), 0);
    testing::internal::CaptureStderr();
    HKEY key = OpenCalcKey();
    SetDword(key, u"DRG", 0);
    RegCloseKey(key);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("larger than"), std::string::npos) << said;
    EXPECT_FALSE(FileExists(reg.file + ".bad"));
    struct stat st;
    ASSERT_EQ(stat(reg.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
}

// A child saves in a loop, each save a little larger than the last; it is
// killed at random moments. Every time the file must parse, hold the key,
// and show a counter that never goes back and a blob that matches it.
TEST(Registry, AKillDuringSavesNeverLeavesADamagedFile) {
    TempRegistry reg;
    HKEY key = OpenCalcKey();
    SetDword(key, u"Counter", 0);
    RegCloseKey(key);
    std::mt19937 random(12345);
    DWORD last = 0;
    for (int round = 0; round < 40; round++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                HKEY k = nullptr;
                if (RegOpenKeyExW(HKEY_CURRENT_USER, kCalcKey, 0, 0, &k) != ERROR_SUCCESS) _exit(2);
                DWORD counter = 0, size = 4;
                if (RegQueryValueExW(k, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&counter), &size) != 0)
                    _exit(3);
                counter++;
                std::string blob(1000 + counter % 3000, (char)counter);
                RegSetValueExW(k, u"Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                               (DWORD)blob.size());
                RegSetValueExW(k, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&counter), 4);
                RegCloseKey(k);
            }
        }
        usleep(std::uniform_int_distribution<int>(500, 20000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << status;
        Hive hive = reg.Parsed();
        std::string counter, blob;
        ASSERT_TRUE(StoredValue(hive, u"Counter", &counter)) << "round " << round;
        DWORD now = 0;
        std::memcpy(&now, counter.data(), 4);
        EXPECT_GE(now, last);
        last = now;
        if (now > 0) {
            ASSERT_TRUE(StoredValue(hive, u"Blob", &blob));
            EXPECT_EQ(blob, std::string(1000 + now % 3000, (char)now));
        }
        EXPECT_FALSE(FileExists(reg.file + ".bad"));
    }
    EXPECT_GT(last, 0u);
    // The next save clears away what the killed writers left half-written.
    key = OpenCalcKey();
    SetDword(key, u"Counter", 0);
    RegCloseKey(key);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(reg.dir + "/config"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"registry.reg"});
}

}   // namespace

namespace {

std::string FolderOfPath(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool IsLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct LinkCase {
    const char* name;
    // Links from the registry file (in config/) to the file in real/, made
    // in the temporary folder dir; the target's path.
    std::string (*make)(const std::string& dir, const std::string& file);
    bool targetExists;
};

const LinkCase kLinkCases[] = {
    {"Relative",
     [](const std::string& dir, const std::string& file) {
         symlink("../real/registry.reg", file.c_str());
         return dir + "/real/registry.reg";
     },
     true},
    {"Absolute",
     [](const std::string& dir, const std::string& file) {
         symlink((dir + "/real/registry.reg").c_str(), file.c_str());
         return dir + "/real/registry.reg";
     },
     true},
    {"Chain",
     [](const std::string& dir, const std::string& file) {
         symlink("hop", file.c_str());
         symlink((dir + "/real/hop2").c_str(), (dir + "/config/hop").c_str());
         symlink("deeper/registry.reg", (dir + "/real/hop2").c_str());
         std::filesystem::create_directories(dir + "/real/deeper");
         return dir + "/real/deeper/registry.reg";
     },
     true},
    {"Dangling",
     [](const std::string& dir, const std::string& file) {
         symlink("../real/not-yet.reg", file.c_str());
         return dir + "/real/not-yet.reg";
     },
     false},
    {nullptr, nullptr, false},
};

const char kLinkedText[] =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n"
    "\"DRG\"=dword:00000002\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Kept\"=dword:00000007\r\n";

// A save through links writes the file they finally name, beside it; every
// link stays a link, and no new file is left anywhere.
TEST(Registry, ASaveThroughLinksWritesTheFinalTargetAndKeepsTheLinks) {
    for (const LinkCase* c = kLinkCases; c->name != nullptr; c++) {
        SCOPED_TRACE(c->name);
        TempRegistry reg;
        std::filesystem::create_directories(reg.dir + "/config");
        std::filesystem::create_directories(reg.dir + "/real");
        std::string target = c->make(reg.dir, reg.file);
        if (c->targetExists) WriteFileBytes(target, kLinkedText);
        std::vector<std::string> configBefore = NamesIn(reg.dir + "/config");

        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kCalcKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD drg = 0, size = 4;
        EXPECT_EQ(RegQueryValueExW(key, u"DRG", nullptr, nullptr, reinterpret_cast<BYTE*>(&drg), &size) == 0,
                  c->targetExists);
        if (c->targetExists) {
            EXPECT_EQ(drg, 2u);
        }
        SetDword(key, u"BASE", 3);
        RegCloseKey(key);

        EXPECT_TRUE(IsLink(reg.file));
        EXPECT_EQ(NamesIn(reg.dir + "/config"), configBefore);
        ASSERT_TRUE(FileExists(target));
        EXPECT_FALSE(IsLink(target));
        Hive hive;
        std::string bytes = ReadFileBytes(target);
        ASSERT_TRUE(HiveParse(bytes.data(), bytes.size(), &hive, nullptr));
        std::string base;
        ASSERT_TRUE(StoredValue(hive, u"BASE", &base));
        EXPECT_EQ(base, std::string("\3\0\0\0", 4));
        if (c->targetExists) {
            EXPECT_NE(HiveFindKey(&hive, u"HKEY_CURRENT_USER\\Software\\Other"), nullptr);
        }
        for (const std::string& name : NamesIn(FolderOfPath(target)))
            EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
        EXPECT_EQ(reg.Bytes(), bytes);   // read through the link, the same file
    }
}

// A damaged file behind a link is moved aside where it lies; the link stays,
// and the next save through it makes a fresh file there.
TEST(Registry, ADamagedFileBehindALinkIsMovedAsideAtItsTarget) {
    TempRegistry reg;
    std::filesystem::create_directories(reg.dir + "/config");
    std::filesystem::create_directories(reg.dir + "/real");
    std::string target = reg.dir + "/real/registry.reg";
    ASSERT_EQ(symlink("../real/registry.reg", reg.file.c_str()), 0);
    std::string damaged = "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2\r\n";
    WriteFileBytes(target, damaged);
    testing::internal::CaptureStderr();
    HKEY key = OpenCalcKey();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(target + ".bad"), std::string::npos) << said;
    EXPECT_TRUE(IsLink(reg.file));
    EXPECT_EQ(ReadFileBytes(target + ".bad"), damaged);
    EXPECT_EQ(NamesIn(reg.dir + "/config"), std::vector<std::string>{"registry.reg"});
    SetDword(key, u"DRG", 0);
    RegCloseKey(key);
    EXPECT_TRUE(IsLink(reg.file));
    EXPECT_EQ(ReadFileBytes(target + ".bad"), damaged);
    Hive hive = reg.Parsed();
    std::string drg;
    EXPECT_TRUE(StoredValue(hive, u"DRG", &drg));
}

// FIFOs planted at every name an older copy would have used, and at the new
// file names of other pids: the save neither waits on them nor removes them.
TEST(Registry, PlantedFifosAtNewFileNamesNeverHoldUpASave) {
    TempRegistry reg;
    reg.Put(kLinkedText);
    std::string said = reg.dir + "/said";
    std::string planted = reg.file + ".new-1-AAAAAA";
    ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0);
    int status = SaveDrgInChild(said, [&] {
        alarm(20);
        std::string own = reg.file + ".new-" + std::to_string(static_cast<long>(getpid()));
        return mkfifo(own.c_str(), 0600) == 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(said), "");
    std::string drg;
    ASSERT_TRUE(StoredValue(reg.Parsed(), u"DRG", &drg));
    EXPECT_EQ(drg, std::string(4, '\0'));
    // pid 1 lives: its name is not ours to remove.
    struct stat st;
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The pid of a process that has ended.
pid_t DeadPid() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(Registry, StaleNewFilesOfEndedCopiesAreRemovedAtStart) {
    TempRegistry reg;
    reg.Put(kLinkedText);
    std::string dead = std::to_string(static_cast<long>(DeadPid()));
    std::string folder = reg.dir + "/config";
    const std::string stale[] = {"registry.reg.new-" + dead + "-Xy3abc", "registry.reg.new-" + dead};
    const std::string kept[] = {"registry.reg.new-1-Xy3abc", "registry.reg.new-" + dead + "-toolong7",
                                "registry.reg.bad", "other.reg.new-" + dead + "-Xy3abc", "registry.reg"};
    for (const std::string& name : stale) WriteFileBytes(folder + "/" + name, "half");
    for (const std::string& name : kept)
        if (name != "registry.reg") WriteFileBytes(folder + "/" + name, "keep");
    RegistryRemoveStaleFiles();
    std::vector<std::string> want(std::begin(kept), std::end(kept));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(NamesIn(folder), want);
    EXPECT_EQ(reg.Bytes(), kLinkedText);
}

// What is saved can be read back: a tree whose file form fits the read limit
// exactly is saved and loads again; one byte more and the save is refused,
// with one line saying so, and the file keeps what it had.
TEST(Registry, ASaveAtTheReadLimitRoundTripsAndOnePastItIsRefused) {
    const size_t limit = 16u << 20;
    TempRegistry reg;
    reg.Put(kLinkedText);
    // The size of the file form with a "Blob" of n bytes, remembered.
    Hive base = reg.Parsed();
    std::map<size_t, size_t> sizes;
    auto formed = [&](size_t n) {
        auto known = sizes.find(n);
        if (known != sizes.end()) return known->second;
        Hive hive = base;
        std::vector<uint8_t> blob(n, 0x5a);
        HiveSetValue(HiveFindKey(&hive, kCalcKeyPath), u"Blob", REG_BINARY, blob.data(), blob.size());
        return sizes[n] = HiveFormat(hive).size();
    };
    // The largest n whose file form fits: the size grows almost linearly
    // with n, so a few secant steps come close and single steps finish.
    size_t n = limit / 4;
    for (int step = 0; step < 6 && !(formed(n) <= limit && formed(n + 1) > limit); step++) {
        double slope = (static_cast<double>(formed(n + 4096)) - static_cast<double>(formed(n))) / 4096.0;
        n = static_cast<size_t>(static_cast<double>(n) +
                                (static_cast<double>(limit) - static_cast<double>(formed(n))) / slope);
    }
    while (formed(n) > limit) n--;
    while (formed(n + 1) <= limit) n++;
    ASSERT_LE(formed(n), limit);
    ASSERT_GT(formed(n + 1), limit);
    for (size_t size : {n, n + 1}) {
        SCOPED_TRACE(size);
        std::string before = reg.Bytes();
        std::vector<BYTE> blob(size, 0x5a);
        testing::internal::CaptureStderr();
        HKEY key = OpenCalcKey();
        RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
        RegCloseKey(key);
        std::string said = testing::internal::GetCapturedStderr();
        if (size == n) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(reg.Bytes().size(), formed(n));
        } else {
            EXPECT_NE(said.find("did not save"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_EQ(reg.Bytes(), before);
        }
        // A fresh load (another file, then this one again) reads it whole.
        setenv("VAZUVEVO2_REGISTRY", (reg.dir + "/elsewhere.reg").c_str(), 1);
        HKEY other = nullptr;
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, 0, &other);
        RegCloseKey(other);
        setenv("VAZUVEVO2_REGISTRY", reg.file.c_str(), 1);
        testing::internal::CaptureStderr();
        key = OpenCalcKey();
        DWORD stored = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, nullptr, nullptr, &stored), ERROR_SUCCESS);
        EXPECT_EQ(stored, n);
        RegCloseKey(key);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

}   // namespace
