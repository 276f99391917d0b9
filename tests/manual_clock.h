#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/net/curl_http.h"

namespace testing_net {

// A clock that only moves when the test moves it: a network limit of seconds then passes at
// the moment the test chooses, in no real time.
class ManualClock : public platform::HttpClock {
public:
    int64_t nowMs() const override
    {
        ++m_reads;
        return m_now.load();
    }
    void advance(int64_t ms) { m_now += ms; }
    // How often the clock was read: a worker reads it as a transfer starts, then at each look.
    size_t reads() const { return m_reads.load(); }

private:
    std::atomic<int64_t> m_now{0};
    mutable std::atomic<size_t> m_reads{0};
};

}  // namespace testing_net
