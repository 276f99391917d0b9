#include "menus/main_menu.h"

#include "shell/env.h"
#include "shell/language.h"
#include "sound/sound_catalogue.h"

namespace book {

struct mainMenuClip_16::Friend {
    const char* target;   // touch area
    const char* handler;  // listener name
    void (*voice)();
    const char* anim;   // animation clip in amis
    const char* inner;  // the clip with the two looks, inside anim
    bool mainMenuClip_16::*toggle;
};

struct mainMenuClip_16::Destination {
    const char* target;
    const char* handler;
    const char* label;  // root timeline frame label, or null for the frame number
    int frame;
    void (*cue)();
};

namespace {

// The slot the root timeline filled when it played the intro at the end of the logo.
void stopIntroChannel()
{
    if (soundKelmoV03::stopintro) soundKelmoV03::stopintro->stop();
}

}  // namespace

void mainMenuClip_16::setup()
{
    stop();
    Env::useTouchPointMode();
    langueCourante = Env::systemLanguage();
    selectLanguageVariant(*this, "text_", langueCourante);

    secondTitre = false;
    for (const auto& f : friends()) this->*f.toggle = false;

    onClick("ACTkelmo", "onContinueTapKelmo", [this] { onContinueTapKelmo(); });
    onClick("titre", "onContinueTapTitre", [this] { onContinueTapTitre(); });
    for (const auto& f : friends()) onClick(f.target, f.handler, [this, &f] { friendTap(f); });
    onClick("ACTdoudou", "onContinueTapACTdoudou", [this] { onContinueTapACTdoudou(); });
    for (const auto& d : destinations())
        onClick(d.target, d.handler, [this, &d] { openScreen(d); });
}

void mainMenuClip_16::onClick(const char* target, const char* handler, std::function<void()> fn)
{
    at(target).addEventListener(
        rt::EventType::Click, handler, [fn = std::move(fn)](const rt::Event&) { fn(); },
        weak_from_this());
}

void mainMenuClip_16::onContinueTapTitre()
{
    if (secondTitre) {
        soundKelmoV03::playintro();
        secondTitre = false;
        animateTitle();
        // The scene is kept until the intro ends, so that its end re-arms this visit's title.
        soundKelmoV03::stopintro->addCompleteListener(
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

void mainMenuClip_16::silenceIntro()
{
    stopIntroChannel();
    secondTitre = true;
}

void mainMenuClip_16::onContinueTapKelmo()
{
    soundKelmoV03::playkelmoNormal();
    at("kelmo").gotoAndPlay(2);
    silenceIntro();
}

void mainMenuClip_16::onContinueTapACTdoudou()
{
    soundKelmoV03::playballon();
    at("kelmo/kelmoAnim/doudou").gotoAndPlay(2);
    silenceIntro();
}

void mainMenuClip_16::friendTap(const Friend& f)
{
    silenceIntro();
    f.voice();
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
    d.cue();
    stopIntroChannel();
}

const std::array<mainMenuClip_16::Friend, 4>& mainMenuClip_16::friends()
{
    using Menu = mainMenuClip_16;
    static const std::array<Friend, 4> table{{
        {"ACTecureuil", "onContinueTapecureuil", &soundKelmoV03::playecureuilNormal, "ecureuilAnim",
         "ecureuil", &Menu::silouhetteecureuil},
        {"ACTlapin", "onContinueTaplapin", &soundKelmoV03::playlapinNormal, "lapinAnim", "lapin",
         &Menu::silouhettelapin},
        {"ACTcochon", "onContinueTapcochon", &soundKelmoV03::playcochonNormal, "cochonAnim",
         "cochon", &Menu::silouhettecochon},
        {"ACTrenard", "onContinueTaprenard", &soundKelmoV03::playrenardNormal, "renardAnim",
         "renard", &Menu::silouhetterenard},
    }};
    return table;
}

const std::array<mainMenuClip_16::Destination, 6>& mainMenuClip_16::destinations()
{
    static const std::array<Destination, 6> table{{
        {"Histoire001", "onTouchTapHistoire001", "histoire001", 0,
         &soundKelmoV03::playdebutChapitre},
        {"Histoire002", "onTouchTapHistoire002", "histoire002", 0,
         &soundKelmoV03::playdebutChapitre},
        {"Histoire003", "onTouchTapHistoire003", "histoire003", 0,
         &soundKelmoV03::playdebutChapitre},
        {"Histoire004", "onTouchTapHistoire004", "histoire004", 0,
         &soundKelmoV03::playdebutChapitre},
        {"Histoire005", "onTouchTapHistoire005", "histoire005", 0,
         &soundKelmoV03::playdebutChapitre},
        {"Bonus", "onTouchTapBonus", nullptr, 71, &soundKelmoV03::playdebutBonus},
    }};
    return table;
}

}  // namespace book
