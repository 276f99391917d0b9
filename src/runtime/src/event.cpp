/*
 * Maps an EventType to a fixed name held in a string literal, which the caller need not free.
 */
#include "runtime/event.h"

namespace rt {

const char* eventTypeName(EventType t)
{
    switch (t) {
        case EventType::TouchBegin:
            return "touchBegin";
        case EventType::TouchEnd:
            return "touchEnd";
        case EventType::TouchTap:
            return "touchTap";
        case EventType::Click:
            return "click";
        case EventType::PointerPress:
            return "pointerPress";
        case EventType::PointerMove:
            return "pointerMove";
        case EventType::PointerRelease:
            return "pointerRelease";
        case EventType::EnterFrame:
            return "enterFrame";
    }
    // Reached by a value outside the cases above, so the result is never null.
    return "unknown";
}

}  // namespace rt
