#pragma once

#include "stories/framework/page.h"

namespace stories {

// The basket and the spade answer on every page of the story.
inline constexpr SoundHotspot kPanier{"ACTpanier", Cue::panier};
inline constexpr SoundHotspot kBeche01{"ACTbechePage01", Cue::beche};

}  // namespace stories
