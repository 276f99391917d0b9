#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "runtime/geometry.h"
#include "runtime/graphics.h"

namespace platform {

// SVG as the renderer writes it and rasterises it: every SVG document the book draws, art's,
// a shape's or a mask's paint, is rasterised here.

// A shape's primitives as an SVG document in their own bounds; empty when none of them is
// painted (a transparent fill is a hit area).
std::string shapeDocument(const rt::Graphics& g);
// A mask's paint from primitive `from` on, white and opaque wherever it is painted, under m into
// a w x h picture.
std::string maskDocument(const std::vector<rt::ShapePrimitive>& prims, size_t from,
                         const rt::Matrix& m, int w, int h);
// The transform attribute of a matrix, as the documents above are written under it.
std::string svgTransform(const rt::Matrix& m);
std::string svgOpen(double w, double h);

// Whether the memory to rasterise the document at w x h pixels can be had now.
bool roomToRasterise(const std::string& svg, int w, int h);
// An SVG document rasterised at w x h pixels, in ARGB8888, mirrored as flip says (1 left to
// right, 2 top to bottom, 3 both); null when it cannot be drawn, or there is no memory for it.
SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h, int flip = 0);
// Rows y0 to y0 + rows of what rasteriseSvg(svg, w, h) draws, for a large raster made a part
// at a time; null where the document is not one that can be drawn so (its box and its
// proportions disagree, or rasteriseSvg would not fill w x h with it).
SDL_Surface* rasteriseSvgRows(const std::string& svg, int w, int h, int y0, int rows);
// The document's view box (x, y, width, height), else 0, 0 and its width and height; false
// when it gives neither.
bool documentBox(const std::string& svg, double box[4]);
// The document drawn under a transform into a w x h picture: m (a, b, c, d, e, f, as SVG's
// matrix()) takes the document's view box, moved to the origin, to the picture's pixels. Empty
// when the document is not one the renderer can wrap.
std::string turnedDocument(const std::string& svg, const double m[6], int w, int h);
// Mirrors a 32-bit surface in place: 1 left to right, 2 top to bottom, 3 both.
void flipSurface(SDL_Surface* surface, int flip);

}  // namespace platform
