/*
 * Tests the pointer against a shrinking list of weakly held clips on each tick. attach() fills the
 * list and adds a handler that captures this object, which must therefore neither move nor go away
 * while the page can still call it. test() empties the list, then detaches itself and reports.
 */
#include "stories/framework/pointer_zones.h"

#include <algorithm>

#include "runtime/stage.h"

namespace stories {

void PointerZones::attach(book::Scene& page, std::span<const std::string_view> zones,
                          const std::string& listener, std::function<void()> onZone,
                          std::function<void()> onAll)
{
    m_page = &page;
    m_zones.clear();
    for (std::string_view name : zones)
        if (rt::ClipPtr z = page.get(name)) m_zones.push_back(z);
    m_listener = listener;
    m_onZone = std::move(onZone);
    m_onAll = std::move(onAll);
    page.on(page, rt::EventType::EnterFrame, listener, [this](const rt::Event&) { test(); });
}

void PointerZones::test()
{
    rt::Stage* stage = m_page->stage();
    if (!stage) return;
    const rt::Point p = stage->pointer();
    // The index moves on only after a miss, because erasing shifts the next zone into the same
    // place.
    for (size_t n = 0; n < m_zones.size();) {
        rt::ClipPtr zone = m_zones[n].lock();
        // A zone removed or re-parented elsewhere leaves the list without onZone, yet still brings
        // the end nearer.
        if (!zone || zone->parent() != m_page) {
            m_zones.erase(m_zones.begin() + long(n));  // gone some other way: out of the test
            continue;
        }
        if (!zone->hitTestPoint(p.x, p.y)) {
            ++n;
            continue;
        }
        m_zones.erase(m_zones.begin() + long(n));
        m_page->removeChild(zone);
        if (m_onZone) m_onZone();
    }
    // A list that was empty from the start gets here on the first tick with a stage, and onAll
    // runs then.
    if (!m_zones.empty()) return;
    m_page->removeEventListener(rt::EventType::EnterFrame, m_listener);
    if (m_onAll) m_onAll();
}

}  // namespace stories
