/*
 * Tests how SDL mouse, finger, key and window events become touches, Back calls, activation
 * changes and accelerometer readings. A test pushes made-up events into SDL's queue, drain() hands
 * them to the SdlInput, and that drives the TestApp, whose stage and counters the test then reads.
 * A pushed event has no effect until drain() runs, and the keyboard accelerometer also needs its
 * tick. SDL and its queue are shared by the whole suite, while the app and input are new for each
 * test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/app.h"
#include "platform/sdl/sdl_input.h"

namespace {

// A stage with one 200x200 touch area at (400, 300), counting what reaches it, behind the App
// interface the window drives.
class TestApp : public platform::App {
public:
    TestApp()
    {
        rt::SymbolDef def;
        def.name = "area";
        def.hit.fillRect(0, 0, 200, 200, 0x000000, 0.0);
        m_stage.library().add(def);
        area = m_stage.create("area");
        // The area spans (400, 300) to (600, 500), so the tests' usual point (450, 350) lands
        // inside it, 50 units from its left and top edges.
        area->setPosition(400, 300);
        m_stage.root().addChild(area);
        for (auto type : {rt::EventType::TouchBegin, rt::EventType::TouchEnd,
                          rt::EventType::TouchTap, rt::EventType::Click})
            area->addEventListener(type, "count", [this](const rt::Event& e) {
                // operator[] starts a missing count at 0, so a test can also read a type that
                // never arrived.
                ++counts[e.type];
                ids.push_back(e.touchId);
            });
    }
    rt::Stage& stage() override { return m_stage; }
    void runUntil(double) override {}
    void back() override { ++backs; }
    void deactivate() override { ++deactivations; }
    void activate() override { ++activations; }
    void accelerometer(double x, double y, double z) override { readings.push_back({x, y, z}); }
    bool exitRequested() const override { return false; }

    rt::ClipPtr area;
    std::map<rt::EventType, int> counts;
    std::vector<int> ids;
    int backs = 0, deactivations = 0, activations = 0;
    std::vector<rt::AccelReading> readings;

private:
    rt::Stage m_stage;
};

// Events go through SDL's own queue (dummy video driver), as the window receives them.
class SdlInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The last argument, 0, keeps a driver already chosen in the environment.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
        // Comes before SDL_Init so that the hints are in place when the video and event systems
        // start.
        platform::applyInputHints();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    // The queue outlives a test, so events left by the one before, or by SDL's start, would
    // otherwise reach this test's input.
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // `which` names the source: 0 is an ordinary mouse, SDL_TOUCH_MOUSEID marks an event SDL made
    // from a touch. SDL_PushEvent gives 1 only when the event was queued, not when it was filtered
    // out or failed.
    static void pushMouse(Uint32 type, int x, int y, Uint32 which = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // x and y are fractions of the window, 0 to 1, not pixels. The touch device is the same for
    // each call, so only the finger id tells fingers apart.
    static void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void pushKey(Uint32 type, SDL_Keycode key, bool repeat = false)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Drains SDL's queue into the input; false when an event asked to quit.
    bool drain(platform::SdlInput& input)
    {
        bool open = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) open = input.handle(e) && open;
        return open;
    }

    TestApp app;
    // Holds on to the app above, which therefore has to be declared first.
    platform::SdlInput input{app};
};

TEST_F(SdlInputTest, OneMouseClickIsOneTouchOneTapOneClick)
{
    pushMouse(SDL_MOUSEBUTTONDOWN, 450, 350);
    // Released 2 pixels right and 1 down of the press, which must still count as a tap and a
    // click.
    pushMouse(SDL_MOUSEBUTTONUP, 452, 351);
    EXPECT_TRUE(drain(input));
    EXPECT_EQ(app.counts[rt::EventType::TouchBegin], 1);
    EXPECT_EQ(app.counts[rt::EventType::TouchEnd], 1);
    EXPECT_EQ(app.counts[rt::EventType::TouchTap], 1);
    EXPECT_EQ(app.counts[rt::EventType::Click], 1);
    for (int id : app.ids) EXPECT_EQ(id, 0) << "the mouse is touch point 0";
}

TEST_F(SdlInputTest, TouchEchoedAsMouseCountsOnce)
{
    // What SDL would add for a finger if its hints let touch be echoed as mouse.
    pushFinger(SDL_FINGERDOWN, 77, 450 / 1024.f, 350 / 768.f);
    // Same point as the finger, since 450 / 1024 of a 1024-wide window is pixel 450. If the echo
    // were not dropped, the counts below would be 2.
    pushMouse(SDL_MOUSEBUTTONDOWN, 450, 350, SDL_TOUCH_MOUSEID);
    pushFinger(SDL_FINGERUP, 77, 450 / 1024.f, 350 / 768.f);
    pushMouse(SDL_MOUSEBUTTONUP, 450, 350, SDL_TOUCH_MOUSEID);
    drain(input);
    EXPECT_EQ(app.counts[rt::EventType::TouchBegin], 1);
    EXPECT_EQ(app.counts[rt::EventType::TouchTap], 1);
    EXPECT_EQ(app.counts[rt::EventType::Click], 1);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
}

TEST_F(SdlInputTest, TwoFingersAreTwoTouchPoints)
{
    pushFinger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f);
    pushFinger(SDL_FINGERDOWN, 4242, 0.75f, 0.25f);
    drain(input);
    // Fingers get ids in the order they land, from 1, as 0 is the mouse; SDL's own 9001 and 4242
    // do not show. The first is at 0.25 * 1024 = 256 and 0.5 * 768 = 384.
    const auto first = app.stage().touchPosition(1);
    const auto second = app.stage().touchPosition(2);
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->x, 256, 0.01);
    EXPECT_NEAR(first->y, 384, 0.01);
    EXPECT_NEAR(second->x, 768, 0.01);
    EXPECT_NEAR(second->y, 192, 0.01);

    // Each finger moves and lifts as itself; a new finger takes the freed id.
    pushFinger(SDL_FINGERMOTION, 4242, 0.5f, 0.5f);
    pushFinger(SDL_FINGERUP, 9001, 0.25f, 0.5f);
    // Must follow the lift of 9001, which frees id 1; 0.1 * 1024 then puts this finger at 102.4.
    pushFinger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
    drain(input);
    EXPECT_NEAR(app.stage().touchPosition(2)->x, 512, 0.01);
    ASSERT_TRUE(app.stage().touchPosition(1));
    EXPECT_NEAR(app.stage().touchPosition(1)->x, 102.4, 0.01);
}

TEST_F(SdlInputTest, WindowSizeScalesEachAxis)
{
    struct Case {
        int w, h, mouseX, mouseY;
    } cases[] = {{2048, 768, 900, 350}, {1024, 1536, 450, 700}, {512, 384, 225, 175}};
    for (const auto& c : cases) {
        input.setWindowSize(c.w, c.h);
        pushMouse(SDL_MOUSEBUTTONDOWN, c.mouseX, c.mouseY);
        drain(input);
        const auto p = app.stage().touchPosition(0);
        ASSERT_TRUE(p) << c.w << "x" << c.h;
        EXPECT_NEAR(p->x, 450, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(p->y, 350, 0.01) << c.w << "x" << c.h;
        // The release ends this touch before the next size is set, so the three rounds make three
        // whole clicks.
        pushMouse(SDL_MOUSEBUTTONUP, c.mouseX, c.mouseY);
        drain(input);
    }
    EXPECT_EQ(app.counts[rt::EventType::Click], 3);
}

TEST_F(SdlInputTest, BackDeactivationAndQuit)
{
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, true);  // held: the key repeats, Back does not
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_AC_BACK);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    // SDL_PushEvent copies the event into the queue, so the same variable can be cleared and used
    // again.
    e = {};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);
    EXPECT_TRUE(drain(input));
    EXPECT_EQ(app.backs, 2);
    EXPECT_EQ(app.deactivations, 1) << "focus loss and background are one deactivation";
    EXPECT_EQ(app.activations, 0);

    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    // This loss counts anew because the gain before it ended the first deactivation.
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    drain(input);
    EXPECT_EQ(app.deactivations, 2);
    EXPECT_EQ(app.activations, 1) << "focus regained after a deactivation";

    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(drain(input));
}

TEST_F(SdlInputTest, KeysStandInForTheAccelerometer)
{
    input.setKeyboardAccelerometer(true);
    input.tickKeyboardAccelerometer();
    EXPECT_TRUE(app.readings.empty()) << "at rest nothing is sent";

    pushKey(SDL_KEYDOWN, SDLK_LEFT);
    drain(input);
    input.tickKeyboardAccelerometer();
    input.tickKeyboardAccelerometer();
    pushKey(SDL_KEYUP, SDLK_LEFT);
    drain(input);
    // The first tick after the release sends the resting reading and the second sends nothing: two
    // held readings and one at rest make 3.
    input.tickKeyboardAccelerometer();
    input.tickKeyboardAccelerometer();
    ASSERT_EQ(app.readings.size(), 3u);
    EXPECT_DOUBLE_EQ(app.readings[0].x, -0.5);
    EXPECT_DOUBLE_EQ(app.readings[1].x, -0.5);
    EXPECT_DOUBLE_EQ(app.readings[2].x, 0) << "release sends one resting reading";

    app.readings.clear();
    pushKey(SDL_KEYDOWN, SDLK_UP);
    drain(input);
    input.tickKeyboardAccelerometer();
    ASSERT_EQ(app.readings.size(), 1u);
    EXPECT_DOUBLE_EQ(app.readings[0].y, 0.5);
    pushKey(SDL_KEYUP, SDLK_UP);
    drain(input);
    // Uses up the resting reading owed for the release, so that the shake below starts from rest.
    input.tickKeyboardAccelerometer();

    // A shake: a reading inside +-0.1 g on x, then one that jumps by well over 0.3 g on x only.
    app.readings.clear();
    pushKey(SDL_KEYDOWN, SDLK_SPACE);
    drain(input);
    // Ten ticks are enough for the whole shake to play out. Space is not released, so the extra
    // tick at the end also shows that holding it starts no second shake.
    for (int i = 0; i < 10; ++i) input.tickKeyboardAccelerometer();
    ASSERT_GE(app.readings.size(), 3u);
    EXPECT_LT(std::abs(app.readings[0].x), 0.1);
    EXPECT_GE(std::abs(app.readings[1].x - app.readings[0].x), 0.3);
    EXPECT_LT(std::abs(app.readings[1].y - app.readings[0].y), 0.25);
    EXPECT_LT(std::abs(app.readings[1].z - app.readings[0].z), 0.25);
    EXPECT_DOUBLE_EQ(app.readings.back().x, 0) << "the shake ends at rest";
    const size_t sent = app.readings.size();
    input.tickKeyboardAccelerometer();
    EXPECT_EQ(app.readings.size(), sent) << "one press, one shake";
}

// The test leaves setKeyboardAccelerometer() uncalled, so it relies on the keys being off by
// default.
TEST_F(SdlInputTest, NoKeyboardAccelerometerWhenASensorIsThere)
{
    pushKey(SDL_KEYDOWN, SDLK_RIGHT);
    pushKey(SDL_KEYDOWN, SDLK_SPACE);
    drain(input);
    input.tickKeyboardAccelerometer();
    EXPECT_TRUE(app.readings.empty());
}

}  // namespace
