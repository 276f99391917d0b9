#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "book/hint.h"
#include "runtime/geometry.h"

namespace stories {

using book::HintGesture;

// One way a page's hint shows its task. A page lists them in the order its task takes them; the
// first with a target still to do is shown.
struct HintStep {
    HintGesture gesture;
    // Tap: the areas of the task, the first one shown is tapped. Drag: what the finger takes.
    // Scratch: the area scratched. Tilt, Shake: the clip that answers, as the trace names it.
    std::span<const std::string_view> targets;
    // Drag: the zones the pieces go to; the hand takes a piece to the first zone it has still to
    // reach. Empty: the hand moves by `by`, for a piece that has still to leave its zone.
    std::span<const std::string_view> to = {};
    // Drag: the clips the zone tests test, one per target, where the finger takes a handle.
    std::span<const std::string_view> moved = {};
    rt::Point by = {};
    // Tilt, Shake: where the tablet shows, in page coordinates.
    rt::Point at = {};
};

// The names one field of a page's table gives, for a hint step that takes the same clips.
template <class Row, size_t N>
constexpr std::array<std::string_view, N> namesOf(const std::array<Row, N>& table,
                                                  std::string_view Row::*field)
{
    std::array<std::string_view, N> names{};
    for (size_t k = 0; k < N; ++k) names[k] = table[k].*field;
    return names;
}

}  // namespace stories
