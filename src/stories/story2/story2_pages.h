#pragma once

#include "runtime/clip.h"

namespace stories {

class page01_169 : public rt::Clip {
public:
    void setup() override { stop(); }
};
class page02_199 : public rt::Clip {
public:
    void setup() override { stop(); }
};
class page03_218 : public rt::Clip {
public:
    void setup() override { stop(); }
};
class page04_233 : public rt::Clip {
public:
    void setup() override { stop(); }
};

}  // namespace stories
