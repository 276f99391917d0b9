#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "automation/recorder.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "platform/file_assets.h"
#include "platform/sdl/sdl_window.h"
#include "platform/stderr_log.h"
#include "shell/book.h"

namespace {

const std::string kFixture = KELMO_SOURCE_DIR "/tests/fixtures/automation";

std::vector<std::string> traceLines(automation::TraceRecorder& trace)
{
    std::vector<std::string> out;
    for (const auto& e : trace.entries()) out.push_back(automation::TraceRecorder::format(e));
    return out;
}

std::vector<std::string> replay(const std::string& script)
{
    app::HeadlessSession session(app::Options{}, kFixture);
    if (!session.start()) return {"the fixture did not start"};
    std::istringstream in(script);
    std::ostringstream report;
    automation::ScriptRunner runner(session.book(), session.trace(), report);
    runner.run(automation::parseScript(in));
    auto lines = traceLines(session.trace());
    if (runner.failed() > 0) lines.push_back("replay failed: " + report.str());
    return lines;
}

// A window session as the loop drives it: frames at an uneven display rate, input in between
// (a tap released beside where it went down, a drag, a tilt, the foreground lost, the quit
// dialog's no and then its yes). Its recording, replayed headless, gives the same trace.
TEST(RecordReplay, ReplayGivesTheSameTrace)
{
    const app::Options options;
    std::ostringstream script;
    std::vector<std::string> live;
    {
        app::HeadlessSession session(options, kFixture);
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

    EXPECT_EQ(replay(recorded), live) << recorded;
}

void pushMouse(Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void pushKey(SDL_Keycode key)
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
}

// The same through the real window loop (SDL's dummy video driver, events pushed into SDL's
// queue as book time passes): mouse, Escape as Back, focus loss.
TEST(RecordReplay, WindowSessionReplaysToTheSameTrace)
{
    std::ostringstream script;
    std::vector<std::string> live;
    {
        app::HeadlessSession session(app::Options{}, kFixture);
        ASSERT_TRUE(session.start());
        platform::FileAssets assets(kFixture);
        // The window's own messages are not the book's: they stay out of the trace.
        platform::StderrLog windowLog;
        platform::SdlWindow window(assets, windowLog);
        std::string error;
        ASSERT_TRUE(window.open({}, error)) << error;
        automation::RecordingBook app(session.book(), script);
        struct Step {
            double at;
            std::function<void()> push;
        };
        const std::vector<Step> steps = {
            {300, [] { pushMouse(SDL_MOUSEBUTTONDOWN, 940, 80); }},  // the options button
            {340, [] { pushMouse(SDL_MOUSEBUTTONUP, 940, 80); }},
            {420, [] { pushMouse(SDL_MOUSEBUTTONDOWN, 400, 300); }},  // a drag on the panel
            {460, [] { pushMouse(SDL_MOUSEMOTION, 480, 310); }},
            {500, [] { pushMouse(SDL_MOUSEMOTION, 560, 320); }},
            {540, [] { pushMouse(SDL_MOUSEBUTTONUP, 600, 330); }},
            {600,
             [] {
                 SDL_Event e{};
                 e.type = SDL_WINDOWEVENT;
                 e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                 SDL_PushEvent(&e);
             }},
            {650,
             [] {
                 SDL_Event e{};
                 e.type = SDL_WINDOWEVENT;
                 e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
                 SDL_PushEvent(&e);
             }},
            {700, [] { pushKey(SDLK_ESCAPE); }},
            {800, [] { pushKey(SDLK_ESCAPE); }},  // a second Back ends the book
            {2000,
             [] {
                 SDL_Event e{};
                 e.type = SDL_QUIT;
                 SDL_PushEvent(&e);
             }},
        };
        size_t next = 0;
        window.run(app, [&](double bookMs) {
            while (next < steps.size() && bookMs >= steps[next].at) steps[next++].push();
        });
        app.finish();
        live = traceLines(session.trace());
    }
    const std::string recorded = script.str();
    EXPECT_NE(recorded.find("down 0 940,80"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("deactivate"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\nactivate"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("back"), std::string::npos) << recorded;
    ASSERT_FALSE(live.empty());
    EXPECT_NE(live.back().find(" exit"), std::string::npos) << recorded;
    EXPECT_EQ(replay(recorded), live) << recorded;
}

}  // namespace
