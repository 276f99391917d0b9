#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "sound/sound_catalogue.h"

namespace stories {

// A touch area that plays a clip from frame 2, or from one of its labels, at every touch. It
// stays shown and plays no cue of its own: a sound-cue clip sounds by itself.
struct AnimationArea {
    std::string_view area;
    std::string_view clip;
    std::string_view label = {};  // empty: frame 2
};

// A touch area of the task. Each touch plays its cue, starts its animation, moves its clips to
// frame 2 and sets the page's flag. One that answers once hides for good after its first touch
// and hands over to its replay area, which only starts the animation again; the texts may step to
// a frame of their own.
struct TaskTouch {
    std::string_view area;
    std::optional<book::Cue> cue = {};
    std::string_view animation = {};                // played from frame 2
    std::array<std::string_view, 2> toFrame2 = {};  // show frame 2 and stop, in this order
    bool once = true;
    std::string_view replayArea = {};   // hidden until the first touch
    std::string_view replayLabel = {};  // where the replay starts the animation; empty: frame 2
    int textFrame = 0;                  // frame of the texts after the first touch; 0: they stay
};

}  // namespace stories
