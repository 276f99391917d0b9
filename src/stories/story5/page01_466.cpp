/*
 * Sets up a page whose goal is reached once the bowls, the spoons and the pig have been touched.
 * The constants tie zone names to cues and clips; setup hands them to the Page helpers with
 * callbacks that set three flags, and the goal's condition reads those flags before the text moves
 * to frame 2.
 */
#include <array>
#include <string_view>

#include "stories/story5/story5_hotspots.h"
#include "stories/story5/story5_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 4> kHotspots{{
    {"ACTlapinPage01", Cue::lapinNormal},
    {"ACTkelmoPage01", Cue::kelmoNormal},
    kTable,
    {"ACTtabouret", Cue::tabouret},
}};

// The bowls and the spoons are put in place once; the pig is surprised at every touch.
constexpr TaskTouch kBol{.area = "ACTbolPage01", .cue = Cue::bol, .animation = "bolPage01"};
constexpr TaskTouch kCuillere{.area = "ACTcuillerePage01",
                              .cue = Cue::cuillere,
                              .toFrame2 = {"cuillerePage01", "lapinPage01"}};
constexpr TaskTouch kCochon{.area = "ACTcochonPage01",
                            .cue = Cue::cochonEtonne,
                            .toFrame2 = {"cochonPage01"},
                            .once = false};

// The names come from the tasks themselves, so the hint points at the same zones that count
// towards the goal.
constexpr std::array<std::string_view, 3> kAMettre{kBol.area, kCuillere.area, kCochon.area};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kAMettre}}};

}  // namespace

page01_466::page01_466() : Page("textePage01", {.delayMs = 500}) {}

void page01_466::setup()
{
    setUpPage();
    bolRanger = false;
    cuillereRanger = false;
    cochonManger = false;
    addTaskTouch(kBol, [this] { bolRanger = true; });
    addTaskTouch(kCuillere, [this] { cuillereRanger = true; });
    // May run again at a later touch, as once is false here; the flag just stays true.
    addTaskTouch(kCochon, [this] { cochonManger = true; });
    watchGoal(
        "enterFrameArrowPage01", [this] { return bolRanger && cuillereRanger && cochonManger; },
        [this] { textsGotoAndStop(2); });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
