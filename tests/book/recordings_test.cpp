// The grown-up's recordings on a device of the test's own: what is kept and found again, what a
// damaged file becomes, and a reading that plays over the page's other cues, 6 dB down.
#include "book/recordings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// An in-memory folder that outlives the Recordings objects built on it, which lets a test reopen
// the same data. While refuse is set, a write gives the reason "refused" and leaves the stored
// bytes as they were; syncs counts the calls to saved().
struct Folder : platform::DataFolder {
    std::map<std::string, std::string> files;
    bool refuse = false;
    int syncs = 0;
    std::optional<std::string> read(const std::string& name) const override
    {
        auto it = files.find(name);
        return it == files.end() ? std::nullopt : std::optional(it->second);
    }
    bool write(const std::string& name, const std::string& bytes, std::string& why) override
    {
        if (refuse) {
            why = "refused";
            return false;
        }
        files[name] = bytes;
        return true;
    }
    bool remove(const std::string& name, std::string&) override
    {
        files.erase(name);
        return true;
    }
    void saved() override { ++syncs; }
};

// Names are numbered from the size after the push: the first sound is made/1, the second made/2.
struct Made : platform::MadeSounds {
    std::vector<std::string> sounds;
    std::string add(std::string bytes) override
    {
        sounds.push_back(std::move(bytes));
        return "made/" + std::to_string(sounds.size());
    }
};

// Voices play until the test ends or stops them; no time passes here. Ids start at 1, so voice 0
// never stands for a playing voice, and the tests expect it with gain 1.0 when a duck is lifted.
struct Audio : platform::Audio {
    std::vector<std::pair<VoiceId, double>> ducks;
    std::map<VoiceId, std::function<void()>> voices;
    VoiceId next = 1;
    SoundId load(const std::string&) override { return 0; }
    double lengthMs(SoundId) const override { return 1000; }
    VoiceId play(SoundId, std::function<void()> onEnd) override
    {
        voices[next] = std::move(onEnd);
        return next++;
    }
    // Drops the callback without calling it, so a stopped voice does not also report a natural
    // end.
    void stop(VoiceId v) override { voices.erase(v); }
    void stopAll() override { voices.clear(); }
    bool playing(VoiceId v) const override { return voices.count(v) > 0; }
    void pump(double) override {}
    void duck(VoiceId keep, double gain) override { ducks.emplace_back(keep, gain); }
    // Plays the part of a sound reaching its end. The callback is moved out and the voice erased
    // before the call, so code run from it already sees the voice as not playing and may start or
    // stop others without disturbing this entry. The voice must be present, since at() throws
    // otherwise.
    void end(VoiceId v)
    {
        auto fn = std::move(voices.at(v));
        voices.erase(v);
        fn();
    }
};

// Log and trace share one list, which keeps their relative order; the "log " prefix tells a log
// message from a trace event.
struct Lines : platform::Log, platform::Trace {
    std::vector<std::string> lines;
    void line(const std::string& t) override { lines.push_back("log " + t); }
    void event(const std::string& t) override { lines.push_back(t); }
};

// The platform device points at the members beside it, so this object has to outlive any
// Recordings built on it and stay where it was constructed.
struct Device {
    Folder folder;
    Made made;
    Audio audio;
    Lines lines;
    platform::Device device;
    Device()
    {
        device.data = &folder;
        device.madeSounds = &made;
        device.audio = &audio;
        device.log = &lines;
        device.trace = &lines;
    }
};

// The two frames differ in their last number alone, so a mix-up between texts of one page would
// show. The first is stored as recordings/EN/story2-page1-text1.wav and traced as "2 1 1".
const book::TextFrame kFirst{"EN", 2, 1, 1}, kSecond{"EN", 2, 1, 2};

// As many samples as the rate gives exactly one second: 8000 samples at 8000 Hz.
platform::PcmSound secondOf(int rate)
{
    return {rate, std::vector<int16_t>(size_t(rate), 100)};
}

TEST(Recordings, WhatIsSavedIsFoundByANewBookOnTheSameFolder)
{
    Device d;
    std::string why;
    // The saving object is a temporary, gone at the end of this statement, so what the next one
    // finds can only have come through the device.
    ASSERT_TRUE(book::Recordings(d.device).save(kFirst, secondOf(8000), why)) << why;
    EXPECT_EQ(d.folder.syncs, 1);
    book::Recordings later(d.device);
    EXPECT_EQ(later.state(kFirst), book::Recordings::State::Kept);
    EXPECT_EQ(later.state(kSecond), book::Recordings::State::None);
    // Same numbers in another language: the language is part of what identifies a recording.
    EXPECT_EQ(later.state({"FR", 2, 1, 1}), book::Recordings::State::None);
    ASSERT_TRUE(later.sound(kFirst));
    EXPECT_EQ(later.sound(kFirst)->samples, secondOf(8000).samples);

    // A refused write keeps what was there.
    d.folder.refuse = true;
    EXPECT_FALSE(later.save(kFirst, secondOf(16000), why));
    EXPECT_EQ(why, "refused");
    // The refused sound had a rate of 16000, so 8000 here shows that the earlier recording is
    // still the one served.
    EXPECT_EQ(later.sound(kFirst)->rate, 8000);
}

