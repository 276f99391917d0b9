// A cold start of the window, in process: the window and its software renderer opened, the
// sound device, the book started, then the window's own frame step until the logo shows. The
// figure is the time from the first presented frame (an empty stage) to the first presented
// frame with the logo; the floor is 30 ms. The time from the start to the first frame is
// reported beside it, each as the mean and as min / median / max over the runs. Without a display
// the dummy video and audio drivers stand in.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/book_host.h"
#include "automation/clip_path.h"
#include "automation/recorder.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_memory.h"
#include "platform/sdl/sdl_window.h"
#include "shell/book.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// min, median and max of one figure over the runs, as counters named after it.
void spread(benchmark::State& state, const std::string& name, std::vector<double> v)
{
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    state.counters[name + "_min"] = v.front();
    state.counters[name + "_median"] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    state.counters[name + "_max"] = v.back();
}

struct Quiet : platform::Log {
    void line(const std::string&) override {}
};

void BM_WindowFirstLogoFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    double toFirst = 0, toLogo = 0, logoStep = 0, logoDraw = 0;
    std::vector<double> firsts, logos;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        platform::FileAssets files{KELMO_ASSET_DIR};
        platform::MemoryAssets assets{files};
        Quiet quiet;
        platform::SdlWindow window(assets, quiet);
        platform::WindowOptions options;
        options.software = true;
        std::string error;
        if (!window.open(options, error)) {
            state.SkipWithError(("no window: " + error).c_str());
            return;
        }
        auto host = std::make_unique<app::BookHost>(app::Options{}, assets, nullptr, false);
        auto audio = platform::openDeviceAudio(
            assets, quiet, [&host] { return host ? host->now() : 0.0; }, false);
        platform::FixedLanguages languages{"en", {"en-US"}};
        app::BookHost::Services services;
        services.log = &quiet;
        services.audio = audio.get();
        services.languages = &languages;
        book::Book* book = &host->makeBook(services);
        if (!host->start()) {
            state.SkipWithError("no content");
            return;
        }
        automation::BookApp app(*book);
        Clock::time_point ticked;
        window.begin(app, [&](double) { ticked = Clock::now(); });
        double first = -1, logo = -1;
        auto firstAt = Clock::now();
        while (true) {
            const auto stepAt = Clock::now();
            if (!window.step()) break;
            if (first < 0) {
                first = msSince(t0);
                firstAt = Clock::now();
                if (book->stage().root().numChildren() > 0) {
                    state.SkipWithError("the first frame was not an empty stage");
                    return;
                }
            } else if (automation::findClip(book->stage(), "logoClip").clip) {
                logo = msSince(firstAt);
                logoStep += msSince(stepAt);
                logoDraw += msSince(ticked);
            }
            if (logo >= 0) break;
            window.waitForNextFrame();
        }
        toFirst += first;
        toLogo += logo;
        firsts.push_back(first);
        logos.push_back(logo);
        ++runs;
        // The book goes before the sound it plays through.
        host.reset();
    }
    state.counters["first_frame_ms"] = toFirst / runs;
    state.counters["first_to_logo_ms"] = toLogo / runs;
    state.counters["logo_step_ms"] = logoStep / runs;  // the step that drew the logo
    state.counters["logo_draw_ms"] = logoDraw / runs;  // of which drawing it
    state.counters["floor_ms"] = 30;
    spread(state, "first_frame_ms", firsts);
    spread(state, "first_to_logo_ms", logos);
}
BENCHMARK(BM_WindowFirstLogoFrame)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// As kelmo-book's main, the heap policy set first.
int main(int argc, char** argv)
{
    platform::setHeapPolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
