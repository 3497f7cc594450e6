// The whole calculator (WinMain) in this process, over a host whose input
// is a list of steps: each step runs when the program waits for input, and
// when they are done the host closes the program as the system would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/inprocess.h"
#include "ui/ui.h"

// A fixture with fresh folders for each test.
class CalculatorInProcess : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // WinMain's result; the command line is the program's own ("/draft").
    int Run(std::vector<std::function<void()>> steps, LPWSTR commandLine = nullptr);
    // True when the steps ran out and the host had to close the program.
    static bool StepsRanOut();
    std::string dir_;
};

// The stylus pressed and lifted on the centre of a key, in screen pixels.
void TapKey(int index);
void PressKeyAt(int index, UINT message);
