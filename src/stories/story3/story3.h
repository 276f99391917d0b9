#pragma once

namespace rt {
class Stage;
}

namespace stories {

// Binds the four pages of story 3 to their symbols.
void registerStory3(rt::Stage& stage);

}  // namespace stories
