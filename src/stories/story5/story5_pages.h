#pragma once

#include "stories/framework/page.h"

namespace stories {

// Page 1: the bowls, the spoons and the pig made ready, in any order.
class page01_466 : public Page {
public:
    page01_466();
    void setup() override;
    bool bolRanger = false;
    bool cuillereRanger = false;
    bool cochonManger = false;
};

// Page 2: the ladle fills the three bowls.
class page02_493 : public Page {
public:
    page02_493();
    void setup() override;
    bool bol01Rempli = false;
    bool bol02Rempli = false;
    bool bol03Rempli = false;
};

// Page 3: the pig and the rabbit laugh, and so does Kelmo once both have.
class page03_522 : public Page {
public:
    page03_522();
    void setup() override;
    bool cochonMenteur = false;
    bool lapinMenteur = false;
};

// Page 4: after the meal the pig burps and the rabbit lets out a little noise; Kelmo burps too.
class page04_544 : public Page {
public:
    page04_544();
    void setup() override;
    bool cochonMiam = false;
    bool lapinMiam = false;
};

}  // namespace stories
