#include "platform/render/art_worker.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>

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

}  // namespace
