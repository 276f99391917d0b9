/*
 * Runs the page where seven of fifteen leaves must be brushed off two spots. All fifteen can be
 * dragged, but only those in kComptees get a zone watch, which raises i when the leaf leaves its
 * spot. The goal check reads i and, once it is met, changes the characters, opens their touch
 * areas and drops the watches.
 */
#include <array>
#include <string_view>

#include "stories/story1/story1_hotspots.h"
#include "stories/story1/story1_pages.h"

namespace stories {

namespace {

constexpr std::array<std::string_view, 15> kFeuilles{
    "drag001", "drag002", "drag003", "drag004", "drag005", "drag006", "drag007", "drag008",
    "drag009", "drag010", "drag011", "drag012", "drag013", "drag014", "drag015",
};

// The leaves that count, each with the spot it starts on; the eight others are decoys.
struct FeuilleComptee {
    std::string_view piece;
    std::string_view zone;
};
constexpr std::array<FeuilleComptee, 7> kComptees{{
    {"drag005", "zone01"},
    {"drag009", "zone01"},
    {"drag012", "zone01"},
    {"drag013", "zone01"},
    {"drag007", "zone02"},
    {"drag011", "zone02"},
    {"drag014", "zone02"},
}};

// Brushed away: the hand takes a leaf still on its spot up and off it.
constexpr auto kSurZones = namesOf(kComptees, &FeuilleComptee::piece);
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Drag, kSurZones, {}, {}, {-130, -60}}}};

constexpr std::array<SoundHotspot, 3> kHotspots{{
    kTronc,
    {"ACTkelmoPage04", Cue::kelmoContent},
    {"ACTrenardPage04", Cue::renardContent},
}};

}  // namespace

page04_135::page04_135() : Page("textePage04", {.delayMs = 800, .cue = Cue::finChapitre}) {}

void page04_135::setup()
{
    setUpPage();
    // One more than the leaves counted: seven counts take it from 1 to 8, the value the goal waits
    // for.
    i = 1;
    hide({"ACTkelmoPage04", "ACTrenardPage04"});
    addDragPieces(kFeuilles, {.stackAt = 35, .grabCue = Cue::feuille, .confine = std::nullopt});
    // Listener numbers run from 1 to 7 in table order. The goal rebuilds the same numbers to
    // remove the watches, so both loops must count alike.
    for (int n = 0; n < static_cast<int>(kComptees.size()); ++n)
        watchZone(kComptees[n].piece, kComptees[n].zone, collisionListener(n + 1), ZoneTest::Leave,
                  [this](rt::Clip&) {
                      log("pas hit");
                      ++i;
                  });
    watchGoal(
        "enterFrameArrowPage04", [this] { return i == 8; },
        [this] {
            gotoAndStopAll({"kelmoPage04", "renardPage04"}, 2);
            textsGotoAndStop(2);
            show({"ACTkelmoPage04", "ACTrenardPage04"});
            hide({"zone01", "zone02"});
            for (int n = 0; n < static_cast<int>(kComptees.size()); ++n)
                unwatchZone(collisionListener(n + 1));
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
