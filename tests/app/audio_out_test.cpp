#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sound_fixture.h"

namespace {

using testing_platform::peakOf;
using testing_platform::Wav;

// Runs a scenario script of the book with --audio-out; its WAV, and the trace in trace.
Wav mixOf(const std::string& script, std::string& trace)
{
    const std::string dir = testing::TempDir() + "audio_out_" + std::to_string(getpid()) + "_";
    const std::string wav = dir + "mix.wav", traceFile = dir + "trace.txt";
    const std::string cmd = std::string(KELMO_BOOK_EXE) + " --headless --assets '" +
                            KELMO_ASSET_DIR + "' --script '" + KELMO_SOURCE_DIR + "/tests/book/" +
                            script + "' --trace '" + traceFile + "' --audio-out '" + wav +
                            "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << script;
    std::ifstream in(traceFile);
    std::ostringstream s;
    s << in.rdbuf();
    trace = s.str();
    Wav mix = testing_platform::readWav(wav);
    std::filesystem::remove(wav);
    std::filesystem::remove(traceFile);
    return mix;
}

size_t frameAt(double ms)
{
    return size_t(std::lround(ms * 44.1));
}

int dbfs(int peak)
{
    return int(std::floor(20 * std::log10(std::max(peak, 1) / 32768.0) * 10)) / 10;
}

// The moments that pile cues up: two laughs twice each, a shake's seven cues, three laughs
// stacked. Each plays every cue it asks for, and the sum peaks under -1 dBFS, unclamped.
struct PileCase {
    const char* script;
    const char* cue;  // a play the trace keeps
    int plays;        // at least
};

class AudioOutPile : public ::testing::TestWithParam<PileCase> {};

TEST_P(AudioOutPile, PeaksUnderOneDecibelBelowFullScaleWithNoClampedSample)
{
    const PileCase& c = GetParam();
    std::string trace;
    const Wav mix = mixOf(c.script, trace);
    ASSERT_EQ(mix.rate, 44100);
    ASSERT_EQ(mix.channels, 2);
    int plays = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        plays += line.ends_with(std::string(" play soundKelmoV03 ") + c.cue);
    EXPECT_GE(plays, c.plays) << trace;
    const int peak = peakOf(mix);
    EXPECT_LE(peak, int(32768 * std::pow(10.0, -1.0 / 20))) << dbfs(peak) << " dBFS";
    EXPECT_GT(peak, 32768 / 4) << "the pile still sounds loud";
    size_t clamped = 0;
    for (int16_t s : mix.samples) clamped += s == 32767 || s == -32768;
    EXPECT_EQ(clamped, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, AudioOutPile,
                         ::testing::Values(PileCase{"story5/page03.kbs", "lapinRire", 2},
                                           PileCase{"story1/page03.kbs", "ballonChute", 5},
                                           PileCase{"story2/page04.kbs", "renardRire", 3}));

// The intro cut by a tap: the mix fades it out from the stop rather than dropping to silence.
TEST(AudioOut, TheIntroCutByATapFadesWithNoStepLargerThanItsWave)
{
    std::string trace;
    const Wav mix = mixOf("mix/menu_intro_cut.kbs", trace);
    const size_t at = trace.find(" stop soundKelmoV03 intro");
    ASSERT_NE(at, std::string::npos) << trace;
    const double cutMs = std::stod(trace.substr(trace.rfind('\n', at) + 1));
    const size_t cut = frameAt(cutMs);
    ASSERT_GT(mix.frames(), frameAt(cutMs + 100));
    auto largestStep = [&](size_t from, size_t to) {
        int step = 0;
        for (size_t i = from; i < to; ++i)
            for (size_t c = 0; c < 2; ++c)
                step = std::max(
                    step, std::abs(int(mix.samples[2 * i + c]) - int(mix.samples[2 * i - 2 + c])));
        return step;
    };
    const int wave = largestStep(cut - frameAt(20), cut);
    ASSERT_GT(peakOf(mix, cut - frameAt(20), cut), 32768 / 16) << "the intro sounds at the cut";
    EXPECT_LE(largestStep(cut, cut + frameAt(25)), wave);
    // Still sounding 3 ms after the stop, gone once 20 ms have passed.
    EXPECT_GT(peakOf(mix, cut + frameAt(3), cut + frameAt(5)), 0);
    EXPECT_EQ(peakOf(mix, cut + frameAt(20), mix.frames()), 0);
}

}  // namespace
