/*
 * Runs a page where six leaves are dragged onto a pile. Each leaf that enters the zone moves the
 * pile on by one frame, raises i and disappears, so i serves both as the pile's picture and as the
 * progress count. The goal check reads i, then swaps Kelmo's touch area and changes the text.
 */
#include <array>
#include <string>
#include <string_view>

#include "stories/story2/story2_hotspots.h"
#include "stories/story2/story2_pages.h"

namespace stories {

namespace {

constexpr std::array<std::string_view, 6> kFeuilles{
    "feuille01Page01", "feuille02Page01", "feuille03Page01",
    "feuille04Page01", "feuille05Page01", "feuille06Page01",
};

constexpr std::array<SoundHotspot, 5> kHotspots{{
    kArbre,
    kBalai,
    kTasFeuille,
    {"ACTkelmoPage01", Cue::kelmoNormal},
    {"ACTkelmo2Page01", Cue::kelmoContent},
}};

constexpr std::array<std::string_view, 1> kTas{"zonePage01"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Drag, kFeuilles, kTas}}};

}  // namespace

page01_169::page01_169() : Page("textePage01", {.delayMs = 700}) {}

void page01_169::setup()
{
    setUpPage();
    i = 1;
    log(std::to_string(i));
    hide({"ACTkelmo2Page01"});
    addSoundHotspots(kHotspots);
    addDragPieces(kFeuilles, {.stackAt = 25, .grabCue = Cue::feuille, .confine = std::nullopt});
    for (int n = 0; n < static_cast<int>(kFeuilles.size()); ++n)
        watchZone(kFeuilles[n], "zonePage01", collisionListener(n + 1), ZoneTest::Enter,
                  [this](rt::Clip& feuille) {
                      log("hit");
                      // Uses i before it is raised: the first leaf shows frame 2 and the sixth
                      // shows frame 7, after which i is 7 and the goal is met.
                      at("tasFeuillePage01").gotoAndStop(i + 1);
                      ++i;
                      play(Cue::feuille);
                      feuille.setVisible(false);
                  });
    watchGoal(
        "enterFrameArrowPage01", [this] { return i == 7; },
        [this] {
            at("kelmoPage01").gotoAndStop(2);
            show({"ACTkelmo2Page01"});
            hide({"ACTkelmoPage01"});
            textsGotoAndStop(2);
            removeDragGrabs(kFeuilles);
        });
    addHint(kHint);
}

}  // namespace stories
