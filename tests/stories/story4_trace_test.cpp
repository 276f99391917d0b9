// Story 4 through the book itself, where a scenario script cannot see: a device without an
// accelerometer, and how often the stirring page counts each end of its track (its log lines).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct BookTrace {
    int rc = -1;
    std::vector<std::string> lines;  // stdout: the trace, then the verdict line

    // How many trace lines end with the event, book time aside ("log hit1").
    int count(const std::string& event) const
    {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                const size_t space = l.find(' ');
                return space != std::string::npos && l.substr(space + 1) == event;
            }));
    }
};

BookTrace runBook(const std::string& options, const std::string& script)
{
    const std::string file =
        testing::TempDir() + "story4_trace_" + std::to_string(getpid()) + ".kbs";
    std::ofstream(file) << script;
    const std::string cmd = std::string("cd '") + testing::TempDir() + "' && " + KELMO_BOOK_EXE +
                            " --headless --assets " + KELMO_ASSET_DIR + " " + options +
                            " --trace - --script " + file + " 2>/dev/null";
    BookTrace run;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

constexpr const char* kToPage2 = R"(
wait 2100
tap mainMenuClip/Histoire004
tap nextBtn
tick
)";

TEST(Story4, WithoutAnAccelerometerTheTiltPageKeepsItsFirstTextAndStillTurns)
{
    const BookTrace run = runBook("--no-accelerometer", std::string(kToPage2) + R"(
accel -1 0 0
accel -0.3 0 -0.9
wait 3000
expect frame legumePage02 1
expect frame textePage02EN 1
expect frame kelmoPage02 1
expect flag RefsX.shakeIt03 false
expect not-played starWin
expect not-played tremper
tap nextBtn
expect frame histoire004Clip 3
tap prevBtn
expect frame histoire004Clip 2
tap prevBtn
expect frame histoire004Clip 1
)");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.rc, 0) << run.lines.back();
    EXPECT_EQ(run.count("log OK"), 0) << "the device reports no accelerometer";

    // The same steps on a device with one: it says so, and the tilt is taken.
    const BookTrace with = runBook("", std::string(kToPage2) + "accel -0.3 0 -0.9\nwait 3000\n");
    EXPECT_EQ(with.count("log OK"), 1);
    EXPECT_EQ(with.count("play soundKelmoV03 tremper"), 1);
    EXPECT_EQ(with.count("play soundKelmoV03 starWin"), 1);
}

TEST(Story4, EachEndOfTheStirringTrackCountsOnceHoweverOftenItIsTouched)
{
    const BookTrace run = runBook("", std::string(kToPage2) + R"(
tap nextBtn
tick
tap cuillerePage03
drag cuillere02Page03 to 1000,400 steps 4
drag cuillere02Page03 to 774,400 steps 4
drag cuillere02Page03 to 1000,400 steps 4
drag cuillere02Page03 to 774,400 steps 4
drag cuillere02Page03 to 1000,400 steps 4
expect frame textePage03EN 1
drag cuillere02Page03 to 500,400 steps 4
drag cuillere02Page03 to 774,400 steps 4
drag cuillere02Page03 to 500,400 steps 4
wait 3000
expect frame textePage03EN 2
)");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.rc, 0) << run.lines.back();
    EXPECT_EQ(run.count("log hit1"), 1);
    EXPECT_EQ(run.count("log hit2"), 1);
    EXPECT_EQ(run.count("play soundKelmoV03 touiller"), 8) << "one touiller a grab";
    EXPECT_EQ(run.count("play soundKelmoV03 starWin"), 1);
}

}  // namespace
