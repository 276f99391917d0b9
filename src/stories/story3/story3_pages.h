#pragma once

#include "stories/framework/page.h"
#include "stories/framework/pointer_zones.h"
#include "stories/framework/scratch.h"

namespace stories {

// Page 1: five carrots pulled up out of the soil, three of them into the basket.
class page01_252 : public Page {
public:
    page01_252();
    void setup() override;
};

// Page 2: the soil scratched away over five potatoes, four of them put in the basket.
class page02_289 : public Page {
public:
    page02_289();
    void setup() override;
    int p = 1;  // one more than the potatoes taken

private:
    ScratchReveal m_scratch;
    PointerZones m_zones;
};

// Page 3: the pig hidden behind the pumpkin leaves, found with one touch.
class page03_322 : public Page {
public:
    page03_322();
    void setup() override;
    bool cochonCache = false;
};

// Page 4: a pumpkin dragged into the basket ends the story.
class page04_347 : public Page {
public:
    page04_347();
    void setup() override;
    bool potironPanier = false;
    bool potironTerre01 = false;
    bool potironTerre02 = false;
    bool potironTerre03 = false;

private:
    void timerReactionComplete();
    void pumpkinTargets();
    std::shared_ptr<rt::Timer> m_timerReaction;
};

}  // namespace stories
