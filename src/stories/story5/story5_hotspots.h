#pragma once

#include "stories/framework/page.h"

namespace stories {

// The table answers on the first two pages under the same name.
inline constexpr SoundHotspot kTable{"ACTtable", Cue::table};

}  // namespace stories
