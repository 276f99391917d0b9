/*
 * Answers a touch on one side of a toggle: the page's step runs first, then the animations start
 * and the partner area replaces the touched one.
 */
#include "stories/framework/toggle.h"

#include "stories/framework/page.h"

namespace stories {

void Page::addToggleSide(const ToggleSide& side, std::function<void()> step)
{
    onTouchBegin(side.area, [this, side, step = std::move(step)](const rt::Event&) {
        if (step) step();
        at(side.area).gotoAndPlay(2);
        at(side.animation).gotoAndPlay(side.label);
        at(side.partner).setVisible(true);
        at(side.area).setVisible(false);
    });
}

}  // namespace stories
