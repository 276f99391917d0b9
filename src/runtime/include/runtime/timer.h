#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "event.h"

namespace rt {

// Book-time callbacks. Whatever is scheduled holds what it will call (and, through keepAlive,
// whoever started it) until it has run or been cancelled.
class Scheduler {
public:
    using Id = uint64_t;

    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    double now() const { return m_now; }
    // Runs fn at now() + delayMs (at the earliest on the next runDue). Ties run in order.
    Id after(double delayMs, std::function<void()> fn, std::shared_ptr<void> keepAlive = {});
    void cancel(Id id);
    bool pending(Id id) const;
    size_t pendingCount() const { return m_items.size(); }
    // Due time of the earliest pending callback, or +infinity.
    double nextDue() const;
    // Moves book time to t (never backwards) and runs every callback due by then, in due order;
    // a callback scheduled while running with a due time <= t runs in the same call.
    void advanceTo(double t);
    // Expires with the scheduler: a timer that outlives it (its clip held by a sound after the
    // stage has gone) then knows there is nothing left to call.
    std::weak_ptr<void> lifetime() const { return m_alive; }

private:
    struct Item {
        Id id;
        double due;
        uint64_t seq;
        std::function<void()> fn;
        std::shared_ptr<void> keepAlive;
    };
    std::vector<Item> m_items;
    double m_now = 0;
    Id m_nextId = 1;
    uint64_t m_seq = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// A one-shot timer with a delay in milliseconds of book time, and named listeners on its
// completion. While it runs it keeps its starter alive (start's keepAlive); after firing or a
// stop it lets go, and its listeners stay attached for a later start.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    Timer(Scheduler& scheduler, double delayMs)
        : m_scheduler(&scheduler), m_schedulerAlive(scheduler.lifetime()), m_delay(delayMs)
    {
    }
    ~Timer();

    double delay() const { return m_delay; }
    void addListener(const std::string& name, std::function<void()> fn,
                     std::weak_ptr<void> owner = {});
    void removeListener(const std::string& name);
    // Starts (or restarts) the countdown. Does nothing while it already runs.
    void start(std::shared_ptr<void> keepAlive = {});
    void stop();
    bool running() const { return m_id != 0 && !m_schedulerAlive.expired(); }
    int fireCount() const { return m_fired; }

private:
    Scheduler* m_scheduler;
    std::weak_ptr<void> m_schedulerAlive;
    double m_delay;
    Scheduler::Id m_id = 0;
    int m_fired = 0;
    NamedList<std::function<void()>> m_listeners;
};

}  // namespace rt
