/*
 * Runs a page where four leaves are caught by touch. Each catch advances the pile, raises i and
 * hides the leaf; the goal check then reads i to change Kelmo, his touch area and the text.
 */
#include <array>
#include <string>
#include <string_view>

#include "stories/story2/story2_hotspots.h"
#include "stories/story2/story2_pages.h"

namespace stories {

namespace {

constexpr std::array<std::string_view, 4> kFeuillesVolantes{"feuilleVolante01", "feuilleVolante02",
                                                            "feuilleVolante03", "feuilleVolante04"};

constexpr std::array<SoundHotspot, 5> kHotspots{{
    kArbre,
    kBalai,
    kTasFeuille,
    {"ACTkelmoPage02", Cue::kelmoMecontent},
    {"ACTkelmo02Page02", Cue::kelmoContent},
}};

constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kFeuillesVolantes}}};

}  // namespace

page02_199::page02_199() : Page("textePage02", {.delayMs = 700}) {}

void page02_199::setup()
{
    setUpPage();
    i = 1;
    hide({"ACTkelmo02Page02"});
    addSoundHotspots(kHotspots);
    // A caught leaf hides, so it takes no second touch.
    for (std::string_view name : kFeuillesVolantes) {
        // Held weakly so that the handler does not keep the clip alive. If the clip is gone, only
        // the hiding is skipped.
        std::weak_ptr<rt::Clip> feuille = get(name);
        onTouchBegin(name, [this, feuille](const rt::Event&) {
            // The frame is set before i goes up: the four catches show frames 2 to 5 and leave i
            // at 5, the goal's value.
            at("tasFeuillePage02").gotoAndStop(i + 1);
            ++i;
            if (rt::ClipPtr f = feuille.lock()) f->setVisible(false);
            play(Cue::feuille);
        });
    }
    watchGoal(
        "enterFrameArrowPage02", [this] { return i == 5; },
        [this] {
            at("kelmoPage02").gotoAndStop(2);
            hide({"ACTkelmoPage02", "vent"});
            show({"ACTkelmo02Page02"});
            textsGotoAndStop(2);
        });
    addHint(kHint);
}

}  // namespace stories
