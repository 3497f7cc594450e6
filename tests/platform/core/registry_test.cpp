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
#include <random>
#include <string>

#include "platform/core/hive.h"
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
