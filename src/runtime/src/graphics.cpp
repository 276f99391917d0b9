/*
 * Stores filled primitives and answers bounds and hit queries on them. The fill methods build a
 * ShapePrimitive and pass it to add, which raises m_revision, so a changed revision tells that the
 * drawing changed. Queries go through the primitives one by one; colour and opacity play no part.
 */
#include "runtime/graphics.h"

#include <utility>

namespace rt {

bool ShapePrimitive::contains(Point p) const
{
    switch (kind) {
        case Kind::Rect:
            return box.contains(p);
        case Kind::Ellipse: {
            // An empty box would give a zero radius to divide by below.
            if (box.empty()) return false;
            const double rx = box.w / 2, ry = box.h / 2;
            const double dx = (p.x - (box.x + rx)) / rx, dy = (p.y - (box.y + ry)) / ry;
            return dx * dx + dy * dy <= 1.0;
        }
        case Kind::Polygon: {
            // Even-odd rule: count crossings of a ray going right from p.
            bool inside = false;
            const size_t n = points.size();
            if (n < 3) return false;
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const Point& a = points[i];
                const Point& b = points[j];
                // An edge counts only if exactly one end lies strictly beyond p.y. A vertex level
                // with p, between edges to y 0 and y 10 when p.y is 5, is thus counted once, and
                // horizontal edges are skipped, which keeps the division below from hitting zero.
                if ((a.y > p.y) != (b.y > p.y)) {
                    const double xCross = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                    if (p.x < xCross) inside = !inside;
                }
            }
            return inside;
        }
    }
    return false;
}

Rect ShapePrimitive::bounds() const
{
    if (kind != Kind::Polygon) return box.empty() ? Rect{} : box;
    if (points.empty()) return {};
    double l = points[0].x, t = points[0].y, r = l, b = t;
    for (const Point& q : points) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        r = std::max(r, q.x);
        b = std::max(b, q.y);
    }
    return {l, t, r - l, b - t};
}

void Graphics::clear()
{
    // Clearing an empty drawing changes nothing, so the revision stays as it is.
    if (m_prims.empty()) return;
    m_prims.clear();
    ++m_revision;
}

void Graphics::fillRect(double x, double y, double w, double h, uint32_t color, double opacity)
{
    ShapePrimitive p;
    p.kind = ShapePrimitive::Kind::Rect;
    p.box = {x, y, w, h};
    p.color = color;
    p.opacity = opacity;
    add(std::move(p));
}

void Graphics::fillCircle(double cx, double cy, double radius, uint32_t color, double opacity)
{
    fillEllipse({cx - radius, cy - radius, 2 * radius, 2 * radius}, color, opacity);
}

void Graphics::fillEllipse(const Rect& box, uint32_t color, double opacity)
{
    ShapePrimitive p;
    p.kind = ShapePrimitive::Kind::Ellipse;
    p.box = box;
    p.color = color;
    p.opacity = opacity;
    add(std::move(p));
}

void Graphics::fillPolygon(std::vector<Point> pts, uint32_t color, double opacity)
{
    ShapePrimitive p;
    p.kind = ShapePrimitive::Kind::Polygon;
    p.points = std::move(pts);
    p.color = color;
    p.opacity = opacity;
    add(std::move(p));
}

void Graphics::add(ShapePrimitive p)
{
    m_prims.push_back(std::move(p));
    ++m_revision;
}

bool Graphics::contains(Point local) const
{
    for (const ShapePrimitive& p : m_prims)
        if (p.contains(local)) return true;
    return false;
}

// Covers all primitives; without any, the result is a default Rect.
Rect Graphics::bounds() const
{
    Rect r;
    for (const ShapePrimitive& p : m_prims) r = r.united(p.bounds());
    return r;
}

}  // namespace rt
