#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"

namespace platform {

// Limits of one request: the network is never trusted to answer quickly, briefly or at all.
struct HttpLimits {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 4000;
    long maxRedirects = 3;
    size_t maxBodyBytes = 2 * 1024 * 1024;
    // Transfers that may run at once: a stalled one does not hold up the others.
    int workers = 3;
};

// HTTP GET through libcurl on a few worker threads. get() only queues; the transfer runs on a
// worker; its answer waits in a queue until pump() hands it to its callback on the book thread.
// A request the worker has not finished when the object goes is abandoned, never waited for
// longer than the transfer's own time limit.
class CurlHttp : public Http {
public:
    explicit CurlHttp(HttpLimits limits = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void get(const std::string& url, std::function<void(const HttpResponse&)> done) override;
    void get(const std::string& url, Prepare prepare,
             std::function<void(const HttpResponse&)> done) override;
    void pump() override;
    bool pending() const override;

    // Runs one transfer on the calling thread (what the worker does for each request).
    static HttpResponse fetch(const std::string& url, const HttpLimits& limits,
                              const std::function<bool()>& cancelled = {});

private:
    struct Job {
        std::string url;
        Prepare prepare;  // run by the worker on the answer
        std::function<void(const HttpResponse&)> done;
        HttpResponse response;
    };
    void work();

    HttpLimits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;      // waiting for the worker
    std::vector<std::shared_ptr<Job>> m_finished;  // waiting for pump()
    size_t m_inFlight = 0;                         // queued, running or finished, not delivered
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace platform
