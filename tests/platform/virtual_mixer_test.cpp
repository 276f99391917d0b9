#include "platform/audio/virtual_mixer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_assets.h"
#include "sound_fixture.h"

namespace {

using testing_platform::LogLines;
using testing_platform::SoundFolder;

class VirtualMixerTest : public ::testing::Test {
protected:
    SoundFolder folder{"kelmo_virtual_mixer_test"};
    platform::FileAssets assets{folder.root.string()};
    LogLines log;
    double clock = 0;
    platform::VirtualMixer mixer{assets, log, [this] { return clock; }};
    std::vector<std::string> ends;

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
    mixer.pump(400);
    mixer.pump(2000);
    EXPECT_EQ(ends, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
