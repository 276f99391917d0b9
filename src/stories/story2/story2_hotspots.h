#pragma once

#include "stories/framework/page.h"

namespace stories {

// The tree, the rake and the leaf pile answer on every page of the story.
inline constexpr SoundHotspot kArbre{"ACTarbre", Cue::arbreH10};
inline constexpr SoundHotspot kBalai{"ACTbalai", Cue::rateau};
inline constexpr SoundHotspot kTasFeuille{"ACTtasFeuillPage01", Cue::feuilleTas};

}  // namespace stories
