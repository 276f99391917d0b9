#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {
struct Device;
}
namespace rt {
class Stage;
}

namespace book {

// What every scene may reach without holding a reference: the device's services and the stage.
// Set by Book for its lifetime.
struct Env {
    static platform::Device& device();
    static rt::Stage& stage();
    // The book's debug log (free text, no levels).
    static void log(const std::string& text);
    // System language code, read afresh at each call ("fr", "zh-CN").
    static std::string systemLanguage();
    static std::vector<std::string> preferredLanguages();
    // Touch input in touch-point mode: each finger is a touch point of its own. This is the only
    // mode the runtime has; scenes still ask for it where the book's set-ups do.
    static void useTouchPointMode() {}
    static bool ready();
    // Ends the application after the current handler (the quit dialog's yes, a second Back).
    static void exitApplication();

private:
    friend class Book;
    static void set(platform::Device* device, rt::Stage* stage, std::function<void()> exit);
};

// Book time from nowMs to the next frame tick (ticks fall on multiples of 20 ms): what a load or
// a silent cue waits so that it completes as an event of its own, at that tick.
double delayToNextTick(double nowMs);

}  // namespace book
