// Seeded random operation streams through the edit model: whatever comes,
// the invariants hold (the fuzz target runs the same decoder on its input).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/platform/controls/edit_ops.h"

TEST(EditProperty, RandomOperationsKeepTheInvariants) {
    std::mt19937 random(20261220);
    for (int run = 0; run < 3000; run++) {
        std::vector<uint8_t> bytes(1 + random() % 600);
        for (uint8_t& b : bytes) b = (uint8_t)random();
        std::string failure;
        ASSERT_TRUE(EditRunOps(bytes.data(), bytes.size(), &failure)) << "run " << run << ": " << failure;
    }
}
