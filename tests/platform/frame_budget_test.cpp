#include "platform/render/frame_budget.h"

#include <gtest/gtest.h>

namespace {

// A clock the test moves.
struct TestClock {
    double ms = 0;
    platform::Clock clock()
    {
        return [this] { return ms; };
    }
};

// What a frame may spend making textures follows what whole frames cost here, within a floor
// and a cap that grow with the output.
TEST(FrameBudgetTest, TexturesAreMadeInWhatAWholeFrameCostsHere)
{
    struct Case {
        const char* what;
        int w, h;
        double wholeMs;  // each frame drawing the whole output took this; 0: none drawn yet
        double expectedMs;
    };
    const Case cases[] = {
        {"none drawn yet", 1024, 768, 0, 7},
        {"none drawn yet at a tablet's size", 2732, 2048, 0, 7},
        {"quick frames keep the floor", 2732, 2048, 2, 7},
        {"half again a whole frame", 2732, 2048, 8, 12},
        {"the cap at a tablet's size", 2732, 2048, 30, 14},
        {"the cap at 1024x768 is the floor", 1024, 768, 8, 7},
    };
    for (const Case& c : cases) {
        TestClock t;
        platform::FrameBudget budget(t.clock());
        budget.resize(c.w, c.h);
        if (c.wholeMs > 0)
            for (int i = 0; i < 5; ++i) budget.drewWhole(c.wholeMs);
        EXPECT_DOUBLE_EQ(budget.uploadMs(), c.expectedMs) << c.what;
    }
    // The median of the last frames: one slow frame among them moves nothing, and old ones go.
    TestClock t;
    platform::FrameBudget budget(t.clock());
    budget.resize(2732, 2048);
    for (int i = 0; i < 15; ++i) budget.drewWhole(i == 7 ? 100 : 8);
    EXPECT_DOUBLE_EQ(budget.uploadMs(), 12);
    for (int i = 0; i < 15; ++i) budget.drewWhole(4);
    EXPECT_DOUBLE_EQ(budget.uploadMs(), 7);
    budget.resize(2732, 2048);
    EXPECT_DOUBLE_EQ(budget.uploadMs(), 7) << "a new size starts again";
}

TEST(FrameBudgetTest, AFrameMakesTexturesOnlyInTheTimeItHasLeft)
{
    TestClock t;
    platform::FrameBudget budget(t.clock());
    budget.resize(1024, 768);
    size_t pixels = 0;
    EXPECT_FALSE(budget.uploadPixels(7, pixels)) << "no time left";
    ASSERT_TRUE(budget.uploadPixels(0, pixels));
    EXPECT_EQ(pixels, size_t(1024 * 768 / 2)) << "half a screenful at most";
    // Textures that cost 10 ns a pixel: what is left in 1 ms, once that is known.
    for (int i = 0; i < 60; ++i) budget.uploaded(1e5, 1e6);
    ASSERT_TRUE(budget.uploadPixels(6, pixels));
    EXPECT_NEAR(double(pixels), 1e5, 1e3);
    EXPECT_TRUE(budget.nextToNothing(0.5));
    EXPECT_FALSE(budget.nextToNothing(1));
}

// A frame that took long leaves looking ahead to the next, three frames in a row at most.
TEST(FrameBudgetTest, LookingAheadIsPutOffThreeFramesAtMost)
{
    TestClock t;
    platform::FrameBudget budget(t.clock());
    budget.lookAheadWithin(5);
    EXPECT_TRUE(budget.looksAhead(4));
    EXPECT_FALSE(budget.lookAheadLeft());
    const bool slow[] = {budget.looksAhead(9), budget.looksAhead(9), budget.looksAhead(9),
                         budget.looksAhead(9)};
    EXPECT_FALSE(slow[0]);
    EXPECT_FALSE(slow[1]);
    EXPECT_FALSE(slow[2]);
    EXPECT_TRUE(slow[3]) << "the fourth slow frame looks ahead however long it took";
    EXPECT_FALSE(budget.looksAhead(9));
    EXPECT_TRUE(budget.lookAheadLeft()) << "for a frame not drawn to take";
    budget.lookedAhead();
    EXPECT_FALSE(budget.lookAheadLeft());
    t.ms = 40;
    EXPECT_DOUBLE_EQ(budget.now(), 40) << "on the clock it was given";
}

}  // namespace
