#include "stories/framework/scratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "runtime/graphics.h"

namespace stories {

namespace {

constexpr double kCell = 2;         // side of a cell of the paint grid, in page pixels
constexpr int kClodPoints = 16;     // corners of a clod's outline
constexpr double kClodLeast = 0.8;  // its nearest and farthest corners, in radii
constexpr double kClodMost = 1.12;

// A number in [0, 1) drawn from where a clod lies and which corner it is, so that the same path
// digs the same trail on every run and every device.
double jitter(int x, int y, int corner)
{
    uint32_t h =
        uint32_t(x) * 0x9e3779b1u ^ uint32_t(y) * 0x85ebca77u ^ uint32_t(corner) * 0xc2b2ae3du;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return double(h >> 8) / double(1u << 24);
}

}  // namespace

std::vector<rt::Point> ScratchReveal::clod(rt::Point c, double r)
{
    const int x = int(std::lround(c.x)), y = int(std::lround(c.y));
    std::vector<rt::Point> outline;
    outline.reserve(kClodPoints);
    for (int i = 0; i < kClodPoints; ++i) {
        // Corners keep their order around the centre, so the outline never crosses itself.
        const double turn = (i + 0.35 * (jitter(x, y, 2 * i) - 0.5)) / kClodPoints;
        const double a = 2 * std::numbers::pi * turn;
        const double d = r * (kClodLeast + (kClodMost - kClodLeast) * jitter(x, y, 2 * i + 1));
        outline.push_back({c.x + d * std::cos(a), c.y + d * std::sin(a)});
    }
    return outline;
}

void ScratchReveal::attach(book::Scene& page, const ScratchField& field,
                           std::function<void()> onPress)
{
    m_step = field.step;
    m_pressed = false;
    m_last = {0, 0};
    auto makeSurface = [&page](Layer& layer, std::string_view name, double radius,
                               const rt::ClipPtr& masked) {
        layer = {};
        layer.radius = radius;
        layer.surface = std::make_shared<rt::Clip>();
        layer.surface->setName(std::string(name));
        page.addChild(layer.surface);
        if (masked) masked->setMask(layer.surface);
    };
    m_spill = {};
    if (rt::ClipPtr spill = field.spill.empty() ? nullptr : page.get(field.spill))
        makeSurface(m_spill, field.spillSurface, field.spillRadius, spill);
    // The reveal's surface is the page's topmost child, whether or not its clip is there.
    makeSurface(m_reveal, field.surface, field.radius, page.get(field.masked));

    rt::ClipPtr area = page.get(field.area);
    if (!area) return;
    // The grids span the area and a clod's reach around it, in page coordinates.
    const rt::Rect b = area->bounds();
    const rt::Point tl = page.globalToLocal({b.x, b.y});
    const rt::Point br = page.globalToLocal({b.right(), b.bottom()});
    const rt::Rect local{std::min(tl.x, br.x), std::min(tl.y, br.y), std::abs(br.x - tl.x),
                         std::abs(br.y - tl.y)};
    m_reveal.cover(local);
    if (m_spill.surface) m_spill.cover(local);
    rt::Clip* home = &page;
    page.on(*area, rt::EventType::PointerPress, "startScratch",
            [this, home, onPress = std::move(onPress)](const rt::Event& e) {
                press(home->globalToLocal({e.stageX, e.stageY}));
                if (onPress) onPress();
            });
    page.on(*area, rt::EventType::PointerMove, "scratch", [this, home](const rt::Event& e) {
        scratch(home->globalToLocal({e.stageX, e.stageY}));
    });
    page.on(*area, rt::EventType::PointerRelease, "stopScratch",
            [this](const rt::Event&) { release(); });
}

void ScratchReveal::press(rt::Point p)
{
    m_pressed = true;
    m_last = p;
}

void ScratchReveal::scratch(rt::Point p)
{
    if (!m_pressed || m_step <= 0) return;
    const double dx = p.x - m_last.x, dy = p.y - m_last.y;
    const double d = std::hypot(dx, dy);
    const double n = d / m_step;
    // Short moves add up: the last point stays until the pointer is a whole step away.
    if (!(n >= 1)) return;
    const long k = static_cast<long>(std::floor(n));
    const double sx = dx / d * m_step, sy = dy / d * m_step;
    const rt::Point from = m_last;
    for (long j = 1; j <= k; ++j) {
        const rt::Point c{from.x + sx * double(j), from.y + sy * double(j)};
        if (m_spill.surface) m_spill.paint(c);
        m_reveal.paint(c);
    }
    m_last = {from.x + sx * double(k), from.y + sy * double(k)};
}

void ScratchReveal::Layer::cover(const rt::Rect& area)
{
    const double reach = radius * kClodMost;
    gridOrigin = {area.x - reach, area.y - reach};
    gridW = int(std::ceil((area.w + 2 * reach) / kCell)) + 1;
    gridH = int(std::ceil((area.h + 2 * reach) / kCell)) + 1;
    painted.assign(size_t(gridW) * size_t(gridH), false);
}

void ScratchReveal::Layer::paint(rt::Point c)
{
    if (!surface) return;
    std::vector<rt::Point> outline = clod(c, radius);
    const bool covered = forCells(outline, [this](size_t cell) { return bool(painted[cell]); });
    if (covered) return;
    forCells(outline, [this](size_t cell) {
        painted[cell] = true;
        return true;
    });
    surface->graphics().fillPolygon(std::move(outline), 0x000000);
}

// Runs fn on the index of every grid cell whose centre lies in the outline; false as soon as fn
// does, or when the outline reaches past the grid.
template <class Fn>
bool ScratchReveal::Layer::forCells(const std::vector<rt::Point>& outline, Fn&& fn) const
{
    rt::ShapePrimitive shape;
    shape.kind = rt::ShapePrimitive::Kind::Polygon;
    shape.points = outline;
    const rt::Rect b = shape.bounds();
    const int y0 = int(std::floor((b.y - gridOrigin.y) / kCell));
    const int y1 = int(std::floor((b.bottom() - gridOrigin.y) / kCell));
    const int x0 = int(std::floor((b.x - gridOrigin.x) / kCell));
    const int x1 = int(std::floor((b.right() - gridOrigin.x) / kCell));
    if (x0 < 0 || y0 < 0 || x1 >= gridW || y1 >= gridH) return false;
    for (int cy = y0; cy <= y1; ++cy) {
        const double y = gridOrigin.y + (cy + 0.5) * kCell;
        for (int cx = x0; cx <= x1; ++cx) {
            if (!shape.contains({gridOrigin.x + (cx + 0.5) * kCell, y})) continue;
            if (!fn(size_t(cy) * size_t(gridW) + size_t(cx))) return false;
        }
    }
    return true;
}

}  // namespace stories
