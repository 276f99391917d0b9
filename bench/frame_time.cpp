// Frame time of the window's work on a busy screen: one book tick and drawing the whole stage,
// on SDL's software renderer and on the GPU renderer when the display has one. Reports the
// median and the maximum over 500 frames. A last case re-tints 25 SVG zones every frame, as a
// colouring book being painted or reset does.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/virtual_mixer.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/render/stage_renderer.h"
#include "shell/book.h"

namespace {

// Takes both the log and the trace and drops every line, so that writing them costs the measured
// frames nothing.
struct Quiet : platform::Log, platform::Trace {
    void line(const std::string&) override {}
    void event(const std::string&) override {}
};

// The book on a screen, driven as the window drives it.
struct RunningBook {
    // The book is handed a device full of pointers to its sibling members, and the mixer's clock
    // holds this object's address, so a RunningBook has to stay where it was built.
    platform::FileAssets assets{KELMO_ASSET_DIR};
    Quiet quiet;
    platform::FixedLanguages languages{"en", {"en-US"}};
    std::unique_ptr<book::Book> book;
    // The mixer is built while the book pointer is still null, so its clock answers 0.0 until the
    // constructor body makes the book, and the book's own time from then on.
    platform::VirtualMixer mixer{assets, quiet, [this] { return book ? book->now() : 0.0; }};
    platform::Device device;

