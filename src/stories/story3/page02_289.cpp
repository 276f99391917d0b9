/*
 * Runs a page in three stages: scratch the soil, uncover the potatoes, take four of them. The
 * scratch tool works on the mask over the potatoes, while the zone tracker raises i and, through
 * its second callback, opens the touch targets. Each target then moves one potato to the basket
 * and raises p, which the goal check reads. Scratching alone therefore never meets the goal.
 */
#include <array>
#include <string>
#include <string_view>

#include "stories/story3/story3_hotspots.h"
#include "stories/story3/story3_pages.h"

namespace stories {

namespace {

constexpr std::array<std::string_view, 5> kZones{"collision01", "collision02", "collision03",
                                                 "collision04", "collision05"};
constexpr std::array<std::string_view, 5> kCibles{"ACTpatateTerre01", "ACTpatateTerre02",
                                                  "ACTpatateTerre03", "ACTpatateTerre04",
                                                  "ACTpatateTerre05"};
// Paired by index with kCibles: entry n here is the potato that target n takes, so both tables
// must keep the same order. The potatoes sit inside maskPatate, the clip the scratching uncovers.
constexpr std::array<std::string_view, 5> kPatates{
    "maskPatate/patateTerre01", "maskPatate/patateTerre02", "maskPatate/patateTerre03",
    "maskPatate/patateTerre04", "maskPatate/patateTerre05"};

constexpr std::array<SoundHotspot, 5> kHotspots{{
    {"ACTkelmoPage02", Cue::kelmoMecontent},
    {"ACTkelmo2Page02", Cue::kelmoContent},
    {"ACTbechePage02", Cue::beche},
    {"ACTbeche2Page02", Cue::beche, "ecoutestopbeche2"},
    kPanier,
}};

// The soil first; once the potatoes show, each one to take.
constexpr std::array<std::string_view, 1> kTerre{"ACTterrePage02"};
constexpr std::array<HintStep, 2> kHint{
    {{HintGesture::Tap, kCibles}, {HintGesture::Scratch, kTerre}}};

void setAll(rt::Clip& page, std::span<const std::string_view> names, bool visible)
{
    for (std::string_view n : names) page.at(n).setVisible(visible);
}

}  // namespace

page02_289::page02_289() : Page("textePage02", {.delayMs = 700}) {}

void page02_289::setup()
{
    setUpPage();
    m_scratch.attach(*this,
                     {.area = "ACTterrePage02",
                      .masked = "maskPatate",
                      .radius = 25,
                      .step = 15,
                      .surface = "maskClipPage02",
                      .spill = "miettesPage02",
                      .spillRadius = 38,
                      .spillSurface = "maskMiettesPage02"},
                     [this] { play(Cue::patate); });
    i = 0;
    p = 1;
    // The targets stay closed until the zone tracker opens them, so a potato cannot be taken by
    // touching it through the soil.
    setAll(*this, kCibles, false);
    setAll(*this, kPatates, true);
    hide({"ACTbeche2Page02", "ACTkelmo2Page02"});
    m_zones.attach(
        *this, kZones, "enterFrameCollision", [this] { ++i; },
        [this] { setAll(*this, kCibles, true); });
    for (size_t n = 0; n < kCibles.size(); ++n) {
        // These views point at string literals, so the copies held by the handler stay valid after
        // the loop ends.
        const std::string_view patate = kPatates[n];
        const std::string_view cible = kCibles[n];
        // A hidden target takes no touch: each potato is taken once.
        onTouchBegin(cible, [this, patate, cible](const rt::Event&) {
            play(Cue::carottePop);
            // Read before p goes up: the first potato shows basket frame 2 and the fourth shows
            // frame 5.
            at("patatePanier").gotoAndStop(p + 1);
            ++p;
            hide({patate, cible});
        });
    }
    // Counting from 1, p reaches 5 with the fourth potato, so one of the five is left over.
    watchGoal(
        "enterFrameArrowPage02", [this] { return p == 5; },
        [this] {
            gotoAndStopAll({"kelmoPage02"}, 2);
            hide({"ACTbechePage02", "ACTkelmoPage02"});
            show({"ACTbeche2Page02", "ACTkelmo2Page02"});
            textsGotoAndStop(2);
            // The potato still in the ground stays drawn, but is no longer taken.
            setAll(*this, kCibles, false);
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
