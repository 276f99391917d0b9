#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "book/scene.h"
#include "runtime/clip.h"

namespace stories {

// A piece pulled by a handle of its own along a track: a touch begin on the handle starts
// dragging the piece with that touch point, confined to the rectangle whose top-left corner is
// the marker's position (page coordinates) and whose size is the track's; a touch end on the
// handle stops it. The handle stays where it is; the piece is neither raised nor scaled.
struct HandleDrag {
    std::string_view handle;
    std::string_view piece;
    std::string_view marker;
};

struct Track {
    double width = 1;  // 1 wide: the piece moves only up and down
    double height = 110;
};

// Adds the handles' "drag" + piece (touch begin) and "drop" + piece (touch end) handlers to the
// page, owned by it; onGrab runs on each grab (the page's grab cue). The rectangles are taken
// from the markers now, as the set-up finds them.
void addHandleDrags(book::Scene& page, std::span<const HandleDrag> table, const Track& track,
                    std::function<void()> onGrab = {});
// The handles no longer start drags; their drops stay.
void removeHandleGrabs(book::Scene& page, std::span<const HandleDrag> table);

}  // namespace stories
