#include <array>
#include <string_view>

#include "stories/story2/story2_hotspots.h"
#include "stories/story2/story2_pages.h"

namespace stories {

namespace {

constexpr std::array<SoundHotspot, 4> kHotspots{{
    kArbre,
    kBalai,
    kTasFeuille,
    {"ACTkelmoPage03", Cue::kelmoContent},
}};

// The fox's ears stick out of the pile.
constexpr std::array<std::string_view, 1> kOreilles{"ACTrenardPage02"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kOreilles}}};

}  // namespace

page03_218::page03_218() : Page("textePage03", {.delayMs = 1500}) {}

void page03_218::setup()
{
    setUpPage();
    renardCache = false;
    hide({"ACTrenardPage03"});
    addSoundHotspots(kHotspots);
    // The toggle pair: the fox comes out of the pile, then goes back in, as often as touched.
    onTouchBegin("ACTrenardPage02", [this](const rt::Event&) {
        renardCache = true;
        play(Cue::feuilleTas);
        at("ACTrenardPage02").gotoAndPlay(2);
        at("renardPage03").gotoAndPlay("sortCache");
        show({"ACTrenardPage03"});
        hide({"ACTrenardPage02"});
        textsGotoAndStop(2);
    });
    onTouchBegin("ACTrenardPage03", [this](const rt::Event&) {
        play(Cue::feuilleTas);
        log("touche");
        at("ACTrenardPage03").gotoAndPlay(2);
        at("renardPage03").gotoAndPlay("rentreCache");
        hide({"ACTrenardPage03"});
        show({"ACTrenardPage02"});
        textsGotoAndStop(3);
    });
    watchGoal("enterFrameArrowPage03", [this] { return renardCache; }, {});
    addHint(kHint);
}

}  // namespace stories
