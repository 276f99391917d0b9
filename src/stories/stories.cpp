#include "stories/stories.h"

#include "runtime/stage.h"
#include "stories/story2/story2_pages.h"
#include "stories/story3/story3.h"

namespace book {

void registerStories(rt::Stage& stage)
{
    stage.bind<stories::page01_169>("page01_169");
    stage.bind<stories::page02_199>("page02_199");
    stage.bind<stories::page03_218>("page03_218");
    stage.bind<stories::page04_233>("page04_233");
    stories::registerStory3(stage);
}

}  // namespace book
