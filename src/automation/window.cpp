#include "automation/window.h"

#include <SDL.h>

#include <iostream>

namespace automation {

namespace {

// Whether SDL can open a video driver that shows something (not the dummy one).
bool displayAvailable()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real =
        driver && std::string(driver) != "dummy" && std::string(driver) != "offscreen";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

}  // namespace

int runWindow(const Options& options, const std::string& assetDir)
{
    if (!displayAvailable()) {
        std::cerr << "kelmo-book: no display to open a window on; run the book headless instead:\n"
                  << "  kelmo-book --headless --assets " << assetDir << " --script FILE\n";
        return 1;
    }
    std::cerr << "kelmo-book: this build has no window yet\n";
    return 1;
}

}  // namespace automation
