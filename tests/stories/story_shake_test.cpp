// The shake rule of the tilt pages, reading by reading: which readings become the reference,
// which jumps count, and that a slow tilt never does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "stories/framework/shake.h"

namespace {

using rt::AccelReading;
using stories::ShakeDetector;
using stories::ShakeRule;

struct Case {
    const char* what;
    std::vector<AccelReading> readings;
    std::vector<bool> shakes;  // the answer to each reading
    bool referenceHeld;        // after the last reading
};

TEST(ShakeDetector, ReadingsInTurn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a jump of 0.35 on x right after a reference",
         {{0, 0, -1}, {0.35, 0.1, -0.9}},
         {false, true},
         true},
        {"exactly 0.3 on y counts; 0.5 on z counts",
         {{0.05, 0, -1}, {0.05, 0.3, -1}},
         {false, true},
         true},
        {"0.5 on z", {{0.05, 0, -1}, {0.05, 0, -0.5}}, {false, true}, true},
        {"0.45 on z is not enough", {{0.05, 0, -1}, {0.05, 0, -0.55}}, {false, false}, true},
        {"two axes by 0.3: no shake, that reading is the new reference",
         {{0, 0, -1}, {0.05, 0.3, -0.7}, {0.05, 0.61, -0.7}},
         {false, false, true},
         true},
        {"an axis still by 0.25 is not still",
         {{0, 0, -1}, {0.35, 0.25, -1}},
         {false, false},
         false},
        {"x exactly 0.1 is never a reference",
         {{0.1, 0, -1}, {0.45, 0, -1}},
         {false, false},
         false},
        {"x exactly -0.1 is never a reference",
         {{-0.1, 0, -1}, {-0.45, 0, -1}},
         {false, false},
         false},
        {"no reference outside the band, so readings in between are not compared",
         {{0.5, 0, -1}, {0.9, 0, -1}, {0.05, 0, -1}, {0.4, 0, -1}},
         {false, false, false, true},
         true},
        {"a jump from outside the band, not compared",
         {{0.2, 0, -1}, {-0.2, 0, -1}},
         {false, false},
         false},
        {"a shake keeps its reference",
         {{0, 0, -1}, {0.4, 0, -1}, {0.4, 0, -1}},
         {false, true, true},
         true},
        {"a broken reading is no reference", {{nan, 0, -1}, {0.4, 0, -1}}, {false, false}, false},
        {"a broken reading after a reference: no shake, no reference",
         {{0, 0, -1}, {0.4, nan, -1}, {0.4, 0, -1}},
         {false, false, false},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.readings.size(), c.shakes.size());
        ShakeDetector d;
        for (size_t k = 0; k < c.readings.size(); ++k)
            EXPECT_EQ(d.update(c.readings[k]), c.shakes[k]) << "reading " << k;
        EXPECT_EQ(!d.storeGravity, c.referenceHeld);
    }
}

TEST(ShakeDetector, TheReferenceIsTheLastQuietReadingInTheBand)
{
    ShakeDetector d;
    d.update({0.05, 0.2, -0.9});
    EXPECT_FALSE(d.storeGravity);
    EXPECT_DOUBLE_EQ(d.lastGravityX, 0.05);
    EXPECT_DOUBLE_EQ(d.lastGravityY, 0.2);
    EXPECT_DOUBLE_EQ(d.lastGravityZ, -0.9);
    d.update({0.08, 0.25, -0.92});  // no shake: taken at once
    EXPECT_DOUBLE_EQ(d.lastGravityX, 0.08);
    EXPECT_DOUBLE_EQ(d.lastGravityY, 0.25);
    d.update({0.5, 0.25, -0.92});  // a shake: the reference stays
    EXPECT_DOUBLE_EQ(d.lastGravityX, 0.08);
}

// Held in the hand and turned slowly to any angle, in small steps on one axis or on all three:
// every step is a small move from the last reading, so none is a shake.
TEST(ShakeDetector, ASlowTiltNeverCounts)
{
    struct Tilt {
        const char* what;
        AccelReading to;
    };
    const Tilt tilts[] = {
        {"to 1 g on x", {1, 0, 0}},        {"to -1 g on x", {-1, 0, 0}},
        {"to 1 g on y", {0, 1, 0}},        {"upside down on z", {0, 0, 1}},
        {"on all three", {0.7, 0.7, 0.1}},
    };
    for (const Tilt& t : tilts) {
        SCOPED_TRACE(t.what);
        ShakeDetector d;
        const AccelReading from{0, 0, -1};
        for (int step = 0; step <= 40; ++step) {
            const double f = step / 40.0;
            const AccelReading r{from.x + (t.to.x - from.x) * f, from.y + (t.to.y - from.y) * f,
                                 from.z + (t.to.z - from.z) * f};
            EXPECT_FALSE(d.update(r)) << "step " << step;
        }
    }
}

// The rule is a table: another page could ask for a harder shake.
TEST(ShakeDetector, TheRuleSetsTheThresholds)
{
    const ShakeRule hard{.referenceBand = 0.2, .jumpXY = 0.6, .jumpZ = 0.8, .still = 0.1};
    EXPECT_FALSE(stories::isShake({0, 0, -1}, {0.5, 0, -1}, hard));
    EXPECT_TRUE(stories::isShake({0, 0, -1}, {0.6, 0, -1}, hard));
    EXPECT_FALSE(stories::isShake({0, 0, -1}, {0.6, 0.1, -1}, hard));
    ShakeDetector d(hard);
    EXPECT_FALSE(d.update({0.15, 0, -1}));
    EXPECT_FALSE(d.storeGravity);
    EXPECT_TRUE(d.update({0.15, 0, -0.2}));
}

}  // namespace
