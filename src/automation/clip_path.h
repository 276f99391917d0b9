#pragma once

#include <optional>
#include <string>

#include "runtime/clip.h"
#include "runtime/stage.h"

namespace automation {

struct PathLookup {
    rt::ClipPtr clip;     // null when a step found nothing
    std::string missing;  // that step
};

// Resolves "a/b/c" from the stage: each step is the first match, breadth-first and topmost
// first, among the descendants of the previous one, by instance name or else by symbol name.
// Only clips on the display list are found.
PathLookup findClip(rt::Stage& stage, const std::string& path);

// A stage point of the clip that a touch reaches, i.e. where the stage's hit test lands on the
// clip or one of its descendants: the centre of its stage bounds first, then a 9x9 grid.
std::optional<rt::Point> reachablePoint(rt::Stage& stage, const rt::Clip& clip);

}  // namespace automation
