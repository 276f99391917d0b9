#include "stories/framework/scratch.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace stories {

namespace {

constexpr double kCell = 4;  // side of a cell of the coverage grid, in page pixels

uint64_t cellKey(long cx, long cy)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) |
           static_cast<uint32_t>(cy);
}

}  // namespace

void ScratchReveal::attach(rt::Clip& page, const ScratchSpec& spec, std::function<void()> onPress)
{
    m_radius = spec.radius;
    m_step = spec.step;
    m_pressed = false;
    m_last = {0, 0};
    m_cells.clear();
    m_surface = std::make_shared<rt::Clip>();
    m_surface->setName(std::string(spec.surface));
    page.addChild(m_surface);
    if (rt::ClipPtr masked = page.get(spec.masked)) masked->setMask(m_surface);

    rt::ClipPtr area = page.get(spec.area);
    if (!area) return;
    const std::weak_ptr<void> owner = page.weak_from_this();
    rt::Clip* home = &page;
    area->addEventListener(
        rt::EventType::PointerPress, "startScratch",
        [this, home, onPress = std::move(onPress)](const rt::Event& e) {
            press(home->globalToLocal({e.stageX, e.stageY}));
            if (onPress) onPress();
        },
        owner);
    area->addEventListener(
        rt::EventType::PointerMove, "scratch",
        [this, home](const rt::Event& e) { scratch(home->globalToLocal({e.stageX, e.stageY})); },
        owner);
    area->addEventListener(
        rt::EventType::PointerRelease, "stopScratch", [this](const rt::Event&) { release(); },
        owner);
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

bool ScratchReveal::covered(rt::Point c) const
{
    const double r = m_radius;
    for (long cy = long(std::floor((c.y - r) / kCell)); cy <= long(std::floor((c.y + r) / kCell));
         ++cy)
        for (long cx = long(std::floor((c.x - r) / kCell));
             cx <= long(std::floor((c.x + r) / kCell)); ++cx) {
            // The point of the cell nearest the centre: the cell meets the disc when it is inside.
            const double nx = std::clamp(c.x, cx * kCell, (cx + 1) * kCell);
            const double ny = std::clamp(c.y, cy * kCell, (cy + 1) * kCell);
            if (std::hypot(nx - c.x, ny - c.y) >= r) continue;
            if (!m_cells.count(cellKey(cx, cy))) return false;
        }
    return true;
}

void ScratchReveal::markCovered(rt::Point c)
{
    const double r = m_radius;
    for (long cy = long(std::floor((c.y - r) / kCell)); cy <= long(std::floor((c.y + r) / kCell));
         ++cy)
        for (long cx = long(std::floor((c.x - r) / kCell));
             cx <= long(std::floor((c.x + r) / kCell)); ++cx) {
            // A cell is covered when its farthest corner lies inside the circle.
            const double fx = std::max(std::abs(cx * kCell - c.x), std::abs((cx + 1) * kCell - c.x));
            const double fy = std::max(std::abs(cy * kCell - c.y), std::abs((cy + 1) * kCell - c.y));
            if (std::hypot(fx, fy) <= r) m_cells.insert(cellKey(cx, cy));
        }
}

}  // namespace stories
