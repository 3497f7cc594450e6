// A long random session through the headless host (fixed seed, bounded in
// steps and time): taps on every part of the keyboard, held and slid
// presses, typed text, keys, clipboard and menu commands. Afterwards the
// calculator still evaluates, the saved history is well formed, and the
// process exits cleanly (under AddressSanitizer: without leaks).
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/hive.h"
#include "tests/support/keyboard_script.h"

namespace {

// Builds one long script of pseudo-random input, plays it through the calculator in a temporary
// directory, and checks what the process prints and what it saves. RandomSession only produces
// text, one command per line, so all the input is fixed before the calculator starts. A short
// deterministic tail follows the random part, giving the checks a known expression to look for.
// The saved registry is then parsed, and a second run on the same directory must recall that
// expression.
constexpr int kSteps = 20000;
constexpr unsigned kSeed = 20261220;

std::string RandomSession(std::mt19937& rng) {
    // Gives 0 to n - 1, so n must be positive. The literal counts passed below have to match the
    // table lengths, for instance pick(14) for kWords.
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    static const char* const kKeys[] = {"RETURN", "BACK", "DELETE", "LEFT", "RIGHT", "UP", "DOWN", "HOME", "END"};
    static const char* const kMenus[] = {"Edit/Clear",   "Edit/Cut",    "Edit/Copy", "Edit/Paste",
                                         "Edit/AnsCopy", "Help/Manual", "Help/Web"};
    static const char* const kCtrl[] = {"C", "V", "X", "Z"};
    static const std::string kTyped = "0123456789+-*/%()^!&|<>=:.,#$~ abcdefxyzABCDEF_@";
    static const char* const kWords[] = {"sin",   "cos",      "pow(",         "atan2(", "pi",    "#FF", "$b101",
                                         "1e300", "\xc3\xa9", "\xe2\x82\xac", "(((((",  ")))))", "=:q", "q:="};
    std::ostringstream s;
    for (int i = 0; i < kSteps; i++) {
        // The limits are cumulative: a roll of 50 passes 40 and 48 and stops at 53, a branch taken
        // for 5 rolls in 100.
        int roll = pick(100);
        if (roll < 40) {
            s << "tap " << KeyCentre(pick(42)) << "\n";
        } else if (roll < 48) {
            s << "down " << KeyCentre(pick(42)) << "\n";
            if (pick(2)) s << "move " << At(pick(240), pick(122)) << "\n";
            // The release point is drawn independently of the pressed key, so a press can end
            // somewhere else even without a move.
            s << "up " << At(pick(240), pick(122)) << "\n";
        } else if (roll < 53) {
            s << "tap " << At(pick(240), pick(122)) << "\n";
        } else if (roll < 68) {
            std::string text;
            int n = 1 + pick(6);
            // Seven pieces in eight are single characters; the eighth is a whole word, which
            // brings in multi-byte UTF-8 and unbalanced brackets.
            for (int k = 0; k < n; k++)
                text += pick(8) ? std::string(1, kTyped[pick((int)kTyped.size())]) : std::string(kWords[pick(14)]);
            s << "type " << text << "\n";
        } else if (roll < 84) {
            s << "key " << kKeys[pick(9)] << "\n";
        } else if (roll < 90) {
            s << "menu " << kMenus[pick(7)] << "\n";
        } else if (roll < 94) {
            const KeyboardRect& k = KeyboardScreenRect();
            s << "tap " << 10 + pick(220) << " " << k.top - 80 + pick(75) << "\n";   // into the editor
        } else if (roll < 97) {
            s << "clip " << (pick(2) ? "12+34" : "sin(30)*pi") << "\n";
        } else {
            s << "ctrl " << kCtrl[pick(4)] << "\n";
        }
    }
    return s.str();
}

// The saved "History": UTF-16 entries of 1 to 511 units, each terminated,
// closed by one empty string that is the first empty string in it.
void ExpectWellFormedHistory(const std::vector<uint8_t>& data, std::u16string* newest) {
    ASSERT_EQ(data.size() % 2, 0u);
    ASSERT_GE(data.size(), 2u);
    ASSERT_LE(data.size(), 4096u);
    std::u16string units;
    for (size_t i = 0; i + 1 < data.size(); i += 2) units += (char16_t)(data[i] | data[i + 1] << 8);
    // With a terminator known to be last, the search in the loop below always finds an end.
    ASSERT_EQ(units.back(), 0);
    size_t at = 0, entries = 0;
    while (at < units.size() && units[at] != 0) {
        size_t end = units.find(char16_t(0), at);
        ASSERT_NE(end, std::u16string::npos);
        EXPECT_LE(end - at, 511u) << "entry " << entries;
        *newest = units.substr(at, end - at);
        at = end + 1;
        entries++;
    }
    // For "6*7" the units are 6 * 7 0 0: the loop stops at index 4, which is size - 1. Without the
    // closing zero it would stop at 4 with size 4 and fail.
    EXPECT_EQ(at, units.size() - 1) << "the closing empty string ends the value";
}

TEST(KeyboardSoak, RandomSessionLeavesACalculatorThatStillWorks) {
    std::mt19937 rng(kSeed);
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    std::string script =
        RandomSession(rng) + Keys("CL") + "type 6*7\nkey RETURN\nprint text 1003\nprint display 1002\n";
    HeadlessResult run = RunCalculator(script, dir);
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 4000);
    std::istringstream out(run.out);
    std::string text, display;
    std::getline(out, text);
    std::getline(out, display);
    EXPECT_EQ(text, "text: 6*7");
    std::string answer = display.substr(0, display.find(" |"));
    // The session may leave another number base selected, so 42 is accepted in decimal, hex, octal
    // and binary.
    EXPECT_TRUE(answer == "display: 42" || answer == "display: #2A" || answer == "display: $o52" ||
                answer == "display: $b101010")
        << display;

    std::ifstream file(dir + "/registry.reg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Hive hive;
    ASSERT_TRUE(HiveParse(bytes.data(), bytes.size(), &hive, nullptr)) << "the saved registry reads back";
    // Points into hive, which must outlive it.
    const HiveValue* history = nullptr;
    for (const HiveKey& key : hive.keys)
        if (key.path == u"HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2")
            for (const HiveValue& value : key.values)
                if (value.name == u"History") history = &value;
    ASSERT_NE(history, nullptr);
    std::u16string newest;
    ExpectWellFormedHistory(history->data, &newest);
    EXPECT_EQ(newest, u"6*7");

    // The next start reads it back.
    HeadlessResult again = RunCalculator("key UP\nprint text 1003\n", dir);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "text: 6*7\n");
    // Removed last, since both runs and the registry read need the directory.
    HeadlessRemoveDir(dir);
}

}   // namespace
