#include "platform/render/art_worker.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>

#include "platform/render/svg.h"

namespace {

// The names of this process's threads, as the system shows them.
std::set<std::string> threadNames()
{
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.insert(name);
    }
    return names;
}

TEST(ArtWorkerTest, AFewNamedWorkersThatAreGoneWithIt)
{
    {
        platform::ArtWorker worker;
        ASSERT_GE(worker.started(), 1u);
        EXPECT_LE(worker.started(), platform::ArtWorker::kMostWorkers);
        const auto names = threadNames();
        EXPECT_TRUE(names.count("kelmo-art-1")) << "every thread it starts is named";
        EXPECT_FALSE(names.count("kelmo-art-" + std::to_string(worker.started() + 1)));
    }
    EXPECT_FALSE(threadNames().count("kelmo-art-1")) << "joined, not left running";
    platform::ArtWorker none(0);
    EXPECT_EQ(none.started(), 0u);
}

// Drawing takes what the workers made and never waits for what one has in hand: it makes that
// itself, and the worker's is dropped as made twice.
TEST(ArtWorkerTest, TakingNeverWaitsForAWorker)
{
    platform::ArtWorker worker(1);
    ASSERT_EQ(worker.started(), 1u);
    std::promise<void> taken, release;
    std::shared_future<void> released = release.get_future().share();
    const auto key = platform::RasterKey::svg("art/slow.svg");
    worker.requestRaster(key, [&taken, released]() -> SDL_Surface* {
        taken.set_value();
        released.wait();
        return SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    });
    taken.get_future().wait();
    EXPECT_TRUE(worker.begun(key));
    auto took = std::async(std::launch::async, [&] {
        bool known = true;
        const platform::Raster r = worker.take(key, known);
        return !known && !r.surface;
    });
    const bool answered =
        took.wait_for(std::chrono::milliseconds(400)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(answered) << "took without waiting";
    EXPECT_TRUE(took.get()) << "nothing made yet: the caller makes it";

    // The inline form runs what is queued only when asked, on the caller's thread.
    platform::ArtWorker inlineOnly(0);
    ASSERT_TRUE(inlineOnly.inlineOnly());
    int made = 0;
    const auto make = [&made]() -> SDL_Surface* {
        ++made;
        return SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    };
    for (const char* name : {"a", "b"})
        inlineOnly.requestRaster(platform::RasterKey::svg(name), make);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(inlineOnly.runOne());
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(inlineOnly.pending(platform::RasterKey::svg("a")));
    EXPECT_TRUE(inlineOnly.runOne());
    EXPECT_FALSE(inlineOnly.runOne());
    // Given the time, it makes a job as it is queued, as a thread would take it up at once, so
    // that drawing finds it begun; out of time, the job waits for runOne().
    bool timeLeft = true;
    inlineOnly.runWhenQueued([&timeLeft] { return timeLeft; });
    inlineOnly.requestRaster(platform::RasterKey::svg("c"), make);
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(inlineOnly.begun(platform::RasterKey::svg("c")));
    timeLeft = false;
    inlineOnly.requestRaster(platform::RasterKey::svg("d"), make);
    EXPECT_EQ(made, 3);
    EXPECT_FALSE(inlineOnly.begun(platform::RasterKey::svg("d")));
    EXPECT_TRUE(inlineOnly.runOne());
    const auto done = inlineOnly.collect(100);
    ASSERT_EQ(done.size(), 4u);
    for (const auto& r : done) SDL_FreeSurface(r.raster.surface);
}

// A page's art is made inline between frames: a large document a band of rows a call, so that
// no call takes long, and the raster is the one made whole, mirrored as asked.
TEST(ArtWorkerTest, InlineALargeDocumentIsMadeABandACall)
{
    const std::string doc =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300">)"
        R"(<rect width="400" height="300" fill="#3080c0"/>)"
        R"(<circle cx="120" cy="150" r="90" fill="#f0c020"/>)"
        R"(<path d="M0 300 Q200 120 400 260 L400 300 Z" fill="#40a040"/></svg>)";
    struct Case {
        int w, h, flip;
    };
    for (const Case c :
         {Case{1200, 900, 0}, Case{1200, 900, 1}, Case{1200, 900, 2}, Case{1201, 901, 3}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " flip " +
                     std::to_string(c.flip));
        auto key = platform::RasterKey::svg("big.svg");
        key.w = c.w;
        key.h = c.h;
        key.flip = uint8_t(c.flip);
        platform::ArtWorker worker(0, platform::ArtWorker::kBandPixels);
        worker.request(key, std::make_shared<const std::string>(doc));
        int calls = 0;
        while (worker.runOne()) ++calls;
        const int rows = int(platform::ArtWorker::kBandPixels / size_t(c.w));
        EXPECT_EQ(calls, (c.h + rows - 1) / rows);
        auto done = worker.collect(size_t(-1));
        ASSERT_EQ(done.size(), 1u);
        const platform::Raster& r = done[0].raster;
        ASSERT_NE(r.surface, nullptr);
        SDL_Surface* whole = platform::rasteriseSvg(doc, c.w, c.h, c.flip);
        ASSERT_NE(whole, nullptr);
        ASSERT_EQ(r.w, c.w);
        ASSERT_EQ(r.h, c.h);
        int worst = 0;
        for (int y = 0; y < r.part.h; ++y)
            for (int x = 0; x < r.part.w; ++x) {
                const auto at = [](SDL_Surface* s, int x, int y) {
                    return static_cast<const uint32_t*>(s->pixels)[size_t(y) * s->pitch / 4 + x];
                };
                const uint32_t a = at(r.surface, x, y), b = at(whole, r.part.x + x, r.part.y + y);
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst,
                                     std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
            }
        // A few levels at most, on the edges of curves: the scale is rounded otherwise.
        EXPECT_LE(worst, 8) << "the bands make the picture the whole makes";
        SDL_FreeSurface(whole);
        SDL_FreeSurface(r.surface);
    }

    // Without a band (headless screenshots, a desktop with no thread to spare) it is made whole,
    // in one call, the very pixels a thread makes.
    {
        platform::ArtWorker whole(0, 0);
        auto key = platform::RasterKey::svg("big.svg");
        key.w = 1200;
        key.h = 900;
        whole.request(key, std::make_shared<const std::string>(doc));
        EXPECT_TRUE(whole.runOne());
        EXPECT_FALSE(whole.runOne());
        auto done = whole.collect(size_t(-1));
        ASSERT_EQ(done.size(), 1u);
        SDL_Surface* made = platform::rasteriseSvg(doc, 1200, 900, 0);
        ASSERT_NE(made, nullptr);
        const platform::Raster& r = done[0].raster;
        ASSERT_NE(r.surface, nullptr);
        for (int y = 0; y < r.part.h; ++y)
            ASSERT_EQ(0, std::memcmp(static_cast<const uint8_t*>(r.surface->pixels) +
                                         size_t(y) * r.surface->pitch,
                                     static_cast<const uint8_t*>(made->pixels) +
                                         size_t(r.part.y + y) * made->pitch + size_t(r.part.x) * 4,
                                     size_t(r.part.w) * 4))
                << "row " << y;
        SDL_FreeSurface(made);
        SDL_FreeSurface(r.surface);
    }

    // A document whose box its proportions do not follow is made whole, in one call; a raster
    // being made in bands and drawn meanwhile is no longer made ahead.
    platform::ArtWorker worker(0, platform::ArtWorker::kBandPixels);
    auto odd = platform::RasterKey::svg("odd.svg");
    odd.w = 1200;
    odd.h = 900;
    worker.request(odd, std::make_shared<const std::string>(
                            R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" )"
                            R"(viewBox="0 0 400 300"><rect width="400" height="300"/></svg>)"));
    EXPECT_TRUE(worker.runOne());
    EXPECT_FALSE(worker.runOne());
    auto made = worker.collect(size_t(-1));
    ASSERT_EQ(made.size(), 1u);
    SDL_FreeSurface(made[0].raster.surface);
    auto big = platform::RasterKey::svg("big.svg");
    big.w = 1200;
    big.h = 900;
    worker.request(big, std::make_shared<const std::string>(doc));
    EXPECT_TRUE(worker.runOne());
    EXPECT_TRUE(worker.begun(big));
    EXPECT_FALSE(worker.idle());
    bool known = true;
    EXPECT_EQ(worker.take(big, known).surface, nullptr);
    EXPECT_FALSE(known);
    EXPECT_FALSE(worker.runOne()) << "what is drawn is not made twice";
    EXPECT_TRUE(worker.idle());
}

}  // namespace
