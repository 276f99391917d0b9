#pragma once

#include "stories/framework/page.h"

namespace stories {

// Page 1: six leaves dragged onto the pile.
class page01_169 : public Page {
public:
    page01_169();
    void setup() override;
};

// Page 2: four flying leaves caught by touch, each one adding to the pile.
class page02_199 : public Page {
public:
    page02_199();
    void setup() override;
};

// Page 3: the fox hidden in the pile comes out and goes back in.
class page03_218 : public Page {
public:
    page03_218();
    void setup() override;
    bool renardCache = false;
};

// Page 4: Kelmo laughs, and so does the fox.
class page04_233 : public Page {
public:
    page04_233();
    void setup() override;
    bool kelmoFache = false;
};

}  // namespace stories
