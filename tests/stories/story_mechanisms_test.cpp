// The page mechanisms that story 3 brought to the framework, on a fixture stage of their own:
// pieces pulled by handles along confined tracks, zones uncovered by the resting pointer, and
// scratch-to-reveal painting a mask.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book/scene.h"
#include "runtime/graphics.h"
#include "runtime/scene_file.h"
#include "runtime/stage.h"
#include "stories/framework/handle_drag.h"
#include "stories/framework/pointer_zones.h"
#include "stories/framework/scratch.h"

namespace {

// A page of two handles over two pieces with their markers, three zones, an area to scratch, the
// crumbs thrown up beside a trail and a clip to reveal.
constexpr std::string_view kFixture = R"({"symbols": {
  "fx_page": {"frames": 1, "stops": [1], "children": [
    {"name": "zone01", "symbol": "fx_zone", "at": {"x": 700, "y": 100}},
    {"name": "zone02", "symbol": "fx_zone", "at": {"x": 700, "y": 300}},
    {"name": "zone03", "symbol": "fx_zone", "at": {"x": 700, "y": 500}},
    {"name": "marque01", "symbol": "fx_marque", "at": {"x": 100, "y": 200}},
    {"name": "marque02", "symbol": "fx_marque", "at": {"x": 300, "y": 200}},
    {"name": "piece01", "symbol": "fx_piece", "at": {"x": 100, "y": 300}},
    {"name": "piece02", "symbol": "fx_piece", "at": {"x": 300, "y": 300}},
    {"name": "poignee01", "symbol": "fx_poignee", "at": {"x": 100, "y": 400}},
    {"name": "poignee02", "symbol": "fx_poignee", "at": {"x": 300, "y": 400}},
    {"name": "terre", "symbol": "fx_terre", "at": {"x": 0, "y": 600}},
    {"name": "miettes", "symbol": "fx_cache", "at": {"x": 0, "y": 600}},
    {"name": "cache", "symbol": "fx_cache", "at": {"x": 0, "y": 600}}]},
  "fx_zone": {"hit": [{"circle": [0, 0, 40], "opacity": 0}]},
  "fx_marque": {"shape": [{"rect": [0, 0, 2, 2], "opacity": 0}]},
  "fx_piece": {"shape": [{"rect": [-30, -30, 60, 60]}]},
  "fx_poignee": {"hit": [{"rect": [-40, -40, 80, 80], "opacity": 0}]},
  "fx_terre": {"hit": [{"rect": [0, 0, 600, 150], "opacity": 0}]},
  "fx_cache": {"shape": [{"rect": [0, 0, 600, 150], "color": "#884422"}]}
}})";

constexpr std::array<stories::HandleDrag, 2> kTracks{{
    {"poignee01", "piece01", "marque01"},
    {"poignee02", "piece02", "marque02"},
}};
constexpr std::array<std::string_view, 3> kZones{"zone01", "zone02", "zone03"};

class StoryMechanisms : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::SceneError err;
        auto lib = rt::parseSceneFile(kFixture, "fixture.json", err,
                                      [](const std::string&) { return std::nullopt; });
        ASSERT_TRUE(lib) << err.describe();
        stage.library().merge(*lib);
        // A scene of the book's, so that the mechanisms attach their handlers as its own.
        stage.bind<book::Scene>("fx_page");
        page = std::static_pointer_cast<book::Scene>(stage.create("fx_page"));
        stage.root().addChild(page);
    }
    void tick(int n = 1)
    {
        for (int k = 0; k < n; ++k) stage.tick();
    }
    rt::Clip& at(std::string_view name) { return page->at(name); }

    rt::Stage stage;
    std::shared_ptr<book::Scene> page;
};

TEST_F(StoryMechanisms, AHandlePullsItsPieceAlongItsTrackOnly)
{
    int grabs = 0;
    stories::addHandleDrags(*page, kTracks, {.width = 1, .height = 110}, [&] { ++grabs; });
    struct Case {
        double dx, dy;  // the finger's move from the handle's centre
        double x, y;    // where piece01 is then left
    };
    // From 100,300 in its track (x 100 to 101, y 200 to 310): up, sideways (held to the pixel),
    // past the top, past the bottom; each move starts where the last one left the piece.
    const Case cases[] = {
        {0, -50, 100, 250}, {80, -20, 101, 230}, {-80, -500, 100, 200}, {0, 500, 100, 310}};
    for (const Case& c : cases) {
        stage.touchDown(0, 100, 400);
        stage.touchMove(0, 100 + c.dx, 400 + c.dy);
        stage.touchUp(0, 100 + c.dx, 400 + c.dy);
        EXPECT_DOUBLE_EQ(at("piece01").x(), c.x) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(at("piece01").y(), c.y) << c.dx << "," << c.dy;
    }
    EXPECT_EQ(grabs, 4);
    EXPECT_DOUBLE_EQ(at("poignee01").x(), 100);
    EXPECT_DOUBLE_EQ(at("poignee01").y(), 400);
    EXPECT_DOUBLE_EQ(at("piece02").y(), 300);
    EXPECT_DOUBLE_EQ(at("piece01").scaleX(), 1);
}

