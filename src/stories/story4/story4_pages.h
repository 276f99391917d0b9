#pragma once

#include "stories/framework/page.h"

namespace stories {

// Page 1: eight vegetables on the board, each cut by one touch.
class page01_369 : public Page {
public:
    page01_369();
    void setup() override;
    bool carotteCouper01 = false;
    bool carotteCouper02 = false;
    bool carotteCouper03 = false;
    bool patateCouper01 = false;
    bool patateCouper02 = false;
    bool patateCouper03 = false;
    bool patateCouper04 = false;
    bool potironCouper = false;
};

// Page 2: the device tilted to the left slides the vegetables from the tray into the pan.
class page02_404 : public Page {
public:
    page02_404();
    void setup() override;
    bool rotate = false;

protected:
    void timerStarWinComplete() override;

private:
    void stopListening();
};

// Page 3: the spoon taken, then stirred from one side of the pan to the other.
class page03_421 : public Page {
public:
    page03_421();
    void setup() override;
    bool touilleDroite = false;
    bool touilleGauche = false;
};

// Page 4: the stove's knob lights the fire under the pan, and puts it out again.
class page04_443 : public Page {
public:
    page04_443();
    void setup() override;
    bool bouton = false;

protected:
    void timerStarWinComplete() override;

private:
    void turnKnob(bool on);
};

}  // namespace stories
