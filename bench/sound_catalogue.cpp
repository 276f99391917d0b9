// Creating the main catalogue (decoding its 80 cues) against a command-line decoder doing the
// same files in one process; the frame tick that plays intro; the memory the decoded cues take.

#include "sound/sound_catalogue.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "platform/file_assets.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/stderr_log.h"
#include "shell/book.h"

namespace {

const std::string kAssets = KELMO_ASSET_DIR;

class QuietLog : public platform::Log {
public:
    void line(const std::string&) override {}
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One creation of the main catalogue on the real device's audio (dummy driver), in seconds.
double createCatalogue()
{
    platform::FileAssets assets(kAssets);
    QuietLog log;
    platform::SdlAudio audio(assets, log, [] { return 0.0; });
    std::string error;
    if (!audio.open(error)) return -1;
    book::SoundSystem sound({&audio, nullptr, nullptr, nullptr});
    const auto t0 = std::chrono::steady_clock::now();
    sound.soundKelmoV03.playPersoCredit();
    const auto t1 = std::chrono::steady_clock::now();
    return seconds(t1 - t0);
}

// The same 80 files decoded by mpg123 in one process, without output, in seconds.
double decodeWithMpg123()
{
    std::string cmd = "mpg123 -q -t";
    for (const auto& cue : book::soundKelmoV03::cues())
        cmd += " '" + kAssets + "/AS/soundAS/" + cue.file + "'";
    cmd += " >/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    return rc == 0 ? seconds(t1 - t0) : -1;
}

void BM_CatalogueCreationVsMpg123(benchmark::State& state)
{
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = createCatalogue();
        const double b = decodeWithMpg123();
        if (a < 0 || b < 0) {
            state.SkipWithError("no audio decoder or no mpg123");
            return;
        }
        ours += a;
        theirs += b;
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["catalogue_ms"] = ours / n * 1000;
    state.counters["mpg123_ms"] = theirs / n * 1000;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_CatalogueCreationVsMpg123)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Runs the book tick by tick to the end of the logo; the time of the tick that showed the main
// menu and started intro, in seconds (negative without a root timeline).
double introTick(book::Book& book, benchmark::State& state)
{
    for (int k = 0; k < 1000; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        book.runUntil(book.nextTickAt());
        state.PauseTiming();
        const auto t1 = std::chrono::steady_clock::now();
        if (book.rootTimeline() && book.rootTimeline()->currentFrame() != 1)
            return seconds(t1 - t0);
    }
    return -1;
}

// Notes one measured tick; false (the run skipped) when there was none to measure.
bool reportIntroTick(benchmark::State& state, double tick, double& worst)
{
    if (tick < 0) {
        state.SkipWithError("no content");
        return false;
    }
    worst = std::max(worst, tick);
    state.SetIterationTime(tick);
    state.counters["worst_ms"] = worst * 1000;
    return true;
}

// The tick on which the logo ends: the main menu is built and intro starts, on the headless
// book's virtual mixer.
void BM_IntroTick(benchmark::State& state)
{
    app::Options options;
    options.headless = true;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app::HeadlessSession session(options, kAssets);
        const double tick = session.start() ? introTick(session.book(), state) : -1;
        state.ResumeTiming();
        if (!reportIntroTick(state, tick, worst)) return;
    }
}
BENCHMARK(BM_IntroTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same tick with the real device's mixer (dummy driver): intro starts on a mixer channel.
void BM_IntroTickOnTheMixer(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::FileAssets assets(kAssets);
        QuietLog log;
        book::Book* running = nullptr;
        platform::SdlAudio audio(assets, log, [&running] { return running ? running->now() : 0; });
        std::string error;
        if (!audio.open(error)) {
            state.ResumeTiming();
            state.SkipWithError(error.c_str());
            return;
        }
        platform::Device device;
        device.log = &log;
        device.audio = &audio;
        device.assets = &assets;
        book::Book book(device);
        running = &book;
        const double tick = book.start() ? introTick(book, state) : -1;
        state.ResumeTiming();
        if (!reportIntroTick(state, tick, worst)) return;
    }
}
BENCHMARK(BM_IntroTickOnTheMixer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The launch, where the cues are decoded before the first frame: content load, binding, decode.
void BM_BookStart(benchmark::State& state)
{
    app::Options options;
    options.headless = true;
    for (auto _ : state) {
        app::HeadlessSession session(options, kAssets);
        if (!session.start()) {
            state.SkipWithError("no content");
            return;
        }
    }
}
BENCHMARK(BM_BookStart)->Unit(benchmark::kMillisecond)->Iterations(5);

long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What the decoded cues of both catalogues hold: their samples at the mixer's format, and the
// growth of the process while they are decoded.
void BM_DecodedCueMemory(benchmark::State& state)
{
    for (auto _ : state) {
        platform::FileAssets assets(kAssets);
        QuietLog log;
        platform::SdlAudio audio(assets, log, [] { return 0.0; });
        std::string error;
        if (!audio.open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const long before = residentBytes();
        book::SoundSystem sound({&audio, nullptr, nullptr, nullptr});
        sound.preload();
        const long after = residentBytes();
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        double samplesMs = 0;
        for (const auto& cue : book::allCues())
            samplesMs += audio.lengthMs(audio.load(std::string("AS/soundAS/") + cue.file));
        const double bytes = samplesMs / 1000 * rate * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        state.counters["decoded_MiB"] = bytes / (1024 * 1024);
        state.counters["rss_growth_MiB"] = static_cast<double>(after - before) / (1024 * 1024);
        state.counters["seconds_of_sound"] = samplesMs / 1000;
    }
}
BENCHMARK(BM_DecodedCueMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
