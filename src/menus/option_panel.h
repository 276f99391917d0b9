#pragma once

#include <string>

#include "runtime/clip.h"

namespace book {

// The information panel of the main menu: the book's name, who it is for and how to play, in the
// device's language. The root timeline slides it in and out; it has no settings of its own.
class optionClip_61 : public rt::Clip {
public:
    void setup() override;

    std::string langueCourante;
};

}  // namespace book
