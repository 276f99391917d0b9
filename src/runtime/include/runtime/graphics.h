#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"

namespace rt {

// One filled primitive of a drawn shape, in the owning clip's local coordinates.
struct ShapePrimitive {
    enum class Kind { Rect, Ellipse, Polygon };
    Kind kind = Kind::Rect;
    uint32_t color = 0x000000;  // 0xRRGGBB (beside kind, where it takes no room of its own)
    Rect box;                   // Rect, Ellipse: the bounding box
    std::vector<Point> points;  // Polygon: closed outline
    double opacity = 1.0;       // 0 is a transparent fill, which still counts for hit tests

    bool contains(Point p) const;
    Rect bounds() const;
};

// A drawing surface: filled rectangles, circles, ellipses and polygons. Used as a clip's drawn
// shape (drawn and hit-tested) or as a mask (only where something is painted shows).
class Graphics {
public:
    void clear();
    void fillRect(double x, double y, double w, double h, uint32_t color, double opacity = 1.0);
    void fillCircle(double cx, double cy, double radius, uint32_t color, double opacity = 1.0);
    void fillEllipse(const Rect& box, uint32_t color, double opacity = 1.0);
    void fillPolygon(std::vector<Point> pts, uint32_t color, double opacity = 1.0);
    void add(ShapePrimitive p);

    bool empty() const { return m_prims.empty(); }
    bool contains(Point local) const;
    Rect bounds() const;
    const std::vector<ShapePrimitive>& primitives() const { return m_prims; }
    // Bumped on every change, so that renderers can cache a rasterised mask.
    uint64_t revision() const { return m_revision; }

private:
    std::vector<ShapePrimitive> m_prims;
    uint64_t m_revision = 0;
};

}  // namespace rt
