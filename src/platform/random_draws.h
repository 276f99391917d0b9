#pragma once

#include <cstdint>
#include <random>

#include "platform/device.h"

namespace platform {

// Draws from a 64-bit Mersenne Twister: the same seed gives the same draws on every machine.
class SeededRandom : public Random {
public:
    explicit SeededRandom(uint64_t seed) : m_engine(seed) {}
    int below(int n) override
    {
        if (n <= 1) return 0;
        // Rejection keeps every value equally likely.
        const uint64_t limit = m_engine.max() - m_engine.max() % uint64_t(n);
        uint64_t v;
        do v = m_engine();
        while (v >= limit);
        return static_cast<int>(v % uint64_t(n));
    }

private:
    std::mt19937_64 m_engine;
};

}  // namespace platform
