#include <array>
#include <string_view>

#include "stories/framework/two_states.h"
#include "stories/story4/story4_pages.h"

namespace stories {

namespace {

// The kitchen with the fire off and on: what the knob changes, in the order it changes it.
constexpr std::array<StateLook, 12> kFeu{{
    {"boutonPage04", 1, 2},
    {"kelmoPage04", 1, 2},
    {"ACTkelmo2Page04", 0, 0, ShownIn::On},
    {"ACTkelmoPage04", 0, 0, ShownIn::Off},
    {"casserolNormal", 0, 0, ShownIn::On},
    {"casserolBoue", 0, 0, ShownIn::Off},
    {"ACTboutonCuisiniere", 0, 0, ShownIn::Off},
    {"ACTboutonCuisiniere02", 0, 0, ShownIn::On},
    {"ACTcasserolBoue", 0, 0, ShownIn::Off},
    {"ACTcasserol", 0, 0, ShownIn::On},
    {"ACTcuillere02Page04", 0, 0, ShownIn::On},
    {"ACTcuillerePage04", 0, 0, ShownIn::Off},
}};

constexpr std::array<std::string_view, 1> kBouton{"ACTboutonCuisiniere"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kBouton}}};

// The two spoon hotspots share their cue, each waiting on its own play.
constexpr std::array<SoundHotspot, 7> kHotspots{{
    {"ACTcasserolBoue", Cue::touiller},
    {"ACTcasserol", Cue::casserole},
    {"ACTcuillerePage04", Cue::cuillere},
    {"ACTcuillere02Page04", Cue::cuillere, "ecoutestopcuillere2"},
    {"ACTkelmoPage04", Cue::kelmoEtonne},
    {"ACTkelmo2Page04", Cue::kelmoNormal},
    {"ACTcuisiniere", Cue::cuisiniere},
}};

}  // namespace

page04_443::page04_443() : Page("textePage04", {.delayMs = 500, .cue = Cue::finChapitre}) {}

void page04_443::setup()
{
    setUpPage();
    // The kitchen opens with the fire off; Kelmo's and the spoon's first hotspots keep the
    // visibility the scene gives them.
    show({"casserolBoue", "ACTboutonCuisiniere", "ACTcasserolBoue"});
    hide({"casserolNormal", "ACTboutonCuisiniere02", "ACTcasserol", "ACTcuillere02Page04",
          "ACTkelmo2Page04"});
    bouton = false;
    onTouchBegin("ACTboutonCuisiniere", [this](const rt::Event&) { turnKnob(true); });
    onTouchBegin("ACTboutonCuisiniere02", [this](const rt::Event&) { turnKnob(false); });
    watchGoal(
        "enterFrameArrowPage04", [this] { return bouton; },
        [this] {
            log("fleche blanche");
            playHint();
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

void page04_443::turnKnob(bool on)
{
    play(Cue::bouton);
    showState(*this, kFeu, on);
    if (on) bouton = true;
    textsGotoAndStop(on ? 2 : 3);
}

// The hint came with the goal; the timer brings only the stars and the end of the story.
void page04_443::timerStarWinComplete()
{
    playStars();
    play(Cue::finChapitre);
}

}  // namespace stories
