// Registry files of every hostile shape, at the full size the registry
// reads, each loaded once through the registry calls: they load, and to the
// tree they describe. ctest gives this program a time limit, so a load that
// has become slow again shows as a hang instead of passing unseen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/core/temp_registry.h"
#include "tests/support/hostile_hive.h"

// A shape shows as its name in the test list.
void PrintTo(const HostileShape& shape, std::ostream* out) { *out << shape.name; }

namespace {

constexpr size_t kFullSize = 16u << 20;

constexpr size_t kMany = static_cast<size_t>(-1);   // more than 1,000

// What each shape leaves in the tree: one key of it, whether it exists and
// how many values it has, and how many keys the tree lists.
struct ShapeOutcome {
    const char* shape;
    const char16_t* key;   // below HKEY_CURRENT_USER
    bool keyExists;
    size_t values;
    size_t keys;
};

const ShapeOutcome kOutcomes[] = {
    {"plain_keys", u"Software\\Plain\\K1000", true, 1, kMany},
    {"deep_path", u"a\\a\\a\\a\\a\\a\\a\\a", true, 0, 1},
    {"key_deletions", u"Software\\Gone\\K0", false, 0, 0},
    {"value_deletions", u"Software\\Values", true, 0, 1},
    {"many_values", u"Software\\Many", true, kMany, 1},
    {"long_lines", u"Software\\Long", true, 2, 1},
    {"shared_prefix", u"Software\\Shared\\Shared", true, 0, kMany},
    {nullptr, nullptr, false, 0, 0},
};

void ExpectCount(size_t got, size_t want) {
    if (want == kMany)
        EXPECT_GT(got, 1000u);
    else
        EXPECT_EQ(got, want);
}

// One case per shape, so that each has the time limit to itself.
class HiveHostile : public testing::TestWithParam<HostileShape> {};

TEST_P(HiveHostile, LoadsWholeAtFullSize) {
    const HostileShape& shape = GetParam();
    const ShapeOutcome* outcome = kOutcomes;
    while (outcome->shape != nullptr && std::string(outcome->shape) != shape.name) outcome++;
    ASSERT_NE(outcome->shape, nullptr) << "no outcome listed for the shape";
    TempRegistry reg;
    std::string text = HostileHive(shape, kFullSize);
    ASSERT_LE(text.size(), kFullSize);
    ASSERT_GT(text.size(), kFullSize - 64);
    reg.Put(text);

    // Loaded through the registry calls, as start-up does.
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, outcome->key, 0, 0, &key);
    EXPECT_EQ(opened == ERROR_SUCCESS, outcome->keyExists);
    if (opened == ERROR_SUCCESS) RegCloseKey(key);
    EXPECT_FALSE(FileExists(reg.file + ".bad"));

    Hive hive;
    ASSERT_TRUE(HiveParse(text.data(), text.size(), &hive, nullptr));
    ExpectCount(hive.keys.size(), outcome->keys);
    HiveKey* listed = HiveFindKey(&hive, std::u16string(u"HKEY_CURRENT_USER\\") + outcome->key);
    if (listed != nullptr) ExpectCount(listed->values.size(), outcome->values);
}

std::vector<HostileShape> Shapes() {
    std::vector<HostileShape> shapes;
    for (const HostileShape* shape = kHostileShapes; shape->name != nullptr; shape++) shapes.push_back(*shape);
    return shapes;
}

INSTANTIATE_TEST_SUITE_P(Shapes, HiveHostile, testing::ValuesIn(Shapes()),
                         [](const testing::TestParamInfo<HostileShape>& info) { return std::string(info.param.name); });

}   // namespace
