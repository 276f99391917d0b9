/*
 * Sets up a page where touching the pig and the rabbit sets one flag each, and the goal, once both
 * are true, turns Kelmo from sad to laughing. Both of Kelmo's hotspots are registered from the
 * start; the goal hides one and shows the other.
 */
#include <array>
#include <string_view>

#include "stories/story5/story5_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 5> kHotspots{{
    {"ACTbolPage03", Cue::bol},
    {"ACTcuillerePage03", Cue::cuillere},
    {"ACTkelmoPage03", Cue::kelmoTriste},
    {"ACTkelmoRirePage03", Cue::kelmoRire},
    {"ACTtablePage03", Cue::table},
}};

// Each friend's first touch laughs and tells it in the text; later touches replay the laugh.
constexpr TaskTouch kCochon{.area = "ACTcochonPage03",
                            .cue = Cue::cochonRire,
                            .animation = "cochonPage03",
                            .replayArea = "ACTcochon02Page03",
                            .replayLabel = "rireCochon",
                            .textFrame = 2};
constexpr TaskTouch kLapin{.area = "ACTlapinPage03",
                           .cue = Cue::lapinRire,
                           .animation = "lapinPage03",
                           .replayArea = "ACTlapin02Page03",
                           .replayLabel = "rireLapin",
                           .textFrame = 3};

constexpr std::array<std::string_view, 2> kAmis{kCochon.area, kLapin.area};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kAmis}}};

}  // namespace

page03_522::page03_522() : Page("textePage03", {.delayMs = 800}) {}

void page03_522::setup()
{
    setUpPage();
    cochonMenteur = false;
    lapinMenteur = false;
    // Registered with the other hotspots below, but kept hidden until the goal swaps it with
    // ACTkelmoPage03.
    hide({"ACTkelmoRirePage03"});
    addTaskTouch(kCochon, [this] { cochonMenteur = true; });
    addTaskTouch(kLapin, [this] { lapinMenteur = true; });
    watchGoal(
        "enterFrameArrowPage03", [this] { return cochonMenteur && lapinMenteur; },
        [this] {
            at("kelmoPage03").gotoAndStop(2);
            hide({"ACTkelmoPage03"});
            show({"ACTkelmoRirePage03"});
            // Frames 2 and 3 belong to the pig and the rabbit, whichever is touched first; frame 4
            // follows when both flags are set.
            textsGotoAndStop(4);
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
