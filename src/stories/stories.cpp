/*
 * Ties page classes to their symbol names on the stage. Stories 1, 2 and 5 are bound here class by
 * class, while stories 3 and 4 are handed to a function of their own. Page numbers repeat between
 * stories, so the number at the end keeps names apart: page01_73 and page01_169 are both first
 * pages.
 */
#include "stories/stories.h"

#include "runtime/stage.h"
#include "stories/story1/story1_pages.h"
#include "stories/story2/story2_pages.h"
#include "stories/story3/story3.h"
#include "stories/story4/story4.h"
#include "stories/story5/story5_pages.h"

namespace book {

void registerStories(rt::Stage& stage)
{
    stage.bind<stories::page01_73>("page01_73");
    stage.bind<stories::page02_98>("page02_98");
    stage.bind<stories::page03_117>("page03_117");
    stage.bind<stories::page04_135>("page04_135");
    stage.bind<stories::page01_169>("page01_169");
    stage.bind<stories::page02_199>("page02_199");
    stage.bind<stories::page03_218>("page03_218");
    stage.bind<stories::page04_233>("page04_233");
    stories::registerStory3(stage);
    stories::registerStory4(stage);
    stage.bind<stories::page01_466>("page01_466");
    stage.bind<stories::page02_493>("page02_493");
    stage.bind<stories::page03_522>("page03_522");
    stage.bind<stories::page04_544>("page04_544");
}

}  // namespace book
