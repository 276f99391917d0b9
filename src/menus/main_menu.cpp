#include "menus/main_menu.h"

#include "book/language.h"
#include "sound/sound_catalogue.h"

namespace book {

struct mainMenuClip_16::Friend {
    const char* target;   // touch area
    const char* handler;  // listener name
    Cue voice;
    const char* anim;   // animation clip in amis
    const char* inner;  // the clip with the two looks, inside anim
    bool mainMenuClip_16::*toggle;
};

struct mainMenuClip_16::Destination {
    const char* target;
    const char* handler;
    const char* label;  // root timeline frame label, or null for the frame number
    int frame;
    Cue cue;
};

void mainMenuClip_16::setup()
{
    stop();
    useTouchPointMode();
    showLanguage("text_");

    secondTitre = false;
    for (const auto& f : friends()) this->*f.toggle = false;

    const auto click = rt::EventType::Click;
    on("ACTkelmo", click, "onContinueTapKelmo", [this](const rt::Event&) { onContinueTapKelmo(); });
    on("titre", click, "onContinueTapTitre", [this](const rt::Event&) { onContinueTapTitre(); });
    for (size_t k = 0; k < friends().size(); ++k)
        on(friends()[k].target, click, friends()[k].handler,
           [this, k](const rt::Event&) { friendTap(friends()[k]); });
    on("ACTdoudou", click, "onContinueTapACTdoudou",
       [this](const rt::Event&) { onContinueTapACTdoudou(); });
    for (size_t k = 0; k < destinations().size(); ++k)
        on(destinations()[k].target, click, destinations()[k].handler,
           [this, k](const rt::Event&) { openScreen(destinations()[k]); });
}

void mainMenuClip_16::onContinueTapTitre()
{
    if (secondTitre) {
        const ChannelPtr intro = sound().soundKelmoV03.playintro();
        secondTitre = false;
        animateTitle();
        // The scene is kept until the intro ends, so that its end re-arms this visit's title.
        intro->addCompleteListener(
            "ecoutestopintro", [this] { ecoutestopintro(); }, shared_from_this());
    } else {
        silenceIntro();
        animateTitle();
    }
}

// A channel completes once and lets its listeners go with it: nothing is left listening.
void mainMenuClip_16::ecoutestopintro()
{
    secondTitre = true;
}

void mainMenuClip_16::animateTitle()
{
    variantsGotoAndPlay(*this, "text_", 2);
    at("starWin").gotoAndPlay(2);
}

// The slot the root timeline filled when it played the intro at the end of the logo.
void mainMenuClip_16::stopIntroChannel()
{
    if (const ChannelPtr& intro = sound().soundKelmoV03.stopintro) intro->stop();
}

void mainMenuClip_16::silenceIntro()
{
    stopIntroChannel();
    secondTitre = true;
}

void mainMenuClip_16::onContinueTapKelmo()
{
    sound().soundKelmoV03.playkelmoNormal();
    startFrom2("kelmo");
    silenceIntro();
}

void mainMenuClip_16::onContinueTapACTdoudou()
{
    sound().soundKelmoV03.playballon();
    startFrom2("kelmo/kelmoAnim/doudou");
    silenceIntro();
}

void mainMenuClip_16::friendTap(const Friend& f)
{
    silenceIntro();
    sound().play(f.voice);
    rt::Clip& anim = at("amis").at(f.anim);
    anim.gotoAndPlay(2);
    bool& secondLook = this->*f.toggle;
    anim.at(f.inner).gotoAndStop(secondLook ? 1 : 2);
    secondLook = !secondLook;
}

void mainMenuClip_16::openScreen(const Destination& d)
{
    // The root timeline holds the menu; showing another of its frames discards this scene, which
    // the dispatch keeps alive until this handler returns.
    if (Clip* root = parent()) {
        if (d.label)
            root->gotoAndStop(d.label);
        else
            root->gotoAndStop(d.frame);
    }
    sound().play(d.cue);
    stopIntroChannel();
}

const std::array<mainMenuClip_16::Friend, 4>& mainMenuClip_16::friends()
{
    using Menu = mainMenuClip_16;
    static const std::array<Friend, 4> table{{
        {"ACTecureuil", "onContinueTapecureuil", Cue::ecureuilNormal, "ecureuilAnim",
         "ecureuil", &Menu::silouhetteecureuil},
        {"ACTlapin", "onContinueTaplapin", Cue::lapinNormal, "lapinAnim", "lapin",
         &Menu::silouhettelapin},
        {"ACTcochon", "onContinueTapcochon", Cue::cochonNormal, "cochonAnim",
         "cochon", &Menu::silouhettecochon},
        {"ACTrenard", "onContinueTaprenard", Cue::renardNormal, "renardAnim",
         "renard", &Menu::silouhetterenard},
    }};
    return table;
}

const std::array<mainMenuClip_16::Destination, 6>& mainMenuClip_16::destinations()
{
    static const std::array<Destination, 6> table{{
        {"Histoire001", "onTouchTapHistoire001", "histoire001", 0,
         Cue::debutChapitre},
        {"Histoire002", "onTouchTapHistoire002", "histoire002", 0,
         Cue::debutChapitre},
        {"Histoire003", "onTouchTapHistoire003", "histoire003", 0,
         Cue::debutChapitre},
        {"Histoire004", "onTouchTapHistoire004", "histoire004", 0,
         Cue::debutChapitre},
        {"Histoire005", "onTouchTapHistoire005", "histoire005", 0,
         Cue::debutChapitre},
        {"Bonus", "onTouchTapBonus", nullptr, 71, Cue::debutBonus},
    }};
    return table;
}

}  // namespace book
