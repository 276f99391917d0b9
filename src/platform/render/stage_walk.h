#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/clip.h"

namespace platform {

// One drawing the walk found: a clip's own art under its matrix to output pixels and its colour,
// or a masked clip, drawn with all it holds through its mask, under its parent's.
struct Draw {
    const rt::Clip* clip = nullptr;
    rt::Matrix m;
    rt::ColorTransform color;
    bool masked = false;
    size_t end = 0;  // past the draws of what it holds
};

// The stage walked once for a frame: what it draws, in order, and what the frame needs besides.
struct StageWalk {
    std::vector<Draw> draws;
    // The clips that only decide where another shows: never drawn, nor what they hold.
    std::unordered_set<const rt::Clip*> masks;
    // What the stage draws, hashed: a frame that hashes the same shows nothing new.
    uint64_t state = 0;
    // Each clip with frames to go to and the frame it shows (a playing one's in steps of
    // `every`, negative), for a look ahead to see whether any has moved.
    std::vector<std::pair<uint64_t, int>> frames;
};
StageWalk walkStage(const rt::Clip& root, const rt::Matrix& out, int every);
// What the stage draws, hashed as walkStage() hashes it, and nothing else.
uint64_t stageState(const rt::Clip& root);
// What a clip draws with what it holds, hashed, `leftOut` (its mask) counted as nothing.
uint64_t clipState(const rt::Clip& clip, const rt::Clip* leftOut);
// A shape's primitives, hashed: everything that decides how they look.
uint64_t primitivesState(const std::vector<rt::ShapePrimitive>& prims);

}  // namespace platform
