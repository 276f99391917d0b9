#pragma once

#include <string>

#include "automation/options.h"

namespace automation {

// Opens the book in a window with real sound, optionally recording the session's input as a
// script. Returns the process exit code; 1 with one explanatory line when there is no display.
int runWindow(const Options& options, const std::string& assetDir);

}  // namespace automation
