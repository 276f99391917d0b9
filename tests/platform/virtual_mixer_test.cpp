/*
 * Tests a mixer that runs on book time alone: the tests set a clock by hand, start sounds on it,
 * and call pump() with a later time to have the ends up to that time delivered. Ends are recorded
 * by name in a shared list, so their order and number can be compared. One test also has the mix
 * written to a WAV file between mixInto() and finishMix(), reads it back and measures its peaks at
 * chosen times.
 */
#include "platform/audio/virtual_mixer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_assets.h"
#include "sound_fixture.h"

namespace {

using testing_platform::LogLines;
using testing_platform::peakOf;
using testing_platform::SoundFolder;

class VirtualMixerTest : public ::testing::Test {
protected:
    SoundFolder folder{"kelmo_virtual_mixer_test"};
    platform::FileAssets assets{folder.root.string()};
    LogLines log;
    double clock = 0;
    platform::VirtualMixer mixer{assets, log, [this] { return clock; }};
    std::vector<std::string> ends;

    // The name is captured by value, because the callback runs in a later pump(), when the
    // argument is gone.
    platform::Audio::VoiceId play(platform::Audio::SoundId s, const std::string& name)
    {
        return mixer.play(s, [this, name] { ends.push_back(name); });
    }
};

TEST_F(VirtualMixerTest, LengthsAreTheDecodedLengths)
{
    EXPECT_NEAR(mixer.lengthMs(mixer.load("AS/half.wav")), 500, 1);
    EXPECT_NEAR(mixer.lengthMs(mixer.load("AS/long.wav")), 1500, 1);
    EXPECT_EQ(mixer.load("AS/half.wav"), mixer.load("AS/half.wav")) << "decoded once";
    EXPECT_TRUE(log.lines.empty());
}

// Two books decode side by side in one process: the mixer that goes first leaves the other its
// decoder.
TEST_F(VirtualMixerTest, AMixerThatGoesLeavesTheOtherItsDecoder)
{
    {
        platform::VirtualMixer first{assets, log, [] { return 0.0; }};
        EXPECT_NEAR(first.lengthMs(first.load("AS/half.wav")), 500, 1);
        EXPECT_NEAR(mixer.lengthMs(mixer.load("AS/half.wav")), 500, 1);
    }
    EXPECT_NEAR(mixer.lengthMs(mixer.load("AS/long.wav")), 1500, 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(VirtualMixerTest, UnreadableSoundsAreLeftOutWithOneLine)
{
    // Bytes that are no sound, a file that does not exist, and a path that climbs out of the asset
    // folder.
    for (const char* path : {"AS/broken.mp3", "AS/missing.mp3", "../outside.wav"}) {
        log.lines.clear();
        const auto id = mixer.load(path);
        EXPECT_EQ(id, -1) << path;
        EXPECT_EQ(mixer.lengthMs(id), 0) << path;
        EXPECT_EQ(mixer.play(id, [] {}), 0u) << path;
        ASSERT_EQ(log.lines.size(), 1u) << path;
        EXPECT_NE(log.lines[0].find(path), std::string::npos);
    }
}

TEST_F(VirtualMixerTest, EndsArriveAtBookTimeInOrder)
{
    const auto half = mixer.load("AS/half.wav"), longer = mixer.load("AS/long.wav");
    clock = 100;
    const auto a = play(longer, "long");
    const auto b = play(half, "half");
    clock = 1100;
    const auto c = play(half, "half again");  // ends at 1600, with long
    // The clock already stands at 1100, yet the first half, started at 100, stays due at 600 until
    // a pump reaches that time.
    EXPECT_NEAR(mixer.nextDue(), 600, 1);
    mixer.pump(599);
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(mixer.playing(b));
    mixer.pump(600);
    EXPECT_EQ(ends, std::vector<std::string>{"half"});
    EXPECT_FALSE(mixer.playing(b));
    // long (1600) and half again (1600) end together: the earlier play first.
    mixer.pump(5000);
    EXPECT_EQ(ends, (std::vector<std::string>{"half", "long", "half again"}));
    EXPECT_FALSE(mixer.playing(a) || mixer.playing(c));
    EXPECT_EQ(mixer.nextDue(), std::numeric_limits<double>::infinity());
}

TEST_F(VirtualMixerTest, StoppedVoicesReportNothing)
{
    const auto half = mixer.load("AS/half.wav");
    const auto a = play(half, "a");
    play(half, "b");
    mixer.stop(a);
    mixer.pump(1000);
    EXPECT_EQ(ends, std::vector<std::string>{"b"});

    play(half, "c");
    play(half, "d");
    mixer.stopAll();
    mixer.pump(5000);
    EXPECT_EQ(ends, std::vector<std::string>{"b"});
}

TEST_F(VirtualMixerTest, AnEndMayStartTheNextSound)
{
    const auto half = mixer.load("AS/half.wav");
    mixer.play(half, [&] {
        ends.push_back("first");
        clock = 500;
        play(half, "second");
    });
    // Nothing is due before 500. The next pump delivers the first end, whose callback sets the
    // clock to 500 and starts the second sound, due at 1000. That is still within 2000, so the
    // same pump has to deliver it too.
    mixer.pump(400);
    mixer.pump(2000);
    EXPECT_EQ(ends, (std::vector<std::string>{"first", "second"}));
}

TEST_F(VirtualMixerTest, TheMixIsWrittenOnBookTimeWithItsStopsFaded)
{
    // The operator += appends to the file name itself, where / would have made a folder of it.
    const auto file = testing_platform::uniqueTempDir("kelmo_mix") += ".wav";
    std::string error;
    ASSERT_TRUE(mixer.mixInto(file.string(), error)) << error;
    const auto half = mixer.load("AS/half.wav"), shorter = mixer.load("AS/short.wav");
    clock = 100;
    const auto a = play(half, "half");
    clock = 300;
    mixer.pump(300);
    mixer.stop(a);
    clock = 400;
    play(shorter, "short");  // plays out at 460
    mixer.pump(600);
    ASSERT_TRUE(mixer.finishMix(600, error)) << error;
    EXPECT_EQ(ends, std::vector<std::string>{"short"});

    const auto wav = testing_platform::readWav(file);
    std::filesystem::remove(file);
    ASSERT_EQ(wav.rate, 44100);
    ASSERT_EQ(wav.channels, 2);
    // Milliseconds to a frame index at 44100 frames a second: 100 ms is frame 4410.
    const auto at = [](double ms) { return size_t(ms * 44.1); };
    EXPECT_GE(wav.frames(), at(600));
    // Frame 0 is book time 0: silence until the first play, the tone (8000) from it.
    EXPECT_EQ(peakOf(wav, 0, at(100)), 0);
    EXPECT_GT(peakOf(wav, at(100), at(102)), 1000);
    // Keeps 10 ms clear of the start at 100 and of the stop at 300, so only the steady tone is
    // measured, to within one percent.
    EXPECT_NEAR(peakOf(wav, at(110), at(290)), 8000, 80);
    // Stopped at 300, it fades over 10 to 20 ms; the short cue then sounds 60 ms.
    EXPECT_GT(peakOf(wav, at(302), at(305)), 2000);
    // A fade of at most 20 ms from 300 is over by 320, and the short sound starts at 400.
    EXPECT_EQ(peakOf(wav, at(321), at(400)), 0);
    EXPECT_NEAR(peakOf(wav, at(405), at(455)), 8000, 80);
    EXPECT_EQ(peakOf(wav, at(461), wav.frames()), 0);
}

TEST_F(VirtualMixerTest, AMixThatCannotBeWrittenSaysWhere)
{
    const std::string file = (folder.root / "no such folder" / "mix.wav").string();
    std::string error;
    EXPECT_FALSE(mixer.mixInto(file, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    // The book plays on without it.
    EXPECT_NE(play(mixer.load("AS/half.wav"), "half"), 0u);
}

}  // namespace
