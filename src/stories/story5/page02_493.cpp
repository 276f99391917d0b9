#include <array>
#include <string>
#include <string_view>

#include "stories/story5/story5_hotspots.h"
#include "stories/story5/story5_pages.h"

namespace stories {

namespace {

// The three bowl zones share the bowl's cue, each waiting on its own play.
constexpr std::array<SoundHotspot, 8> kHotspots{{
    {"ACTbol01Page02", Cue::bol, "ecoutestopbol"},
    {"ACTbol02Page02", Cue::bol, "ecoutestopbol3"},
    {"ACTbol03Page02", Cue::bol, "ecoutestopbol2"},
    {"ACTkelmoPage02", Cue::kelmoContent},
    {"ACTcasserolPage02", Cue::casserole},
    {"ACTcochonPage02", Cue::cochonContent},
    {"ACTlapinPage02", Cue::lapinContent},
    kTable,
}};

constexpr std::array<std::string_view, 1> kLouche{"louche"};

// A bowl the ladle reaches fills, and the friend sitting at it is pleased.
struct Bol {
    std::string_view zone;
    std::string_view bol;
    std::string_view convive;  // empty: Kelmo's own bowl, whose clip does not change
    bool page02_493::*rempli;
};

constexpr std::array<Bol, 3> kBols{{
    {"ACTbol01Page02", "bol01Page02", "cochonPage02", &page02_493::bol01Rempli},
    {"ACTbol02Page02", "bol02Page02", {}, &page02_493::bol02Rempli},
    {"ACTbol03Page02", "bol03Page02", "lapinPage02", &page02_493::bol03Rempli},
}};

constexpr auto kZonesBols = namesOf(kBols, &Bol::zone);
constexpr std::array<HintStep, 1> kHint{{{HintGesture::Drag, kLouche, kZonesBols}}};

}  // namespace

page02_493::page02_493() : Page("textePage02", {.delayMs = 1000}) {}

void page02_493::setup()
{
    setUpPage();
    bol01Rempli = false;
    bol02Rempli = false;
    bol03Rempli = false;
    hide({"ACTlouche02", "ACTlouche03"});
    addDragPieces(kLouche, {.stackAt = 30,
                            .grabCue = Cue::cuillereBois,
                            .confine = std::nullopt,
                            .grabLog = "touch louche",
                            .dropLog = "drop"});
    // Held or dropped, over a shown zone or one hidden while its bowl sounds, the ladle fills.
    for (int n = 0; n < static_cast<int>(kBols.size()); ++n) {
        const Bol bol = kBols[n];
        watchZone("louche", bol.zone, collisionListener(n + 1), ZoneTest::Enter,
                  [this, bol](rt::Clip&) {
                      at(bol.bol).gotoAndStop(2);
                      if (!bol.convive.empty()) at(bol.convive).gotoAndStop(2);
                      play(Cue::tremper);
                      this->*bol.rempli = true;
                      hide({"ACTlouche"});
                      show({"ACTlouche02"});
                      hide({bol.zone});
                  });
    }
    watchGoal(
        "enterFrameArrowPage02", [this] { return bol01Rempli && bol02Rempli && bol03Rempli; },
        [this] {
            hide({"louche"});
            textsGotoAndStop(2);
        });
    addSoundHotspots(kHotspots);
    addHint(kHint);
}

}  // namespace stories
