#include <array>

#include "stories/story3/story3_hotspots.h"
#include "stories/story3/story3_pages.h"

namespace stories {

namespace {

// Each pumpkin and each leaf waits on the play its own touch started.
constexpr std::array<SoundHotspot, 11> kHotspots{{
    {"ACTbechePage03", Cue::beche},
    kPanier,
    {"ACTcochon02Page03", Cue::cochonMecontent},
    {"ACTkelmo01Page03", Cue::kelmoNormal},
    {"ACTkelmo02Page03", Cue::kelmoEtonne},
    {"ACTpotiron01", Cue::potiron},
    {"ACTpotiron02", Cue::potiron, "ecoutestoppotiron2"},
    {"ACTpotiron03", Cue::potiron, "ecoutestoppotiron3"},
    {"ACTfeuille01", Cue::feuilleH11},
    {"ACTfeuille02", Cue::feuilleH11, "ecoutestopfeuilleH112"},
    {"ACTfeuille03", Cue::feuilleH11, "ecoutestopfeuilleH113"},
}};

}  // namespace

page03_322::page03_322() : Page("textePage03", {.delayMs = 2000}) {}

void page03_322::setup()
{
    setUpPage();
    hide({"ACTkelmo02Page03", "ACTcochon02Page03"});
    cochonCache = false;
    onTouchBegin("ACTcochon01Page03", [this](const rt::Event&) { cochonCache = true; });
    watchGoal(
        "enterFrameArrowPage03", [this] { return cochonCache; },
        [this] {
            // Hidden just below, the touch area still plays on and grumbles from its frame 2.
            startFrom2("ACTcochon01Page03");
            show({"ACTkelmo02Page03", "ACTcochon02Page03"});
            hide({"ACTkelmo01Page03", "ACTcochon01Page03"});
            gotoAndStopAll({"cochonPage03", "kelmoPage03"}, 2);
            textsGotoAndStop(2);
        });
    addSoundHotspots(kHotspots);
}

}  // namespace stories
