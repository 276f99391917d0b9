#pragma once

#include "stories/framework/page.h"

namespace stories {

// The trunk answers on every page of the story, the foliage on the first three.
inline constexpr SoundHotspot kTronc{"ACTtronc", Cue::arbre};
inline constexpr SoundHotspot kFeuillage{"ACTfeuillage", Cue::feuillageChute};

}  // namespace stories
