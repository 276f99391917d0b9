#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/geometry.h"

namespace platform {

// What a raster is of and at what size: the key of the art cache and of the workers' jobs.
struct RasterKey {
    enum class Of : uint8_t { Svg, Shape, Text };
    Of of = Of::Svg;
    // An SVG file's name; a line of text's font, pixel size, colour and the line.
    std::string name;
    uint64_t shape = 0;  // a shape's primitives, hashed
    int w = 0, h = 0;    // 0: the art itself, at no size yet
    uint8_t flip = 0;    // upright, mirrored as it is drawn: 1 left to right, 2 top to bottom
    bool turned = false;
    double linear[4] = {0, 0, 0, 0};  // turned: the matrix's a, b, c, d, to 5 digits

    static RasterKey svg(std::string file) { return {Of::Svg, std::move(file)}; }
    static RasterKey ofShape(uint64_t hash) { return {Of::Shape, {}, hash}; }
    // One line of text in a font at px pixels, in its colour (0xRRGGBB).
    static RasterKey text(const std::string& font, int px, uint32_t color, const std::string& line);
    // The art this is a raster of, with its mirroring: what a raster of it shown last is kept by.
    RasterKey art() const;
    bool operator==(const RasterKey& o) const;
};

struct RasterKeyHash {
    size_t operator()(const RasterKey& k) const;
};

// What the output's pixels are to the stage's and how large a texture may be.
struct RasterScale {
    double x = 1, y = 1;  // output pixels per stage pixel
    int textureLimit = 8192;
};

// The rasters art laid out in box can be drawn from under m, the matrix to output pixels.
struct RasterChoice {
    RasterKey moving;  // upright at a scale in steps, as while a tween scales it
    RasterKey still;   // upright at its very scale, copied pixel for pixel
    // Made turned as m turns it, for art that is turned and fits a texture so.
    std::optional<RasterKey> turned;
    rt::Rect turnedBox;  // the box under m's linear part, where the turned raster lies
    // Art that moves is drawn from the raster in steps; art at rest from the turned one where it
    // is turned, else from the one at its very scale.
    const RasterKey& wanted(bool moves) const { return moves ? moving : turned ? *turned : still; }
};

// For the art (a key at no size), its rasters under m; none where it is not drawn (an empty box,
// a scale of nothing). Sizes larger than a texture are fitted to the largest that fits, their
// proportions kept. Pure: drawing and looking ahead find the same keys for the same art.
std::optional<RasterChoice> rasterChoice(const RasterKey& art, const rt::Rect& box,
                                         const rt::Matrix& m, const RasterScale& scale);
// The one raster art is wanted as under m, as it moves or not.
std::optional<RasterKey> rasterKey(const RasterKey& art, const rt::Rect& box, const rt::Matrix& m,
                                   bool moves, const RasterScale& scale);
// Raster scale: exact at the output's own scale (pixels 1:1), otherwise in steps of 2^(1/8), so
// that a tweened scale re-rasterises a handful of times, not every frame.
double rasterScale(double s, double outputScale);
// A matrix that only scales and mirrors: which axes it mirrors (1 x, 2 y), else 0.
int mirrorOf(const rt::Matrix& m);

}  // namespace platform
