/*
 * Pins down how Random turns raw 32-bit draws into int and float ranges, and how seeding behaves.
 * Random's source is static state, so the fixture injects a fixed draw through Yield and takes it
 * out again after each test. The call counter shows how many draws a request used up.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace engine {
namespace {

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { Random::SetSource(nullptr); }
    // Injects a source that yields `value` and counts its calls.
    void Yield(uint32_t value) {
        calls_ = 0;
        // The lambda holds this, so TearDown has to clear the source before the fixture goes away.
        Random::SetSource([this, value] { return ++calls_, value; });
    }
    int calls_ = 0;
};

TEST_F(RandomTest, AnInjectedSourceMapsOntoTheRanges) {
    struct Case {
        uint32_t draw;
        int min, max, expected;
    };
    // The results fit min + (draw * (max - min) >> 32): over 0 to 10 the draw 0x80000000 gives 5
    // and the highest draw gives 9, since max is excluded.
    const Case cases[] = {
        {0, 0, 10, 0},
        {0xFFFFFFFFu, 0, 10, 9},
        {0x80000000u, 0, 10, 5},
        {0x80000000u, -4, 4, 0},
        {0xFFFFFFFFu, INT_MIN, INT_MAX, INT_MAX - 1},
        {0, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.draw << " in [" << c.min << ", " << c.max << ")");
        Yield(c.draw);
        EXPECT_EQ(Random::Range(c.min, c.max), c.expected);
        EXPECT_EQ(calls_, 1);
    }

    Yield(0);
    EXPECT_EQ(Random::value(), 0.0f);
    EXPECT_EQ(Random::Range(2.0f, 4.0f), 2.0f);
    Yield(0xFFFFFFFFu);
    // Float ranges, unlike int ones, include their upper end.
    EXPECT_EQ(Random::value(), 1.0f);
    EXPECT_EQ(Random::Range(2.0f, 4.0f), 4.0f);
    Yield(0x80000000u);
    EXPECT_FLOAT_EQ(Random::Range(-1.0f, 1.0f), 0.0f);
    EXPECT_EQ(calls_, 1);

    // An empty range gives its start and draws nothing.
    Yield(12345);
    EXPECT_EQ(Random::Range(3, 3), 3);
    EXPECT_EQ(Random::Range(3, -8), 3);
    EXPECT_EQ(calls_, 0);
}

TEST_F(RandomTest, ASeedRepeatsItsSequenceAndReplacesAnInjectedSource) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 200; ++i) v.push_back(Random::Range(0, 6));
        return v;
    };
    Random::InitState(77);
    auto first = draw();
    Yield(0);
    Random::InitState(77);
    EXPECT_EQ(draw(), first);
    // InitState dropped the injected source, so the counter reset by Yield stayed at zero.
    EXPECT_EQ(calls_, 0);
    EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{0, 1, 2, 3, 4, 5}));

    Random::InitState(78);
    EXPECT_NE(draw(), first);
}

}  // namespace
}  // namespace engine
