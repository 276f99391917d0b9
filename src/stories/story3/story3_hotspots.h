#pragma once

#include <array>

#include "stories/framework/page.h"

namespace stories {

// The basket and the spade answer on every page of the story.
inline constexpr SoundHotspot kPanier{"ACTpanier", Cue::panier};
inline constexpr SoundHotspot kBeche01{"ACTbechePage01", Cue::beche};

// The pumpkin patch of pages 3 and 4: each pumpkin and each leaf waits on the play its own touch
// started.
inline constexpr std::array<SoundHotspot, 6> kPotager{{
    {"ACTpotiron01", Cue::potiron},
    {"ACTpotiron02", Cue::potiron, "ecoutestoppotiron2"},
    {"ACTpotiron03", Cue::potiron, "ecoutestoppotiron3"},
    {"ACTfeuille01", Cue::feuilleH11},
    {"ACTfeuille02", Cue::feuilleH11, "ecoutestopfeuilleH112"},
    {"ACTfeuille03", Cue::feuilleH11, "ecoutestopfeuilleH113"},
}};

}  // namespace stories
