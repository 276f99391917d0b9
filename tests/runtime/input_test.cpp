/*
 * Checks how raw touches turn into clip events: which clip is picked, which events it gets and in
 * what order, and how they travel up the tree. Tests call touchDown, touchMove and touchUp on the
 * stage with a finger id and stage coordinates. Listeners write "clip:event" strings into one
 * shared list, so a single comparison covers order, receiver and absence of extra events. The
 * fixture's boxes are filled with zero alpha, yet they are touchable.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

constexpr EventType kAllInput[] = {EventType::TouchBegin, EventType::PointerPress,
                                   EventType::TouchEnd,   EventType::PointerRelease,
                                   EventType::TouchTap,   EventType::Click,
                                   EventType::PointerMove};

class InputTest : public RuntimeTest {
protected:
    std::vector<std::string> events;

    // Records "clip:event" for every input event reaching the clip.
    void listen(Clip& c)
    {
        // One listener name serves all the types, since names only have to differ within one event
        // type. The reference to c stays valid because the listener belongs to c itself.
        for (EventType t : kAllInput)
            c.addEventListener(t, "rec", [this, &c](const Event& e) {
                events.push_back(c.name() + ":" + eventTypeName(e.type));
            });
    }
    void tap(double x, double y, int id = 0)
    {
        stage.touchDown(id, x, y);
        stage.touchUp(id, x, y);
    }
};

TEST_F(InputTest, AFingerTapGivesItsSixEventsInOrder)
{
    ClipPtr b = box(stage.root(), "b", 100, 100, 100, 100);
    listen(*b);
    tap(150, 150);
    // Each touch event comes just before its pointer counterpart, and tap and click come only
    // after the release.
    EXPECT_EQ(events, (std::vector<std::string>{"b:touchBegin", "b:pointerPress", "b:touchEnd",
                                                "b:pointerRelease", "b:touchTap", "b:click"}));
}

TEST_F(InputTest, EventsBubbleToEveryAncestorWithLocalCoordinates)
{
    ClipPtr outer = box(stage.root(), "outer", 100, 0, 10, 10);
    outer->setScale(2, 2);
    // With outer at x = 100 and scale 2, inner starts at (200,100) on stage and is 200 wide and
    // high.
    ClipPtr inner = box(*outer, "inner", 50, 50, 100, 100);
    std::vector<std::tuple<std::string, std::string, double, double>> seen;
    for (Clip* c : {inner.get(), outer.get(), &stage.root()})
        c->addEventListener(EventType::TouchBegin, "rec", [&seen, c](const Event& e) {
            EXPECT_EQ(e.currentTarget, c);
            seen.emplace_back(c->name(), e.target->name(), e.localX, e.localY);
        });
    stage.touchDown(3, 300, 140);
    using Row = std::tuple<std::string, std::string, double, double>;
    EXPECT_EQ(seen, (std::vector<Row>{Row{"inner", "inner", 50, 20}, Row{"outer", "inner", 100, 70},
                                      Row{"root", "inner", 300, 140}}));
}

TEST_F(InputTest, HitTestPicksTheTopmostTouchableShape)
{
    ClipPtr low = box(stage.root(), "low", 0, 0, 200, 200);
    ClipPtr high = box(stage.root(), "high", 100, 100, 200, 200);
    ClipPtr child = box(*low, "child", 150, 0, 40, 40);
    ClipPtr hiddenTop = box(stage.root(), "hiddenTop", 0, 0, 50, 50);
    hiddenTop->setVisible(false);
    auto hiddenParent = std::make_shared<Clip>();
    hiddenParent->setVisible(false);
    stage.root().addChild(hiddenParent);
    box(*hiddenParent, "underHidden", 0, 150, 50, 50);
    ClipPtr disabled = box(stage.root(), "disabled", 250, 0, 50, 50);
    disabled->setHitEnabled(false);
    ClipPtr backdrop = box(stage.root(), "backdrop", 240, 0, 100, 100);
    // Added last, backdrop would lie above disabled and be hit directly. At the bottom it can only
    // be reached if the touch really passes through the disabled clip.
    stage.root().setChildIndex(*backdrop, 0);
    // A reveal mask laid on top, painted where the ground shows, covers nothing either.
    ClipPtr ground = box(stage.root(), "ground", 400, 400, 100, 100);
    ClipPtr reveal = box(stage.root(), "reveal", 0, 0, 0, 0);
    reveal->graphics().fillCircle(450, 450, 40, 0x000000);
    // The paint covers (450,450) and lies above ground. As a mask it must be skipped by picking,
    // or that point would give "reveal".
    ground->setMask(reveal);
    // Scaled flat, a clip covers nothing, not the whole stage.
    box(stage.root(), "flat", 600, 600, 200, 200)->setScale(0, 1);
    // A drawing without a hit shape never blocks what lies under it.
    SymbolDef art = symbol("art");
    // This drawing is shown last, above the other clips, and its box covers the first 400 units
    // both ways. If that box took touches, most points below would report it.
    art.art.svg = "art/cloud.svg";
    art.art.svgBox = {0, 0, 400, 400};
    add(art);
    show("art");

    const std::pair<Point, const char*> cases[] = {
        {{10, 10}, "low"},        // under an invisible clip
        {{10, 160}, "low"},       // under an invisible parent's child
        {{150, 150}, "high"},     // later sibling above earlier
        {{160, 10}, "child"},     // child above its parent
        {{260, 10}, "backdrop"},  // hit-disabled clip lets the touch through
        {{250, 250}, "high"},     // transparent fill counts
        {{450, 450}, "ground"},   // under the paint of its own mask
        {{700, 700}, nullptr},    // nothing, and not the flattened clip
        {{600, 650}, nullptr},    // not even on its line
    };
    // A null name in the table means that no clip may be hit; the returned pointer itself is then
    // null.
    for (const auto& [p, expected] : cases) {
        ClipPtr hit = stage.hitTest(p.x, p.y);
        if (!expected)
            EXPECT_EQ(hit, nullptr) << p.x << "," << p.y;
        else
            EXPECT_EQ(hit ? hit->name() : "(none)", expected) << p.x << "," << p.y;
    }
}

TEST_F(InputTest, ATapNeedsBeginAndEndOnTheSameClip)
{
    ClipPtr a = box(stage.root(), "a", 0, 0, 100, 100);
    ClipPtr b = box(stage.root(), "b", 200, 0, 100, 100);
    listen(*a);
    listen(*b);
    stage.touchDown(0, 50, 50);
    // The finger slides from a to b. Move and end go to the clip now under the finger, so b gets
    // them without ever having had a begin, and neither clip gets a tap or click.
    stage.touchMove(0, 250, 50);
    stage.touchUp(0, 250, 50);
    EXPECT_EQ(events, (std::vector<std::string>{"a:touchBegin", "a:pointerPress", "b:pointerMove",
                                                "b:touchEnd", "b:pointerRelease"}));
}

TEST_F(InputTest, AClipRemovedBeforeTheEndGetsNoTapAndNothingElseDoes)
{
    ClipPtr under = box(stage.root(), "under", 0, 0, 100, 100);
    ClipPtr top = box(stage.root(), "top", 0, 0, 100, 100);
    listen(*under);
    listen(*top);
    stage.touchDown(0, 50, 50);
    // The fixture of this test still holds top, so it is alive but off stage. The end falls
    // through to under, which had no begin and so gets no tap.
    stage.root().removeChild(top);
    stage.touchUp(0, 50, 50);
    EXPECT_EQ(events, (std::vector<std::string>{"top:touchBegin", "top:pointerPress",
                                                "under:touchEnd", "under:pointerRelease"}));
}

TEST_F(InputTest, OnlyThePrimaryTouchDrivesThePointerAndClicks)
{
    ClipPtr a = box(stage.root(), "a", 0, 0, 100, 100);
    ClipPtr b = box(stage.root(), "b", 200, 0, 100, 100);
    listen(*a);
    listen(*b);
    stage.touchDown(5, 50, 50);   // first finger: primary
    stage.touchDown(6, 250, 50);  // second finger
    // A secondary finger moves without a pointerMove and leaves the pointer at 50. It still gets
    // its own touchTap below, but no press, release or click.
    stage.touchMove(6, 260, 60);
    EXPECT_DOUBLE_EQ(stage.pointer().x, 50);
    stage.touchUp(6, 260, 60);
    stage.touchMove(5, 60, 70);
    EXPECT_DOUBLE_EQ(stage.pointer().x, 60);
    EXPECT_DOUBLE_EQ(stage.pointer().y, 70);
    stage.touchUp(5, 60, 70);
    EXPECT_EQ(events,
              (std::vector<std::string>{"a:touchBegin", "a:pointerPress", "b:touchBegin",
                                        "b:touchEnd", "b:touchTap", "a:pointerMove", "a:touchEnd",
                                        "a:pointerRelease", "a:touchTap", "a:click"}));
    // A finger's position is forgotten once it lifts, so asking for it gives no value rather than
    // the last one.
    EXPECT_FALSE(stage.touchPosition(5).has_value());
    events.clear();
    // With the first finger still down, a new finger is not primary even with id 0.
    stage.touchDown(1, 50, 50);
    tap(250, 50, 0);
    // Finger 1 went down when no other was down, which makes it primary, so a gets the click. The
    // tap by finger 0 in between gives b none.
    stage.touchUp(1, 50, 50);
    EXPECT_EQ(std::count(events.begin(), events.end(), "b:click"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "a:click"), 1);
}

TEST_F(InputTest, ATouchOnNothingReachesTheStageRoot)
{
    int onRoot = 0;
    // Where no clip is hit, hitTest gives null, but the event is still delivered, with the root as
    // its target.
    stage.root().addEventListener(EventType::TouchTap, "r", [&](const Event& e) {
        EXPECT_EQ(e.target, &stage.root());
        ++onRoot;
    });
    tap(500, 500);
    EXPECT_EQ(onRoot, 1);
}

TEST_F(InputTest, AHandlerMayRemoveItsClipsMidBubble)
{
    // Only the display list holds these clips: the removal would free them mid-dispatch.
    auto parent = std::make_shared<Clip>();
    parent->setName("parent");
    stage.root().addChild(parent);
    box(*parent, "b", 0, 0, 100, 100);
    listen(*parent);
    std::weak_ptr<Clip> watch = parent;
    parent->at("b").addEventListener(EventType::TouchBegin, "drop", [this](const Event& e) {
        // Removes the parent while its child's handler is running. removeChild needs an owning
        // pointer, and the temporary one made here is gone when the statement ends.
        stage.root().removeChild(e.target->parent()->weak_from_this().lock());
        // Reads currentTarget after the removal, so the dispatch itself has to keep the clip alive
        // until its handlers have returned.
        events.push_back(e.currentTarget->name() + " removed its parent");
    });
    // Without this the local pointer would keep the parent alive and the test would prove nothing.
    parent.reset();
    stage.touchDown(0, 10, 10);
    stage.touchUp(0, 10, 10);
    // The bubble goes on after the removal, but the parent's recorder must stay silent: no
    // "parent:touchBegin", and nothing for the later events either.
    EXPECT_EQ(events, (std::vector<std::string>{"b removed its parent"}))
        << "the removed parent's listeners are gone";
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace rt::test
