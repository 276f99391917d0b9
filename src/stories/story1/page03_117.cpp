#include <array>
#include <cmath>
#include <string>

#include "stories/story1/story1_hotspots.h"
#include "stories/story1/story1_pages.h"

namespace stories {

namespace {

// The foliage has a second touch area once the balloon is down; both wait on feuillageChute,
// each with its own listener.
constexpr std::array<SoundHotspot, 6> kHotspots{{
    kTronc,
    {"ACTfeuillage", Cue::feuillageChute, "ecoutestopfeuillageChute2"},
    {"ACTfeuillagePage03", Cue::feuillageChute},
    {"ACTballonPage03", Cue::ballonBouge},
    {"ACTkelmoPage03", Cue::kelmoTriste},
    {"ACTrenardPage03", Cue::renardTriste},
}};

// The tablet shakes in the sky, clear of the cast.
constexpr std::array<std::string_view, 1> kArbre{"ballonPage03"};
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Shake, kArbre, {}, {}, {}, {880, 310}}}};

}  // namespace

page03_117::page03_117() : Page("textePage03", {.delayMs = 4300, .hintWithStars = false}) {}

void page03_117::setup()
{
    setUpPage();
    gravity = ShakeDetector{};
    accelerometerOk = false;
    timerFini = false;
    hide({"ACTfeuillagePage03"});
    // Listening starts whatever the device reports; a device without one sends nothing.
    if (bookStage().accelerometerSupported()) log("OK");
    listenToTilt(
        &book::RefsX::shakeIt04,
        [this](const rt::AccelReading& r) {
            bool& shakeIt04 = ctx().refsX.shakeIt04;
            log(std::string("shakeIt est ") + (shakeIt04 ? "true" : "false"));
            if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) {
                log("accelerometre: lecture ignoree (pas un nombre)");
                return;
            }
            if (!gravity.update(r) || shakeIt04) return;
            shakeIt04 = true;
            tiltReaction();
        },
        [this] { afterShakeHotspots(); });
    // The hint waits for both the shake and the stars; it also hides again whatever a cue's end
    // has shown since the shake.
    on("", rt::EventType::EnterFrame, "enterFrameArrowPage03", [this](const rt::Event&) {
        if (!timerFini || !accelerometerOk) return;
        log("fleche blanche");
        afterShakeHotspots();
        stopAccelerometer();
        playHint();
        off("", rt::EventType::EnterFrame, "enterFrameArrowPage03");
    });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

void page03_117::tiltReaction()
{
    startFrom2("ballonPage03");
    timerPomme = startTimer(4300, "timerPommeComplete", [this] {
        playStars();
        play(Cue::starWin);
        timerFini = true;
    });
    timerBulle = startTimer(1620, "timerBulleComplete", [this] {
        hide({"bullePage03"});
        textsGotoAndStop(2);
    });
    hintDone();
    log("device has been shaked");
    accelerometerOk = true;
    stopAccelerometer();
}

void page03_117::afterShakeHotspots()
{
    hide({"ACTkelmoPage03", "ACTrenardPage03", "ACTfeuillage", "ACTballonPage03"});
    show({"ACTfeuillagePage03"});
}

}  // namespace stories
