#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/device.h"

namespace platform {

class StageRenderer;
class SdlInput;

struct WindowOptions {
    int width = 1024;
    int height = 768;
    std::string title = "Kelmo";
    bool software = false;  // skip the GPU renderer
};

// The real window: the stage stretched to it exactly, a fixed 50 Hz book tick on real time,
// input handled as it arrives. A frame is drawn and presented only when it shows something new,
// and never while the window is hidden or minimised (book time goes on); between frames the
// loop sleeps until the next tick is due or an event arrives, whichever comes first.
class SdlWindow {
public:
    SdlWindow(const Assets& assets, Log& log);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window, its renderer (GPU, else software) and the accelerometer sensor if the
    // device has one. False with the reason when there is no display.
    bool open(const WindowOptions& options, std::string& error);
    // Whether a real accelerometer was found (the keys that stand in for one do not count).
    bool hasAccelerometer() const { return m_sensor != nullptr; }
    // The SDL render driver's name ("software", "opengl"), "none" before the window opens.
    std::string rendererName() const;

    // Runs the book until it asks to exit or the window closes. Book time starts at 0. The
    // optional frame hook runs after each runUntil (book time given), before the frame is drawn.
    void run(App& app, const std::function<void(double)>& onFrame = {});

    // The same loop one frame at a time, for a host whose own loop calls us (a browser's).
    // begin() starts book time at 0 now; each step() handles the input that arrived, lets book
    // time pass up to now and draws the frame. step() is false, and does nothing more, once
    // the book asked to exit or the window closed. The app must outlive the frames.
    void begin(App& app, std::function<void(double)> onFrame = {});
    bool step();
    // Between two steps of run(): until the next tick is due or an event arrives.
    void waitForNextFrame();
    // After a step(), for a host whose loop can sleep (a browser's): how many milliseconds the
    // loop may sleep, unless an event comes first; 0 while anything is to be seen or heard.
    // That is once no frame has shown anything new for kQuietMs, no art is left to make ahead,
    // and the app expects nothing of its own (platform::App::quietUntil): until then, and at
    // most kNapMs, since only frame ticks might yet change the picture. Book time keeps to real
    // time across a sleep; the ticks slept through run at the wake.
    double quietFor() const;
    static constexpr double kQuietMs = 500, kNapMs = 200;
    // Before begin(): makes ahead, in a frame's budget, the art of what the app's stage is to
    // show first; false once there is none left to make.
    bool prepareAhead(App& app);
    // Frames presented since begin(): only those that showed something new.
    uint64_t presentedFrames() const { return m_frames.presented; }

    SDL_Window* window() const { return m_window; }
    SDL_Renderer* renderer() const { return m_renderer; }

private:
    const Assets& m_assets;
    Log& m_log;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Sensor* m_sensor = nullptr;
    bool m_vsync = false;
    bool m_videoInit = false;
    bool m_preparedAhead = false;
    std::unique_ptr<StageRenderer> m_stageRenderer;

    // The loop's state between frames.
    struct Frames {
        App* app = nullptr;
        std::function<void(double)> onFrame;
        std::unique_ptr<SdlInput> input;
        Uint64 started = 0;
        Uint64 drawStarted = 0;  // when the last frame's drawing began
        double stalled = 0;      // real time the book did not live through (a frozen window)
        double bookMs = 0, lastKeyTick = 0;
        bool open = false;
        bool redraw = true;  // the window asks for its picture again (shown, exposed, resized)
        bool lost = true;    // and has lost it: not only entered, left, focused or moved
        uint64_t presented = 0;
        uint64_t drawnTicks = 0;  // the stage's tick count at the last frame drawn
        double presentedAt = -1e9;
    };
    Frames m_frames;
    // Real milliseconds since begin().
    double elapsedMs() const;
};

}  // namespace platform
