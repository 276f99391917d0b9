#pragma once

#include "app/options.h"

namespace app {

// Runs the book headless on the virtual clock, driven by the options' script. Returns the
// process exit code: 0 every expectation held, 1 a line failed, 2 the script could not be read.
int runHeadless(const Options& options, const std::string& assetDir);

}  // namespace app
