#pragma once

#include <memory>

#include "runtime/timer.h"
#include "stories/framework/page.h"
#include "stories/framework/shake.h"

namespace stories {

// Page 1: the balloon caught in the tree swings to the right and back to the left.
class page01_73 : public Page {
public:
    page01_73();
    void setup() override;
};

// Page 2: one pull on the balloon's string.
class page02_98 : public Page {
public:
    page02_98();
    void setup() override;
    bool ballonTirer = false;
};

// Page 3: shaking the device shakes the balloon down through the foliage.
class page03_117 : public Page {
public:
    page03_117();
    void setup() override;

    ShakeDetector gravity;  // storeGravity and lastGravityX, Y, Z: the reference reading
    bool accelerometerOk = false;
    bool timerFini = false;
    std::shared_ptr<rt::Timer> timerBulle;
    std::shared_ptr<rt::Timer> timerPomme;

private:
    void tiltReaction();
    void afterShakeHotspots();
};

// Page 4: seven leaves brushed off the two spots they cover; eight more lie about for nothing.
class page04_135 : public Page {
public:
    page04_135();
    void setup() override;
};

}  // namespace stories
