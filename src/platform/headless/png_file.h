#pragma once

#include <SDL.h>

#include <string>

namespace platform {

// Writes a surface as a PNG file, and says so only when every byte reached the file: the picture
// is made whole in memory first, then written and closed with each step checked (a full disk,
// a device that takes nothing, memory that runs out), so a failure never leaves a "written" file
// that is truncated or empty. On failure the reason is in `error` and no partial file is left.
bool writePngFile(SDL_Surface* surface, const std::string& file, std::string& error);

}  // namespace platform