    // Screen: the main menu, or story 2's first page with its leaves being dragged.
    explicit RunningBook(bool story)
    {
        // The device is filled in completely before it goes to the Book constructor.
        device.log = &quiet;
        device.trace = &quiet;
        device.audio = &mixer;
        device.languages = &languages;
        device.assets = &assets;
        device.exit = [] {};
        book = std::make_unique<book::Book>(device);
        book->start();
        // Times are book milliseconds, run through at once rather than waited for: 5000 to reach
        // the menu, then, for a story, 1500 more after the tap so that the page is up before
        // measuring starts.
        book->runUntil(5000);
        if (story) {
            // The main menu's second story button.
            book->stage().touchDown(0, 265, 680);
            book->stage().touchUp(0, 265, 680);
            book->runUntil(6500);
        }
    }
    // Members are destroyed in reverse order, which would take the mixer and the device before the
    // book. Resetting the book first lets it go while everything its device points to still
    // exists.
    ~RunningBook() { book.reset(); }
};

// Collects one time per frame in milliseconds. Reporting sorts the list in place, so the order of
// the frames is lost afterwards; with 500 frames the median is the element at index 250, the upper
// of the two middle ones. An empty list reports nothing, as it has no last element to read.
struct Frames {
    std::vector<double> ms;
    void report(benchmark::State& state)
    {
        if (ms.empty()) return;
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
    }
};

// Borrows the renderer, which the caller destroys after this returns; by then the stage renderer
// and the book, both locals, are gone, in that order.
void runFrames(benchmark::State& state, SDL_Renderer* renderer, int w, int h, bool story)
{
    RunningBook running(story);
    platform::StageRenderer stageRenderer(platform::makeOutput(renderer), running.assets,
                                          &running.quiet);
    // Book time goes on from where the set-up left it, 5000 or 6500, and each measured frame moves
    // the target on by one tick.
    double t = running.book->now();
    // A finger moving across the screen keeps the stage busy with input as well.
    running.book->stage().touchDown(3, 200, 600);
    // The first frame of a screen rasterises all its art: reported on its own.
    auto first = std::chrono::steady_clock::now();
    stageRenderer.render(running.book->stage(), w, h);
    SDL_RenderPresent(renderer);
    state.counters["first_frame_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    Frames frames;
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        t += rt::Stage::kTickMs;
        ++i;
        // Finger 3 is apart from finger 0, which made the menu tap. Its x runs over 200 to 499 and
        // its y over 600 down to 401, each jumping back when its remainder wraps: at i = 300 x is
        // 200 again while y is 500.
        running.book->stage().touchMove(3, 200 + i % 300, 600 - i % 200);
        running.book->runUntil(t);
        stageRenderer.render(running.book->stage(), w, h);
        SDL_RenderPresent(renderer);
        frames.ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    frames.report(state);
}

void softwareFrames(benchmark::State& state, bool story)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    // A failed surface also leaves the renderer null, so one check covers both failures.
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    runFrames(state, renderer, 1024, 768, story);
    // The software renderer draws into the surface, so it goes before the surface does.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void gpuFrames(benchmark::State& state, bool story)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError((std::string("no display: ") + SDL_GetError()).c_str());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("frame time", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 1024, 768, SDL_WINDOW_HIDDEN);
    // No vsync: the frame's own cost, not the display's pace.
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        // The message is built before the clean-up, since later SDL calls may replace the error
        // text.
        state.SkipWithError((std::string("no GPU renderer: ") + SDL_GetError()).c_str());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // The label names the SDL driver in use, so figures from different back ends can be told
    // apart.
    state.SetLabel(info.name);
    runFrames(state, renderer, 1024, 768, story);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// 25 zones of SVG art in a 5x5 grid, each given a new flat tint on every frame.
void BM_SoftwareRetint25Zones(benchmark::State& state)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // There are 18 drawings for 25 zones, so zones 18 to 24 reuse the first seven, each still
    // under a symbol name of its own.
    static const char* const kArt[] = {"btn_bonus",       "btn_histoire001", "btn_histoire002",
                                       "btn_histoire003", "btn_histoire004", "btn_histoire005",
                                       "btn_option",      "cochon1",         "cochon2",
                                       "doudou",          "ecureuil1",       "ecureuil2",
                                       "etoile",          "kelmo",           "lapin1",
                                       "lapin2",          "renard1",         "renard2"};
    constexpr int kZones = 25;
    platform::FileAssets assets{KELMO_ASSET_DIR};
    Quiet quiet;
    {
        // The inner scope ends the stage renderer and the stage before the SDL renderer below is
        // destroyed.
        rt::Stage stage;
        std::vector<rt::ClipPtr> zones;
        for (int i = 0; i < kZones; ++i) {
            rt::SymbolDef d;
            d.name = "zone" + std::to_string(i);
            d.art.svg = std::string("art/menu/") + kArt[i % std::size(kArt)] + ".svg";
            d.art.svgBox = {0, 0, 180, 140};
            stage.library().add(d);
            auto zone = stage.create(d.name);
            // Five columns 200 apart and five rows 150 apart: zone 7 lands at (420, 170), and zone
            // 24 at (820, 620), where its 180x140 box still fits in 1024x768.
            zone->setPosition(20 + (i % 5) * 200, 20 + (i / 5) * 150);
            stage.root().addChild(zone);
            zones.push_back(zone);
        }
        platform::StageRenderer stageRenderer(platform::makeOutput(renderer), assets, &quiet);
        // Drawn once untimed, so the first frame's set-up stays out of the median and maximum; its
        // rasterisations still count in the total reported below.
        stageRenderer.render(stage, 1024, 768);
        Frames frames;
        uint32_t frame = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            ++frame;
            // Unsigned arithmetic wraps harmlessly and the mask keeps 24 bits of colour. On frame
            // 1 zone 0 gets 0x3779b1 and zone 1 gets 0x3817e8. The odd frame multiplier gives a
            // zone a different tint on each frame of the run, so no frame repeats the colour
            // before it.
            for (int i = 0; i < kZones; ++i)
                zones[i]->setColorTransform(
                    rt::ColorTransform::tint((frame * 2654435761u + i * 40503u) & 0xffffff));
            stageRenderer.render(stage, 1024, 768);
            SDL_RenderPresent(renderer);
            frames.ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        frames.report(state);
        state.counters["rasterisations"] = double(stageRenderer.rasterisations());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void BM_SoftwareMainMenu(benchmark::State& s)
{
    softwareFrames(s, false);
}
void BM_SoftwareStoryPage(benchmark::State& s)
{
    softwareFrames(s, true);
}
void BM_GpuMainMenu(benchmark::State& s)
{
    gpuFrames(s, false);
}
void BM_GpuStoryPage(benchmark::State& s)
{
    gpuFrames(s, true);
}

}  // namespace

// A fixed iteration count keeps the number of frames behind each median and maximum the same from
// one machine to another.
BENCHMARK(BM_SoftwareMainMenu)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftwareStoryPage)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuMainMenu)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuStoryPage)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftwareRetint25Zones)->Iterations(500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
