#include "platform/sdl/sdl_memory.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMB = size_t(1) << 20;

// Until the helper has a mapping ready for what SDL is about to ask (five seconds at most).
// The first large allocation only tells it the size: it goes to the C library.
void* readyAllocation(size_t n)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const size_t before = platform::warmBytesInUse();
        void* p = SDL_malloc(n);
        if (platform::warmBytesInUse() > before || std::chrono::steady_clock::now() > until)
            return p;
        SDL_free(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Each test runs in a process of its own: the memory functions stay SDL's for the process.
TEST(SdlMemoryTest, LargeAllocationsOnTheDrawingThreadComeReadyAndGoBack)
{
    platform::warmLargeAllocations();
    platform::warmLargeAllocations();  // once is enough; again changes nothing
    void* big = readyAllocation(8 * kMB);
    ASSERT_NE(big, nullptr);
    const size_t held = platform::warmBytesInUse();
    ASSERT_GE(held, 8 * kMB) << "served from a mapping made ready";

    // What SDL makes of it: a surface as large, all zeros as SDL leaves a new one.
    SDL_free(big);
    EXPECT_EQ(platform::warmBytesInUse(), 0u) << "freed, it goes back";
    SDL_Surface* surface = nullptr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (platform::warmBytesInUse() == 0 && std::chrono::steady_clock::now() < until) {
        if (surface) SDL_FreeSurface(surface);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1400, 1400, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
    }
    EXPECT_GT(platform::warmBytesInUse(), 0u);
    const auto* px = static_cast<const uint32_t*>(surface->pixels);
    size_t set = 0;
    for (int i = 0; i < surface->w * surface->h; ++i) set += px[i] != 0;
    EXPECT_EQ(set, 0u);
    SDL_memset(surface->pixels, 0x5a, size_t(surface->pitch) * surface->h);
    SDL_FreeSurface(surface);
    EXPECT_EQ(platform::warmBytesInUse(), 0u);

    // Small ones, and large ones of another thread, go to the C library.
    void* small = SDL_malloc(1000);
    EXPECT_EQ(platform::warmBytesInUse(), 0u);
    void* other = nullptr;
    std::thread([&] { other = SDL_malloc(8 * kMB); }).join();
    EXPECT_EQ(platform::warmBytesInUse(), 0u);
    SDL_free(other);
    SDL_free(small);
}

TEST(SdlMemoryTest, ReallocatedMemoryKeepsWhatItHeldWhereverItComesFrom)
{
    platform::warmLargeAllocations();
    auto* p = static_cast<uint8_t*>(readyAllocation(2 * kMB));
    ASSERT_NE(p, nullptr);
    ASSERT_GT(platform::warmBytesInUse(), 0u);
    size_t valid = 2 * kMB;
    for (size_t i = 0; i < valid; ++i) p[i] = uint8_t(i * 7);
    // Grown past the size made ready, shrunk to a small one, grown large again.
    for (const size_t size : {3 * kMB, size_t(4000), 12 * kMB}) {
        p = static_cast<uint8_t*>(SDL_realloc(p, size));
        ASSERT_NE(p, nullptr) << size;
        size_t wrong = 0;
        for (size_t i = 0; i < std::min(valid, size); ++i) wrong += p[i] != uint8_t(i * 7);
        EXPECT_EQ(wrong, 0u) << "grown or shrunk to " << size;
        for (size_t i = 0; i < size; ++i) p[i] = uint8_t(i * 7);
        valid = size;
    }
    SDL_free(p);
    EXPECT_EQ(platform::warmBytesInUse(), 0u);
    // Memory made zero by calloc, served ready or not.
    for (int round = 0; round < 2; ++round) {
        auto* z = static_cast<uint8_t*>(SDL_calloc(3, kMB));
        ASSERT_NE(z, nullptr);
        size_t set = 0;
        for (size_t i = 0; i < 3 * kMB; ++i) set += z[i] != 0;
        EXPECT_EQ(set, 0u);
        std::memset(z, 1, 3 * kMB);
        SDL_free(z);
    }
}

// Work that can wait a frame asks first whether its allocation would come ready: the first time
// a size is asked, it would not, and the helper makes that size ready; a surface of that size
// then comes from it.
TEST(SdlMemoryTest, ASizeAskedAheadIsMadeReady)
{
    EXPECT_TRUE(platform::largeAllocationReady(16 * kMB)) << "nothing made ready: nothing to wait for";
    platform::warmLargeAllocations();
    EXPECT_TRUE(platform::largeAllocationReady(1000)) << "small ones are never made ready";
    bool otherThread = false;
    std::thread([&] { otherThread = platform::largeAllocationReady(16 * kMB); }).join();
    EXPECT_TRUE(otherThread) << "another thread's go to the C library";
    EXPECT_FALSE(platform::largeAllocationReady(16 * kMB)) << "a size none asked for yet";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!platform::largeAllocationReady(16 * kMB) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(platform::largeAllocationReady(16 * kMB));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2048, 2048, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(platform::warmBytesInUse(), 16 * kMB) << "the surface's pixels came ready";
    SDL_FreeSurface(s);
}

}  // namespace
