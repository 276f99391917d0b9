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

// The one list of named handlers that every listener of the runtime and the book lives in:
// clip events, frame ticks, the accelerometer, timers and sound completions. A name is kept once
// per scope (the clip a handler is attached to; none for a clip's own list). Removal only marks,
// and the marked entries are swept when no dispatch is running, so a handler may remove itself or
// others. An entry may be anchored (to the clip it belongs to) and owned (by the scene that
// attached it): it is skipped and dropped once either has gone. It may also keep something alive
// until it is removed or fired.
template <class Fn>
class NamedList {
public:
    struct Entry {
        const void* scope = nullptr;
        std::string name;
        Fn fn;
        std::weak_ptr<void> owner;
        std::weak_ptr<void> anchor;
        std::shared_ptr<void> keep;
        bool hasOwner = false;
        bool hasAnchor = false;
        bool removed = false;

        bool live() const
        {
            return !removed && !(hasOwner && owner.expired()) && !(hasAnchor && anchor.expired());
        }
    };

    // Returns false when the name was already there (nothing is added).
    bool add(const std::string& name, Fn fn, std::weak_ptr<void> owner = {})
    {
        Entry e;
        e.name = name;
        e.fn = std::move(fn);
        e.owner = std::move(owner);
        return add(std::move(e));
    }
    // A handler of one scope, anchored to what it belongs to (it goes with it).
    bool add(const void* scope, std::weak_ptr<void> anchor, const std::string& name, Fn fn,
             std::weak_ptr<void> owner = {})
    {
        Entry e;
        e.scope = scope;
        e.name = name;
        e.fn = std::move(fn);
        e.owner = std::move(owner);
        e.anchor = std::move(anchor);
        e.hasAnchor = true;
        return add(std::move(e));
    }
    // A handler that keeps its holder alive until it has run once or been removed.
    bool addKeeping(const std::string& name, Fn fn, std::shared_ptr<void> keep)
    {
        Entry e;
        e.name = name;
        e.fn = std::move(fn);
        e.keep = std::move(keep);
        return add(std::move(e));
    }

    bool remove(const std::string& name, const void* scope = nullptr)
    {
        bool found = false;
        for (auto& e : m_entries)
            if (!e.removed && e.scope == scope && e.name == name) {
                found = found || e.live();
                e.removed = true;
                e.keep.reset();
            }
        sweep();
        return found;
    }
    // Drops every handler whose scope the predicate names.
    template <class Pred>
    void removeScopes(Pred&& gone)
    {
        for (auto& e : m_entries)
            if (gone(e.scope)) {
                e.removed = true;
                e.keep.reset();
            }
        sweep();
    }
    void clear()
    {
        for (auto& e : m_entries) {
            e.removed = true;
            e.keep.reset();
        }
        sweep();
    }
    bool has(const std::string& name, const void* scope = nullptr) const
    {
        for (auto& e : m_entries)
            if (e.live() && e.scope == scope && e.name == name) return true;
        return false;
    }
    // Live handlers, of all scopes.
    size_t size() const
    {
        size_t n = 0;
        for (auto& e : m_entries)
            if (e.live()) ++n;
        return n;
    }
    // Live handlers of one scope.
    size_t count(const void* scope) const
    {
        size_t n = 0;
        for (auto& e : m_entries)
            if (e.live() && e.scope == scope) ++n;
        return n;
    }
    bool empty() const { return size() == 0; }

    // Calls every handler present when the dispatch starts, in the order added; entries added
    // during the dispatch first run on the next one.
    template <class... Args>
    void dispatch(Args&&... args)
    {
        each([&](const std::shared_ptr<void>&, Fn& fn) { fn(std::forward<Args>(args)...); });
    }
    // As dispatch, handing each call the entry's anchor (alive for the call) and its handler.
    template <class Call>
    void each(Call&& call)
    {
        ++m_depth;
        const size_t n = m_entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (m_entries[i].removed) continue;
            std::shared_ptr<void> owner, anchor;
            if (m_entries[i].hasOwner) owner = m_entries[i].owner.lock();
            if (m_entries[i].hasAnchor) anchor = m_entries[i].anchor.lock();
            if ((m_entries[i].hasOwner && !owner) || (m_entries[i].hasAnchor && !anchor)) {
                m_entries[i].removed = true;
                continue;
            }
            Fn fn = m_entries[i].fn;  // a copy: the handler may remove its entry or add others
            call(anchor, fn);
        }
        --m_depth;
        sweep();
    }
    // Takes every entry out, then calls each once: a completion, delivered a single time, that
    // its listeners may react to by adding or removing others.
    template <class... Args>
    void fireOnce(Args&&... args)
    {
        std::vector<Entry> entries = std::move(m_entries);
        m_entries.clear();
        for (auto& e : entries)
            if (e.live()) e.fn(std::forward<Args>(args)...);
    }

private:
    bool add(Entry e)
    {
        for (auto& x : m_entries)
            if (x.live() && x.scope == e.scope && x.name == e.name) return false;
        e.hasOwner = !e.owner.expired();
        if (e.hasAnchor && e.anchor.expired()) return false;
        m_entries.push_back(std::move(e));
        return true;
    }
    void sweep()
    {
        if (m_depth > 0) return;
        std::erase_if(m_entries, [](const Entry& e) { return !e.live(); });
    }

    std::vector<Entry> m_entries;
    int m_depth = 0;
};

}  // namespace rt
