#pragma once

#include <span>
#include <string_view>

namespace rt {
class Clip;
}

namespace stories {

// Which of a switch's two states shows a clip.
enum class ShownIn { Both, Off, On };

// One clip of a picture that a switch turns between an off state and an on state (a stove's
// knob, a lamp): the frame it shows and stops on in each state (0 leaves its frame alone), and
// the state it is seen in.
struct StateLook {
    std::string_view clip;
    int offFrame = 0;
    int onFrame = 0;
    ShownIn shown = ShownIn::Both;
};

// Puts every clip of the table into the look of the state, in table order. A clip the page
// lacks leaves that row out (the runtime records the missed name).
void showState(rt::Clip& page, std::span<const StateLook> table, bool on);

}  // namespace stories
