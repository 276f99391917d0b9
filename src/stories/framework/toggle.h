#pragma once

#include <string_view>

namespace stories {

// One side of a toggle pair of animation hotspots, of which one is shown at a time: touching
// the area plays it from frame 2 (a sound-cue clip sounds by itself), plays the animation from
// its label, hides the area and shows its partner.
struct ToggleSide {
    std::string_view area;
    std::string_view partner;
    std::string_view animation;
    std::string_view label;
};

}  // namespace stories
