/*
 * Wires touch handlers that let one clip drag another. Each table row is resolved to clips once,
 * at set-up. The begin handler starts a stage drag under the touch's id and the end handler stops
 * the drag of that same id, so the two share no other state.
 */
#include "stories/framework/handle_drag.h"

#include <memory>
#include <string>

#include "runtime/stage.h"

namespace stories {

void addHandleDrags(book::Scene& page, std::span<const HandleDrag> table, const Track& track,
                    std::function<void()> onGrab)
{
    for (const HandleDrag& h : table) {
        rt::ClipPtr handle = page.get(h.handle);
        rt::ClipPtr piece = page.get(h.piece);
        rt::ClipPtr marker = page.get(h.marker);
        // A row with a missing clip is skipped whole, and the other rows still get their handlers.
        if (!handle || !piece || !marker) continue;
        const rt::Rect rect{marker->x(), marker->y(), track.width, track.height};
        std::weak_ptr<rt::Clip> weakPiece = piece;
        rt::Clip* home = &page;
        page.on(*handle, rt::EventType::TouchBegin, "drag" + std::string(h.piece),
                [home, weakPiece, rect, onGrab](const rt::Event& e) {
                    rt::ClipPtr p = weakPiece.lock();
                    if (!p || !home->stage()) return;
                    home->stage()->startDrag(p, e.touchId, rect);
                    if (onGrab) onGrab();
                });
        page.on(*handle, rt::EventType::TouchEnd, "drop" + std::string(h.piece),
                [home](const rt::Event& e) {
                    if (home->stage()) home->stage()->stopDrag(e.touchId);
                });
    }
}

// The name must be built just as in addHandleDrags. A drag under way can still end, since its drop
// handler remains.
void removeHandleGrabs(book::Scene& page, std::span<const HandleDrag> table)
{
    for (const HandleDrag& h : table)
        if (rt::ClipPtr handle = page.get(h.handle))
            handle->removeEventListener(rt::EventType::TouchBegin, "drag" + std::string(h.piece));
}

}  // namespace stories
