#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using platform::Limiter;
using platform::Mixer;

constexpr int kRate = Limiter::kRate;

// Stereo frames of a sine at the given level in dBFS.
std::vector<int16_t> tone(double hz, double dbfs, int frames)
{
    std::vector<int16_t> out(2 * size_t(frames));
    const double amp = 32767 * std::pow(10.0, dbfs / 20);
    for (int i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] =
            int16_t(std::lrint(amp * std::sin(2 * M_PI * hz * i / kRate)));
    return out;
}

// Renders frames of the mix in blocks of a sound card's size.
std::vector<int16_t> render(Mixer& mix, int frames, std::vector<Mixer::VoiceId>& ended)
{
    std::vector<int16_t> out(2 * size_t(frames));
    for (int at = 0; at < frames; at += 512)
        mix.render(out.data() + 2 * at, size_t(std::min(512, frames - at)), ended);
    return out;
}

int peakOf(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

// The largest step between neighbouring frames of the left channel in [from, to).
int largestStep(const std::vector<int16_t>& s, int from, int to)
{
    int step = 0;
    for (int i = std::max(1, from); i < to; ++i)
        step = std::max(step, std::abs(int(s[2 * i]) - int(s[2 * i - 2])));
    return step;
}

TEST(MixerTest, OneVoiceUnderTheCeilingComesOutSampleForSample)
{
    for (const double db : {-30.0, -6.0, -1.5}) {
        const auto in = tone(440, db, kRate / 4);
        Mixer mix;
        std::vector<Mixer::VoiceId> ended;
        mix.start(1, in.data(), in.size() / 2);
        const int late = Limiter::latencyFrames();
        const auto out = render(mix, kRate / 4 + late, ended);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i + 2 * late], in[i]) << db << " dBFS, sample " << i;
        EXPECT_EQ(ended, std::vector<Mixer::VoiceId>{1});
    }
}

TEST(MixerTest, VoicesSummedOverTheCeilingAreTurnedDownWithoutClamping)
{
    // Two laughs at once, and a pile of seven cues: each alone is clean, the sum is not.
    struct Case {
        int voices;
        double db;
    };
    for (const Case c : {Case{2, -2.0}, Case{7, -4.0}, Case{3, -1.5}}) {
        std::vector<std::vector<int16_t>> tones;
        for (int v = 0; v < c.voices; ++v) tones.push_back(tone(300 + 10 * v, c.db, kRate / 2));
        Mixer mix;
        for (int v = 0; v < c.voices; ++v)
            mix.start(Mixer::VoiceId(v + 1), tones[v].data(), tones[v].size() / 2);
        std::vector<Mixer::VoiceId> ended;
        const auto out = render(mix, kRate / 2, ended);
        const int peak = peakOf(out);
        EXPECT_LE(peak, int(Limiter::ceiling()) + 1) << c.voices << " voices";
        // Turned down to the ceiling, not far below it.
        EXPECT_GE(peak, int(Limiter::ceiling() * 0.9)) << c.voices << " voices";
        EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                [](int16_t s) { return s == 32767 || s == -32768; }),
                  0);
    }
}

TEST(MixerTest, ADeviceOfOtherChannelsIsMixedFrameByFrameWithOneGainForAll)
{
    for (const int channels : {1, 6}) {
        // Each channel its own level of one tone: loud at the front, softer behind.
        const auto stereo = tone(440, -3, kRate / 4);
        std::vector<int16_t> in;
        for (size_t f = 0; f < stereo.size() / 2; ++f)
            for (int c = 0; c < channels; ++c) in.push_back(int16_t(stereo[2 * f] / (1 + c)));
        const size_t frames = in.size() / size_t(channels);
        Mixer one(channels), two(channels);
        std::vector<Mixer::VoiceId> ended;
        one.start(1, in.data(), frames);
        two.start(1, in.data(), frames);
        two.start(2, in.data(), frames);
        std::vector<int16_t> a(in.size()), b(in.size());
        one.render(a.data(), frames, ended);
        two.render(b.data(), frames, ended);
        const size_t late = size_t(Limiter::latencyFrames()) * size_t(channels);
        for (size_t i = 0; i + late < in.size(); ++i)
            ASSERT_EQ(a[i + late], in[i]) << channels << " channels, sample " << i;
        // Twice as loud is turned down by the same gain on every channel.
        // At a crest of the front channel, half-way through.
        size_t at = in.size() / 2 / size_t(channels) * size_t(channels);
        for (size_t i = at; i < at + 200 * size_t(channels); i += size_t(channels))
            if (std::abs(a[i]) > std::abs(a[at])) at = i;
        const float gain = float(b[at]) / (2.0f * float(a[at]));
        for (int c = 1; c < channels; ++c)
            EXPECT_NEAR(float(b[at + size_t(c)]) / (2.0f * float(a[at + size_t(c)])), gain, 0.02)
                << channels << " channels, channel " << c;
        EXPECT_LE(peakOf(b), int(Limiter::ceiling()) + 1);
    }
}

