#pragma once

namespace rt {
class Stage;
}

namespace stories {

// Binds the four pages of story 4 to their symbols.
void registerStory4(rt::Stage& stage);

}  // namespace stories
