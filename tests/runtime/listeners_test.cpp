/*
 * Checks the rules for listeners on clips and for the accelerometer: a name identifies a listener
 * within one event type and target, and removal, loss of the owner or leaving the stage ends it.
 * The fixture keeps one touchable box as target, and fire makes a chosen event happen on it
 * through real stage input instead of calling handlers directly. Tests count calls or record their
 * order, then check the stage's listener counts for leftovers.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

class ListenersTest : public RuntimeTest {
protected:
    ClipPtr target;
    void SetUp() override { target = box(stage.root(), "target", 0, 0, 100, 100); }
    // Makes the event of this type happen once on target.
    void fire(EventType t)
    {
        if (t == EventType::EnterFrame) {
            stage.tick();
        } else {
            // A press and release on the box yields begin, end, tap and click once each, so a
            // listener for one of them runs exactly once.
            stage.touchDown(0, 10, 10);
            stage.touchUp(0, 10, 10);
        }
    }
};

TEST_F(ListenersTest, TheSameNameTwiceIsCalledOnceAndDetachesByName)
{
    for (EventType t : {EventType::TouchBegin, EventType::TouchEnd, EventType::TouchTap,
                        EventType::Click, EventType::EnterFrame}) {
        SCOPED_TRACE(eventTypeName(t));
        int calls = 0;
        target->addEventListener(t, "onTouchTapACTarbre", [&](const Event&) { ++calls; });
        // The second registration is ignored and does not replace the first: one event then adds
        // 1, where replacing would give 10 and keeping both 11.
        target->addEventListener(t, "onTouchTapACTarbre", [&](const Event&) { calls += 10; });
        EXPECT_TRUE(target->hasEventListener(t, "onTouchTapACTarbre"));
        EXPECT_EQ(target->listenerCount(), 1u);
        fire(t);
        EXPECT_EQ(calls, 1);
        // Needed for the next round too, as the target is reused and its count must start again
        // from zero.
        target->removeEventListener(t, "onTouchTapACTarbre");
        EXPECT_FALSE(target->hasEventListener(t, "onTouchTapACTarbre"));
        fire(t);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ListenersTest, OneNameOnTwoEventsOrTwoTargetsIsTwoListeners)
{
    ClipPtr other = box(stage.root(), "other", 200, 0, 100, 100);
    int calls = 0;
    auto count = [&](const Event&) { ++calls; };
    target->addEventListener(EventType::TouchBegin, "drag", count);
    target->addEventListener(EventType::TouchEnd, "drag", count);
    target->addEventListener(EventType::EnterFrame, "drag", count);
    other->addEventListener(EventType::EnterFrame, "drag", count);
    EXPECT_EQ(target->listenerCount(), 3u);
    // Touch begin and touch end come from this one tap, giving two calls; the tick then reaches
    // both clips and gives two more.
    fire(EventType::TouchBegin);
    stage.tick();
    EXPECT_EQ(calls, 4);
}

TEST_F(ListenersTest, RemovalDuringADispatchTakesEffectAtOnce)
{
    std::vector<std::string> ran;
    // Removes itself, removes a listener whose turn has not come, and adds another, all while the
    // event is being dispatched. The removed one must not run any more, and the new one must wait
    // for the next event.
    target->addEventListener(EventType::TouchBegin, "self", [&](const Event&) {
        ran.push_back("self");
        target->removeEventListener(EventType::TouchBegin, "self");
        target->removeEventListener(EventType::TouchBegin, "later");
        target->addEventListener(EventType::TouchBegin, "new",
                                 [&](const Event&) { ran.push_back("new"); });
    });
    target->addEventListener(EventType::TouchBegin, "later",
                             [&](const Event&) { ran.push_back("later"); });
    fire(EventType::TouchBegin);
    EXPECT_EQ(ran, (std::vector<std::string>{"self"}));
    fire(EventType::TouchBegin);
    EXPECT_EQ(ran, (std::vector<std::string>{"self", "new"}));
}

TEST_F(ListenersTest, AHandlerWithAnOwnerNeverRunsOnceTheOwnerHasGone)
{
    auto owner = std::make_shared<int>(0);
    for (EventType t : {EventType::TouchBegin, EventType::EnterFrame})
        target->addEventListener(
            t, "owned", [raw = owner.get()](const Event&) { ++*raw; }, owner);
    fire(EventType::TouchBegin);
    fire(EventType::EnterFrame);
    EXPECT_EQ(*owner, 2) << "one touch, one tick";
    owner.reset();
    // The counts drop as soon as the owner has gone, before another event comes in.
    EXPECT_EQ(target->listenerCount(), 0u);
    EXPECT_EQ(stage.tickListenerCount(), 0u);
    fire(EventType::TouchBegin);  // either would touch freed memory if it ran
    fire(EventType::EnterFrame);
}

TEST_F(ListenersTest, AccelerometerListenersAreNamedAndGoWithTheirOwner)
{
    std::vector<double> seen;
    stage.addAccelListener(*target, "onAcc", [&](const AccelReading& r) { seen.push_back(r.x); });
    // Same name again, so this is ignored; had it run, a -1 would appear in seen.
    stage.addAccelListener(*target, "onAcc", [&](const AccelReading& r) { seen.push_back(-1); });
    EXPECT_EQ(stage.accelListenerCount(), 1u);
    stage.accelerometer({0.5, 0, 1});
    stage.removeAccelListener(*target, "onAcc");
    stage.accelerometer({0.7, 0, 1});
    EXPECT_EQ(seen, (std::vector<double>{0.5}));

    // A listener that removes itself while a reading is being delivered: the first empty reading
    // adds 2, the second adds nothing.
    stage.addAccelListener(*target, "stopAcc", [&](const AccelReading&) {
        stage.removeAccelListener(*target, "stopAcc");
        seen.push_back(2);
    });
    stage.accelerometer({});
    stage.accelerometer({});
    stage.addAccelListener(*target, "again", [&](const AccelReading&) { seen.push_back(3); });
    // The fixture still holds target, so the clip is alive. Its listener goes because the clip
    // left the stage, and the next reading adds no 3.
    stage.root().removeChild(target);
    stage.accelerometer({});
    EXPECT_EQ(seen, (std::vector<double>{0.5, 2}));
    EXPECT_EQ(stage.accelListenerCount(), 0u);
}

}  // namespace
}  // namespace rt::test
