#include <array>
#include <string_view>

#include "stories/framework/handle_drag.h"
#include "stories/story3/story3_hotspots.h"
#include "stories/story3/story3_pages.h"

namespace stories {

namespace {

// The order matters: setup() numbers the zone listeners by row and hides a handle by name for row
// 0, so the first carrot must stay first.
constexpr std::array<HandleDrag, 5> kCarottes{{
    {"drag01", "carotteTerre01", "zone01Page01"},
    {"drag02", "carotteTerre02", "zone02Page01"},
    {"drag03", "carotteTerre03", "zone03Page01"},
    {"drag04", "carotteTerre04", "zone04Page01"},
    {"drag05", "carotteTerre05", "zone05Page01"},
}};

constexpr std::array<SoundHotspot, 3> kHotspots{{
    kBeche01,
    kPanier,
    {"ACTkelmoPage01", Cue::kelmoNormal},
}};

// Pulled up by its leaves, along its track.
constexpr auto kFanes = namesOf(kCarottes, &HandleDrag::handle);
constexpr auto kPieces = namesOf(kCarottes, &HandleDrag::piece);
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Drag, kFanes, {}, kPieces, {0, -110}}}};

}  // namespace

page01_252::page01_252() : Page("textePage01", {.delayMs = 700}) {}

void page01_252::setup()
{
    setUpPage();
    i = 1;
    // Each carrot slides up and down its own 110 pixels, from its marker down.
    addHandleDrags(*this, kCarottes, {.width = 1, .height = 110}, [this] { play(Cue::feuille); });
    for (int n = 0; n < static_cast<int>(kCarottes.size()); ++n)
        watchZone(kCarottes[n].piece, "carre001", collisionListener(n + 1), ZoneTest::Enter,
                  [this, n](rt::Clip& carotte) {
                      at("carottePanier").gotoAndStop(i + 1);
                      ++i;
                      carotte.setVisible(false);
                      if (n == 0) hide({"drag01"});
                      // The first carrot's clip sounds the pop for every carrot, in the ground
                      // or not.
                      startFrom2("carotteTerre01");
                  });
    watchGoal(
        "enterFrameArrowPage01", [this] { return i == 4; },
        [this] {
            gotoAndStopAll({"kelmoPage01"}, 2);
            textsGotoAndStop(2);
            removeHandleGrabs(*this, kCarottes);
            show({"ACTbechePage01"});
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
