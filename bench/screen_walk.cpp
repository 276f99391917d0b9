// The worst frame of a walk through every screen, on SDL's software renderer: the main menu, the
// options panel, every page of every story, the quit dialog and the colouring book, each entered
// for the first time and again after more than 5 s away. The book runs at its real pace (one
// tick every 20 ms of real time, a second on each screen), so whatever the renderer does
// between frames gets the time it would get in the window. A frame is the window's work for it:
// the input, the book's tick, and drawing the stage and presenting it where anything changed (a
// frame that shows nothing new is not drawn, and only makes textures of the art made ahead; as
// in the window, the surface keeps its pixels, and a frame draws only where the picture changed).
//
// Floors: at 1024x768 the worst frame is at most 20 ms; at 2732x2048 at most twice the median
// frame that drew the whole output, a screen's frame (median_whole_ms; median_ms counts every
// frame drawn, most of which draw a small part of the output, and median_all_ms the frames not
// drawn too). The art cache's size at the end and at its largest is reported too.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation/clip_path.h"
#include "platform/audio/virtual_mixer.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/render/stage_renderer.h"
#include "platform/sdl/sdl_memory.h"
#include "shell/book.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Quiet : platform::Log, platform::Trace {
    void line(const std::string&) override {}
    void event(const std::string&) override {}
};

struct Walk {
    platform::FileAssets assets{KELMO_ASSET_DIR};
    Quiet quiet;
    platform::FixedLanguages languages{"en", {"en-US"}};
    std::unique_ptr<book::Book> book;
    platform::VirtualMixer mixer{assets, quiet, [this] { return book ? book->now() : 0.0; }};
    platform::Device device;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<platform::StageRenderer> stageRenderer;
    int w, h;
    double bookMs = 0;
    Clock::time_point nextFrame;

    struct Frame {
        double ms;
        std::string screen;
        uint64_t rasterised;  // art rasterised on the book thread for this frame
        bool drawn;
        double redrawn;  // the share of the output drawn again
        double bookMs;   // of ms, the input and the book's tick
    };
    std::vector<Frame> frames;
    std::string screen = "start";
    size_t largestCache = 0;

    Walk(int w, int h) : w(w), h(h)
    {
        device.log = &quiet;
        device.trace = &quiet;
        device.audio = &mixer;
        device.languages = &languages;
        device.assets = &assets;
        device.exit = [] {};
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) return;
        stageRenderer = std::make_unique<platform::StageRenderer>(
            std::make_unique<platform::SoftwareOutput>(renderer), assets, &quiet);
        // As the window's software renderer, whose surface keeps its pixels between frames.
        stageRenderer->keepPixels(true);
        book = std::make_unique<book::Book>(device);
        book->start();
        nextFrame = Clock::now();
    }
    ~Walk()
    {
        stageRenderer.reset();
        book.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }

    // One frame, with the input that arrived before it, then the rest of its 20 ms.
    template <class Input>
    void frame(Input input)
    {
        std::this_thread::sleep_until(nextFrame);
        nextFrame += std::chrono::milliseconds(20);
        const auto start = Clock::now();
        const uint64_t before = stageRenderer->rasterisations();
        input();
        bookMs += rt::Stage::kTickMs;
        book->runUntil(bookMs);
        const auto ticked = Clock::now();
        const bool drawn = stageRenderer->changed(book->stage(), w, h);
        if (drawn) {
            stageRenderer->render(book->stage(), w, h);
            SDL_RenderPresent(renderer);
        } else {
            stageRenderer->prepare(book->stage(), w, h);
        }
        frames.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                          screen, stageRenderer->rasterisations() - before, drawn,
                          drawn ? stageRenderer->lastDrawnPixels() / (double(w) * h) : 0.0,
                          std::chrono::duration<double, std::milli>(ticked - start).count()});
        largestCache = std::max(largestCache, stageRenderer->cachedBytes());
        // A frame that ran late pushes the next one back, as the window's loop would.
        if (Clock::now() > nextFrame) nextFrame = Clock::now();
    }
    // A second on the screen.
    void dwell()
    {
        for (int i = 0; i < 50; ++i) frame([] {});
    }

    bool tap(const std::string& path, const std::string& next)
    {
        const auto found = automation::findClip(book->stage(), path);
        if (!found.clip) return false;
        const auto p = automation::reachablePoint(book->stage(), *found.clip);
        if (!p) return false;
        screen = next;
        frame([&] {
            book->stage().touchDown(0, p->x, p->y);
            book->stage().touchUp(0, p->x, p->y);
        });
        return true;
    }
    void back(const std::string& next)
    {
        screen = next;
        frame([&] { book->back(); });
    }

    // Menu, options, every story page, the quit dialog on a page; false when a step is missing.
    bool pass(const std::string& visit)
    {
        if (!tap("option", "options panel" + visit)) return false;
        dwell();
        if (!tap("optionClip", "main menu" + visit)) return false;
        dwell();
        for (int story = 1; story <= 5; ++story) {
            const std::string n = "00" + std::to_string(story);
            if (!tap("mainMenuClip/Histoire" + n, "story " + n + " page 1" + visit)) return false;
            dwell();
            for (int page = 2; page <= 4; ++page) {
                if (!tap("nextBtn", "story " + n + " page " + std::to_string(page) + visit))
                    return false;
                dwell();
                if (story == 2 && page == 3) {
                    back("quit dialog" + visit);
                    dwell();
                    if (!tap("quit/ACTnon", screen)) return false;
                    dwell();
                }
            }
            if (!tap("nextBtn", "main menu" + visit)) return false;
            dwell();
        }
        return true;
    }
};