TEST(MixerTest, AVoiceStoppedMidWaveFadesOutAndReportsNoEnd)
{
    const auto low = tone(110, -3, kRate);
    const auto other = tone(660, -20, kRate / 10);
    Mixer mix;
    std::vector<Mixer::VoiceId> ended;
    mix.start(1, low.data(), low.size() / 2);
    auto out = render(mix, kRate / 10 + 37, ended);  // the stop falls between two blocks
    mix.fadeOut(1);
    const auto after = render(mix, kRate / 20, ended);
    out.insert(out.end(), after.begin(), after.end());
    const int cut = kRate / 10 + 37 + Limiter::latencyFrames();
    // No step larger than the wave's own; still sounding a third of the way into the fade,
    // silent once it is over.
    EXPECT_LE(largestStep(out, cut, cut + Mixer::kFadeFrames + 16),
              largestStep(out, cut - kRate / 50, cut));
    EXPECT_GT(peakOf(out, 2 * (cut + Mixer::kFadeFrames / 3), 2 * (cut + Mixer::kFadeFrames / 2)),
              peakOf(low) / 3);
    EXPECT_EQ(peakOf(out, 2 * (cut + Mixer::kFadeFrames + 1)), 0);
    EXPECT_FALSE(mix.sounding());

    // Faded all at once, none reports and nothing sounds after the fade; a voice that plays
    // out meanwhile reports its end.
    mix.start(2, other.data(), other.size() / 2);
    render(mix, kRate / 20, ended);
    mix.start(3, low.data(), low.size() / 2);
    mix.start(4, low.data(), low.size() / 2);
    render(mix, kRate / 10, ended);
    mix.fadeOutAll();
    mix.fadeOut(3);
    const auto tail = render(mix, Mixer::kFadeFrames + 2 * Limiter::kLookahead, ended);
    EXPECT_EQ(peakOf(tail, 2 * (Mixer::kFadeFrames + Limiter::kLookahead)), 0);
    EXPECT_FALSE(mix.sounding());
    EXPECT_EQ(ended, std::vector<Mixer::VoiceId>{2});
}

}  // namespace

namespace {

// A grown-up's reading over the page's cues: the others go 6 dB down, the reading stays, and the
// duck lifts on its word or when everything is silenced.
TEST(MixerDuck, OtherVoicesGoDownWhileTheKeptOneStaysWhole)
{
    const std::vector<int16_t> cue = tone(440, -20, kRate);
    std::vector<Mixer::VoiceId> ended;
    const int alone = peakOf(tone(440, -20, 4096));
    struct Case {
        const char* what;
        bool duckVoice;   // the kept voice is the cue itself
        bool lift;        // the duck lifted before rendering
        bool silence;     // everything faded first, then the cue started again
        double expected;  // the cue's peak, against its own
    };
    const Case cases[] = {
        {"another voice kept", false, false, false, 0.5012},
        {"the cue kept", true, false, false, 1.0},
        {"lifted", false, true, false, 1.0},
        {"everything silenced", false, false, true, 1.0},
    };
    for (const Case& c : cases) {
        Mixer mix;
        mix.start(1, cue.data(), cue.size() / 2);
        mix.duck(c.duckVoice ? 1 : 2, 0.5012f);
        if (c.lift) mix.duck(0, 1);
        if (c.silence) {
            mix.fadeOutAll();
            render(mix, 4096, ended);
            mix.start(3, cue.data(), cue.size() / 2);
        }
        const std::vector<int16_t> out = render(mix, 4096, ended);
        EXPECT_NEAR(peakOf(out, 2 * 1024) / double(alone), c.expected, 0.02) << c.what;
    }
}

}  // namespace