TEST_F(StoryMechanisms, TwoFingersPullTwoPiecesAndRemovedGrabsLetAHeldPieceGoOn)
{
    stories::addHandleDrags(*page, kTracks, {.width = 1, .height = 110});
    stage.touchDown(1, 100, 400);
    stage.touchDown(2, 300, 400);
    stage.touchMove(1, 100, 350);
    stage.touchMove(2, 300, 380);
    EXPECT_DOUBLE_EQ(at("piece01").y(), 250);
    EXPECT_DOUBLE_EQ(at("piece02").y(), 280);

    // No new grab after removal; a piece still held follows its finger until it lifts.
    stories::removeHandleGrabs(*page, kTracks);
    stage.touchMove(1, 100, 320);
    EXPECT_DOUBLE_EQ(at("piece01").y(), 220);
    stage.touchUp(1, 100, 320);
    stage.touchUp(2, 300, 380);
    stage.touchDown(1, 300, 400);
    stage.touchMove(1, 300, 300);
    stage.touchUp(1, 300, 300);
    EXPECT_DOUBLE_EQ(at("piece02").y(), 280);
}

TEST_F(StoryMechanisms, AHandleWhoseMarkerIsMissingIsLeftOut)
{
    const stories::HandleDrag tracks[] = {{"poignee01", "piece01", "noSuchMarker"},
                                          {"poignee02", "piece02", "marque02"}};
    stories::addHandleDrags(*page, tracks, {.width = 1, .height = 110});
    stage.touchDown(0, 100, 400);
    stage.touchMove(0, 100, 350);
    stage.touchUp(0, 100, 350);
    EXPECT_DOUBLE_EQ(at("piece01").y(), 300);
    stage.touchDown(0, 300, 400);
    stage.touchMove(0, 300, 350);
    stage.touchUp(0, 300, 350);
    EXPECT_DOUBLE_EQ(at("piece02").y(), 250);
    EXPECT_FALSE(stage.misses().empty());
}

TEST_F(StoryMechanisms, TheRestingPointerUncoversZonesOnceEachInTableOrder)
{
    stories::PointerZones zones;
    std::vector<int> counted;
    int all = 0;
    int n = 0;
    zones.attach(
        *page, kZones, "enterFrameCollision", [&] { counted.push_back(++n); }, [&] { ++all; });
    // Pressed and lifted over the second zone: the pointer rests there.
    stage.touchDown(0, 700, 300);
    stage.touchUp(0, 700, 300);
    tick();
    EXPECT_EQ(counted.size(), 1u);
    EXPECT_EQ(page->findChild("zone02"), nullptr);
    EXPECT_NE(page->findChild("zone01"), nullptr);
    tick(5);
    EXPECT_EQ(counted.size(), 1u);
    // A zone taken off the page some other way leaves the test; the last one ends it.
    page->removeChild(page->findChild("zone01"));
    stage.touchDown(0, 700, 500);
    tick();
    EXPECT_EQ(counted.size(), 2u);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(zones.remaining(), 0);
    EXPECT_FALSE(page->hasEventListener(rt::EventType::EnterFrame, "enterFrameCollision"));
    tick(3);
    EXPECT_EQ(all, 1);
}

TEST_F(StoryMechanisms, TwoZonesUnderThePointerCountInOneTick)
{
    // zone02 moved over zone03: the pointer on both counts both on one tick.
    at("zone02").setPosition(700, 490);
    stories::PointerZones zones;
    int n = 0, all = 0;
    zones.attach(
        *page, kZones, "enterFrameCollision", [&] { ++n; }, [&] { ++all; });
    stage.touchDown(0, 700, 495);
    tick();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(zones.remaining(), 1);
    EXPECT_EQ(all, 0);
}

