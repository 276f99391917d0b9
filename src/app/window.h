#pragma once

#include <string>

#include "app/options.h"

namespace app {

// Opens the book in a window with real sound, optionally recording the session's input as a
// script. Returns the process exit code; 1 with one explanatory line when there is no display.
int runWindow(const Options& options, const std::string& assetDir);

}  // namespace app
