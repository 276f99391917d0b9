/*
 * Exercises what one stage tick does to the clips on it. A test creates clips, calls stage.tick()
 * and compares frame numbers, the shared log of frame scripts, or a local list of listener calls.
 * Within a tick playing clips advance first, then the EnterFrame listeners run across clips in the
 * order they were attached. Log entries read name@frame, and since creating a clip already runs
 * the script of its first frame, a test that wants only a tick's entries clears the log first.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

class TicksTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        add(symbol("loop", 3));
        add(symbol("single", 1));
        record({"loop", "single"});
    }
    // The name is the key removeEventListener takes later; fn is captured by value, so the
    // listener keeps its own copy.
    void onTick(Clip& c, const std::string& name, std::function<void()> fn)
    {
        c.addEventListener(EventType::EnterFrame, name, [fn](const Event&) { fn(); });
    }
};

TEST_F(TicksTest, AClipWithoutStopsWrapsToFrameOneAndRunsItsScript)
{
    ClipPtr c = show("loop");
    // Showing the clip logged loop@1, so four ticks bring the log to five entries: frames 2 and 3,
    // the wrap to 1, then 2.
    for (int i = 0; i < 4; ++i) stage.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"loop@1", "loop@2", "loop@3", "loop@1", "loop@2"}));
    EXPECT_TRUE(c->isPlaying());
}

TEST_F(TicksTest, WhatAdvancesAndWhatDoesNot)
{
    ClipPtr hidden = show("loop");
    hidden->setVisible(false);
    ClipPtr stopped = show("loop");
    stopped->stop();
    ClipPtr single = show("single");
    // Created but never added to the stage, so it has to stay on frame 1.
    ClipPtr offStage = stage.create("loop");
    // A playing child of a stopped parent still plays.
    auto parent = std::make_shared<Clip>();
    parent->stop();
    stage.root().addChild(parent);
    ClipPtr nested = stage.create("loop");
    parent->addChild(nested);
    log.clear();
    stage.tick();
    EXPECT_EQ(hidden->currentFrame(), 2);
    EXPECT_EQ(stopped->currentFrame(), 1);
    EXPECT_EQ(offStage->currentFrame(), 1);
    EXPECT_EQ(nested->currentFrame(), 2);
    EXPECT_EQ(single->currentFrame(), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "single@1"), 0)
        << "a one-frame clip does not re-run its script";
}

TEST_F(TicksTest, ListenersRunAfterTheAdvanceInAttachOrder)
{
    ClipPtr a = show("loop");
    ClipPtr b = show("loop");
    std::vector<std::string> order;
    // b's listener was attached first, yet it finds a on frame 2 already: no listener runs until
    // the clips have moved.
    onTick(*b, "b1",
           [&] { order.push_back("b1 sees frame " + std::to_string(a->currentFrame())); });
    onTick(*a, "a1", [&] { order.push_back("a1"); });
    onTick(*b, "b2", [&] { order.push_back("b2"); });
    stage.tick();
    EXPECT_EQ(order, (std::vector<std::string>{"b1 sees frame 2", "a1", "b2"}));
    EXPECT_EQ(stage.tickCount(), 1u);
}

TEST_F(TicksTest, ChangesDuringATickTakeEffectAtOnceAndAdditionsWaitForTheNext)
{
    ClipPtr a = show("loop");
    a->stop();
    ClipPtr b = show("loop");
    std::vector<std::string> order;
    // Listeners are changed in the middle of their own dispatch. "second" and "onB" are still
    // waiting when they are taken away, so they must not run, and "last" must see the jump to
    // frame 3.
    onTick(*a, "first", [&] {
        order.push_back("first");
        a->removeEventListener(EventType::EnterFrame, "second");
        onTick(*a, "added", [&] { order.push_back("added"); });
        a->gotoAndStop(3);
        stage.root().removeChild(b);
    });
    onTick(*a, "second", [&] { order.push_back("second"); });
    onTick(*b, "onB", [&] { order.push_back("onB"); });
    onTick(*a, "last", [&] { order.push_back("last at " + std::to_string(a->currentFrame())); });
    stage.tick();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "last at 3"}));
    order.clear();
    // Without this, "first" would run again and attach and remove once more. "added" now comes
    // after "last" because it was attached later.
    a->removeEventListener(EventType::EnterFrame, "first");
    stage.tick();
    EXPECT_EQ(order, (std::vector<std::string>{"last at 3", "added"}));
}

TEST_F(TicksTest, ClipsCreatedDuringATickStartOnTheirFirstFrame)
{
    SymbolDef maker = symbol("maker", 2);
    // The kid exists on frame 2 only. The first tick creates it there, and it must not advance
    // within that same tick.
    maker.children = {place("kid", "loop", 2, 2)};
    add(maker);
    ClipPtr m = show("maker");
    stage.tick();
    ASSERT_NE(m->findChild("kid"), nullptr);
    EXPECT_EQ(m->findChild("kid")->currentFrame(), 1);
    stage.tick();
    EXPECT_EQ(m->findChild("kid"), nullptr) << "maker wrapped to frame 1, where kid is absent";
}

TEST_F(TicksTest, AListenerOnAClipCreatedOffStageRunsOnceItIsShown)
{
    ClipPtr c = stage.create("loop");
    int runs = 0;
    onTick(*c, "t", [&] { ++runs; });
    auto plain = std::make_shared<Clip>();
    // Neither clip is on the stage when its listener is attached; the listeners have to start
    // counting once the clips are added.
    onTick(*plain, "t", [&] { ++runs; });
    stage.tick();
    EXPECT_EQ(runs, 0);
    stage.root().addChild(c);
    stage.root().addChild(plain);
    stage.tick();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(stage.tickListenerCount(), 2u);
}

}  // namespace
}  // namespace rt::test
