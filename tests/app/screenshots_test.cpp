#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Story 2's first page: a leaf picked up, carried and let go, then the page turned. Each
// screenshot comes on the heels of a change, where art just asked for (the leaf drawn larger
// as it is held, the next page's) is either made already or not.
constexpr const char* kScript = R"(wait 2100
tap mainMenuClip/Histoire002
screenshot 1.png
down 0 feuille01Page01
screenshot 2.png
move 0 300,600
screenshot 3.png
move 0 340,620
screenshot 4.png
up 0
screenshot 5.png
tap nextBtn
screenshot 6.png
wait 40
screenshot 7.png
wait 400
screenshot 8.png
)";
constexpr int kShots = 8;

// The script played in a fresh book, its screenshots written into dir.
void play(const fs::path& dir, const char* size)
{
    fs::create_directories(dir);
    std::ofstream(dir / "script.kbs") << kScript;
    const std::string cmd = "cd '" + dir.string() + "' && " + KELMO_BOOK_EXE +
                            " --headless --assets '" + KELMO_ASSET_DIR + "' --size " + size +
                            " --script script.kbs >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Art is made without threads and on the book's own clock headless, so a screenshot is a pure
// function of the script: the same file on every run, however busy the machine's cores are.
TEST(HeadlessScreenshots, AreTheSameFilesOnEveryRun)
{
    const fs::path root =
        fs::path(testing::TempDir()) / ("kelmo_screenshots_" + std::to_string(getpid()));
    for (const char* size : {"1024x768", "1366x1024"}) {
        play(root / size / "first", size);
        play(root / size / "second", size);
        for (int i = 1; i <= kShots; ++i) {
            const std::string name = std::to_string(i) + ".png";
            const std::string first = readAll(root / size / "first" / name);
            ASSERT_FALSE(first.empty()) << size << " " << name;
            EXPECT_TRUE(first == readAll(root / size / "second" / name))
                << size << ": screenshot " << name << " differs between two runs";
        }
        // The leaf carried and the page turned show: the runs did not agree on a blank book.
        const fs::path first = root / size / "first";
        EXPECT_NE(readAll(first / "1.png"), readAll(first / "4.png")) << size;
        EXPECT_NE(readAll(first / "5.png"), readAll(first / "8.png")) << size;
    }
    fs::remove_all(root);
}

}  // namespace
