#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/named_thread.h"

namespace platform {

// Limits of one request: the network is never trusted to answer quickly, briefly or at all.
struct HttpLimits {
    // Until the first connection is made; then the whole transfer has its own limit.
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 4000;
    long maxRedirects = 3;
    size_t maxBodyBytes = 2 * 1024 * 1024;
    // Transfers that may run at once: a stalled one does not hold up the others.
    int workers = 3;
};

// The time a request's limits are measured on. The window's is the system's steady clock;
// a test moves its own on, so that a limit of seconds passes in no time. Read on the workers.
class HttpClock {
public:
    virtual ~HttpClock() = default;
    // Milliseconds from any fixed moment, never going back.
    virtual int64_t nowMs() const = 0;
};

class SteadyHttpClock : public HttpClock {
public:
    int64_t nowMs() const override;
};

// HTTP GET through libcurl on a few worker threads. get() only queues; the transfer runs on a
// worker; its answer waits in a queue until pump() hands it to its callback on the book thread.
// A worker looks at the clock at least once a frame while its transfer waits for the network,
// and gives up when a limit has passed on it. A request still on its way when the object goes
// is cancelled at once and calls no one. Where no worker can start, every request is answered
// at once with an error: the book goes on without what the network would give.
class CurlHttp : public Http {
public:
    // Without a clock, the limits are measured in real time.
    explicit CurlHttp(HttpLimits limits = {}, const HttpClock* clock = nullptr);
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void get(const std::string& url, std::function<void(const HttpResponse&)> done) override;
    void get(const std::string& url, Prepare prepare,
             std::function<void(const HttpResponse&)> done) override;
    void pump() override;
    bool pending() const override;

private:
    struct Job {
        std::string url;
        Prepare prepare;  // run by the worker on the answer
        std::function<void(const HttpResponse&)> done;
        HttpResponse response;
    };
    void work(void* multi);
    // One transfer on the calling worker, through its own transfer set.
    HttpResponse fetch(void* multi, const std::string& url);
    bool stopping() const;

    HttpLimits m_limits;
    SteadyHttpClock m_steady;
    const HttpClock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;      // waiting for the worker
    std::vector<std::shared_ptr<Job>> m_finished;  // waiting for pump()
    size_t m_inFlight = 0;                         // queued, running or finished, not delivered
    bool m_stopping = false;
    std::vector<void*> m_multis;  // each worker's transfer set, woken when the client goes
    std::vector<NamedThread> m_workers;
};

}  // namespace platform
