/*
 * Runs SdlWindow's frame loop against a small app that records what the window tells it. Input is
 * queued as SDL events before the loop starts, and LoopApp notes the book times, clicks and back
 * calls that result. The loop is driven in two ways: run() keeps going until exit or quit, while
 * begin() and repeated step() calls advance one frame at a time. Book time here follows real time,
 * so the tests check bounds and order rather than exact values.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/file_assets.h"
#include "platform/sdl/sdl_window.h"
#include "sound_fixture.h"

namespace {

// A stage with one red touch area, ending itself after a little book time.
class LoopApp : public platform::App {
public:
    LoopApp()
    {
        rt::SymbolDef def;
        def.name = "area";
        // Touch area and art are the same square, and the queued click at (100, 100) falls inside
        // it.
        def.hit.fillRect(0, 0, 200, 200, 0, 0.0);
        def.art.shape.fillRect(0, 0, 200, 200, 0xff0000);
        m_stage.library().add(def);
        auto area = m_stage.create("area");
        m_stage.root().addChild(area);
        area->addEventListener(rt::EventType::Click, "click", [this](const rt::Event&) {
            // Stores the book time last reached, or 0 when no runUntil() has come yet.
            clickedAt.push_back(times.empty() ? 0 : times.back());
        });
    }
    rt::Stage& stage() override { return m_stage; }
    void runUntil(double bookMs) override { times.push_back(bookMs); }
    void back() override { ++backs; }
    void deactivate() override {}
    void accelerometer(double, double, double) override {}
    // Ends the loop after the first step that reaches 200 ms; with no step taken yet, back() must
    // not be called on the empty vector.
    bool exitRequested() const override { return !times.empty() && times.back() >= 200; }

    std::vector<double> times;
    std::vector<double> clickedAt;
    int backs = 0;

private:
    rt::Stage m_stage;
};

TEST(SdlWindow, LoopHandlesInputAdvancesBookTimeAndStopsOnExit)
{
    // Chosen before open() so that no display is needed; a driver already set in the environment
    // is kept.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    platform::FileAssets assets(KELMO_ASSET_DIR);
    testing_platform::LogLines log;
    platform::SdlWindow window(assets, log);
    std::string error;
    ASSERT_TRUE(window.open({}, error)) << error;
    EXPECT_FALSE(window.hasAccelerometer());

    // Press and release at the same point make one click. They wait in SDL's queue until run()
    // starts.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 100;
        e.button.y = 100;
        SDL_PushEvent(&e);
    }
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&esc);

    LoopApp app;
    int frames = 0;
    window.run(app, [&](double) { ++frames; });
    ASSERT_FALSE(app.times.empty());
    EXPECT_GE(app.times.back(), 200);
    EXPECT_TRUE(std::is_sorted(app.times.begin(), app.times.end()));
    EXPECT_EQ(app.clickedAt, std::vector<double>{0}) << "handled before the first book step";
    // The Escape key arrives as a single back() call.
    EXPECT_EQ(app.backs, 1);
    // The frame callback runs once for each advance of book time.
    EXPECT_EQ(frames, static_cast<int>(app.times.size()));
}

TEST(SdlWindow, QuitEventEndsTheLoop)
{
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    platform::FileAssets assets(KELMO_ASSET_DIR);
    testing_platform::LogLines log;
    platform::SdlWindow window(assets, log);
    std::string error;
    ASSERT_TRUE(window.open({}, error)) << error;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    LoopApp app;
    window.run(app);
    EXPECT_TRUE(app.times.empty()) << "closed before any book time passed";
}

// A browser calls one frame at a time, from its own loop, however late: book time starts at
// begin(), the frames stop at the book's exit, and a late call after that does nothing.
TEST(SdlWindow, SteppedFramesStartAtBeginAndStopOnExit)
{
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    platform::FileAssets assets(KELMO_ASSET_DIR);
    testing_platform::LogLines log;
    platform::SdlWindow window(assets, log);
    std::string error;
    ASSERT_TRUE(window.open({}, error)) << error;
    EXPECT_FALSE(window.step()) << "no frame before begin()";

    LoopApp app;
    SDL_Delay(120);  // time before begin() is not the book's
    int frames = 0;
    window.begin(app, [&](double) { ++frames; });
    ASSERT_TRUE(window.step());
    ASSERT_EQ(app.times.size(), 1u);
    // Had the 120 ms delay been counted, the first time would be at least 120.
    EXPECT_LT(app.times[0], 100);

    // Starts at 1 for the step already taken. The limit turns a loop that never ends into a
    // failure; at 5 ms a step, the 200 ms exit comes long before it.
    int steps = 1;
    while (window.step()) {
        SDL_Delay(5);
        ASSERT_LT(++steps, 1000) << "the frames never stopped";
    }
    EXPECT_GE(app.times.back(), 200);
    EXPECT_TRUE(std::is_sorted(app.times.begin(), app.times.end()));
    EXPECT_EQ(frames, static_cast<int>(app.times.size()));
    const auto ran = app.times.size();
    EXPECT_FALSE(window.step());
    EXPECT_EQ(app.times.size(), ran) << "a frame after the exit let book time pass";

    // A new session starts its book time at 0 again.
    LoopApp again;
    // The same window takes a second app after the first has exited, without being opened again.
    window.begin(again);
    ASSERT_TRUE(window.step());
    EXPECT_LT(again.times[0], 100);
}

}  // namespace
