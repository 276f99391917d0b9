/*
 * Applies a switch's look row by row. Frame and visibility are set independently, so a row with
 * frame 0 and ShownIn::Both changes nothing.
 */
#include "stories/framework/two_states.h"

#include "runtime/clip.h"

namespace stories {

void showState(rt::Clip& page, std::span<const StateLook> table, bool on)
{
    for (const StateLook& row : table) {
        rt::ClipPtr clip = page.get(row.clip);
        if (!clip) continue;
        if (const int frame = on ? row.onFrame : row.offFrame; frame > 0) clip->gotoAndStop(frame);
        if (row.shown != ShownIn::Both)
            clip->setVisible(row.shown == (on ? ShownIn::On : ShownIn::Off));
    }
}

}  // namespace stories
