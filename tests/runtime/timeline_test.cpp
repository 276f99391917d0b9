/*
 * Checks how a clip's timeline builds and changes its children, and how clips are looked up by
 * path. SetUp registers a six-frame page whose three placements overlap. Tests move it with
 * gotoAndStop and read the children back. On entering a frame, placements that ended are dropped,
 * new ones are created and keyframes applied, then scripts run, the parent's before those of its
 * new children. The look-up tests use the same page to show what a miss returns and what it
 * records.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

// Children in drawing order, bottom first, so a comparison checks stacking as well as presence.
std::vector<std::string> names(const Clip& c)
{
    std::vector<std::string> out;
    for (const ClipPtr& ch : c.children()) out.push_back(ch->name());
    return out;
}

class TimelineTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        // page: a on frames 2-3, b on 1-5, c on 4-6, bottom to top.
        SymbolDef page = symbol("page", 6);
        page.children = {place("a", "part", 2, 3), place("b", "part", 1, 5),
                         place("c", "part", 4, 6)};
        add(page);
        add(symbol("part", 1));
    }
};

TEST_F(TimelineTest, EnteringAFrameCreatesAndRemovesChildrenInPlacementOrder)
{
    ClipPtr page = show("page");
    page->stop();
    // The frames run in this order on one page, so each row starts from the children the row
    // before left. Going from 6 back to 2 drops c and creates a and b again; going from 1 to 2 has
    // to slip a beneath the b already there.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {1, {"b"}}, {2, {"a", "b"}}, {3, {"a", "b"}}, {4, {"b", "c"}},
        {6, {"c"}}, {2, {"a", "b"}}, {5, {"b", "c"}}, {1, {"b"}},
    };
    for (const auto& [frame, expected] : cases) {
        page->gotoAndStop(frame);
        EXPECT_EQ(names(*page), expected) << "frame " << frame;
    }
}

TEST_F(TimelineTest, ChildrenAddedByCodeKeepTheirPlaceAmongTimelineChildren)
{
    ClipPtr page = show("page");
    page->stop();
    auto extra = std::make_shared<Clip>();
    extra->setName("extra");
    // Added on frame 1, extra lies directly above b. Later timeline children must fit around it: a
    // goes below b on frame 2, and c goes above extra on frame 4.
    page->addChild(extra);
    page->gotoAndStop(2);
    EXPECT_EQ(names(*page), (std::vector<std::string>{"a", "b", "extra"}));
    page->gotoAndStop(4);
    EXPECT_EQ(names(*page), (std::vector<std::string>{"b", "extra", "c"}));
}

TEST_F(TimelineTest, AChildThatLeavesIsDiscardedAndComesBackNew)
{
    ClipPtr page = show("page");
    page->gotoAndStop(2);
    ClipPtr a = page->findChild("a");
    int touched = 0;
    a->addEventListener(EventType::TouchBegin, "t", [&](const Event&) { ++touched; });
    a->addEventListener(EventType::EnterFrame, "f", [&](const Event&) { ++touched; });
    // The span of a ends at frame 3, so this drops it. The test's own pointer keeps the object
    // alive, which lets the checks below see that it has left the stage and lost its listeners.
    page->gotoAndStop(4);
    EXPECT_FALSE(a->onStage());
    EXPECT_EQ(a->listenerCount(), 0u);
    page->gotoAndStop(2);
    ClipPtr again = page->findChild("a");
    EXPECT_NE(again, a);
    EXPECT_EQ(again->listenerCount(), 0u);
    // The tick would reach the EnterFrame listener if the discarded clip were still registered
    // with the stage.
    stage.tick();
    EXPECT_EQ(touched, 0);
}

TEST_F(TimelineTest, ScriptsRunParentFirstThenNewChildrenBottomToTopDepthFirst)
{
    // scene holds low (which holds inner) and high; all four record.
    SymbolDef scene = symbol("scene", 2);
    scene.children = {place("low", "low", 1, 2), place("high", "high", 1, 2),
                      place("late", "late", 2, 2)};
    SymbolDef low = symbol("low", 1);
    low.children = {place("inner", "inner")};
    add(scene);
    add(low);
    add(symbol("high"));
    add(symbol("inner"));
    add(symbol("late"));
    record({"scene", "low", "high", "inner", "late"});

    ClipPtr s = stage.create("scene");
    // inner comes before high because a new child's own children are finished before its next
    // sibling starts. late is missing, as its span begins at frame 2.
    EXPECT_EQ(log, (std::vector<std::string>{"scene@1", "low@1", "inner@1", "high@1"}));
    log.clear();
    // low and high span both frames, so they stay as they are and their scripts do not run again;
    // only the scene and the new late do.
    s->gotoAndStop(2);
    EXPECT_EQ(log, (std::vector<std::string>{"scene@2", "late@1"}));
}

TEST_F(TimelineTest, AFrameScriptFindsTheChildrenOfItsFrame)
{
    struct Probe : Clip {
        bool sawA = false;
        // The flag is set from inside the script, so it is true only if frame 2's children exist
        // before the script starts. Looking after gotoAndStop returned would not show that order.
        void frameScript(int f) override
        {
            if (f == 2) sawA = findChild("a") != nullptr;
        }
    };
    stage.bind<Probe>("page");
    auto page = std::static_pointer_cast<Probe>(show("page"));
    page->gotoAndStop(2);
    EXPECT_TRUE(page->sawA);
}

TEST_F(TimelineTest, KeyframesSetTransformsAndTweensInterpolate)
{
    SymbolDef mover = symbol("mover", 12);
    // The last argument makes this key tween towards the next one. k5 lacks it, so its values hold
    // until k9 replaces them.
    Keyframe k1 = key(1, 0, 0, true);
    Keyframe k5 = key(5, 100, 40);
    k5.scaleX = 2;
    k5.alpha = 0.5;
    Keyframe k9 = key(9, 0, 0);
    mover.children = {place("dot", "part", 1, 12, {k1, k5, k9})};
    add(mover);
    ClipPtr m = show("mover");
    struct Case {
        int frame;
        double x, y, scaleX, alpha;
    };
    // Frame 3 is (3 - 1) / (5 - 1) = 0.5 of the way from k1 to k5: x = 50, y = 20, scaleX = 1.5,
    // alpha = 0.75. Frame 7 still shows k5 unchanged, and frame 12 shows k9, the last key.
    const Case cases[] = {
        {1, 0, 0, 1, 1},      {3, 50, 20, 1.5, 0.75}, {5, 100, 40, 2, 0.5},
        {7, 100, 40, 2, 0.5}, {9, 0, 0, 1, 1},        {12, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        m->gotoAndStop(c.frame);
        const Clip& dot = m->at("dot");
        EXPECT_DOUBLE_EQ(dot.x(), c.x) << "frame " << c.frame;
        EXPECT_DOUBLE_EQ(dot.y(), c.y) << "frame " << c.frame;
        EXPECT_DOUBLE_EQ(dot.scaleX(), c.scaleX) << "frame " << c.frame;
        EXPECT_DOUBLE_EQ(dot.alpha(), c.alpha) << "frame " << c.frame;
    }
    // The tween would put frame 3 at (50, 20). Setting x alone takes the whole transform away from
    // the timeline, so y stays at 0 too.
    m->at("dot").setX(7);
    m->gotoAndStop(3);
    EXPECT_DOUBLE_EQ(m->at("dot").x(), 7) << "code took the clip out of the tween";
    EXPECT_DOUBLE_EQ(m->at("dot").y(), 0) << "where frame 12 left it";
}

TEST_F(TimelineTest, PlacementVisibilityAppliesAtCreationOnly)
{
    SymbolDef holder = symbol("holder", 3);
    Placement hidden = place("ghost", "part", 1, 3);
    hidden.visible = false;
    holder.children = {hidden};
    add(holder);
    ClipPtr h = show("holder");
    EXPECT_FALSE(h->at("ghost").visible());
    h->at("ghost").setVisible(true);
    // The tick enters frame 2, still inside the placement's span. The hidden flag must not be
    // applied again over what code has set.
    stage.tick();
    EXPECT_TRUE(h->at("ghost").visible());
}

TEST_F(TimelineTest, BoundBehavioursMakeTheirClipsAndOthersArePlain)
{
    struct PartBehaviour : Clip {};
    stage.bind<PartBehaviour>("part");
    ClipPtr page = show("page");
    EXPECT_NE(dynamic_cast<PartBehaviour*>(page->findChild("b").get()), nullptr);
    // Compares the exact type: a dynamic_cast to Clip would also accept a derived behaviour.
    EXPECT_EQ(typeid(*page), typeid(Clip));
    EXPECT_EQ(page->findChild("b")->symbolName(), "part");
}

TEST_F(TimelineTest, ACreatedClipPlaysUnlessItsFirstFrameStops)
{
    SymbolDef stops = symbol("stops", 3);
    stops.stops = {1};
    add(stops);
    struct SelfStop : Clip {
        // Stops the clip during its creation, so the default of playing must not be put back
        // afterwards.
        void setup() override { stop(); }
    };
    add(symbol("selfstop", 3));
    stage.bind<SelfStop>("selfstop");
    EXPECT_TRUE(show("page")->isPlaying());
    EXPECT_FALSE(show("stops")->isPlaying());
    EXPECT_FALSE(show("selfstop")->isPlaying());
}

TEST_F(TimelineTest, ClipsFromAnotherLibraryKeepCreatingFromIt)
{
    ClipPtr dialog;
    {
        // The library goes out of scope before frame 2 is entered, while "yes" and "shared" are
        // not created until then. The dialog must therefore keep hold of its definitions itself.
        // "part" is not in this library and has to come from the stage's.
        SymbolLibrary extra;
        SymbolDef d = symbol("dialog", 2);
        d.children = {place("yes", "button", 2, 2), place("shared", "part", 2, 2)};
        extra.add(d);
        extra.add(symbol("button"));
        dialog = stage.create(extra, "dialog");
    }
    stage.root().addChild(dialog);
    dialog->gotoAndStop(2);
    ASSERT_NE(dialog->findChild("yes"), nullptr);
    EXPECT_EQ(dialog->findChild("yes")->symbolName(), "button");
    ASSERT_NE(dialog->findChild("shared"), nullptr) << "the book's own symbols are reachable";
    EXPECT_EQ(dialog->findChild("shared")->symbolName(), "part");
    EXPECT_EQ(stage.create("dialog"), nullptr) << "not in the stage's own library";
}

class LookupTest : public TimelineTest {};

TEST_F(LookupTest, PathsFindNestedChildrenAndMissesAreRecordedOnce)
{
    SymbolDef outer = symbol("outer");
    outer.children = {place("page", "page")};
    add(outer);
    ClipPtr o = show("outer");
    std::vector<std::string> reported;
    // The handler notes the symbol of the clip that was asked and the whole path as given, so a
    // miss inside page still reads "outer page/zz".
    stage.setMissHandler(
        [&](const Stage::Miss& m) { reported.push_back(m.symbol + " " + m.name); });

    EXPECT_EQ(&o->at("page/b"), o->findChild("page")->findChild("b").get());
    // Asking for the same path through get and then at leaves a single report.
    EXPECT_EQ(o->get("page/zz"), nullptr);
    o->at("page/zz");
    o->at("nope");
    // A plain findChild that finds nothing reports nothing.
    EXPECT_EQ(o->findChild("other"), nullptr);
    // Clips made by code have no symbol to name: their instance name stands in.
    auto panel = std::make_shared<Clip>();
    panel->setName("rectangle");
    o->addChild(panel);
    panel->at("mCloseButton");
    auto unnamed = std::make_shared<Clip>();
    o->addChild(unnamed);
    unnamed->at("x");
    EXPECT_EQ(reported, (std::vector<std::string>{"outer page/zz", "outer nope",
                                                  "rectangle mCloseButton", "<clip> x"}));
}

TEST_F(LookupTest, TheSinkIsHarmless)
{
    ClipPtr page = show("page");
    Clip& sink = page->at("missing");
    EXPECT_TRUE(sink.isSink());
    EXPECT_FALSE(sink.onStage());
    int fired = 0;
    sink.addEventListener(EventType::EnterFrame, "f", [&](const Event&) { ++fired; });
    sink.addEventListener(EventType::TouchBegin, "t", [&](const Event&) { ++fired; });
    sink.setPosition(500, 500);
    sink.graphics().fillRect(0, 0, 1024, 768, 0);
    sink.gotoAndPlay(2);
    // The sink must refuse the child: taking it would move b off the page.
    sink.addChild(page->findChild("b"));
    EXPECT_EQ(sink.listenerCount(), 0u);
    EXPECT_TRUE(sink.at("deeper").isSink());
    EXPECT_EQ(stage.misses().size(), 1u) << "a look-up on the sink records nothing more";
    EXPECT_NE(page->findChild("b"), nullptr) << "the sink never takes a real child";

    // The same miss again. The position of 500 and the filled rectangle set above must be gone, so
    // one caller's changes never show up for the next.
    Clip& again = page->at("missing");
    EXPECT_DOUBLE_EQ(again.x(), 0) << "handed out fresh";
    EXPECT_TRUE(again.graphics().empty());
    // A touch and a tick would set off the two listeners if the sink had kept either.
    stage.touchDown(0, 10, 10);
    stage.touchUp(0, 10, 10);
    stage.tick();
    EXPECT_EQ(fired, 0);
}

TEST_F(LookupTest, CreatingAnUnknownSymbolRecordsIt)
{
    EXPECT_EQ(stage.create("ghost"), nullptr);
    // No clip asked for this symbol, so the miss is filed under "<create>" in place of a symbol
    // name.
    EXPECT_EQ(stage.misses().count({"<create>", "ghost"}), 1u);
}

}  // namespace
}  // namespace rt::test
