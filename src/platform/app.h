#pragma once

#include <limits>

#include "runtime/stage.h"

namespace platform {

// What a host loop drives: the book as the window or a test sees it. Input arrives in stage
// coordinates as it happens; runUntil() lets book time pass.
class App {
public:
    virtual ~App() = default;
    virtual rt::Stage& stage() = 0;
    // Runs every timer, completion and frame tick due up to and including bookMs.
    virtual void runUntil(double bookMs) = 0;

    virtual void touchDown(int id, double x, double y) { stage().touchDown(id, x, y); }
    virtual void touchMove(int id, double x, double y) { stage().touchMove(id, x, y); }
    virtual void touchUp(int id, double x, double y) { stage().touchUp(id, x, y); }
    virtual void back() = 0;
    virtual void deactivate() = 0;
    // Regaining the foreground after a deactivation.
    virtual void activate() {}
    // One accelerometer reading, in g.
    virtual void accelerometer(double x, double y, double z) = 0;
    virtual bool exitRequested() const = 0;
    // Book time before which nothing of the app's own (a timer, a sound's end, a load) is due:
    // only input or frame ticks can change it until then. Now, or earlier, while it cannot tell
    // (a sound plays, an answer is on its way). A host may let its loop sleep until then while
    // its frames show nothing new.
    virtual double quietUntil() const { return -std::numeric_limits<double>::infinity(); }
};

}  // namespace platform
