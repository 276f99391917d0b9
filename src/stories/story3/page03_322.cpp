/*
 * Runs a page solved by one touch on the hidden pig. The touch only sets cochonCache; the goal
 * check then starts the grumble, swaps the touch areas of the pig and Kelmo, and changes the
 * pictures and the text.
 */
#include <array>
#include <string_view>

#include "stories/story3/story3_hotspots.h"
#include "stories/story3/story3_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 5> kHotspots{{
    {"ACTbechePage03", Cue::beche},
    kPanier,
    {"ACTcochon02Page03", Cue::cochonMecontent},
    {"ACTkelmo01Page03", Cue::kelmoNormal},
    {"ACTkelmo02Page03", Cue::kelmoEtonne},
}};

constexpr std::array<std::string_view, 1> kCochon{"ACTcochon01Page03"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kCochon}}};

}  // namespace

page03_322::page03_322() : Page("textePage03", {.delayMs = 2000}) {}

void page03_322::setup()
{
    setUpPage();
    // Both areas are given sounds further down, but they can answer only after the goal shows
    // them.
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
    // The pumpkins and leaves come from the table shared with page 4, so a change there affects
    // both pages.
    addSoundHotspots(kPotager);
    addHint(kHint);
}

}  // namespace stories
