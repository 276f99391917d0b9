#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A large picture's pixels in square blocks, each with nothing in it, nothing to see through, or
// both: copied pixel for pixel, it is copied block by block, the empty blocks left out and the
// opaque ones copied without blending (line art is mostly empty, a painted area mostly opaque).
// The blocks are small: a colouring page's lines run through most blocks of 64 pixels, and
// through a fifth of those of 16, and a row's blocks of one kind are copied in one.
struct BlockMap {
    enum Kind : uint8_t { Empty, Opaque, Mixed };
    int size = 16;  // a block's side in pixels; those of the last row and column may be smaller
    int w = 0, h = 0;
    int cols = 0, rows = 0;
    std::vector<uint8_t> kinds;  // row by row
};
// The blocks of an ARGB8888 surface.
std::shared_ptr<const BlockMap> blockMapOf(SDL_Surface* argb, int size = 16);

// One drawing onto the output: a texture copied (straight or turned) or a rectangle filled,
// with the state it is drawn with, and the output pixels it can touch.
struct DrawCommand {
    enum class Kind : uint8_t { Copy, CopyTurned, Fill };
    Kind kind = Kind::Copy;
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;  // of the texture's pixels: a texture made again or updated differs
    bool hasSource = false;
    SDL_Rect source{0, 0, 0, 0};
    SDL_FRect dest{0, 0, 0, 0};
    double angle = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    uint8_t rgba[4] = {255, 255, 255, 255};  // the texture's modulation, or the fill's colour
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    // Pixel for pixel (a copy at its own size, a fill): drawn cut by any rectangle, it gives the
    // same pixels inside it as drawn whole. A stretched or turned copy does not.
    bool exact = false;
    SDL_Rect bounds{0, 0, 0, 0};  // the output pixels it can change
    // The texture's blocks, where it has them (a copy of the whole texture at its own size is
    // then drawn block by block); not compared: they follow from the texture and its version.
    std::shared_ptr<const BlockMap> blocks;

    bool operator==(const DrawCommand& o) const;
};

// What of the output a frame redraws, from the commands the last frame drew and this one's, on
// an output that has kept the last frame's pixels.
struct Redraw {
    enum class How {
        All,     // clear and draw everything
        Over,    // the last frame's commands are this one's first: draw the rest over them
        Within,  // clear each of `rects` and draw what falls in it, cut to it
        Nothing  // the same commands
    };
    How how = How::All;
    std::vector<SDL_Rect> rects;  // Within: apart from one another, inside the output
    size_t from = 0;              // Over: the first command to draw
};

// A pixel outside the rectangles returned is drawn by the same commands in the same order in
// both frames, so it keeps its colour. Changes far apart (a pulsing arrow in one corner, a
// spoon in another) are redrawn each in a rectangle of its own, at most `kMostRedrawRects`.
// Each rectangle covers whole any stretched or turned command it meets; the whole output (All)
// is redrawn once they would be more than `most` of it.
constexpr size_t kMostRedrawRects = 8;
Redraw redrawOf(const std::vector<DrawCommand>& last, const std::vector<DrawCommand>& now, int outW,
                int outH, double most = 0.6);

// Which commands a later one hides wholly (an opaque copy or fill over all they can change):
// they need not be drawn.
std::vector<bool> hiddenOf(const std::vector<DrawCommand>& commands);

// Whether one opaque drawing among the commands covers the whole rectangle: nothing under it,
// the output's clear among it, need be drawn there.
bool coveredWhole(const std::vector<DrawCommand>& commands, const SDL_Rect& rect);

// The parts of an opaque drawing at its own size (a background) that no later opaque drawing
// covers, as copies or fills of those parts alone; the drawing itself where it is not such a
// one, or is cut in too many parts to be worth it.
std::vector<DrawCommand> uncoveredOf(const std::vector<DrawCommand>& commands, size_t index);

// Issues the command on the renderer's current target, leaving the texture's blend mode as it
// was.
void issue(SDL_Renderer* renderer, const DrawCommand& c);

// The output pixels a drawing into dest can change: dest to whole pixels, turned about its
// centre by angle degrees, with a pixel to spare all round.
SDL_Rect boundsOf(const SDL_FRect& dest, double angle);

}  // namespace platform