TEST(Recordings, ADamagedOrTooShortFileIsSaidOnceAndPlaysNothing)
{
    const std::string shortOne = platform::encodeWav({8000, std::vector<int16_t>(100, 1)});
    // The explicit length of 16 is needed because the header holds zero bytes; without it the
    // string would end after five characters. The other case is well-formed but lasts 100 / 8000
    // s, or 12.5 ms.
    for (const std::string& bytes : {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), shortOne}) {
        Device d;
        d.folder.files[book::Recordings::fileName(kFirst)] = bytes;
        book::Recordings recordings(d.device);
        EXPECT_EQ(recordings.state(kFirst), book::Recordings::State::Damaged);
        EXPECT_EQ(recordings.state(kFirst), book::Recordings::State::Damaged);
        EXPECT_FALSE(recordings.narrate(kFirst));
        // Two state queries and a refused narration have run by now, yet one message is expected:
        // the damage is reported on first discovery and remembered.
        ASSERT_EQ(d.lines.lines.size(), 1u);
        EXPECT_TRUE(d.lines.lines[0].starts_with(
            "log recordings: recordings/EN/story2-page1-text1.wav left out ("));
    }
}

TEST(Recordings, AReadingDucksTheOthersUntilItEndsOrStops)
{
    Device d;
    book::Recordings recordings(d.device);
    std::string why;
    ASSERT_TRUE(recordings.save(kFirst, secondOf(8000), why));
    ASSERT_TRUE(recordings.save(kSecond, secondOf(8000), why));

    ASSERT_TRUE(recordings.narrate(kFirst));
    // The id just handed out, as play() returns next and then advances it.
    const auto first = d.audio.next - 1;
    ASSERT_EQ(d.audio.ducks.size(), 1u);
    EXPECT_EQ(d.audio.ducks[0].first, first);
    // 6 dB down is a gain of 10^(-6/20), about 0.501.
    EXPECT_NEAR(d.audio.ducks[0].second, 0.501, 0.001);
    d.audio.end(first);
    EXPECT_EQ(d.audio.ducks.back(), std::make_pair(platform::Audio::VoiceId{0}, 1.0));

    // The next one stops a reading still playing, and a stop lifts the duck as an end does.
    ASSERT_TRUE(recordings.narrate(kFirst));
    ASSERT_TRUE(recordings.narrate(kSecond));
    recordings.stopNarration();
    EXPECT_EQ(d.audio.ducks.back(), std::make_pair(platform::Audio::VoiceId{0}, 1.0));
    EXPECT_TRUE(d.audio.voices.empty());
    // Comparing the full list also fixes the order: the first reading's stop is traced before the
    // second one starts. A stray log message would break the match as well.
    const std::vector<std::string> trace(d.lines.lines.begin(), d.lines.lines.end());
    EXPECT_EQ(trace, (std::vector<std::string>{"narration 2 1 1", "narration-end 2 1 1",
                                               "narration 2 1 1", "narration-stop 2 1 1",
                                               "narration 2 1 2", "narration-stop 2 1 2"}));
}

// The setting is made by one Recordings and read by another on the same folder, so it has to be
// stored. It holds back narrate() but not listen(), and it survives removeAll(), which takes the
// recordings away.
TEST(Recordings, ReadToMeOffReadsNothingAndTheListenStillPlays)
{
    Device d;
    std::string why;
    {
        book::Recordings recordings(d.device);
        EXPECT_TRUE(recordings.readToMe());
        ASSERT_TRUE(recordings.save(kFirst, secondOf(8000), why));
        ASSERT_TRUE(recordings.setReadToMe(false, why));
    }
    book::Recordings recordings(d.device);
    EXPECT_FALSE(recordings.readToMe());
    EXPECT_FALSE(recordings.narrate(kFirst));
    EXPECT_TRUE(recordings.listen(kFirst));
    ASSERT_TRUE(recordings.removeAll(why));
    EXPECT_EQ(recordings.state(kFirst), book::Recordings::State::None);
    EXPECT_FALSE(recordings.listen(kFirst));
    EXPECT_FALSE(recordings.readToMe());
}

}  // namespace
