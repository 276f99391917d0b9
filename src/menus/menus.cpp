#include "shell/book.h"

namespace book {
namespace {

// The main menu: waits on frame 1 for a tap.
class MainMenu : public rt::Clip {
public:
    void setup() override { stop(); }
};

// The information panel: stays on frame 1.
class OptionPanel : public rt::Clip {
public:
    void setup() override { stop(); }
};

}  // namespace

void registerMenus(rt::Stage& stage)
{
    stage.bind<MainMenu>("mainMenuClip_16");
    stage.bind<OptionPanel>("optionClip_61");
}

}  // namespace book
