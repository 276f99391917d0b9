/*
 * Keeps a list of one-shot calls and runs them in order of due time, then of scheduling, as
 * advanceTo() moves the clock. Timer builds on it: start() schedules a single firing, which tells
 * the listeners, and a nonzero m_id marks that firing as pending.
 */
#include "runtime/timer.h"

#include <algorithm>
#include <limits>

namespace rt {

Scheduler::~Scheduler()
{
    // What the callbacks hold may cancel other timers while it is freed: free it off the list.
    std::vector<Item> items = std::move(m_items);
    m_items.clear();
    items.clear();
}

Scheduler::Id Scheduler::after(double delayMs, std::function<void()> fn,
                               std::shared_ptr<void> keepAlive)
{
    const Id id = m_nextId++;
    m_items.push_back(
        {id, m_now + std::max(0.0, delayMs), m_seq++, std::move(fn), std::move(keepAlive)});
    return id;
}

void Scheduler::cancel(Id id)
{
    auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.id == id; });
    if (it == m_items.end()) return;
    // Moved out first, so that whatever the callback holds is freed after the erase, when its
    // destructor may safely change the list.
    Item gone = std::move(*it);
    m_items.erase(it);
}

bool Scheduler::pending(Id id) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const Item& i) { return i.id == id; });
}

double Scheduler::nextDue() const
{
    double due = std::numeric_limits<double>::infinity();
    for (const Item& i : m_items) due = std::min(due, i.due);
    return due;
}

void Scheduler::advanceTo(double t)
{
    t = std::max(t, m_now);
    for (;;) {
        auto next = m_items.end();
        // Searched afresh each round, because the callback just run may have added or cancelled
        // items.
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->due <= t && (next == m_items.end() || it->due < next->due ||
                                 (it->due == next->due && it->seq < next->seq)))
                next = it;
        if (next == m_items.end()) break;
        Item item = std::move(*next);
        m_items.erase(next);
        // The clock stands at the item's own due time during its call: a callback due at 20 that
        // asks for 20 more is due at 40, even when advancing to 100.
        m_now = std::max(m_now, item.due);
        item.fn();
    }
    m_now = t;
}

Timer::~Timer()
{
    if (running()) m_scheduler->cancel(m_id);
}

void Timer::addListener(const std::string& name, std::function<void()> fn,
                        std::weak_ptr<void> owner)
{
    m_listeners.add(name, std::move(fn), std::move(owner));
}

void Timer::removeListener(const std::string& name)
{
    m_listeners.remove(name);
}

void Timer::start(std::shared_ptr<void> keepAlive)
{
    if (m_id != 0 || m_schedulerAlive.expired()) return;
    // Held by the scheduled call when the timer is shared, so that it outlives its starter.
    std::shared_ptr<Timer> self = weak_from_this().lock();
    Timer* raw = this;
    m_id = m_scheduler->after(
        m_delay,
        [raw, self]() {
            // Cleared before the listeners run, so that one of them can start the timer again.
            raw->m_id = 0;
            ++raw->m_fired;
            raw->m_listeners.dispatch();
        },
        std::move(keepAlive));
}

void Timer::stop()
{
    if (!running()) return;
    const Scheduler::Id id = m_id;
    // Cleared before cancelling, since freeing the scheduled call may drop the last reference to
    // this timer.
    m_id = 0;
    m_scheduler->cancel(id);
}

}  // namespace rt
