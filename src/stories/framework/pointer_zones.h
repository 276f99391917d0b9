#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "book/scene.h"
#include "runtime/clip.h"

namespace stories {

// Zones that the pointer uncovers by being over them, pressed or not: on every tick the pointer's
// position is tested against the drawn shape of each zone still on the page, in table order; a
// zone that holds it is removed from the page, so it counts once, and onZone runs. When the last
// zone has gone, onAll runs and the test ends. Owned by its page.
class PointerZones {
public:
    void attach(book::Scene& page, std::span<const std::string_view> zones,
                const std::string& listener, std::function<void()> onZone,
                std::function<void()> onAll);

    int remaining() const { return static_cast<int>(m_zones.size()); }

private:
    void test();

    rt::Clip* m_page = nullptr;
    std::vector<std::weak_ptr<rt::Clip>> m_zones;
    std::string m_listener;
    std::function<void()> m_onZone, m_onAll;
};

}  // namespace stories
