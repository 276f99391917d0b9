/*
 * Pairs each page class of story 4 with a symbol name spelled the same as the class.
 */
#include "stories/story4/story4.h"

#include "runtime/stage.h"
#include "stories/story4/story4_pages.h"

namespace stories {

void registerStory4(rt::Stage& stage)
{
    stage.bind<page01_369>("page01_369");
    stage.bind<page02_404>("page02_404");
    stage.bind<page03_421>("page03_421");
    stage.bind<page04_443>("page04_443");
}

}  // namespace stories
