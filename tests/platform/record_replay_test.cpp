#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "automation/options.h"
#include "automation/recorder.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "automation/session.h"
#include "shell/book.h"

namespace {

const std::string kFixture = KELMO_SOURCE_DIR "/tests/fixtures/automation";

std::vector<std::string> traceLines(automation::TraceRecorder& trace)
{
    std::vector<std::string> out;
    for (const auto& e : trace.entries()) out.push_back(automation::TraceRecorder::format(e));
    return out;
}

// A window session as the loop drives it: frames at an uneven display rate, input in between
// (a tap released beside where it went down, a drag, a tilt, the foreground lost, the quit
// dialog's no and then its yes). Its recording, replayed headless, gives the same trace.
TEST(RecordReplay, ReplayGivesTheSameTrace)
{
    const automation::Options options;
    std::ostringstream script;
    std::vector<std::string> live;
    {
        automation::HeadlessSession session(options, kFixture);
        ASSERT_TRUE(session.start());
        automation::RecordingBook app(session.book(), script);
        double t = 0;
        int frame = 0;
        auto frames = [&](double ms) {
            const double end = t + ms;
            while (t < end) {
                t += 16.0 + (frame++ % 3) * 0.9;
                app.runUntil(t);
            }
        };
        frames(400);
        app.touchDown(0, 940, 80);
        frames(50);
        app.touchUp(0, 941.5, 82.25);
        frames(300);
        app.touchDown(0, 400, 300);
        for (int i = 1; i <= 5; ++i) {
            app.touchMove(0, 400 + 40 * i, 300 + 0.3 * i);
            frames(30);
        }
        app.touchUp(0, 600, 301.5);
        app.accelerometer(0.5, 0, -1);
        frames(100);
        app.deactivate();
        frames(500);
        app.back();
        frames(100);
        app.touchDown(0, 662, 424);  // the quit dialog's no
        app.touchUp(0, 662, 424);
        frames(60);
        app.back();
        frames(100);
        app.touchDown(0, 362, 424);  // and its yes
        app.touchUp(0, 362, 424);
        frames(200);
        app.finish();
        live = traceLines(session.trace());
    }
    const std::string recorded = script.str();
    EXPECT_NE(recorded.find("move 0 941.5,82.25\nup 0\n"), std::string::npos) << recorded;
    // The session did what it set out to: the panel opened and closed, the dialog ended the book.
    const auto played = std::count_if(live.begin(), live.end(), [](const std::string& l) {
        return l.ends_with(" play soundKelmo onglets");
    });
    EXPECT_EQ(played, 2) << recorded;
    ASSERT_FALSE(live.empty());
    EXPECT_NE(live.back().find(" exit"), std::string::npos) << live.back();

    std::vector<std::string> replayed;
    {
        automation::HeadlessSession session(options, kFixture);
        ASSERT_TRUE(session.start());
        std::istringstream in(recorded);
        const auto commands = automation::parseScript(in);
        std::ostringstream report;
        automation::ScriptRunner runner(session.book(), session.trace(), report);
        runner.run(commands);
        EXPECT_EQ(runner.failed(), 0) << report.str();
        replayed = traceLines(session.trace());
    }
    EXPECT_EQ(replayed, live) << recorded;
}

}  // namespace
