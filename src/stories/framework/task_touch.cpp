/*
 * Turns animation and task descriptions into touch handlers on the page. A task's replay area is
 * an ordinary animation area, hidden at set-up and shown once the task has been touched, if it
 * answers once.
 */
#include "stories/framework/task_touch.h"

#include "stories/framework/page.h"

namespace stories {

void Page::addAnimationAreas(std::span<const AnimationArea> table)
{
    for (const AnimationArea& a : table) {
        // The handler needs its own copy, since addTaskTouch() passes a table that lasts only for
        // that call.
        const AnimationArea area = a;
        onTouchBegin(a.area, [this, area](const rt::Event&) {
            if (area.label.empty())
                at(area.clip).gotoAndPlay(2);
            else
                at(area.clip).gotoAndPlay(area.label);
        });
    }
}

void Page::addTaskTouch(const TaskTouch& touch, std::function<void()> done)
{
    if (!touch.replayArea.empty()) {
        hide({touch.replayArea});
        const AnimationArea replay[] = {{touch.replayArea, touch.animation, touch.replayLabel}};
        addAnimationAreas(replay);
    }
    onTouchBegin(touch.area, [this, touch, done = std::move(done)](const rt::Event&) {
        if (touch.cue) play(*touch.cue);
        if (!touch.animation.empty()) startFrom2(touch.animation);
        for (std::string_view clip : touch.toFrame2)
            if (!clip.empty()) at(clip).gotoAndStop(2);
        // The page's step runs before the areas swap and the texts move, so a text frame it sets
        // is replaced when textFrame is above 0.
        if (done) done();
        if (touch.once) {
            hide({touch.area});
            if (!touch.replayArea.empty()) show({touch.replayArea});
        }
        if (touch.textFrame > 0) textsGotoAndStop(touch.textFrame);
    });
}

}  // namespace stories
