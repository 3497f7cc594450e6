// The keys' spoken names beside their legends (res/keyboard_layout.h):
// every legend of both layers is named, no two keys of a layer share a
// name, and the names follow the rule a listener relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "res/keyboard_layout.h"

namespace {

bool OnlyOf(const std::string& text, const char* allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// A legend said as itself: a digit, a letter, a function or a clipboard word.
bool SaidAsItself(const KeyLegend& legend) {
    if (legend.shape != kLegendText) return false;
    std::string text = legend.text;
    if (text == "Copy" || text == "Cut" || text == "Paste") return true;
    if (text.size() == 1 && OnlyOf(text, "0123456789ABCDEFUVWXYZ")) return true;
    return OnlyOf(text, "abcdefghijklmnopqrstuvwxyz0123456789") &&
           OnlyOf(text.substr(0, 1), "abcdefghijklmnopqrstuvwxyz");
}

TEST(KeyNames, EveryLegendOfBothLayersIsNamedOnceInItsLayer) {
    for (int layer = 0; layer < 2; layer++) {
        std::set<std::string> seen;
        for (int key = 0; key < kKeyCount; key++) {
            const char* name = kKeySpokenNames[layer][key];
            ASSERT_NE(name, nullptr) << "layer " << layer << " key " << key;
            EXPECT_GT(std::strlen(name), 0u) << "layer " << layer << " key " << key;
            EXPECT_TRUE(seen.insert(name).second) << "layer " << layer << " names two keys \"" << name << "\"";
        }
    }
}

// Digits, letters, functions and Copy, Cut, Paste are themselves; every
// other legend (symbols, abbreviations, pictures) is said in lower-case
// words, never as its own characters.
TEST(KeyNames, ALegendIsItselfOrSaidInWords) {
    for (int layer = 0; layer < 2; layer++) {
        for (int key = 0; key < kKeyCount; key++) {
            const KeyLegend& legend = kKeyLegends[layer][key];
            std::string name = kKeySpokenNames[layer][key];
            if (SaidAsItself(legend)) {
                EXPECT_EQ(name, legend.text) << "layer " << layer << " key " << key;
                continue;
            }
            EXPECT_TRUE(OnlyOf(name, "abcdefghijklmnopqrstuvwxyz "))
                << "layer " << layer << " key " << key << ": " << name;
            if (legend.shape == kLegendText) {
                EXPECT_NE(name, legend.text) << "layer " << layer << " key " << key;
            }
        }
    }
}

// A key whose legend is the same on both layers keeps its name (2ndF, the
// history arrows, CL).
TEST(KeyNames, TheSameLegendOnBothLayersIsSaidAlike) {
    for (int key = 0; key < kKeyCount; key++) {
        const KeyLegend& a = kKeyLegends[0][key];
        const KeyLegend& b = kKeyLegends[1][key];
        if (a.shape != b.shape || std::strcmp(a.text, b.text) != 0) continue;
        EXPECT_STREQ(kKeySpokenNames[0][key], kKeySpokenNames[1][key]) << "key " << key;
    }
}

}   // namespace
