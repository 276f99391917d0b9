// Frame time of story 3's second page while a finger scratches its soil: one book tick and
// drawing the whole stage on SDL's software renderer at 1024x768, the finger crossing the field
// at 100 pixels a frame (5000 pixels a second, a quick swipe) in rows 20 pixels apart, back and
// forth, then over the same rows twice more. Reports the median and the worst frame, the first
// painted one, and how many circles the reveal mask holds at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/virtual_mixer.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/render/stage_renderer.h"
#include "runtime/stage.h"
#include "shell/book.h"

namespace {

struct Quiet : platform::Log, platform::Trace {
    void line(const std::string&) override {}
    void event(const std::string&) override {}
};

// The first clip of that instance name, breadth-first from the stage.
rt::ClipPtr findClip(rt::Stage& stage, std::string_view name)
{
    std::vector<rt::ClipPtr> level{stage.root().shared_from_this()};
    while (!level.empty()) {
        std::vector<rt::ClipPtr> next;
        for (const rt::ClipPtr& c : level) {
            if (c->name() == name) return c;
            next.insert(next.end(), c->children().begin(), c->children().end());
        }
        level = std::move(next);
    }
    return nullptr;
}

// A finger tap at the centre of a clip.
void tapClip(rt::Stage& stage, std::string_view name)
{
    rt::ClipPtr clip = findClip(stage, name);
    if (!clip) return;
    const rt::Rect r = clip->bounds();
    stage.touchDown(0, r.x + r.w / 2, r.y + r.h / 2);
    stage.touchUp(0, r.x + r.w / 2, r.y + r.h / 2);
}

void BM_SoftwareScratchPage02(benchmark::State& state)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        platform::FileAssets assets{KELMO_ASSET_DIR};
        Quiet quiet;
        platform::FixedLanguages languages{"en", {"en-US"}};
        book::Book* live = nullptr;
        platform::VirtualMixer mixer{assets, quiet, [&live] { return live ? live->now() : 0.0; }};
        platform::Device device;
        device.log = &quiet;
        device.trace = &quiet;
        device.audio = &mixer;
        device.languages = &languages;
        device.assets = &assets;
        device.exit = [] {};
        // Made after the mixer, so that it goes first.
        auto book = std::make_unique<book::Book>(device);
        live = book.get();
        book->start();
        book->runUntil(5000);
        rt::Stage& stage = book->stage();
        tapClip(stage, "Histoire003");
        book->runUntil(5500);
        tapClip(stage, "nextBtn");
        book->runUntil(6000);
        if (!findClip(stage, "maskPatate")) {
            state.SkipWithError("story 3 page 2 is not on the stage");
            return;
        }

        // The finger's path: rows across the field, each row crossed in 100-pixel moves.
        std::vector<rt::Point> path;
        bool right = true;
        for (double y = 345; y <= 700; y += 20, right = !right)
            for (double x = 0; x <= 600; x += 100) path.push_back({right ? 205 + x : 805 - x, y});

        platform::StageRenderer stageRenderer(platform::makeOutput(renderer), assets, &quiet);
        stageRenderer.render(stage, 1024, 768);
        // The page is seen still for a moment before the finger comes: a frame the window does
        // not draw.
        stageRenderer.prepare(stage, 1024, 768);
        double t = book->now();
        stage.touchDown(0, path[0].x, path[0].y);
        std::vector<double> ms;
        size_t step = 1;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            stage.touchMove(0, path[step].x, path[step].y);
            step = step + 1 < path.size() ? step + 1 : 0;
            t += rt::Stage::kTickMs;
            book->runUntil(t);
            stageRenderer.render(stage, 1024, 768);
            SDL_RenderPresent(renderer);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        stage.touchUp(0, path[step].x, path[step].y);
        // The first painted frame is also reported on its own: it is the first to draw the
        // uncovered ground.
        if (!ms.empty()) {
            state.counters["first_paint_ms"] = ms.front();
            std::sort(ms.begin(), ms.end());
            state.counters["median_ms"] = ms[ms.size() / 2];
            state.counters["max_ms"] = ms.back();
        }
        if (rt::ClipPtr mask = findClip(stage, "maskClipPage02"))
            state.counters["circles"] = double(mask->graphics().primitives().size());
        // Every cue played to its end before the book goes.
        book->runUntil(t + 10000);
        live = nullptr;
        book.reset();
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace

// Three passes over the whole field.
BENCHMARK(BM_SoftwareScratchPage02)->Iterations(3 * 18 * 7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
