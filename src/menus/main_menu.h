#pragma once

#include <array>
#include <functional>
#include <string>

#include "book/scene.h"

namespace book {

// The main menu: the title that replays or silences the intro, Kelmo with his cuddly toy, the four
// friends that answer a tap, and the buttons that open the five stories and the colouring book.
class mainMenuClip_16 : public Scene {
public:
    void setup() override;

    // True: the next title tap plays the intro; false: it silences it.
    bool secondTitre = false;
    // Per friend: true while its inner clip shows its second look.
    bool silouhetteecureuil = false;
    bool silouhettelapin = false;
    bool silouhettecochon = false;
    bool silouhetterenard = false;

private:
    struct Friend;
    struct Destination;
    static const std::array<Friend, 4>& friends();
    static const std::array<Destination, 6>& destinations();

    void onContinueTapTitre();
    void ecoutestopintro();
    void onContinueTapKelmo();
    void onContinueTapACTdoudou();
    void friendTap(const Friend& f);
    void openScreen(const Destination& d);

    void animateTitle();
    // Stopping a channel reports no completion, so whoever silences the intro re-arms the title.
    void silenceIntro();
    void stopIntroChannel();
};

}  // namespace book
