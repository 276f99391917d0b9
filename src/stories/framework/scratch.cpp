#include "stories/framework/scratch.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace stories {

namespace {

constexpr double kCell = 2;  // side of a cell of the paint grid, in page pixels

}  // namespace

void ScratchReveal::attach(book::Scene& page, const ScratchField& field,
                           std::function<void()> onPress)
{
    m_radius = field.radius;
    m_step = field.step;
    m_pressed = false;
    m_last = {0, 0};
    m_surface = std::make_shared<rt::Clip>();
    m_surface->setName(std::string(field.surface));
    page.addChild(m_surface);
    if (rt::ClipPtr masked = page.get(field.masked)) masked->setMask(m_surface);

    rt::ClipPtr area = page.get(field.area);
    m_painted.clear();
    m_gridW = m_gridH = 0;
    if (!area) return;
    // The grid spans the area and a circle's reach around it, in page coordinates.
    const rt::Rect b = area->bounds();
    const rt::Point tl = page.globalToLocal({b.x, b.y});
    const rt::Point br = page.globalToLocal({b.right(), b.bottom()});
    m_gridOrigin = {std::min(tl.x, br.x) - m_radius, std::min(tl.y, br.y) - m_radius};
    m_gridW = int(std::ceil((std::abs(br.x - tl.x) + 2 * m_radius) / kCell)) + 1;
    m_gridH = int(std::ceil((std::abs(br.y - tl.y) + 2 * m_radius) / kCell)) + 1;
    m_painted.assign(size_t(m_gridW) * size_t(m_gridH), false);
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
    for (long j = 1; j <= k; ++j) paint({from.x + sx * double(j), from.y + sy * double(j)});
    m_last = {from.x + sx * double(k), from.y + sy * double(k)};
}

void ScratchReveal::paint(rt::Point c)
{
    if (!m_surface || covered(c)) return;
    m_surface->graphics().fillCircle(c.x, c.y, m_radius, 0x000000);
    markCovered(c);
}

// Runs fn on the index of every grid cell whose centre lies in the circle; false as soon as fn
// does, or when the circle reaches past the grid.
template <class Fn>
bool ScratchReveal::forCells(rt::Point c, Fn&& fn) const
{
    const double r = m_radius;
    const int y0 = int(std::floor((c.y - r - m_gridOrigin.y) / kCell));
    const int y1 = int(std::floor((c.y + r - m_gridOrigin.y) / kCell));
    const int x0 = int(std::floor((c.x - r - m_gridOrigin.x) / kCell));
    const int x1 = int(std::floor((c.x + r - m_gridOrigin.x) / kCell));
    if (x0 < 0 || y0 < 0 || x1 >= m_gridW || y1 >= m_gridH) return false;
    for (int cy = y0; cy <= y1; ++cy) {
        const double dy = m_gridOrigin.y + (cy + 0.5) * kCell - c.y;
        for (int cx = x0; cx <= x1; ++cx) {
            const double dx = m_gridOrigin.x + (cx + 0.5) * kCell - c.x;
            if (dx * dx + dy * dy > r * r) continue;
            if (!fn(size_t(cy) * size_t(m_gridW) + size_t(cx))) return false;
        }
    }
    return true;
}

bool ScratchReveal::covered(rt::Point c) const
{
    return forCells(c, [this](size_t cell) { return bool(m_painted[cell]); });
}

void ScratchReveal::markCovered(rt::Point c)
{
    forCells(c, [this](size_t cell) {
        m_painted[cell] = true;
        return true;
    });
}

}  // namespace stories
