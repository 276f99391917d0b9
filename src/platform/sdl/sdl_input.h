#pragma once

#include <SDL.h>

#include <map>

#include "platform/app.h"

namespace platform {

// Sets SDL's hints so that one gesture arrives once (no touch echoed as mouse, no mouse as
// touch) and the Android Back key reaches the book. Call before SDL_Init.
void applyInputHints();

// SDL events as the book sees them: the mouse is touch point 0, each finger a touch point of its
// own (1, 2, ...), in stage coordinates; Escape and Android Back are the Back key; focus loss and
// going to the background deactivate; a sensor's readings are the accelerometer in g. On a
// desktop without a sensor the arrow keys tilt and the space bar shakes.
class SdlInput {
public:
    explicit SdlInput(App& app) : m_app(app) {}

    // Size of the window in the units of mouse events (window points).
    void setWindowSize(int width, int height);
    // Handles one event at once; false when it asks the application to close.
    bool handle(const SDL_Event& e);
    // Keys stand in for the accelerometer (no real sensor).
    void setKeyboardAccelerometer(bool on) { m_keyboardAccel = on; }
    // Once per book tick: sends the keyboard accelerometer's reading while a key tilts or a
    // shake runs, and one resting reading when it ends.
    void tickKeyboardAccelerometer();

    static constexpr double kTilt = 0.5;  // g, while an arrow key is held
    static constexpr double kJolt = 2.0;  // g, the readings of one shake

private:
    double stageX(double windowX) const;
    double stageY(double windowY) const;
    int fingerId(SDL_FingerID finger, bool allocate);
    void key(const SDL_KeyboardEvent& k, bool down);
    void activate();
    void deactivate();

    App& m_app;
    int m_width = 1024, m_height = 768;
    bool m_mouseDown = false;
    std::map<SDL_FingerID, int> m_fingers;
    bool m_active = true;

    bool m_keyboardAccel = false;
    bool m_left = false, m_right = false, m_up = false, m_down = false;
    int m_joltStep = -1;  // index into the shake's readings, -1 when none runs
    bool m_atRest = true;
};

}  // namespace platform
