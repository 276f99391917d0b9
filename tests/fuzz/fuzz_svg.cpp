// Feeds arbitrary bytes to the path an SVG takes from its file to the screen: the load check,
// and, for a document the check lets through, the rasteriser at a small size. The check's bounds
// are what keep the rasteriser from stalling: a document that passes must rasterise within the
// fuzzer's time limit, and nothing may crash or read out of bounds on the way.
#include <SDL.h>
#include <SDL_image.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/scene_file.h"

// SDL keeps a per-thread buffer for its error message, made at the first error and kept for the
// thread's life: made here, it is not taken for a leak of the first input that fails.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SDL_SetError("start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string svg(reinterpret_cast<const char*>(data), size);
    if (!rt::checkSvg(svg).empty()) return 0;
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return 0;
    if (SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, 128, 96)) SDL_FreeSurface(surface);
    SDL_RWclose(rw);
    return 0;
}
