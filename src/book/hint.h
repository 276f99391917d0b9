#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "book/scene.h"
#include "runtime/geometry.h"
#include "runtime/timer.h"

namespace book {

// The gestures a hint shows: the hand taps, drags or scratches; the tablet tilts or shakes.
enum class HintGesture { Tap, Drag, Scratch, Tilt, Shake };

// One showing of a hint, in the scene's coordinates.
struct HintShow {
    std::string target;  // what the trace names: the task's target
    HintGesture gesture = HintGesture::Tap;
    // Tap: each point tapped in turn; Drag and Scratch: from, to; Tilt and Shake: the tablet's.
    std::vector<rt::Point> points;
};

// A drawing the hint shows, drawn around its origin (the hand's is its fingertip, the tablet's
// its middle): its symbol, its file and the box its view box fills.
struct HintArt {
    const char* symbol;
    const char* svg;
    rt::Rect box;
};
std::span<const HintArt> hintArt();

// A hint for a child who cannot read yet: after kFirstMs without a touch anywhere on the stage,
// and again every kAgainMs while nothing happens, a drawn hand (or a tablet that tilts or
// shakes) shows the scene's gesture on its target, on top of the scene. A touch hides it at
// once; it never takes a touch and plays no sound; once finished it never shows again. The
// timing is book time. It lives in its scene, whose handlers it adds and owns.
class Hint {
public:
    static constexpr double kFirstMs = 6000;
    static constexpr double kAgainMs = 10000;

    // choose() tells what to show when the time comes; nothing shows when it gives nothing.
    void attach(Scene& scene, std::function<std::optional<HintShow>()> choose);
    // The task is done: hides the hint for good.
    void finish();
    bool showing() const { return m_shown.has_value(); }

    // How long one showing of the gesture lasts.
    static double durationMs(const HintShow& show);

private:
    void build();
    void wait(double ms);
    void start();
    void pose(double t);
    void end();
    void touchBegan(int id);
    void touchEnded(int id);

    Scene* m_scene = nullptr;
    std::function<std::optional<HintShow>()> m_choose;
    rt::ClipPtr m_layer, m_hand, m_tablet, m_tiltArrows, m_shakeLines;
    std::shared_ptr<rt::Timer> m_timer;
    std::optional<HintShow> m_shown;
    std::set<int> m_fingers;  // touch points down now
    double m_startMs = 0;
    bool m_finished = false;
};

}  // namespace book
