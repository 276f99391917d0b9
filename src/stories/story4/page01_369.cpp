#include <array>
#include <string_view>

#include "stories/story4/story4_pages.h"

namespace stories {

namespace {

// A vegetable on the board: its touch area, its clip (frame 2: in pieces) and its task boolean.
struct Legume {
    std::string_view area;
    std::string_view clip;
    bool page01_369::*coupe;
};

constexpr std::array<Legume, 8> kLegumes{{
    {"ACTcarotte01", "carotte01", &page01_369::carotteCouper01},
    {"ACTcarotte02", "carotte02", &page01_369::carotteCouper02},
    {"ACTcarotte03", "carotte03", &page01_369::carotteCouper03},
    {"ACTpatate01", "patate01", &page01_369::patateCouper01},
    {"ACTpatate02", "patate02", &page01_369::patateCouper02},
    {"ACTpatate03", "patate03", &page01_369::patateCouper03},
    {"ACTpatate04", "patate04", &page01_369::patateCouper04},
    {"ACTpotiron", "potiron", &page01_369::potironCouper},
}};

constexpr auto kACouper = namesOf(kLegumes, &Legume::area);
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tap, kACouper}}};

constexpr std::array<SoundHotspot, 3> kHotspots{{
    {"ACTkelmoPage01", Cue::kelmoNormal},
    {"ACTcouteau", Cue::couteau},
    {"ACTpanier", Cue::panier},
}};

}  // namespace

page01_369::page01_369() : Page("textePage01", {.delayMs = 800}) {}

void page01_369::setup()
{
    setUpPage();
    for (const Legume& l : kLegumes) this->*l.coupe = false;
    // Each touch area hides with its cut, so no vegetable is cut twice; each finger cuts its own.
    for (const Legume& l : kLegumes)
        onTouchBegin(l.area, [this, l](const rt::Event&) {
            play(Cue::couper);
            at(l.clip).gotoAndStop(2);
            this->*l.coupe = true;
            at(l.area).setVisible(false);
        });
    watchGoal(
        "enterFrameArrowPage01",
        [this] {
            for (const Legume& l : kLegumes)
                if (!(this->*l.coupe)) return false;
            return true;
        },
        [this] {
            at("kelmoPage01").gotoAndStop(2);
            textsGotoAndStop(2);
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
