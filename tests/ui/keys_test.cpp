// The on-screen keyboard as a user taps it: every key of both layers, the
// 2ndF latch, the twelve commands, the answer continuing through Lans and
// STO>, the base and angle keys, the hit-test edges, and settings of the
// keys surviving a restart.
#include <gtest/gtest.h>

#include "tests/support/keyboard_script.h"

namespace {

struct KeyCase {
    const char* name;
    std::string script;
    std::string expected;   // what the print verbs print, in order
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTaps : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTaps, PrintsWhatTheUserWouldSee) {
    const KeyCase& c = GetParam();
    HeadlessResult run = RunCalculator(c.script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.expected) << c.script;
}

const std::string kText = "print text 1003\n";
const std::string kDisplay = "print display 1002\n";
const std::string kClip = "print clipboard\n";

std::string Outside(int x, int y) { return "tap " + At(x, y) + "\n"; }

std::vector<KeyCase> Cases() {
    return {
        {"Arithmetic", Keys("7 * 8 =") + kText + kDisplay, "text: 7*8\ndisplay: 56 | D D\n"},
        {"EveryTextKeyOfLayer0", Keys("( ) 7 8 9 / y^x STO> 4 5 6 * , 1 2 3 - # Exp 0 . + SPC A B C D E F") + kText,
         "text: ()789/!^=:456*,123-#e0.+ ABCDEF\n"},
        // Each 2ndF lasts for one key: were it to stay on, the next 2ndF tap
        // would turn it off and the key would type its layer 0 text.
        {"EveryTextKeyOfLayer1",
         Keys("2:< 2:> 2:sin 2:asin 2:log 2:% 2:== 2:sqrt 2:<STO 2:cos 2:acos 2:ln 2:& 2:! 2:$o 2:pi 2:tan "
              "2:atan 2:exp 2:^ 2:$b 2:pow 2:h 2:atan2 2:~ 2:| 2:Blank 2:U 2:V 2:W 2:X 2:Y 2:Z") +
             kText,
         "text: <>sin(asin(log(%=sqrt(:=cos(acos(ln(&!$opitan(atan(exp(^$bpow(hatan2(~| UVWXYZ\n"},
        {"SecondFunctionThenLayer0Again", Keys("2:sin 9 0 ) =") + kText + kDisplay,
         "text: sin(90)\ndisplay: 1 | D D\n"},
        {"SecondFunctionTappedTwiceTypesNothing", Keys("2ndF 2ndF 7") + kText, "text: 7\n"},
        {"TapOutsideTheKeysKeepsSecondFunction", Keys("2ndF") + Outside(3, 10) + Outside(236, 50) + Keys("7") + kText,
         "text: sin(\n"},
        {"SquareRootEvaluates", Keys("2:sqrt 8 1 ) =") + kDisplay, "display: 9 | D D\n"},
        // The first "-" of "-5" brings the answer back, then "-5" follows.
        {"LansContinuesFromTheAnswer", Keys("0 - 5 = Lans") + kText, "text: -5-5\n"},
        {"LansInHexReplacesTheExpression", Keys("2 5 5 = 2-16 Lans") + kText + kDisplay,
         "text: #FF\ndisplay: #FF | D H\n"},
        {"StoreRightContinuesFromTheAnswer", Keys("1 + 2 = STO>") + kText, "text: 3=:\n"},
        {"StoreRightThenUseTheVariable", Keys("1 + 2 = STO> A = CL A * 2 =") + kDisplay, "display: 6 | D D\n"},
        {"StoreLeftContinuesFromTheAnswer", Keys("1 + 2 = 2:<STO") + kText, "text: 3:=\n"},
        {"BaseKeyStepsHBOD",
         Keys("2 5 5 = 2-16") + kDisplay + Keys("2-16") + kDisplay + Keys("2-16") + kDisplay + Keys("2-16") + kDisplay,
         "display: #FF | D H\ndisplay: $b11111111 | D B\ndisplay: $o377 | D O\ndisplay: 255 | D D\n"},
        {"AngleKeyStepsRGD", Keys("2:DRG") + kDisplay + Keys("2:DRG") + kDisplay + Keys("2:DRG") + kDisplay,
         "display: 0 | R D\ndisplay: 0 | G D\ndisplay: 0 | D D\n"},
        {"AngleKeyChangesTheNextEvaluation", Keys("2:DRG 2:acos 0 - 1 ) =") + kDisplay,
         "display: 3.14159265358979 | R D\n"},
        // The base key repaints the letters; the error message stays shown.
        {"BaseKeyAfterAnErrorKeepsTheMessage", Keys("1 / 0 = 2-16") + kDisplay, "display: Error:zero divide | D H\n"},
        {"Backspace", Keys("1 2 3 BS") + kText, "text: 12\n"},
        {"HeldBackspaceDeletesOnce",
         Keys("1 2 3") + Stylus("down", "BS") + Stylus("move", "BS") + kText + Stylus("up", "BS") + kText,
         "text: 12\ntext: 12\n"},
        {"LeftArrowsAndDelete", Keys("1 2 3 Left Left 2:DEL") + kText, "text: 13\n"},
        {"RightArrow", Keys("1 2 3 Left Left Right 4") + kText, "text: 1243\n"},
        {"CaretToStartAndEnd", Keys("1 2 2:Start 3 2:End 4") + kText, "text: 3124\n"},
        {"ClearOnBothLayers", Keys("1 2 CL") + kText + Keys("4 5 2:CL 6") + kText, "text: \ntext: 6\n"},
        {"CopyThenPaste", Keys("1 2 = Copy CL Paste") + kText + kClip, "text: 12\nclipboard: 12\n"},
        {"Cut", Keys("1 2 = Cut") + kText + kClip, "text: \nclipboard: 12\n"},
        {"AnswerCopy", Keys("6 * 7 = 2:Acp") + kClip + Keys("2-16 2:Acp") + kClip, "clipboard: 42\nclipboard: #2A\n"},
        {"HistoryUpAndDown",
         Keys("1 + 1 = 2 + 2 = Up") + kText + Keys("Up") + kText + Keys("Up") + kText + Keys("Down") + kText,
         "text: 2+2\ntext: 1+1\ntext: 1+1\ntext: 2+2\n"},
        {"EqualsEvaluatesOnPress", Keys("6 * 7") + Stylus("down", "=") + kDisplay + Stylus("up", "="),
         "display: 42 | D D\n"},
        // x 7 and 232, y 120: no key; (8, 0) is 2ndF, (231, 119) is F / Z.
        {"HitTestEdges",
         Outside(7, 10) + Outside(232, 10) + Outside(100, 120) + Outside(231, 119) + Outside(8, 0) + Outside(231, 119) +
             kText,
         "text: FZ\n"},
        // The release acts on the key pressed, wherever the stylus went: the
        // layer 1 key types, and 2ndF goes off after its release.
        {"SlideOffThenReleaseElsewhere",
         Keys("2ndF") + Stylus("down", "7") + Stylus("move", "F") + Stylus("up", "F") + Keys("7") + kText,
         "text: sin(7\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyTaps, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The base and the angle mode chosen on the keyboard are saved at exit and
// come back at the next start (the answer text is "0" until reformatted).
TEST(KeyboardSettings, BaseAndAngleSurviveARestart) {
    std::string dir = HeadlessMakeDir();
    ASSERT_FALSE(dir.empty());
    HeadlessResult first = RunCalculator(Keys("2-16 2:DRG") + kDisplay, dir);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "display: #0 | R H\n");
    HeadlessResult second = RunCalculator(kDisplay + Keys("5 =") + kDisplay, dir);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "display: 0 | R H\ndisplay: #5 | R H\n");
    HeadlessRemoveDir(dir);
}

}   // namespace
