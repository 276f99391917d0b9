#pragma once

#include "book/scene.h"

namespace book {

// The information panel of the main menu: the book's name, who it is for and how to play, in the
// device's language. The root timeline slides it in and out; it has no settings of its own.
class optionClip_61 : public Scene {
public:
    void setup() override;
};

}  // namespace book
