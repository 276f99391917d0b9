#include <array>
#include <string_view>

#include "stories/story4/story4_pages.h"

namespace stories {

namespace {

// The tilt that tips the tray: the device leaning to the left, in g.
constexpr double kTiltX = -0.3;

// From the tick that sees the tilt to the stars.
constexpr double kDelayMs = 2000;

// The tablet leans above the pan, where the vegetables will slide.
constexpr std::array<std::string_view, 1> kLegumes{"legumePage02"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Tilt, kLegumes, {}, {}, {}, {780, 270}}}};

constexpr std::array<SoundHotspot, 4> kHotspots{{
    {"ACTkelmoPage02", Cue::kelmoNormal},
    {"ACTboutonCuisiniere", Cue::bouton},
    {"ACTcasserol", Cue::casserole},
    {"ACTcuisiniere", Cue::cuisiniere},
}};

}  // namespace

page02_404::page02_404() : Page("textePage02", {.delayMs = kDelayMs}) {}

void page02_404::setup()
{
    // This page keeps the input mode it finds, so it does the common steps itself.
    stop();
    showLanguage("textePage02");
    log(langueCourante);
    timerStarWin = makeTimer(kDelayMs);
    rotate = false;
    if (bookStage().accelerometerSupported()) log("OK");
    // The goal check before the flag watcher: on the tick after the tilt both stop the listening.
    watchGoal(
        "enterFrameArrowPage02", [this] { return rotate; }, [this] { stopListening(); });
    listenToTilt(&book::RefsX::shakeIt03, [this](const rt::AccelReading& r) {
        bool& shakeIt03 = ctx().refsX.shakeIt03;
        if (!(r.x <= kTiltX) || shakeIt03) return;
        startFrom2("legumePage02");
        rotate = true;
        shakeIt03 = true;
    });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

void page02_404::stopListening()
{
    stopAccelerometer();
}

// Kelmo and the text change only now, with the stars, not when the tilt was seen.
void page02_404::timerStarWinComplete()
{
    playStars();
    play(Cue::starWin);
    at("kelmoPage02").gotoAndStop(2);
    stopListening();
    off("", rt::EventType::EnterFrame, "accStop");
    playHint();
    textsGotoAndStop(2);
}

}  // namespace stories