void walkScreens(benchmark::State& state, int w, int h)
{
    for (auto _ : state) {
        Walk walk(w, h);
        if (!walk.stageRenderer || !walk.book) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        walk.screen = "logo";
        while (walk.bookMs < 2100) walk.frame([] {});
        walk.screen = "main menu";
        walk.dwell();
        const bool ok = walk.pass("") && walk.pass(" again") &&
                        walk.tap("mainMenuClip/Bonus", "colouring book") && (walk.dwell(), true);
        if (!ok) {
            state.SkipWithError("a screen's button was not found");
            return;
        }
        walk.back("quit dialog on the colouring book");
        walk.dwell();

        std::vector<double> ms, drawnMs, wholeMs;
        for (const auto& f : walk.frames) {
            ms.push_back(f.ms);
            if (f.drawn) drawnMs.push_back(f.ms);
            if (f.drawn && f.redrawn >= 1) wholeMs.push_back(f.ms);
        }
        for (auto* v : {&ms, &drawnMs, &wholeMs}) {
            std::sort(v->begin(), v->end());
            if (v->empty()) v->push_back(0);
        }
        const auto worst = std::max_element(walk.frames.begin(), walk.frames.end(),
                                            [](auto& a, auto& b) { return a.ms < b.ms; });
        // The worst frame after the logo: the start-up's own frames are goal enough elsewhere.
        const auto firstMenu = std::find_if(walk.frames.begin(), walk.frames.end(),
                                            [](auto& f) { return f.screen == "main menu"; });
        const auto worstWalk = std::max_element(firstMenu, walk.frames.end(),
                                                [](auto& a, auto& b) { return a.ms < b.ms; });
        const double median = drawnMs[drawnMs.size() / 2];
        const double medianWhole = wholeMs[wholeMs.size() / 2];
        state.counters["median_ms"] = median;
        state.counters["median_whole_ms"] = medianWhole;
        state.counters["whole"] = double(wholeMs.size());
        state.counters["median_all_ms"] = ms[ms.size() / 2];
        state.counters["drawn"] = double(drawnMs.size());
        state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        state.counters["worst_ms"] = worst->ms;
        state.counters["worst_walk_ms"] = worstWalk->ms;
        state.counters["floor_ms"] = w == 1024 ? 20.0 : 2 * medianWhole;
        state.counters["cache_MB"] = walk.stageRenderer->cachedBytes() / 1e6;
        state.counters["cache_peak_MB"] = walk.largestCache / 1e6;
        state.counters["frames"] = double(walk.frames.size());
        // With KELMO_WALK_SLOW=MS, every frame slower than that is listed with its screen.
        if (const char* slow = std::getenv("KELMO_WALK_SLOW"))
            for (size_t i = 0; i < walk.frames.size(); ++i)
                if (walk.frames[i].ms > std::atof(slow))
                    std::fprintf(
                        stderr,
                        "frame %zu %.1f ms (book %.1f) on %s, %d rasterised, %.0f%% drawn%s\n", i,
                        walk.frames[i].ms, walk.frames[i].bookMs, walk.frames[i].screen.c_str(),
                        int(walk.frames[i].rasterised), 100 * walk.frames[i].redrawn,
                        walk.frames[i].drawn ? "" : ", not drawn");
        state.SetLabel("worst on " + worst->screen + ", after the logo on " + worstWalk->screen);
    }
}

void BM_WalkSoftware1024x768(benchmark::State& s)
{
    walkScreens(s, 1024, 768);
}
void BM_WalkSoftware2732x2048(benchmark::State& s)
{
    walkScreens(s, 2732, 2048);
}

}  // namespace

BENCHMARK(BM_WalkSoftware1024x768)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WalkSoftware2732x2048)->Iterations(1)->Unit(benchmark::kSecond);

// As kelmo-book's main, the heap policy set first.
int main(int argc, char** argv)
{
    platform::setHeapPolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
