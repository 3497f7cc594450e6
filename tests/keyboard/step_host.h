// The whole calculator (WinMain) in this process, over a host whose input
// is a list of steps: each step runs when the program waits for input, and
// when they are done the host closes the program as the system would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/ui.h"

// A fixture with a fresh registry and runtime folder for each test.
class KeyboardInProcess : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // WinMain's result.
    int Run(std::vector<std::function<void()>> steps);
    std::string dir_;
};

// The stylus pressed and lifted on the centre of a key, in screen pixels.
void TapKey(int index);
void PressKeyAt(int index, UINT message);
