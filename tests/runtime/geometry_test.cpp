/*
 * Checks the geometry of drawings and of the clip tree. The first two tests use a bare Graphics
 * for point containment and bounds; the rest build small trees on the fixture's stage and check
 * what position, rotation, scale, child order and colour do when parent and child combine.
 * Expected numbers are worked out by hand from the placements. Hidden clips count here for bounds,
 * overlap and point tests, unlike in touch picking.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

TEST(ShapeTest, PrimitivesContainTheirPoints)
{
    Graphics g;
    g.fillRect(0, 0, 10, 20, 0);
    g.fillEllipse({100, 0, 40, 20}, 0);
    // An L: concave, so a ray test that ignores crossings would fail in its notch.
    g.fillPolygon({{200, 0}, {220, 0}, {220, 30}, {240, 30}, {240, 40}, {200, 40}}, 0);
    // A rectangle includes its left and top edges but not its right one: (0,0) is in, (10,5) is
    // out. The ellipse is centred on (120,10) with radii 20 and 10, so (101,1) lies in its box yet
    // outside the curve: 0.95² + 0.9² is about 1.71, more than 1. The notch point (230,10) has two
    // edges of the L to its left and none to its right, an even count either way, hence outside.
    const std::pair<Point, bool> cases[] = {
        {{0, 0}, true},    {{9.9, 19.9}, true}, {{10, 5}, false},   {{-1, 5}, false},
        {{120, 10}, true}, {{101, 1}, false},   {{139, 10}, true},  {{120, 20.5}, false},
        {{210, 10}, true}, {{230, 35}, true},   {{230, 10}, false}, {{250, 35}, false},
    };
    for (const auto& [p, inside] : cases) EXPECT_EQ(g.contains(p), inside) << p.x << "," << p.y;
}

TEST(ShapeTest, BoundsCoverEveryPrimitive)
{
    Graphics g;
    EXPECT_TRUE(g.bounds().empty());
    g.fillCircle(50, 50, 10, 0xff0000, 0.5);
    g.fillPolygon({{0, 100}, {30, 90}, {10, 120}}, 0);
    // The circle spans 40 to 60 both ways and the polygon 0 to 30 by 90 to 120, so the union runs
    // from (0,40) to (60,120).
    const Rect r = g.bounds();
    EXPECT_DOUBLE_EQ(r.x, 0);
    EXPECT_DOUBLE_EQ(r.y, 40);
    EXPECT_DOUBLE_EQ(r.right(), 60);
    EXPECT_DOUBLE_EQ(r.bottom(), 120);
    const uint64_t rev = g.revision();
    g.clear();
    // Clearing counts as a change, so a holder of the old revision number can tell that the
    // drawing is different.
    EXPECT_GT(g.revision(), rev);
    EXPECT_TRUE(g.empty());
}

class GeometryTest : public RuntimeTest {};

TEST_F(GeometryTest, CoordinatesConvertThroughTheWholeTree)
{
    auto outer = std::make_shared<Clip>();
    outer->setPosition(100, 50);
    outer->setRotation(90);
    auto inner = std::make_shared<Clip>();
    inner->setPosition(10, 0);
    inner->setScale(2, 3);
    outer->addChild(inner);
    stage.root().addChild(outer);
    const Point g = inner->localToGlobal({1, 1});
    // inner: (1,1) -> (12, 3); rotated 90 degrees -> (-3, 12); moved -> (97, 62).
    EXPECT_NEAR(g.x, 97, 1e-9);
    EXPECT_NEAR(g.y, 62, 1e-9);
    // The way back must undo scale, rotation and position in reverse order. Comparisons allow 1e-9
    // because the sine and cosine of 90 degrees are not exact in floating point.
    const Point back = inner->globalToLocal(g);
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 1, 1e-9);
}

TEST_F(GeometryTest, BoundsUniteTheSubtreeHiddenOrNot)
{
    ClipPtr a = box(stage.root(), "a", 100, 100, 50, 50);
    ClipPtr far = box(*a, "far", 200, 0, 10, 10);
    far->setVisible(false);
    SymbolDef art = symbol("art");
    art.art.svg = "x.svg";
    art.art.svgBox = {-20, -10, 20, 10};
    add(art);
    ClipPtr drawn = stage.create("art");
    a->addChild(drawn);
    // On stage a covers 100 to 150 both ways, the hidden far reaches x = 310, and the drawing's
    // box starts at (-20,-10) from a's origin, which is (80,90).
    const Rect r = a->bounds();
    EXPECT_DOUBLE_EQ(r.x, 80);
    EXPECT_DOUBLE_EQ(r.y, 90);
    EXPECT_DOUBLE_EQ(r.right(), 310);
    EXPECT_DOUBLE_EQ(r.bottom(), 150);
}

TEST_F(GeometryTest, OverlapTestUsesStageBoundsAndCountsHiddenClips)
{
    ClipPtr piece = box(stage.root(), "piece", 0, 0, 100, 100);
    ClipPtr zone = box(stage.root(), "zone", 0, 0, 100, 100);
    zone->setVisible(false);
    zone->setAlpha(0);
    struct Case {
        const char* what;
        Point zoneAt;
        bool overlap;
    };
    // Shared edges and corners count as overlap: piece ends at 100, so a zone starting at 100
    // touches it and one starting at 101 does not. Each case is asked from both sides, as the
    // answer must not depend on which clip asks.
    const Case cases[] = {
        {"overlapping", {50, 50}, true},
        {"touching edges", {100, 0}, true},
        {"touching corners", {100, 100}, true},
        {"apart", {101, 0}, false},
        {"far", {500, 500}, false},
    };
    for (const Case& c : cases) {
        zone->setPosition(c.zoneAt.x, c.zoneAt.y);
        EXPECT_EQ(piece->hitTestObject(*zone), c.overlap) << c.what;
        EXPECT_EQ(zone->hitTestObject(*piece), c.overlap) << c.what;
    }
    // In different parents, compared on stage.
    auto moved = std::make_shared<Clip>();
    // On stage inside starts at 1000 - 950 = 50, well within zone. Comparing the raw local -950
    // would report no overlap.
    moved->setPosition(1000, 0);
    stage.root().addChild(moved);
    ClipPtr inside = box(*moved, "inside", -950, 0, 10, 10);
    zone->setPosition(0, 0);
    EXPECT_TRUE(inside->hitTestObject(*zone));
}

TEST_F(GeometryTest, PointTestFollowsTheDrawnShapeOfTheSubtree)
{
    auto holder = std::make_shared<Clip>();
    holder->setPosition(100, 100);
    stage.root().addChild(holder);
    holder->graphics().fillCircle(0, 0, 10, 0);
    ClipPtr kid = box(*holder, "kid", 50, 0, 10, 10);
    kid->setVisible(false);
    // A zero scale has no inverse, so a stage point cannot be mapped back into this clip. That
    // must end as a miss, not as a hit for every point.
    box(*holder, "flat", 300, 0, 10, 10)->setScale(1, 0);
    // For (108,108) the offset from the centre is (8,8), and 64 + 64 = 128 exceeds the squared
    // radius of 100. The kid covers 150 to 160 by 100 to 110 on stage.
    const std::pair<Point, bool> cases[] = {
        {{100, 100}, true},  {{108, 100}, true},  {{108, 108}, false},  // circle, not its box
        {{155, 105}, true},                                             // hidden child counts
        {{170, 105}, false}, {{700, 700}, false},  // a child scaled flat covers nothing
    };
    for (const auto& [p, hit] : cases)
        EXPECT_EQ(holder->hitTestPoint(p.x, p.y), hit) << p.x << "," << p.y;
}

TEST_F(GeometryTest, SetChildIndexMovesAndClampsToTheTop)
{
    for (const char* n : {"a", "b", "c", "d"}) box(stage.root(), n, 0, 0, 1, 1);
    Clip& root = stage.root();
    // Starting from abcd, index 25 clamps to the top and gives bcda; d to 0 gives dbca; c to 1
    // gives dcba.
    root.setChildIndex(root.at("a"), 25);
    root.setChildIndex(root.at("d"), 0);
    root.setChildIndex(root.at("c"), 1);
    std::string order;
    for (const ClipPtr& c : root.children()) order += c->name();
    EXPECT_EQ(order, "dcba");
    EXPECT_EQ(root.getChildIndex(root.at("a")), 3);
}

TEST_F(GeometryTest, ColourTransformsAndAlphaConcatenateDownTheTree)
{
    auto parent = std::make_shared<Clip>();
    parent->setColorTransform(ColorTransform::tint(0x102030));
    parent->setAlpha(0.5);
    stage.root().addChild(parent);
    auto child = std::make_shared<Clip>();
    ColorTransform half;
    half.rMul = 0.5;
    half.rOff = 100;
    child->setColorTransform(half);
    child->setAlpha(0.5);
    parent->addChild(child);
    // The parent's transform is applied to the child's result: red offset 0 * 100 + 0x10 = 0x10,
    // red multiplier 0 * 0.5 = 0. The two alphas of 0.5 multiply to 0.25.
    const ColorTransform c = child->stageColorTransform();
    EXPECT_DOUBLE_EQ(c.rMul, 0);
    EXPECT_DOUBLE_EQ(c.rOff, 0x10) << "the parent's tint wins over the child's offset";
    EXPECT_DOUBLE_EQ(c.gOff, 0x20);
    EXPECT_DOUBLE_EQ(c.aMul, 0.25);
}

}  // namespace
}  // namespace rt::test
