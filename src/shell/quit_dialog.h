#pragma once

#include "book/scene.h"

namespace book {

// The quit dialog `quit_1` of the scene file quit-50fps: selects its language and animates its
// `non` target on a completed tap. The root timeline loads it at Back and answers its buttons.
class quit_1 : public Scene {
public:
    void setup() override;

private:
    void onTouchTapACTnon();
};

}  // namespace book
