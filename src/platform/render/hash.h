#pragma once

#include <cstdint>
#include <cstring>

namespace platform {

// FNV-1a over 64-bit words: what the renderer hashes drawings, shapes and raster keys with.
struct Hash {
    uint64_t value = 1469598103934665603ull;

    void mix(uint64_t v) { value = (value ^ v) * 1099511628211ull; }
    void mixDouble(double d)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        mix(bits);
    }
};

}  // namespace platform