TEST_F(StoryMechanisms, ScratchingPaintsTheMaskOverTheAreaOnly)
{
    stories::ScratchReveal scratch;
    int presses = 0;
    scratch.attach(*page, {.area = "terre", .masked = "cache", .radius = 10, .step = 5},
                   [&] { ++presses; });
    const rt::ClipPtr surface = scratch.surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(page->children().back(), surface);
    EXPECT_EQ(at("cache").mask(), surface);
    EXPECT_TRUE(surface->isMask());

    // A press off the area neither presses nor paints; one on it presses without painting.
    stage.touchDown(0, 100, 400);
    stage.touchMove(0, 100, 650);
    stage.touchUp(0, 100, 650);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(surface->graphics().empty());
    stage.touchDown(0, 100, 650);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(scratch.pressed());
    EXPECT_TRUE(surface->graphics().empty());
    // 12 pixels is two steps: two circles, the last point on the second.
    stage.touchMove(0, 112, 650);
    EXPECT_EQ(surface->graphics().primitives().size(), 2u);
    EXPECT_DOUBLE_EQ(scratch.lastPoint().x, 110);
    stage.touchUp(0, 112, 650);
    EXPECT_FALSE(scratch.pressed());
}

// The top edge of a painted surface above (x, y): how far up from y the paint reaches, to a
// quarter pixel, looking no farther than `most`.
double reachAbove(const rt::Graphics& g, double x, double y, double most)
{
    for (double d = most; d > 0; d -= 0.25)
        if (g.contains({x, y - d})) return d;
    return 0;
}

TEST_F(StoryMechanisms, AScratchedTrailHasARaggedEdgeWithCrumbsBesideIt)
{
    stories::ScratchReveal scratch;
    int presses = 0;
    scratch.attach(*page,
                   {.area = "terre",
                    .masked = "cache",
                    .radius = 10,
                    .step = 5,
                    .spill = "miettes",
                    .spillRadius = 16},
                   [&] { ++presses; });
    const rt::ClipPtr reveal = scratch.surface();
    const rt::ClipPtr spill = scratch.spillSurface();
    ASSERT_NE(spill, nullptr);
    EXPECT_EQ(at("miettes").mask(), spill);
    EXPECT_EQ(at("cache").mask(), reveal);
    ASSERT_GE(page->children().size(), 2u);
    EXPECT_EQ(page->children().back(), reveal);
    EXPECT_EQ(page->children()[page->children().size() - 2], spill);

    stage.touchDown(0, 100, 650);
    for (int x = 110; x <= 300; x += 10) stage.touchMove(0, x, 650);
    stage.touchUp(0, 300, 650);
    const rt::Graphics& dug = reveal->graphics();
    const rt::Graphics& thrown = spill->graphics();
    double least = 1e9, most = 0;
    for (double x = 105; x <= 295; x += 5) {
        // The trail is dug through, never wider than its ragged clods reach...
        EXPECT_TRUE(dug.contains({x, 644}) && dug.contains({x, 656})) << x;
        EXPECT_FALSE(dug.contains({x, 638}) || dug.contains({x, 662})) << x;
        // ...and beside it lie the crumbs, within their own reach.
        EXPECT_TRUE(thrown.contains({x, 638}) && thrown.contains({x, 662})) << x;
        EXPECT_FALSE(thrown.contains({x, 630}) || thrown.contains({x, 670})) << x;
        const double edge = reachAbove(dug, x, 650, 14);
        least = std::min(least, edge);
        most = std::max(most, edge);
    }
    // A row of plain discs would give an edge as straight as a ruler at their centres.
    EXPECT_GT(most - least, 1.0);

    // The same path digs the same trail: a replay draws what the child saw.
    stories::ScratchReveal again;
    again.attach(*page, {.area = "terre", .masked = "cache", .radius = 10, .step = 5});
    again.press({100, 650});
    for (int x = 110; x <= 300; x += 10) again.scratch({double(x), 650});
    const auto& a = dug.primitives();
    const auto& b = again.surface()->graphics().primitives();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].points.size(), b[i].points.size());
        for (size_t k = 0; k < a[i].points.size(); ++k) {
            EXPECT_DOUBLE_EQ(a[i].points[k].x, b[i].points[k].x);
            EXPECT_DOUBLE_EQ(a[i].points[k].y, b[i].points[k].y);
        }
    }

    // Neither the crumbs nor their surface take a touch: a press over them still scratches.
    stage.touchDown(0, 150, 662);
    EXPECT_EQ(presses, 2);
    stage.touchUp(0, 150, 662);
}

}  // namespace
