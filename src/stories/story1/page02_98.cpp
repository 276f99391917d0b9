/*
 * A touch on the balloon's string plays its cue and animation and raises a flag. The goal check
 * polls that flag on every tick, then swaps the cast's touch areas, moves the text to frame 2 and
 * starts the 1200 ms completion timer.
 */
#include <array>
#include <string_view>

#include "stories/story1/story1_hotspots.h"
#include "stories/story1/story1_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 7> kHotspots{{
    kTronc,
    kFeuillage,
    {"ACTkelmoPage02", Cue::kelmoNormal},
    {"ACTkelmo02Page02", Cue::kelmoEtonne},
    {"ACTrenardPage02", Cue::renardNormal},
    {"ACTrenard02Page02", Cue::renardEtonne},
    {"ACTballon02Page02", Cue::ballonBouge},
}};

constexpr std::array<std::string_view, 1> kFicelle{"ACTballon01Page02"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kFicelle}}};

}  // namespace

page02_98::page02_98() : Page("textePage02", {.delayMs = 1200}) {}

void page02_98::setup()
{
    setUpPage();
    hide({"ACTballon02Page02", "ACTkelmo02Page02", "ACTrenard02Page02"});
    // Cleared before the goal check is attached: a flag still true would meet the goal on the
    // first tick, with no touch.
    ballonTirer = false;
    // Hidden once pulled, the string takes no second pull during the visit.
    onTouchBegin("ACTballon01Page02", [this](const rt::Event&) {
        log("ballon tirer");
        play(Cue::ballon);
        at("ballonPage02").gotoAndPlay("ballonTirer");
        show({"ACTballon02Page02"});
        hide({"ACTballon01Page02"});
        ballonTirer = true;
    });
    watchGoal(
        "enterFrameArrowPage02", [this] { return ballonTirer; },
        [this] {
            show({"ACTkelmo02Page02", "ACTrenard02Page02"});
            hide({"ACTkelmoPage02", "ACTrenardPage02"});
            textsGotoAndStop(2);
        });
    // The areas hidden above get their listeners here too, so showing them later is enough.
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
