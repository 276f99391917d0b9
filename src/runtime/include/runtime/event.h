#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class Clip;

enum class EventType {
    TouchBegin,
    TouchEnd,
    TouchTap,
    Click,
    PointerPress,
    PointerMove,
    PointerRelease,
    EnterFrame,  // the frame tick
};

const char* eventTypeName(EventType t);

struct Event {
    EventType type = EventType::Click;
    Clip* target = nullptr;         // the clip that was hit (the tick's own target for EnterFrame)
    Clip* currentTarget = nullptr;  // the clip whose listener runs now
    int touchId = 0;
    double stageX = 0, stageY = 0;
    double localX = 0, localY = 0;  // the point in currentTarget's coordinates
};

using Handler = std::function<void(const Event&)>;

// A list of named handlers. The same name added twice is kept once; removal only marks, and the
// marked entries are swept when no dispatch is running, so a handler may remove itself or others.
// A handler with an owner is skipped and dropped once that owner has gone.
template <class Fn>
class NamedList {
public:
    struct Entry {
        std::string name;
        Fn fn;
        std::weak_ptr<void> owner;
        bool hasOwner = false;
        bool removed = false;
    };

    // Returns false when the name was already there (nothing is added).
    bool add(const std::string& name, Fn fn, std::weak_ptr<void> owner = {})
    {
        for (auto& e : m_entries)
            if (!e.removed && e.name == name) return false;
        const bool hasOwner = !owner.expired();
        m_entries.push_back({name, std::move(fn), std::move(owner), hasOwner, false});
        return true;
    }
    bool remove(const std::string& name)
    {
        for (auto& e : m_entries)
            if (!e.removed && e.name == name) {
                e.removed = true;
                sweep();
                return true;
            }
        return false;
    }
    void clear()
    {
        for (auto& e : m_entries) e.removed = true;
        sweep();
    }
    bool has(const std::string& name) const
    {
        for (auto& e : m_entries)
            if (!e.removed && e.name == name) return true;
        return false;
    }
    size_t size() const
    {
        size_t n = 0;
        for (auto& e : m_entries)
            if (!e.removed && !(e.hasOwner && e.owner.expired())) ++n;
        return n;
    }
    bool empty() const { return size() == 0; }

    // Calls every handler present when the dispatch starts, in the order added; entries added
    // during the dispatch first run on the next one.
    template <class... Args>
    void dispatch(Args&&... args)
    {
        ++m_depth;
        const size_t n = m_entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (m_entries[i].removed) continue;
            std::shared_ptr<void> keep;
            if (m_entries[i].hasOwner) {
                keep = m_entries[i].owner.lock();
                if (!keep) {
                    m_entries[i].removed = true;
                    continue;
                }
            }
            Fn fn = m_entries[i].fn;  // a copy: the handler may remove its own entry
            fn(std::forward<Args>(args)...);
        }
        --m_depth;
        sweep();
    }

private:
    void sweep()
    {
        if (m_depth > 0) return;
        std::erase_if(m_entries, [](const Entry& e) {
            return e.removed || (e.hasOwner && e.owner.expired());
        });
    }

    std::vector<Entry> m_entries;
    int m_depth = 0;
};

}  // namespace rt
