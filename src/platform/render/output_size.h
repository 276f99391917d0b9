#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The largest output the stage is drawn at. A frame holds about 24 bytes a pixel at once (the
// output's own pixels, a screenful's background rasterised and made a texture, the mask layer and
// its read-back, the scratch a stretched copy is scaled into): 400 MB at 4096x4096. Past it a
// frame asks for more memory than a tablet's book has, and a side past 8192 is past the largest
// texture a renderer makes, which a whole background needs.
constexpr int kMostOutputSide = 8192;
constexpr int64_t kMostOutputPixels = int64_t(4096) * 4096;

// Why the stage cannot be drawn at w x h pixels; empty when it can.
inline std::string outputSizeFault(int w, int h)
{
    if (w > kMostOutputSide || h > kMostOutputSide)
        return "a side larger than " + std::to_string(kMostOutputSide) + " pixels";
    if (int64_t(w) * h > kMostOutputPixels)
        return "more than " + std::to_string(kMostOutputPixels) + " pixels (4096x4096)";
    return {};
}

}  // namespace platform
