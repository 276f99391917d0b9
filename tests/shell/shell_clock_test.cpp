/*
 * Advances a book by hand on a fake audio device and checks what runs, in which order and how far
 * book time gets. The audio, the tick listener and the timers of the tests append to one shared
 * event list, so its order is the order in which they ran. The device holds pointers into the
 * fixture, so a test that wants other assets swaps them before it builds its book.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/file_assets.h"
#include "runtime/stage.h"
#include "shell/book.h"

namespace {

// A device audio that reports one end due at a given time, and notes when it is pumped.
class DueAudio : public platform::Audio {
public:
    // Not owned. pump() uses it unchecked once an end falls due, so it must be set by then; the
    // fixture does so in its constructor.
    std::vector<std::string>* events = nullptr;
    // Infinity stands for no end pending: no finite time reaches it, and a minimum taken with it
    // is unchanged.
    double due = std::numeric_limits<double>::infinity();
    bool stuck = false;  // keeps reporting its end without ever delivering it
    int pumps = 0;

    SoundId load(const std::string&) override { return -1; }
    double lengthMs(SoundId) const override { return 0; }
    VoiceId play(SoundId, std::function<void()>) override { return 0; }
    void stop(VoiceId) override {}
    void stopAll() override {}
    bool playing(VoiceId) const override { return false; }
    void pump(double now) override
    {
        ++pumps;
        // A delivered end resets `due`, so one end gives one entry. A stuck one leaves `due` in
        // the past, where nextDue() goes on reporting it.
        if (now >= due && !stuck) {
            events->push_back("sound " + std::to_string(static_cast<int>(now)));
            due = std::numeric_limits<double>::infinity();
        }
    }
    double nextDue() const override { return due; }
    // Set by hand and independent of `due`, so a test can foresee an end without a sound playing.
    bool sounds = false;
    bool sounding() const override { return sounds; }
};

class NullLog : public platform::Log, public platform::Trace {
public:
    void line(const std::string&) override {}
    void event(const std::string&) override {}
};

class BookClock : public ::testing::Test {
protected:
    BookClock() : assets(KELMO_ASSET_DIR)
    {
        audio.events = &events;
        device.log = &log;
        device.trace = &log;
        device.audio = &audio;
        device.assets = &assets;
    }

    void watchTicks(book::Book& b)
    {
        // The listener keeps a reference to the book, whose own stage holds it. Times are cut to
        // whole milliseconds for the entry.
        b.stage().root().addEventListener(
            rt::EventType::EnterFrame, "clock", [&](const rt::Event&) {
                events.push_back("tick " + std::to_string(static_cast<int>(b.now())));
            });
    }

    std::vector<std::string> events;
    DueAudio audio;
    NullLog log;
    platform::FileAssets assets;
    platform::Device device;
};

TEST_F(BookClock, TicksFallOnMultiplesOfTwentyAndTiesRunTimersThenSoundsThenTheTick)
{
    book::Book b(device);
    ASSERT_TRUE(b.start());
    watchTicks(b);
    b.stage().scheduler().after(40, [&] { events.push_back("timer 40"); });
    b.stage().scheduler().after(50, [&] { events.push_back("timer 50"); });
    // Timer, sound end and tick now all fall at 40, which makes the tie. Stopping at 55, between
    // ticks, must leave the next tick at 60, not 55 + 20 = 75.
    audio.due = 40;
    b.runUntil(55);
    EXPECT_EQ(events,
              (std::vector<std::string>{"tick 20", "timer 40", "sound 40", "tick 40", "timer 50"}));
    EXPECT_EQ(b.now(), 55);
    EXPECT_EQ(b.nextTickAt(), 60);
    ASSERT_NE(b.rootTimeline(), nullptr);
    EXPECT_EQ(b.rootTimeline()->currentFrame(), 1);
    // Running up to a tick's time runs that tick.
    b.runUntil(60);
    EXPECT_EQ(events.back(), "tick 60");
}

TEST_F(BookClock, ADeviceThatNeverDeliversItsEndDoesNotHoldUpBookTime)
{
    book::Book b(device);
    ASSERT_TRUE(b.start());
    watchTicks(b);
    audio.due = 30;
    audio.stuck = true;
    // The end stays due at 30 while time has to pass it. A tick each 20 ms up to 1000 gives 1000 /
    // 20 = 50 entries.
    b.runUntil(1000);
    EXPECT_EQ(b.now(), 1000);
    EXPECT_EQ(events.size(), 50u);
    EXPECT_EQ(events.back(), "tick 1000");
}

TEST_F(BookClock, NoContentNoBook)
{
    platform::FileAssets empty(testing::TempDir());
    device.assets = &empty;
    book::Book b(device);
    EXPECT_FALSE(b.start());
    b.runUntil(200);
    EXPECT_EQ(b.rootTimeline(), nullptr);
}

}  // namespace

// A page starts the book a piece a task: the same book as one start, and no piece runs a tick.
TEST_F(BookClock, AStartInPiecesStartsTheBookOneStartDoes)
{
    book::Book whole(device);
    ASSERT_TRUE(whole.start());
    book::Book pieces(device);
    int steps = 0;
    // The call that returns true is not counted, so more than two steps means at least four calls.
    while (!pieces.startStep()) {
        ++steps;
        EXPECT_FALSE(pieces.started());
        EXPECT_EQ(pieces.stage().tickCount(), 0u);
    }
    EXPECT_TRUE(pieces.started());
    EXPECT_GT(steps, 2) << "a scene file a piece";
    EXPECT_TRUE(pieces.startStep()) << "started, nothing more to do";
    std::vector<std::string> a, b;
    for (const auto& [name, def] : whole.stage().library().symbols()) a.push_back(name);
    for (const auto& [name, def] : pieces.stage().library().symbols()) b.push_back(name);
    EXPECT_EQ(a, b);
    whole.runUntil(100);
    pieces.runUntil(100);
    ASSERT_NE(pieces.rootTimeline(), nullptr);
    EXPECT_EQ(pieces.rootTimeline()->currentFrame(), whole.rootTimeline()->currentFrame());

    // With no content a start in pieces ends, as one start does, not started.
    platform::FileAssets none("/nonexistent-kelmo-assets");
    // A copy, so the fixture's device keeps its own assets.
    platform::Device empty = device;
    empty.assets = &none;
    book::Book nothing(empty);
    // The bound keeps a start that never reports its end from hanging the test.
    int more = 0;
    while (!nothing.startStep() && more < 100) ++more;
    EXPECT_FALSE(nothing.started());
}

// What a host may sleep until: the next timer, and never while a sound may be heard.
TEST_F(BookClock, QuietUntilTheNextTimerAndNeverWhileASoundPlays)
{
    book::Book b(device);
    EXPECT_EQ(b.quietUntil(), b.now()) << "not started: nothing can be said";
    ASSERT_TRUE(b.start());
    b.runUntil(100);
    // Read before the test adds its own timer, because the book may have an earlier one; whichever
    // comes first is expected.
    const double first = b.stage().scheduler().nextDue();
    b.stage().scheduler().after(300, [] {});
    EXPECT_EQ(b.quietUntil(), std::min(first, b.now() + 300));
    audio.due = b.now() + 50;
    EXPECT_LE(b.quietUntil(), b.now() + 50) << "a foreseen sound end";
    // The foreseen end is still 50 ms off, yet a sound being heard must bring the answer back to
    // now.
    audio.sounds = true;
    EXPECT_EQ(b.quietUntil(), b.now()) << "a sound playing";
}
