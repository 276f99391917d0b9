/*
 * Turns SDL events into touches, Back presses, activation changes and accelerometer readings on
 * the app. handle() takes one event at a time and keeps the state later events depend on: the
 * window size that scales mouse positions, whether the left button is down, and the number given
 * to each finger. The arrow and space keys only change state in key(); tickKeyboardAccelerometer()
 * turns that state into readings, so it must run every tick for those keys to have an effect.
 */
#include "platform/sdl/sdl_input.h"

#include <array>

namespace platform {

void applyInputHints()
{
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

void SdlInput::setWindowSize(int width, int height)
{
    // Both sizes are divisors in stageX() and stageY(), so a zero or negative size leaves the
    // previous pair in place.
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
    }
}

double SdlInput::stageX(double windowX) const
{
    return windowX * rt::Stage::kWidth / m_width;
}
double SdlInput::stageY(double windowY) const
{
    return windowY * rt::Stage::kHeight / m_height;
}

// Gives the number already held by a finger, or -1 for an unknown one when allocate is false,
// which lets moves and releases without a press be dropped.
int SdlInput::fingerId(SDL_FingerID finger, bool allocate)
{
    if (auto it = m_fingers.find(finger); it != m_fingers.end()) return it->second;
    if (!allocate) return -1;
    // The smallest free id from 1: touch point 0 is the mouse.
    int id = 1;
    // A pass can raise id onto a number it has already gone by, so passes repeat until one finds
    // no clash. With 2 and then 1 in the map, the first pass ends at 2, the second at 3, and the
    // third confirms 3.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [f, used] : m_fingers)
            if (used == id) {
                taken = true;
                ++id;
            }
    }
    m_fingers[finger] = id;
    return id;
}

void SdlInput::activate()
{
    // m_active starts true, so the focus gained as the window first opens is not passed on.
    if (m_active) return;
    m_active = true;
    m_app.activate();
}

void SdlInput::deactivate()
{
    // Focus loss and going to the background often come together: one deactivation.
    if (!m_active) return;
    m_active = false;
    m_app.deactivate();
}

bool SdlInput::handle(const SDL_Event& e)
{
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
            deactivate();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            activate();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) deactivate();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) activate();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                setWindowSize(e.window.data1, e.window.data2);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            m_mouseDown = true;
            m_app.touchDown(0, stageX(e.button.x), stageY(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Motion counts only between a left press and its release; plain hovering is not a
            // touch.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) break;
            m_app.touchMove(0, stageX(e.motion.x), stageY(e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !m_mouseDown)
                break;
            m_mouseDown = false;
            m_app.touchUp(0, stageX(e.button.x), stageY(e.button.y));
            break;
        case SDL_FINGERDOWN:
            // SDL gives finger positions as fractions of the window, so they scale by the stage
            // size alone: 0.5 is the middle at any window size.
            m_app.touchDown(fingerId(e.tfinger.fingerId, true), e.tfinger.x * rt::Stage::kWidth,
                            e.tfinger.y * rt::Stage::kHeight);
            break;
        case SDL_FINGERMOTION:
            if (int id = fingerId(e.tfinger.fingerId, false); id > 0)
                m_app.touchMove(id, e.tfinger.x * rt::Stage::kWidth,
                                e.tfinger.y * rt::Stage::kHeight);
            break;
        case SDL_FINGERUP:
            if (int id = fingerId(e.tfinger.fingerId, false); id > 0) {
                // The number is free for the next finger from here on; id keeps it for the release
                // below.
                m_fingers.erase(e.tfinger.fingerId);
                m_app.touchUp(id, e.tfinger.x * rt::Stage::kWidth,
                              e.tfinger.y * rt::Stage::kHeight);
            }
            break;
        case SDL_KEYDOWN:
            key(e.key, true);
            break;
        case SDL_KEYUP:
            key(e.key, false);
            break;
        case SDL_SENSORUPDATE: {
            SDL_Sensor* sensor = SDL_SensorFromInstanceID(e.sensor.which);
            // SDL reports acceleration in m/s², so 9.80665 becomes 1.0 g.
            if (sensor && SDL_SensorGetType(sensor) == SDL_SENSOR_ACCEL)
                m_app.accelerometer(e.sensor.data[0] / SDL_STANDARD_GRAVITY,
                                    e.sensor.data[1] / SDL_STANDARD_GRAVITY,
                                    e.sensor.data[2] / SDL_STANDARD_GRAVITY);
            break;
        }
        default:
            break;
    }
    return true;
}

void SdlInput::key(const SDL_KeyboardEvent& k, bool down)
{
    const SDL_Keycode code = k.keysym.sym;
    if (code == SDLK_ESCAPE || code == SDLK_AC_BACK) {
        // Key repeat is ignored, so holding the key goes back once.
        if (down && !k.repeat) m_app.back();
        return;
    }
    if (!m_keyboardAccel) return;
    switch (code) {
        case SDLK_LEFT:
            m_left = down;
            break;
        case SDLK_RIGHT:
            m_right = down;
            break;
        case SDLK_UP:
            m_up = down;
            break;
        case SDLK_DOWN:
            m_down = down;
            break;
        case SDLK_SPACE:
            // A shake already running is not restarted.
            if (down && !k.repeat && m_joltStep < 0) m_joltStep = 0;
            break;
        default:
            break;
    }
}

void SdlInput::tickKeyboardAccelerometer()
{
    if (!m_keyboardAccel) return;
    // A shake: a resting reading the book can compare with, sharp swings, and rest again.
    static constexpr std::array<double, 6> jolt{0, kJolt, -kJolt, kJolt, -kJolt, 0};
    // Opposite keys held together cancel out: 0.5 - 0.5 = 0.
    const double x = (m_right ? kTilt : 0) - (m_left ? kTilt : 0);
    const double y = (m_up ? kTilt : 0) - (m_down ? kTilt : 0);
    const bool tilted = x != 0 || y != 0;
    if (m_joltStep >= 0) {
        // With the right arrow held, the six ticks of a shake read 0.5, 2.5, -1.5, 2.5, -1.5 and
        // 0.5 in x.
        m_app.accelerometer(x + jolt[m_joltStep], y, 1.0);
        if (++m_joltStep == static_cast<int>(jolt.size())) m_joltStep = -1;
        // Makes the tick after the shake send a reading even when no arrow key is held.
        m_atRest = false;
        return;
    }
    // After the last key is released, m_atRest is still false for one tick: a single 0, 0, 1 goes
    // out, then nothing until the next key.
    if (tilted || !m_atRest) m_app.accelerometer(x, y, 1.0);
    m_atRest = !tilted;
}

}  // namespace platform
