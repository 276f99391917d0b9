/*
 * Tests the scheduler and the one-shot timers built on it, with time moved by hand through
 * advanceTo, so nothing waits on a real clock. A Scheduler runs the callbacks due up to the given
 * time, setting now() to each one's due time. A Timer places one call on it per start and calls
 * its named listeners when that falls due. Several tests concern lifetime: who keeps a timer
 * alive, and what happens when the timer or its scheduler goes first.
 */
#include "runtime_fixture.h"

namespace rt::test {
namespace {

TEST(SchedulerTest, RunsDueCallbacksInDueThenInsertionOrderAtTheirOwnTime)
{
    Scheduler s;
    std::vector<std::string> ran;
    // The time is read when the callback runs, so the log shows each callback's own due time and
    // not the 40 passed to advanceTo.
    auto note = [&](std::string what) {
        return [&ran, &s, what] { ran.push_back(what + "@" + std::to_string(int(s.now()))); };
    };
    s.after(30, note("c"));
    s.after(10, note("a"));
    s.after(30, note("d"));
    s.after(10, [&] {
        ran.push_back("b@" + std::to_string(int(s.now())));
        s.after(5, note("chained"));  // due at 15: still in this call
        s.after(500, note("too late"));
    });
    const Scheduler::Id cancelled = s.after(20, note("cancelled"));
    s.cancel(cancelled);
    EXPECT_FALSE(s.pending(cancelled));
    s.advanceTo(40);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@10", "b@10", "chained@15", "c@30", "d@30"}));
    EXPECT_DOUBLE_EQ(s.now(), 40);
    EXPECT_EQ(s.pendingCount(), 1u);
    // "too late" was scheduled while now() was 10, so it is due at 10 + 500 = 510.
    EXPECT_DOUBLE_EQ(s.nextDue(), 510);
    s.advanceTo(20);
    EXPECT_DOUBLE_EQ(s.now(), 40) << "time never goes back";
}

TEST(SchedulerTest, ACallbackMayCancelAnotherDueInTheSameCall)
{
    Scheduler s;
    int ran = 0;
    Scheduler::Id second = 0;
    // Captures second by reference: its id is assigned on the next line, before advanceTo runs
    // anything.
    s.after(10, [&] { s.cancel(second); });
    second = s.after(10, [&] { ++ran; });
    s.advanceTo(100);
    EXPECT_EQ(ran, 0);
}

class TimerTest : public ::testing::Test {
protected:
    // Must be declared before the timer, whose constructor takes it; members are built in this
    // order and destroyed in reverse.
    Scheduler sched;
    std::shared_ptr<Timer> timer = std::make_shared<Timer>(sched, 700);
    int fired = 0;
    void SetUp() override
    {
        timer->addListener("timerStarWinComplete", [this] { ++fired; });
    }
};

// A page held by a sound after the book has gone still owns its timer; letting it go must not
// reach for the scheduler that went with the stage.
TEST(SchedulerTest, ATimerThatOutlivesItsSchedulerLetsGoQuietly)
{
    int fired = 0;
    std::shared_ptr<Timer> held;
    {
        Scheduler sched;
        held = std::make_shared<Timer>(sched, 700);
        held->addListener("timerStarWinComplete", [&fired] { ++fired; });
        // Still pending when the scheduler is destroyed at the end of the block. From there on the
        // timer counts as stopped, and a new start does nothing.
        held->start();
    }
    EXPECT_FALSE(held->running());
    held->stop();
    held->start();
    EXPECT_FALSE(held->running());
    held.reset();
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, FiresOnceWhenItsDelayHasPassed)
{
    sched.advanceTo(100);
    timer->start();
    // Started at 100 with a delay of 700, the timer is due at 800, so 799 is just short of it.
    sched.advanceTo(799);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->running());
    sched.advanceTo(800);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->running());
    sched.advanceTo(5000);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->fireCount(), 1);
}

TEST_F(TimerTest, StartWhileRunningKeepsTheFirstDueTimeAndStopCancels)
{
    timer->start();
    sched.advanceTo(500);
    // A start at 500 that began afresh would move the due time to 1200; the call must still come
    // at 700.
    timer->start();
    sched.advanceTo(700);
    EXPECT_EQ(fired, 1);
    timer->start();
    timer->stop();
    sched.advanceTo(2000);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sched.pendingCount(), 0u);
    timer->start();
    sched.advanceTo(2700);
    EXPECT_EQ(fired, 2) << "listeners stay for a later start";
}

TEST_F(TimerTest, ListenersAreNamedAndMayRestartTheTimer)
{
    // This name is already taken by the fixture's listener, which stays; were the new one used,
    // fired would grow by 100.
    timer->addListener("timerStarWinComplete", [this] { fired += 100; });
    timer->addListener("again", [this] {
        // Restarting from inside a listener works, so the timer fires at 700, 1400 and 2100 within
        // one advanceTo and then stops at a count of three.
        if (timer->fireCount() < 3) timer->start();
    });
    timer->start();
    sched.advanceTo(10000);
    EXPECT_EQ(fired, 3);
    timer->removeListener("timerStarWinComplete");
    timer->start();
    sched.advanceTo(20000);
    EXPECT_EQ(fired, 3);
}

TEST_F(TimerTest, KeepsItsStarterAliveUntilItFiresOrStops)
{
    auto starter = std::make_shared<int>(1);
    std::weak_ptr<int> watch = starter;
    // The timer holds a share of the starter while its call is pending and drops it on firing or
    // on stop.
    timer->start(starter);
    starter.reset();
    EXPECT_FALSE(watch.expired());
    sched.advanceTo(700);
    EXPECT_TRUE(watch.expired());

    auto other = std::make_shared<int>(2);
    watch = other;
    timer->start(other);
    other.reset();
    timer->stop();
    EXPECT_TRUE(watch.expired());
}

TEST_F(TimerTest, ASharedTimerOutlivesItsOwnerAndADestroyedOneTakesItsCall)
{
    std::weak_ptr<Timer> watch = timer;
    timer->start();
    // Drops the fixture's only pointer. The pending call has to keep the timer alive until it
    // fires at 700, then let it go.
    timer.reset();
    EXPECT_FALSE(watch.expired());
    sched.advanceTo(700);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(watch.expired());
    {
        // No shared_ptr owns this timer, so a pending call cannot extend its life; its destructor
        // has to cancel the call due at 750.
        Timer onStack(sched, 50);
        onStack.addListener("x", [this] { ++fired; });
        onStack.start();
    }
    sched.advanceTo(1000);
    EXPECT_EQ(fired, 1) << "a timer destroyed while pending takes its call with it";
}

}  // namespace
}  // namespace rt::test
