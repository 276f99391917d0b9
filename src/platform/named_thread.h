#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// A thread of the book's own: named (as `ps -L` and a debugger show it), with a stack of the size
// its work needs rather than the system's default of many megabytes, and started only when the
// system can give one. A thread that cannot start is no exception: start() says false, and its
// owner does the work with fewer threads, or on its own.
class NamedThread {
public:
    NamedThread() = default;
    ~NamedThread() { join(); }
    NamedThread(const NamedThread&) = delete;
    NamedThread& operator=(const NamedThread&) = delete;
    NamedThread(NamedThread&& other) noexcept : m_thread(other.m_thread), m_started(other.m_started)
    {
        other.m_started = false;
    }

    // `name` at most 15 characters (the system's limit).
    bool start(const char* name, size_t stackBytes, std::function<void()> body)
    {
        if (m_started) return false;
        std::unique_ptr<Start> start;
        try {
            start = std::make_unique<Start>(Start{name, std::move(body)});
        } catch (const std::bad_alloc&) {
            return false;
        }
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return false;
        pthread_attr_setstacksize(&attr, stackBytes);
        const bool started = pthread_create(&m_thread, &attr, &NamedThread::run, start.get()) == 0;
        pthread_attr_destroy(&attr);
        if (!started) return false;
        start.release();  // the thread's now
        m_started = true;
        return true;
    }
    bool joinable() const { return m_started; }
    // For a thread that runs as long as the process.
    void detach()
    {
        if (!m_started) return;
        pthread_detach(m_thread);
        m_started = false;
    }
    void join()
    {
        if (!m_started) return;
        pthread_join(m_thread, nullptr);
        m_started = false;
    }

private:
    struct Start {
        std::string name;
        std::function<void()> body;
    };
    static void* run(void* arg)
    {
        const std::unique_ptr<Start> start(static_cast<Start*>(arg));
#ifndef __EMSCRIPTEN__
        pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
#endif
        start->body();
        return nullptr;
    }

    pthread_t m_thread{};
    bool m_started = false;
};

}  // namespace platform
