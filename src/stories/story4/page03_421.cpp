#include <array>
#include <string_view>

#include "stories/story4/story4_pages.h"

namespace stories {

namespace {

constexpr std::array<std::string_view, 1> kCuillere{"cuillere02Page03"};

// The spoon moves only sideways, across the pan from one end of the track to the other.
constexpr DragStyle kTouiller{
    .stackAt = 25, .grabCue = std::nullopt, .confine = rt::Rect{720, 480, 108, 1}};

// The spoon on the counter first, then the stirring, to one end of the pan and the other.
constexpr std::array<std::string_view, 1> kCuillerePosee{"cuillerePage03"};
constexpr std::array<std::string_view, 2> kBords{"hitZone01", "hitZone02"};
constexpr std::array<HintStep, 2> kHint{
    {{HintGesture::Tap, kCuillerePosee}, {HintGesture::Drag, kCuillere, kBords}}};

constexpr std::array<SoundHotspot, 5> kHotspots{{
    {"ACTcuillerePage03", Cue::cuillere},
    {"ACTboutonCuisiniere", Cue::bouton},
    {"ACTcasserol", Cue::casserole},
    {"ACTcuisiniere", Cue::cuisiniere},
    {"ACTkelmoPage03", Cue::kelmoContent},
}};

}  // namespace

page03_421::page03_421() : Page("textePage03", {.delayMs = 1000}) {}

void page03_421::setup()
{
    setUpPage();
    hide({"cuillere02Page03"});
    touilleDroite = false;
    touilleGauche = false;
    // The spoon on the counter is taken into the pan; only then can it be grabbed there.
    onTouchBegin("cuillerePage03", [this](const rt::Event&) {
        show({"cuillere02Page03"});
        hide({"cuillerePage03"});
        play(Cue::cuillere);
    });
    addDragPieces(kCuillere, kTouiller);
    // Each grab stirs the soup and sounds touiller once.
    onTouchBegin("cuillere02Page03", "onTouchTapcuillere02Page03", [this](const rt::Event&) {
        at("tremper").gotoAndStop(2);
        startFrom2("touille");
    });
    watchZone("cuillere02Page03", "hitZone01", collisionListener(1), ZoneTest::Enter,
              [this](rt::Clip&) {
                  touilleDroite = true;
                  log("hit1");
              });
    watchZone("cuillere02Page03", "hitZone02", collisionListener(2), ZoneTest::Enter,
              [this](rt::Clip&) {
                  touilleGauche = true;
                  log("hit2");
              });
    watchGoal(
        "enterFrameArrowPage03", [this] { return touilleDroite && touilleGauche; },
        [this] {
            hide({"mainKelmoPage03"});
            at("kelmoPage03").gotoAndStop(2);
            textsGotoAndStop(2);
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
