/*
 * Drives the real-time mixer through its public calls: the tests start a short or a long sound
 * whose end callback appends a name to a shared list, let time pass, pump, and compare the list.
 * The fixture opens the device and loads both sounds before each test. Book time is a plain number
 * that the tests set by hand, while the device runs on real time, so waiting is done by sleeping.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_assets.h"
#include "sound_fixture.h"

namespace {

using testing_platform::LogLines;
using testing_platform::SoundFolder;

// SDL_mixer on SDL's dummy audio driver, which consumes sound at the real rate.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument, 0, keeps a driver that the environment has already chosen.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string error;
        ASSERT_TRUE(audio.open(error)) << error;
        shortSound = audio.load("AS/short.wav");
        longSound = audio.load("AS/long.wav");
        ASSERT_GE(shortSound, 0);
        ASSERT_GE(longSound, 0);
    }

    // Pumps until the condition holds or two seconds of real time have gone.
    template <class Pred>
    bool pumpUntil(Pred done)
    {
        const Uint64 start = SDL_GetTicks64();
        while (!done() && SDL_GetTicks64() - start < 2000) {
            SDL_Delay(5);
            audio.pump(clock);
        }
        return done();
    }

    SoundFolder folder{"kelmo_sdl_audio_test"};
    platform::FileAssets assets{folder.root.string()};
    LogLines log;
    double clock = 0;
    // Declared after the members its arguments use, so they are built before it and destroyed
    // after it.
    platform::SdlAudio audio{assets, log, [this] { return clock; }};
    platform::Audio::SoundId shortSound = -1, longSound = -1;
    std::vector<std::string> ends;
};

TEST_F(SdlAudioTest, AVoiceThatPlaysOutEndsOnceOnThePump)
{
    EXPECT_NEAR(audio.lengthMs(shortSound), 60, 1);
    const auto v = audio.play(shortSound, [this] { ends.push_back("short"); });
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(audio.playing(v));
    EXPECT_TRUE(ends.empty()) << "ends arrive only through pump()";
    ASSERT_TRUE(pumpUntil([&] { return !ends.empty(); }));
    // Leaves time for a second end, which the comparison below would show as an extra entry.
    SDL_Delay(50);
    audio.pump(clock);
    EXPECT_EQ(ends, std::vector<std::string>{"short"});
    EXPECT_FALSE(audio.playing(v));
}

TEST_F(SdlAudioTest, StoppedVoicesReportNothingAndManyVoicesEndOnceEach)
{
    const auto a = audio.play(longSound, [this] { ends.push_back("stopped"); });
    audio.stop(a);
    EXPECT_FALSE(audio.playing(a));
    // Many voices at once while the stopped one fades: only their own ends arrive.
    constexpr size_t kVoices = 40;
    for (size_t i = 0; i < kVoices; ++i)
        ASSERT_NE(audio.play(shortSound, [this] { ends.push_back("short"); }), 0u);
    // An end too many also stops the wait and then fails the exact comparison below.
    ASSERT_TRUE(pumpUntil([&] { return ends.size() >= kVoices; }));
    SDL_Delay(50);
    audio.pump(clock);
    EXPECT_EQ(ends, std::vector<std::string>(kVoices, "short"));

    ends.clear();
    audio.play(longSound, [this] { ends.push_back("long"); });
    audio.play(shortSound, [this] { ends.push_back("short"); });
    audio.stopAll();
    // Longer than the short sound's 60 ms, so its end would be due if stopAll() had missed it.
    SDL_Delay(150);
    audio.pump(clock);
    EXPECT_TRUE(ends.empty());
}

TEST_F(SdlAudioTest, BookTimeEndsFollowTheDecodedLength)
{
    audio.setBookTimeEnds(true);
    clock = 1000;
    audio.play(longSound, [this] { ends.push_back("long"); });
    // Started at 1000 with 1500 ms of sound, hence 2500.
    EXPECT_NEAR(audio.nextDue(), 2500, 1);
    SDL_Delay(100);
    audio.pump(2499);
    EXPECT_TRUE(ends.empty()) << "the device's end does not count in book time";
    audio.pump(2500);
    EXPECT_EQ(ends, std::vector<std::string>{"long"});
}

}  // namespace
