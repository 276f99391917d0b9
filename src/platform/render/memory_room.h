#pragma once

#include <SDL.h>

#include <cstddef>

namespace platform {

// Whether so many bytes can be allocated now, as SDL allocates them. Where a library takes memory
// it does not check (SDL's scratch for a stretched copy, the SVG loader's own), the renderer asks
// here first and leaves out what there is no memory for, rather than let the library crash.
inline bool roomFor(size_t bytes)
{
    void* room = SDL_malloc(bytes > 0 ? bytes : 1);
    SDL_free(room);
    return room != nullptr;
}

}  // namespace platform
