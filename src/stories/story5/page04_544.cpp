/*
 * Sets up a page whose goal needs the pig and the rabbit touched, while Kelmo's animation can be
 * replayed without counting. The first touch of either friend sets a flag, and the goal's
 * condition reads both flags before it changes the bowl and the text.
 */
#include <array>
#include <string_view>

#include "stories/story5/story5_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 3> kHotspots{{
    {"ACTbolPage04", Cue::bol},
    {"ACTcuillerePage04", Cue::cuillere},
    {"ACTtablePage04", Cue::table},
}};

// Kelmo's burp starts again at every touch and never counts.
constexpr std::array<AnimationArea, 1> kKelmo{{{"ACTkelmoPage04", "kelmoPage04"}}};

// The pig's burp and the rabbit's little noise: the first touch counts, later ones replay it.
constexpr TaskTouch kCochon{.area = "ACTcochonPage04",
                            .animation = "cochonPage04",
                            .replayArea = "ACTcochon02Page04",
                            .textFrame = 2};
constexpr TaskTouch kLapin{.area = "ACTlapinPage04",
                           .animation = "lapinPage04",
                           .replayArea = "ACTlapin02Page04",
                           .textFrame = 3};

// Kelmo is left out because touching that zone sets no flag, so a hint there would not lead to the
// goal.
constexpr std::array<std::string_view, 2> kAmis{kCochon.area, kLapin.area};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kAmis}}};

}  // namespace

page04_544::page04_544() : Page("textePage04", {.delayMs = 800, .cue = Cue::finChapitre}) {}

void page04_544::setup()
{
    setUpPage();
    cochonMiam = false;
    lapinMiam = false;
    addAnimationAreas(kKelmo);
    addTaskTouch(kCochon, [this] { cochonMiam = true; });
    addTaskTouch(kLapin, [this] { lapinMiam = true; });
    // With one friend still untouched the condition is false and the bowl stays as it is.
    watchGoal(
        "enterFrameArrowPage04", [this] { return cochonMiam && lapinMiam; },
        [this] {
            at("bolPage04").gotoAndStop(2);
            textsGotoAndStop(4);
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
