/*
 * Runs a page solved by one touch on Kelmo. The touch handler only starts the laugh and sets
 * kelmoFache; the goal check sees the flag and makes all the other changes, swapping the first set
 * of touch areas for the second and moving the characters and the text to frame 2.
 */
#include <array>
#include <string_view>

#include "stories/story2/story2_hotspots.h"
#include "stories/story2/story2_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 6> kHotspots{{
    kArbre,
    kBalai,
    {"ACTtasFeuille01Page04", Cue::feuilleTas},
    {"ACTtasFeuille02Page04", Cue::feuilleTas, "ecoutestopfeuilleTas2"},
    {"ACTkelmo02Page04", Cue::kelmoRire},
    {"ACTrenard02Page04", Cue::renardContent},
}};

// The laughing fox neither hides nor waits: each touch laughs again over the last.
constexpr std::array<CueArea, 1> kCueAreas{{{"ACTrenard01Page04", Cue::renardRire}}};

constexpr std::array<std::string_view, 1> kKelmoFache{"ACTkelmo01Page04"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kKelmoFache}}};

}  // namespace

page04_233::page04_233() : Page("textePage04", {.delayMs = 1500, .cue = Cue::finChapitre}) {}

void page04_233::setup()
{
    setUpPage();
    kelmoFache = false;
    // These areas get their sounds just below but stay hidden until the goal shows them.
    hide({"ACTkelmo02Page04", "ACTrenard02Page04", "ACTtasFeuille02Page04"});
    addSoundHotspots(kHotspots);
    addCueAreas(kCueAreas);
    // A sound-cue clip: played from frame 2 it laughs by itself.
    onTouchBegin("ACTkelmo01Page04", [this](const rt::Event&) {
        kelmoFache = true;
        at("ACTkelmo01Page04").gotoAndPlay(2);
    });
    watchGoal(
        "enterFrameArrowPage04", [this] { return kelmoFache; },
        [this] {
            // Kelmo's area is hidden here, not stopped, although the touch has just set it playing
            // from frame 2.
            hide({"ACTkelmo01Page04", "ACTrenard01Page04"});
            show({"ACTkelmo02Page04", "ACTrenard02Page04", "ACTtasFeuille02Page04"});
            gotoAndStopAll({"kelmoPage04", "renard01Page04"}, 2);
            textsGotoAndStop(2);
        });
    addHint(kHint);
}

}  // namespace stories
