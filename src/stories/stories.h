#pragma once

namespace rt {
class Stage;
}

namespace book {

// Binds the behaviour classes of the story pages to their symbol names.
void registerStories(rt::Stage& stage);

}  // namespace book
