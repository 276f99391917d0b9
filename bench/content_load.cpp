// What the book's content costs at start: loading every scene file (with the SVG checks), and
// rasterising every piece of art once at 1024x768, with the memory the cached art then holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_assets.h"
#include "platform/render/stage_renderer.h"
#include "runtime/scene_file.h"
#include "runtime/stage.h"

namespace {

const platform::FileAssets& assets()
{
    static const platform::FileAssets a(KELMO_ASSET_DIR);
    return a;
}

rt::AssetReader reader()
{
    return [](const std::string& rel) { return assets().read(rel); };
}

// Every scene file, the quit dialog included, as (name, text).
std::vector<std::pair<std::string, std::string>> readSceneFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& name : assets().list("scenes")) {
        if (!name.ends_with(".json")) continue;
        files.emplace_back(name, assets().read("scenes/" + name).value_or(""));
    }
    return files;
}

// Resident memory of this process, in bytes.
long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

void BM_LoadSceneFiles(benchmark::State& state)
{
    size_t symbols = 0, errors = 0, files = 0;
    for (auto _ : state) {
        const auto texts = readSceneFiles();
        rt::SceneSet set = rt::loadSceneSet(texts, reader());
        benchmark::DoNotOptimize(set);
        symbols = set.library.symbols().size();
        errors = set.errors.size();
        files = texts.size();
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["symbols"] = static_cast<double>(symbols);
    state.counters["errors"] = static_cast<double>(errors);
}
BENCHMARK(BM_LoadSceneFiles)->Unit(benchmark::kMillisecond);

// A scene file of N symbols, each a small clip with two children: parsing should grow with the
// file's size, so 40,000 symbols take about ten times what 4,000 take (the ratio is the figure).
// Each size is run for a second, so that neither figure is one run's (the first pays for fresh memory).
// Each iteration parses and lets the library go; the sizes between and past the two show how the
// time a symbol takes grows as the library outgrows the processor's caches.
std::string syntheticSceneFile(int symbols)
{
    std::string text = "{\"symbols\": {\"sym0\": {\"shape\": [{\"rect\": [0, 0, 10, 10]}]}";
    for (int k = 1; k < symbols; ++k) {
        const std::string n = std::to_string(k);
        text += ", \"sym" + n + "\": {\"frames\": 2, \"stops\": [1, 2], " +
                "\"shape\": [{\"circle\": [0, 0, 4]}], \"children\": [" +
                "{\"name\": \"a" + n + "\", \"symbol\": \"sym0\"}, " +
                "{\"name\": \"b" + n + "\", \"symbol\": \"sym0\", \"at\": {\"x\": 5, \"y\": 6}}]}";
    }
    return text + "}}";
}

void BM_ParseSymbols(benchmark::State& state)
{
    const std::string text = syntheticSceneFile(static_cast<int>(state.range(0)));
    size_t parsed = 0;
    for (auto _ : state) {
        rt::SceneError err;
        auto lib = rt::parseSceneFile(text, "synthetic.json", err, reader());
        parsed = lib ? lib->symbols().size() : 0;
        benchmark::DoNotOptimize(lib);
    }
    state.counters["symbols"] = static_cast<double>(parsed);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    // Seconds per symbol, the same at both sizes when the parse grows with the file.
    state.counters["per_symbol"] = benchmark::Counter(
        static_cast<double>(parsed),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseSymbols)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1);

// The figure itself: 4,000 and 40,000 symbols parsed in turn, so that a machine whose speed moves
// from one second to the next moves both alike. Each round parses the small file ten times and
// the large one once, each after a reading of the same file that is not timed; the ratio is that
// of the rounds' medians (10 when the parse is linear). What is timed is the parse, up to the
// library it gives; letting the library go is timed apart (free_ms_4k, free_ms_40k and
// free_ratio), as it happens when the book closes, not at load. The pages a timed reading found
// fresh from the system are counted (page_faults_4k, page_faults_40k): none, when the memory of
// the reading before was there to take again.
void BM_ParseSymbolsRatio(benchmark::State& state)
{
#if defined(__GLIBC__)
    // The memory a reading lets go stays with the allocator: by default it hands the free top of
    // its heap back to the system past a threshold that grows only with the blocks it maps apart,
    // so whether the large reading finds its memory again, or takes every page of it afresh,
    // would hang on the sizes of its largest allocations rather than on the parse. Likewise a
    // block the size of the last one it mapped apart is mapped apart again, page by page afresh:
    // blocks up to the most the allocator allows come from its heap.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    const std::string small = syntheticSceneFile(4000), large = syntheticSceneFile(40000);
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Parses the text `times` times: the mean parse and the mean time to free what it gave.
    const auto round = [&](const std::string& text, int times, std::vector<double>& parseMs,
                           std::vector<double>& freeMs, std::vector<double>& faultsPerParse) {
        double parsed = 0, freed = 0, faults = 0;
        // A reading first that is not timed: each timed one then finds the memory the one before
        // it let go, at either size (else the large one's time depends on whether the allocator
        // gave its memory back to the system while the small ones ran).
        {
            rt::SceneError err;
            benchmark::DoNotOptimize(rt::parseSceneFile(text, "synthetic.json", err, reader()));
        }
        for (int i = 0; i < times; ++i) {
            rt::SceneError err;
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            const auto t0 = Clock::now();
            auto lib = rt::parseSceneFile(text, "synthetic.json", err, reader());
            benchmark::DoNotOptimize(lib);
            const auto t1 = Clock::now();
            getrusage(RUSAGE_SELF, &after);
            faults += double(after.ru_minflt - before.ru_minflt) / times;
            lib.reset();
            const auto t2 = Clock::now();
            parsed += ms(t1 - t0);
            freed += ms(t2 - t1);
        }
        parseMs.push_back(parsed / times);
        freeMs.push_back(freed / times);
        faultsPerParse.push_back(faults);
    };
    std::vector<double> smallMs, largeMs, smallFree, largeFree, smallFaults, largeFaults;
    for (auto _ : state) {
        round(large, 1, largeMs, largeFree, largeFaults);
        round(small, 10, smallMs, smallFree, smallFaults);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double s = median(smallMs), l = median(largeMs);
    const double sf = median(smallFree), lf = median(largeFree);
    state.counters["ms_4k"] = s;
    state.counters["ms_40k"] = l;
    state.counters["ratio"] = s > 0 ? l / s : 0;
    state.counters["free_ms_4k"] = sf;
    state.counters["free_ms_40k"] = lf;
    state.counters["free_ratio"] = sf > 0 ? lf / sf : 0;
    // Pages the parse touched for the first time (fresh memory from the system), which cost as
    // much as a good part of the parse where the allocator gave back what the last one freed.
    state.counters["page_faults_4k"] = median(smallFaults);
    state.counters["page_faults_40k"] = median(largeFaults);
}
BENCHMARK(BM_ParseSymbolsRatio)->Unit(benchmark::kMillisecond)->Iterations(31);

// Every symbol that draws something of its own (SVG, shape or text), all on one 1024x768 stage at
// scale 1, drawn by a fresh renderer, so that every iteration rasterises all art anew. The cache
// figure is the resident memory the first draw adds, the output surface already counted out.
void BM_RasteriseAllArt(benchmark::State& state)
{
    const rt::SceneSet set = rt::loadSceneSet(readSceneFiles(), reader());
    rt::Stage stage;
    stage.library() = set.library;
    std::vector<std::string> drawn;
    for (const auto& [name, def] : set.library.symbols())
        if (!def->art.svg.empty() || def->art.text || !def->art.shape.empty())
            drawn.push_back(name);
    std::sort(drawn.begin(), drawn.end());
    for (const auto& name : drawn)
        if (auto clip = stage.create(name)) stage.root().addChild(clip);

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    double cacheMb = 0, textures = 0, rasterised = 0;
    for (auto _ : state) {
        const long before = residentBytes();
        platform::StageRenderer draw(platform::makeOutput(renderer), assets());
        draw.render(stage, 1024, 768);
        state.PauseTiming();
        cacheMb = std::max(cacheMb, (residentBytes() - before) / (1024.0 * 1024.0));
        textures = static_cast<double>(draw.cachedTextures());
        rasterised = static_cast<double>(draw.rasterisations());
        state.ResumeTiming();
    }
    state.counters["symbols"] = static_cast<double>(drawn.size());
    state.counters["textures"] = textures;
    state.counters["rasterised"] = rasterised;
    state.counters["cache_MB"] = cacheMb;
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_RasteriseAllArt)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
