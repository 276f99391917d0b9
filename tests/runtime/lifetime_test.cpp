/*
 * Checks that clips leaving the stage are released completely, yet stay alive as long as something
 * still needs them. A two-frame book shows a page on frame 2 only, so jumping between its frames
 * creates and discards the page with its subtree. Page.setup starts a timer and registers touch,
 * tick and accelerometer listeners; the tests then compare listener, timer and live clip counts
 * with those taken beforehand. The last two tests cover the other end, a stage destroyed before or
 * after its clips.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

// A page as the book writes one: hotspots, a frame-tick check, the accelerometer, and a one-shot
// completion timer that it starts on set-up and that keeps it alive while it runs.
class Page : public Clip {
public:
    // Page and timer hold each other while the timer runs. The firing has to let go of the page,
    // or neither would be freed.
    std::shared_ptr<Timer> timer;
    // Counts frame ticks and accelerometer readings together, so zero shows that neither arrived.
    int ticks = 0;
    std::function<void(Page&)> onTimer;

    void setup() override
    {
        stop();
        // Dereferenced without a check, so the page must be created by a stage and have its home
        // before setup runs.
        Stage& s = *home();
        timer = std::make_shared<Timer>(s.scheduler(), 700);
        // The bare this is good for as long as the timer runs, because start below is given a
        // shared pointer to the page.
        timer->addListener("timerStarWinComplete", [this] {
            at("hotspot").gotoAndPlay(2);
            if (onTimer) onTimer(*this);
        });
        // The listener sits on the child but uses the page. Passing weakSelf() as its owner stops
        // it from running once the page has gone, even if the hotspot is still held elsewhere.
        at("hotspot").addEventListener(
            EventType::TouchBegin, "onTouchTapACThotspot",
            [this](const Event&) { at("hotspot").setVisible(false); }, weakSelf());
        addEventListener(
            EventType::EnterFrame, "enterFrameCollision", [this](const Event&) { ++ticks; },
            weakSelf());
        // A handler holding its own clip: only discarding breaks this cycle.
        addEventListener(EventType::TouchEnd, "cycle",
                         [self = shared_from_this()](const Event&) { self->stop(); });
        s.addAccelListener(*this, "onAcc", [this](const AccelReading&) { ++ticks; });
        timer->start(shared_from_this());
    }
};

class LifetimeTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        SymbolDef page = symbol("page", 1, 1024, 768);
        page.children = {place("hotspot", "hotspot"), place("pile", "pile")};
        add(page);
        add(symbol("hotspot", 3, 100, 100));
        SymbolDef pile = symbol("pile", 6);
        // The leaf exists on frames 2 to 5 of pile only, so it is absent while pile rests on frame
        // 1.
        pile.children = {place("leaf", "hotspot", 2, 5)};
        add(pile);
        // The book shows the page on frame 2 only.
        SymbolDef book = symbol("book", 2);
        book.stops = {1, 2};
        book.children = {place("page", "page", 2, 2)};
        add(book);
        stage.bind<Page>("page");
    }
    size_t inputListeners(const Clip& c)
    {
        // Adds up the clip's own listeners and those of its descendants, so a leftover deep in the
        // tree shows too.
        size_t n = c.listenerCount();
        for (const ClipPtr& ch : c.children()) n += inputListeners(*ch);
        return n;
    }
};

TEST_F(LifetimeTest, ARemovedClipStaysValidUntilItsTimerFiresAndIsFreedRightAfter)
{
    ClipPtr book = show("book");
    book->gotoAndStop(2);
    // A weak pointer, so that the test itself does not keep the page alive.
    std::weak_ptr<Clip> watch = book->findChild("page");
    bool ranOnLiveClip = false;
    std::static_pointer_cast<Page>(watch.lock())->onTimer = [&](Page& p) {
        // Page's timer handler sends the hotspot to frame 2 before calling this. Finding it there
        // shows that a page off stage still has a working subtree.
        ranOnLiveClip = p.findChild("hotspot")->currentFrame() == 2 && !p.onStage();
    };
    book->gotoAndStop(1);
    EXPECT_FALSE(watch.expired()) << "its timer is pending";
    stage.tick();
    stage.touchDown(0, 10, 10);
    stage.touchUp(0, 10, 10);
    stage.accelerometer({1, 0, 0});
    EXPECT_EQ(std::static_pointer_cast<Page>(watch.lock())->ticks, 0)
        << "a discarded page hears no tick, touch or accelerometer";
    // The page started its 700 timer at time 0: at 699 it must still be held, and at 700 it fires
    // and the page goes.
    stage.scheduler().advanceTo(699);
    EXPECT_FALSE(watch.expired());
    stage.scheduler().advanceTo(700);
    EXPECT_TRUE(ranOnLiveClip);
    EXPECT_TRUE(watch.expired());
}

TEST_F(LifetimeTest, DiscardingReleasesTheWholeSubtreesListenersAndDrags)
{
    ClipPtr book = show("book");
    // Taken before the page is created, so that the final count has to be free of the whole page
    // subtree.
    const long clipsBefore = Clip::Internal::liveCount();
    book->gotoAndStop(2);
    ClipPtr page = book->findChild("page");
    ClipPtr leaf = page->at("pile").findChild("leaf");
    ASSERT_EQ(leaf, nullptr) << "pile is on frame 1";
    // Leaf appears only now, after page set-up, so the discard below must also reach clips added
    // later by a nested timeline.
    page->at("pile").gotoAndStop(3);
    leaf = page->at("pile").findChild("leaf");
    ASSERT_NE(leaf, nullptr);
    leaf->addEventListener(EventType::EnterFrame, "deep", [](const Event&) {});
    leaf->addEventListener(EventType::TouchBegin, "drag", [](const Event&) {});
    stage.touchDown(4, 10, 10);
    stage.startDrag(leaf, 4);
    EXPECT_GT(stage.tickListenerCount(), 0u);
    EXPECT_EQ(stage.accelListenerCount(), 1u);

    book->gotoAndStop(1);
    EXPECT_EQ(stage.tickListenerCount(), 0u);
    EXPECT_EQ(stage.accelListenerCount(), 0u);
    EXPECT_FALSE(stage.dragging(*leaf));
    // The local page and leaf pointers still hold both clips here. The listeners are gone because
    // the page was discarded, not because the clips were destroyed.
    EXPECT_EQ(inputListeners(*page), 0u);
    page.reset();
    leaf.reset();
    // Goes past 700, so the pending timer fires and drops the last hold on the page.
    stage.scheduler().advanceTo(1000);
    EXPECT_EQ(Clip::Internal::liveCount(), clipsBefore);
}

TEST_F(LifetimeTest, TenThousandVisitsEndWhereTheyStarted)
{
    ClipPtr book = show("book");
    stage.tick();
    const long clips = Clip::Internal::liveCount();
    const size_t ticks = stage.tickListenerCount();
    const size_t accel = stage.accelListenerCount();
    const size_t pending = stage.scheduler().pendingCount();
    const size_t input = inputListeners(stage.root());
    double now = 0;
    for (int visit = 0; visit < 10000; ++visit) {
        book->gotoAndStop(2);
        stage.tick();
        stage.touchDown(0, 20, 20);
        stage.touchUp(0, 20, 20);
        // Every other visit leaves before the page's timer has fired.
        now += visit % 2 ? 800 : 20;
        stage.scheduler().advanceTo(now);
        book->gotoAndStop(1);
    }
    // Lets any timer still pending run out before the counts are compared with those from the
    // start.
    stage.scheduler().advanceTo(now + 1000);
    stage.tick();
    EXPECT_EQ(Clip::Internal::liveCount(), clips);
    EXPECT_EQ(stage.tickListenerCount(), ticks);
    EXPECT_EQ(stage.accelListenerCount(), accel);
    EXPECT_EQ(stage.scheduler().pendingCount(), pending);
    EXPECT_EQ(inputListeners(stage.root()), input);
}

TEST(StageLifetimeTest, AStageGoesWithEverythingItHeld)
{
    const long before = Clip::Internal::liveCount();
    {
        Stage stage;
        SymbolDef page = symbol("page", 1, 10, 10);
        page.children = {place("hotspot", "hotspot")};
        stage.library().add(page);
        stage.library().add(symbol("hotspot", 3, 10, 10));
        stage.bind<Page>("page");
        stage.root().addChild(stage.create("page"));
        ClipPtr gone = stage.create("page");  // pending timer, off stage
        stage.root().addChild(gone);
        stage.root().removeChild(gone);
        // One timer belongs to the page on stage, the other to the removed one. Both are still
        // running when the stage is destroyed at the end of the block, and must not keep their
        // pages alive.
        EXPECT_EQ(stage.scheduler().pendingCount(), 2u);
    }
    EXPECT_EQ(Clip::Internal::liveCount(), before);
}

TEST(StageLifetimeTest, AClipThatOutlivesItsStageForgetsIt)
{
    // Declared outside the block so that the clip is still alive after the stage has been
    // destroyed.
    ClipPtr held;
    {
        Stage stage;
        SymbolDef page = symbol("page", 1, 10, 10);
        page.children = {place("hotspot", "hotspot")};
        stage.library().add(page);
        stage.library().add(symbol("hotspot", 3, 10, 10));
        held = stage.create("page");
        stage.root().addChild(held);
    }
    // The link to the stage must be cleared in the children as well, or a later call through
    // home() would reach a destroyed object.
    EXPECT_EQ(held->home(), nullptr);
    EXPECT_EQ(held->findChild("hotspot")->home(), nullptr);
    EXPECT_FALSE(held->onStage());
    // Neither records a miss on, nor registers with, the stage that has gone.
    EXPECT_EQ(held->get("nothing"), nullptr);
    held->addEventListener(EventType::EnterFrame, "late", [](const Event&) {});
    // Zero covers the late listener and those from Page.setup: both the old ones and the new one
    // are absent.
    EXPECT_EQ(held->listenerCount(), 0u);
}

}  // namespace
}  // namespace rt::test
