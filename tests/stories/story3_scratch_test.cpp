// Story 3 page 2 drawn as a screenshot draws it: a known stroke scratched into the soil shows the
// uncovered ground inside its painted clods, crumbs thrown up beside it, and the soil everywhere
// else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_assets.h"
#include "platform/headless/software_canvas.h"
#include "shell_fixture.h"

namespace {

using shelltest::HeadlessBook;

constexpr double kRadius = 25;
constexpr double kClodLeast = 0.8 * kRadius;  // a clod's ragged edge, nearest and farthest
constexpr double kClodMost = 1.12 * kRadius;
constexpr double kThrown = 1.12 * 38;  // how far from the path the crumbs can lie

struct Picture {
    std::vector<uint32_t> px;
    uint32_t at(rt::Point p) const
    {
        return px[size_t(std::lround(p.y)) * 1024 + size_t(std::lround(p.x))];
    }
};

bool near(uint32_t a, uint32_t b, int tolerance = 3)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
    return true;
}

class ScratchedSoil : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(b.started());
        ASSERT_TRUE(b.tickUntilScreen(11));
        ASSERT_TRUE(canvas.ok());
        openPage2();
    }

    // Story 3 from the menu, then its second page, fresh.
    void openPage2()
    {
        if (rt::ClipPtr menu = b.find("mainMenuClip/Histoire003")) b.tap(*menu);
        b.tick();
        rt::ClipPtr next = b.find("nextBtn");
        ASSERT_NE(next, nullptr);
        b.tap(*next);
        b.tick(20);  // the touch ripple gone
        ASSERT_NE(b.find("histoire003Clip/page02/maskPatate"), nullptr);
    }

    Picture shoot()
    {
        b.tick(20);
        canvas.draw(b.stage());
        Picture p;
        p.px.resize(1024 * 768);
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) p.px[size_t(y) * 1024 + x] = canvas.pixel(x, y);
        return p;
    }

    const std::vector<rt::ShapePrimitive>& paint()
    {
        static const std::vector<rt::ShapePrimitive> none;
        rt::ClipPtr mask = b.find("histoire003Clip/page02/maskClipPage02");
        return mask ? mask->graphics().primitives() : none;
    }

    HeadlessBook b;
    platform::FileAssets assets{KELMO_ASSET_DIR};
    platform::SoftwareCanvas canvas{assets, nullptr};
};

TEST_F(ScratchedSoil, APaintedStrokeShowsTheGroundUnderItAndTheSoilElsewhere)
{
    const Picture soil = shoot();
    rt::Stage& stage = b.stage();

    // A press paints nothing; a move of 120 pixels paints eight clods 15 apart from the press;
    // moves of 5 and 5 pixels add up and paint once the pointer is 15 away; a release off the
    // soil leaves the finger pressed, so a move back over it from a new touch off the soil paints
    // a straight row from the last centre.
    stage.touchDown(0, 300, 500);
    stage.touchMove(0, 420, 500);
    stage.touchMove(0, 425, 500);
    stage.touchMove(0, 430, 500);
    stage.touchMove(0, 436, 500);
    stage.touchMove(0, 900, 250);
    stage.touchUp(0, 900, 250);
    stage.touchDown(0, 900, 250);
    stage.touchMove(0, 435, 650);
    stage.touchUp(0, 435, 650);

    std::vector<rt::Point> centres;
    for (int j = 1; j <= 9; ++j) centres.push_back({300.0 + 15 * j, 500});
    for (int j = 1; j <= 10; ++j) centres.push_back({435, 500.0 + 15 * j});
    ASSERT_EQ(paint().size(), centres.size());
    for (size_t n = 0; n < centres.size(); ++n) {
        const rt::ShapePrimitive& clod = paint()[n];
        EXPECT_TRUE(clod.contains(centres[n])) << "clod " << n;
        for (const rt::Point& q : clod.points) {
            const double d = std::hypot(q.x - centres[n].x, q.y - centres[n].y);
            EXPECT_GE(d, kClodLeast - 1e-9) << "clod " << n;
            EXPECT_LE(d, kClodMost + 1e-9) << "clod " << n;
        }
    }
    const Picture scratched = shoot();

    // The ground as it shows where everything has been scratched, on a fresh visit of the page.
    ASSERT_NE(b.find("prevBtn"), nullptr);
    b.tap(*b.find("prevBtn"));
    b.tick();
    openPage2();
    stage.touchDown(0, 280, 470);
    for (double y = 470; y <= 690; y += 20) {
        stage.touchMove(0, 480, y);
        stage.touchMove(0, 280, y + 10);
    }
    stage.touchUp(0, 280, 690);
    const Picture ground = shoot();

    auto distance = [&](rt::Point p) {
        double d = 1e9;
        for (const rt::Point& c : centres) d = std::min(d, std::hypot(p.x - c.x, p.y - c.y));
        return d;
    };
    int inside = 0, differs = 0, outside = 0, beside = 0, thrown = 0;
    for (double y = 440; y <= 700; y += 5)
        for (double x = 250; x <= 560; x += 5) {
            const rt::Point p{x, y};
            const double d = distance(p);
            if (d <= kClodLeast - 3) {
                ++inside;
                EXPECT_TRUE(near(scratched.at(p), ground.at(p))) << "ground at " << x << "," << y;
                if (!near(ground.at(p), soil.at(p))) ++differs;
            } else if (d >= kThrown + 3) {
                ++outside;
                EXPECT_TRUE(near(scratched.at(p), soil.at(p))) << "soil at " << x << "," << y;
            } else if (d >= kClodMost + 3 && d <= kThrown - 8) {
                ++beside;
                if (!near(scratched.at(p), soil.at(p))) ++thrown;
            }
        }
    EXPECT_GT(inside, 400);
    EXPECT_GT(outside, 1500);
    // The ground under the soil looks otherwise: the comparisons above can tell them apart.
    EXPECT_GT(differs, inside * 9 / 10);
    // Just beside the trail the soil is turned over, darker and crumbly.
    EXPECT_GT(thrown, beside * 3 / 4);
}

TEST_F(ScratchedSoil, ScratchingOverPaintAddsNothingToTheMask)
{
    rt::Stage& stage = b.stage();
    stage.touchDown(0, 300, 500);
    stage.touchMove(0, 600, 500);
    stage.touchUp(0, 600, 500);
    const size_t once = paint().size();
    EXPECT_EQ(once, 20u);
    const Picture first = shoot();

    // The same circles again, there and back: every one would fall on paint.
    stage.touchDown(0, 315, 500);
    stage.touchMove(0, 600, 500);
    stage.touchMove(0, 315, 500);
    stage.touchUp(0, 315, 500);
    EXPECT_EQ(paint().size(), once);
    const Picture again = shoot();
    for (double x = 250; x <= 650; x += 7)
        for (double y = 460; y <= 540; y += 7)
            EXPECT_TRUE(near(first.at({x, y}), again.at({x, y}))) << x << "," << y;

    // Half a circle further along is new ground.
    stage.touchDown(0, 600, 520);
    stage.touchMove(0, 600, 540);
    stage.touchUp(0, 600, 540);
    EXPECT_EQ(paint().size(), once + 1);
}

}  // namespace
