/*
 * Binds each page class of story 3 to the symbol of the same name, on behalf of registerStories().
 */
#include "stories/story3/story3.h"

#include "runtime/stage.h"
#include "stories/story3/story3_pages.h"

namespace stories {

void registerStory3(rt::Stage& stage)
{
    stage.bind<page01_252>("page01_252");
    stage.bind<page02_289>("page02_289");
    stage.bind<page03_322>("page03_322");
    stage.bind<page04_347>("page04_347");
}

}  // namespace stories
