/*
 * Runs a page where one pumpkin dropped in the basket is enough to finish. A pumpkin entering the
 * zone sets the shared flag potironPanier and a flag of its own. The goal check reads the shared
 * one, shows a first reaction and starts a timer, whose end brings the final pictures and text.
 * Meanwhile a frame listener reads the three separate flags to decide which pumpkin targets show.
 */
#include <array>
#include <string>
#include <string_view>

#include "stories/story3/story3_hotspots.h"
#include "stories/story3/story3_pages.h"

namespace stories {

namespace {

constexpr std::array<std::string_view, 3> kPotirons{"potiron01", "potiron02", "potiron03"};
constexpr std::array<std::string_view, 3> kCibles{"ACTpotiron01", "ACTpotiron02", "ACTpotiron03"};

constexpr std::array<SoundHotspot, 6> kHotspots{{
    {"ACTcochonPage04", Cue::cochonContent},
    {"ACTkelmoPage04", Cue::kelmoRire},
    {"ACTkelmo02Page04", Cue::kelmoContent},
    {"ACTbechePage04", Cue::beche},
    kPanier,
    {"ACTpanier02", Cue::panier, "ecoutestoppanier2"},
}};

constexpr std::array<std::string_view, 1> kZonePanier{"zonePanierPage04"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Drag, kPotirons, kZonePanier}}};

}  // namespace

page04_347::page04_347() : Page("textePage04", {.delayMs = 1500, .cue = Cue::finChapitre}) {}

void page04_347::setup()
{
    setUpPage();
    potironPanier = potironTerre01 = potironTerre02 = potironTerre03 = false;
    // Created here but started only by the goal, which puts 800 ms between the first reaction and
    // the final pictures.
    m_timerReaction = makeTimer(800);
    hide({"ACTpotiron01", "ACTpotiron02", "ACTpotiron03", "ACTkelmo02Page04", "panierSur03Page04",
          "ACTpanier02"});
    addDragPieces(kPotirons, {.stackAt = 25, .grabCue = Cue::patate, .confine = std::nullopt});
    // Pointers to this page's own members, in the order of kPotirons. Each listener copies one, so
    // it may run only while the page exists.
    bool* const flags[] = {&potironTerre01, &potironTerre02, &potironTerre03};
    for (size_t n = 0; n < kPotirons.size(); ++n)
        watchZone(kPotirons[n], "zonePanierPage04", collisionListener(int(n) + 1), ZoneTest::Enter,
                  [this, flag = flags[n]](rt::Clip& potiron) {
                      potironPanier = true;
                      *flag = true;
                      potiron.setVisible(false);
                      play(Cue::carottePop);
                  });
    on("", rt::EventType::EnterFrame, "enterFramePotiron",
       [this](const rt::Event&) { pumpkinTargets(); });
    watchGoal(
        "enterFrameArrowPage04", [this] { return potironPanier; },
        [this] {
            startTimer(*m_timerReaction, "timerReactionComplete",
                       [this] { timerReactionComplete(); });
            show({"panierSur03Page04", "ACTkelmo02Page04"});
            hide({"panierDevantPage04"});
            // Narrows the list to potiron01; the call leaves the other two pumpkins out.
            removeDragGrabs(std::span(kPotirons).first(1));
        });
    addSoundHotspots(kHotspots);
    addSoundHotspots(kPotager);
    addHint(kHint);
}

// The first pumpkin in the basket, in the order 1, 2, 3, loses its target; the two others show.
void page04_347::pumpkinTargets()
{
    // With only the second pumpkin in, the flags are false, true, false: target 2 hides while 1
    // and 3 show. With no flag set, nothing is touched and the targets stay as setup left them.
    const bool flags[] = {potironTerre01, potironTerre02, potironTerre03};
    for (size_t first = 0; first < kCibles.size(); ++first) {
        if (!flags[first]) continue;
        for (size_t n = 0; n < kCibles.size(); ++n) at(kCibles[n]).setVisible(n != first);
        // Stops at the first flag set; otherwise a later pumpkin would overwrite the choice.
        return;
    }
}

// Second half of the ending, run when the timer completes. It brings back the front basket that
// the goal hid, now on frame 2, and removes the pictures that stood in during the wait.
void page04_347::timerReactionComplete()
{
    show({"panierDevantPage04"});
    at("panierDevantPage04").gotoAndStop(2);
    gotoAndStopAll({"kelmoPage04", "cochonPage04"}, 2);
    hide({"panierSur03Page04", "panierDerrierePage04"});
    show({"ACTpanier02"});
    hide({"ACTpanier", "bullePage02/bulle02Page04"});
    textsGotoAndStop(2);
}

}  // namespace stories
