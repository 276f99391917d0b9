#include <array>
#include <string_view>

#include "stories/story1/story1_hotspots.h"
#include "stories/story1/story1_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 4> kHotspots{{
    kTronc,
    kFeuillage,
    {"ACTkelmoPage01", Cue::kelmoNormal},
    {"ACTrenardPage01", Cue::renardNormal},
}};

// The balloon's toggle pair: one side swings it to the right, the other back to the left.
constexpr ToggleSide kDroite{"ACTballon01Page01", "ACTballon02Page01", "ballonPage01",
                             "ballonAnimDroite"};
constexpr ToggleSide kGauche{"ACTballon02Page01", "ACTballon01Page01", "ballonPage01",
                             "ballonAnimGauche"};

constexpr std::array<std::string_view, 2> kBallon{kDroite.area, kGauche.area};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kBallon}}};

}  // namespace

page01_73::page01_73() : Page("textePage01", {.delayMs = 500}) {}

void page01_73::setup()
{
    setUpPage();
    hide({"ACTballon02Page01"});
    i = 0;
    // Kelmo and the fox look where the balloon goes; the count goes on after the goal, unused.
    addToggleSide(kDroite, [this] {
        log("touche droite");
        ++i;
        gotoAndStopAll({"renardPage01", "kelmoPage01"}, 2);
    });
    addToggleSide(kGauche, [this] {
        log("touche gauche");
        ++i;
        gotoAndStopAll({"kelmoPage01", "renardPage01"}, 1);
    });
    watchGoal(
        "enterFrameArrowPage01", [this] { return i == 2; }, [this] { textsGotoAndStop(2); });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
