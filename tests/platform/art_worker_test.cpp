#include "platform/render/art_worker.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
