/*
 * Checks how Stage moves a clip that is tied to a finger. A drag needs touchDown() first, then
 * startDrag() with the same finger id, and after that each touchMove() of that id places the clip.
 * The distance between clip and finger at the start is kept, and bounds, where given, limit the
 * clip's position in its parent's units. The drag lasts until the finger lifts, stopDrag() is
 * called or the clip leaves the stage.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

class DragTest : public RuntimeTest {
protected:
    ClipPtr piece;
    void SetUp() override { piece = box(stage.root(), "piece", 100, 100, 50, 50); }
    // Leaves the finger down, so the caller can go on with the same drag or end it with touchUp().
    void dragBy(int id, Point from, Point to, std::optional<Rect> bounds = std::nullopt)
    {
        stage.touchDown(id, from.x, from.y);
        stage.startDrag(piece, id, bounds);
        stage.touchMove(id, to.x, to.y);
    }
};

TEST_F(DragTest, ThePieceKeepsItsOffsetFromTheFinger)
{
    // The piece starts at (100, 100), which is (-10, -20) from the finger; a finger at (210, 220)
    // therefore puts it at (200, 200).
    dragBy(0, {110, 120}, {210, 220});
    EXPECT_DOUBLE_EQ(piece->x(), 200);
    EXPECT_DOUBLE_EQ(piece->y(), 200);
    EXPECT_TRUE(stage.dragging(*piece));
}

TEST_F(DragTest, AConfiningRectangleLimitsThePosition)
{
    struct Case {
        const char* what;
        Rect bounds;
        Point finger;
        Point expected;
    };
    // Bounds are x, y, width and height, with both edges allowed: a width of 1 from 100 lets x be
    // 100 or 101, so a finger at 400 gives 101 and one at -50 gives 100.
    const Case cases[] = {
        {"1 wide: only vertical", {100, 0, 1, 600}, {400, 300}, {101, 300}},
        {"1 wide, moving left", {100, 0, 1, 600}, {-50, 50}, {100, 50}},
        {"1 high: only horizontal", {0, 100, 900, 1}, {400, 300}, {400, 101}},
        {"inside: free", {0, 0, 1000, 700}, {400, 300}, {400, 300}},
        {"beyond the far corner", {0, 0, 200, 150}, {900, 900}, {200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back under the finger's starting point, so the offset is zero and the expected position
        // is the finger's own, limited by the bounds.
        piece->setPosition(100, 100);
        dragBy(0, {100, 100}, c.finger, c.bounds);
        EXPECT_DOUBLE_EQ(piece->x(), c.expected.x);
        EXPECT_DOUBLE_EQ(piece->y(), c.expected.y);
        stage.touchUp(0, c.finger.x, c.finger.y);
    }
}

TEST_F(DragTest, PositionAndBoundsAreInTheParentsCoordinates)
{
    auto page = std::make_shared<Clip>();
    page->setPosition(100, 0);
    page->setScale(2, 2);
    stage.root().addChild(page);
    page->addChild(piece);  // piece moves into page, keeping x = 100, y = 100
    // On stage the piece's origin is at (300, 200); grab it 10 px right of that.
    stage.touchDown(0, 310, 200);
    stage.startDrag(piece, 0, Rect{0, 0, 1000, 120});
    stage.touchMove(0, 410, 300);
    // The origin moves to (400, 300) on stage, which is ((400 - 100) / 2, 300 / 2) = (150, 150) in
    // the page; the bounds then cut y to 120.
    EXPECT_DOUBLE_EQ(piece->x(), 150);
    EXPECT_DOUBLE_EQ(piece->y(), 120) << "clamped in page units";
}

TEST_F(DragTest, SeveralPiecesFollowTheirOwnFingers)
{
    ClipPtr other = box(stage.root(), "other", 500, 500, 50, 50);
    stage.touchDown(1, 100, 100);
    stage.touchDown(2, 500, 500);
    stage.startDrag(piece, 1);
    stage.startDrag(other, 2);
    // The fingers move in the opposite order to their drags' start, so each move must be matched
    // by id.
    stage.touchMove(2, 520, 530);
    stage.touchMove(1, 90, 80);
    EXPECT_DOUBLE_EQ(piece->x(), 90);
    EXPECT_DOUBLE_EQ(piece->y(), 80);
    EXPECT_DOUBLE_EQ(other->x(), 520);
    EXPECT_DOUBLE_EQ(other->y(), 530);
    stage.stopDrag(1);
    // Finger 1 is still down, but its piece must stay where stopDrag() left it.
    stage.touchMove(1, 0, 0);
    EXPECT_DOUBLE_EQ(piece->x(), 90);
    EXPECT_TRUE(stage.dragging(*other));
}

TEST_F(DragTest, ADragEndsWithItsFingerOrItsClip)
{
    dragBy(0, {100, 100}, {150, 150});
    stage.touchUp(0, 150, 150);
    EXPECT_FALSE(stage.dragging(*piece));
    stage.touchDown(0, 400, 400);  // the same id, a new gesture
    stage.touchMove(0, 500, 500);
    EXPECT_DOUBLE_EQ(piece->x(), 150) << "an old drag never wakes on a new touch";
    stage.touchUp(0, 500, 500);

    dragBy(3, {150, 150}, {160, 160});
    // piece still holds the clip, so its position can be read after the removal.
    stage.root().removeChild(piece);
    EXPECT_FALSE(stage.dragging(*piece));
    stage.touchMove(3, 300, 300);
    EXPECT_DOUBLE_EQ(piece->x(), 160);
}

TEST_F(DragTest, ADraggedTimelineChildLeavesItsTween)
{
    SymbolDef slide = symbol("slide", 3);
    slide.children = {place("leaf", "leaf", 1, 3, {key(1, 0, 0, true), key(3, 100, 0)})};
    add(slide);
    add(symbol("leaf", 1, 50, 50));
    ClipPtr s = show("slide");
    ClipPtr leaf = s->findChild("leaf");
    stage.touchDown(0, 10, 10);
    // The leaf starts at (0, 0) with the finger at (10, 10), so this move puts it at (10, 30).
    stage.startDrag(leaf, 0);
    stage.touchMove(0, 20, 40);
    // The keys would carry the leaf toward x = 100 at y = 0 on this tick; the dragged position has
    // to win.
    stage.tick();
    EXPECT_DOUBLE_EQ(leaf->x(), 10);
    EXPECT_DOUBLE_EQ(leaf->y(), 30);
}

}  // namespace
}  // namespace rt::test
