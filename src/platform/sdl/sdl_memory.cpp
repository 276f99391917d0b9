#include "platform/sdl/sdl_memory.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/named_thread.h"
#endif

namespace platform {

#ifndef __EMSCRIPTEN__
namespace {

// Smaller allocations are not worth a mapping of their own.
constexpr size_t kLarge = size_t(1) << 20;
// Mappings kept ready, each the size of the largest allocation served so far.
constexpr size_t kReady = 2;
// What the C library's heap grows by at least.
constexpr size_t kHeapStep = size_t(16) << 20;

struct Range {
    char* at;
    size_t length;
};

struct Warm {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<std::thread::id> owner;  // the drawing thread, read by every thread's allocations
    size_t size = 0;                     // of the mappings made ready; 0: none wanted
    std::vector<Range> ready;            // mapped in, waiting to be handed out
    std::vector<Range> letGo;            // for the helper to hand back to the system
    std::unordered_map<void*, size_t> inUse;  // handed out: the length of its mapping
};

// Never destroyed: SDL frees memory after the destructors that run at exit.
Warm& warm()
{
    static Warm* w = new Warm;
    return *w;
}

size_t pageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

// n bytes rounded up to whole pages.
size_t pages(size_t n)
{
    return (n + pageSize() - 1) / pageSize() * pageSize();
}

void helper()
{
    Warm& w = warm();
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&] { return !w.letGo.empty() || (w.size && w.ready.size() < kReady); });
        if (!w.letGo.empty()) {
            std::vector<Range> ranges;
            ranges.swap(w.letGo);
            lock.unlock();
            for (const Range& r : ranges) munmap(r.at, r.length);
            lock.lock();
            continue;
        }
        const size_t size = w.size;
        lock.unlock();
        // Its pages touched one by one rather than mapped in at once (MAP_POPULATE), which
        // would hold the process's mappings from the drawing thread's own faults till the end.
        void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED)
            for (size_t i = 0; i < size; i += pageSize()) static_cast<volatile char*>(at)[i] = 0;
        lock.lock();
        if (at == MAP_FAILED) {
            // No memory to spare: allocations go to the C library until a larger one is asked.
            w.size = 0;
        } else if (size != w.size) {
            w.letGo.push_back({static_cast<char*>(at), size});  // a larger size is wanted now
        } else {
            w.ready.push_back({static_cast<char*>(at), size});
        }
    }
}

// Whether an allocation of n bytes made on this thread is one served from ready mappings.
bool servedReady(size_t n)
{
    return n >= kLarge &&
           std::this_thread::get_id() == warm().owner.load(std::memory_order_acquire);
}

// A ready mapping of at least `length` bytes, else ready.end(); where the ready ones are too
// small for what is now asked, larger ones are made from now on. Called with the lock held.
std::vector<Range>::iterator readyFor(Warm& w, size_t length)
{
    const auto it = std::find_if(w.ready.begin(), w.ready.end(),
                                 [&](const Range& r) { return r.length >= length; });
    if (it == w.ready.end() && length > w.size) {
        w.letGo.insert(w.letGo.end(), w.ready.begin(), w.ready.end());
        w.ready.clear();
        w.size = length;
        w.wake.notify_one();
        return w.ready.end();
    }
    return it;
}

// A mapping made ready for n bytes on the drawing thread, else null.
void* fromReady(size_t n)
{
    if (!servedReady(n)) return nullptr;
    Warm& w = warm();
    const size_t length = pages(n);
    std::lock_guard lock(w.mutex);
    const auto it = readyFor(w, length);
    if (it == w.ready.end()) return nullptr;
    const Range r = *it;
    w.ready.erase(it);
    if (r.length > length) w.letGo.push_back({r.at + length, r.length - length});
    w.inUse.emplace(r.at, length);
    w.wake.notify_one();
    return r.at;
}

// The length of the mapping p was handed out from, else 0.
size_t inUse(void* p)
{
    Warm& w = warm();
    std::lock_guard lock(w.mutex);
    const auto it = w.inUse.find(p);
    return it == w.inUse.end() ? 0 : it->second;
}

void* SDLCALL warmMalloc(size_t n)
{
    if (void* p = fromReady(n)) return p;
    return std::malloc(n);
}

void* SDLCALL warmCalloc(size_t count, size_t size)
{
    // A fresh mapping is all zeros already.
    if (size == 0 || count <= SIZE_MAX / size)
        if (void* p = fromReady(count * size)) return p;
    return std::calloc(count, size);
}

void SDLCALL warmFree(void* p)
{
    if (!p) return;
    Warm& w = warm();
    {
        std::lock_guard lock(w.mutex);
        const auto it = w.inUse.find(p);
        if (it != w.inUse.end()) {
            w.letGo.push_back({static_cast<char*>(p), it->second});
            w.inUse.erase(it);
            w.wake.notify_one();
            return;
        }
    }
    std::free(p);
}

void* SDLCALL warmRealloc(void* p, size_t n)
{
    const size_t length = p ? inUse(p) : 0;
    if (!length) return std::realloc(p, n);
    void* q = warmMalloc(n);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(length, n));
    warmFree(p);
    return q;
}

}  // namespace

void warmLargeAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        warm().owner.store(std::this_thread::get_id(), std::memory_order_release);
        // Without its helper there is no memory made ready: SDL keeps the C library's.
        NamedThread thread;
        if (!thread.start("book-memory", 256 * 1024, helper)) return;
        thread.detach();
#if defined(__GLIBC__)
        // The C library grows its heap by a good step at a time, not by what each allocation
        // lacks: the textures of a few hundred kilobytes the drawing thread makes would
        // otherwise each grow it, and each growth waits for the process's mappings, which the
        // workers and the helper take in turn (a millisecond or two, many times a screen).
        mallopt(M_TOP_PAD, int(kHeapStep));
#endif
        // Memory SDL took before is freed by the C library, as these do for all they did not
        // hand out.
        SDL_SetMemoryFunctions(warmMalloc, warmCalloc, warmRealloc, warmFree);
    });
}

bool largeAllocationReady(size_t bytes)
{
    if (!servedReady(bytes)) return true;
    Warm& w = warm();
    // Room for what SDL adds to a surface's pixels to align them.
    const size_t length = pages(bytes) + pageSize();
    std::lock_guard lock(w.mutex);
    return readyFor(w, length) != w.ready.end();
}

size_t warmBytesInUse()
{
    Warm& w = warm();
    std::lock_guard lock(w.mutex);
    size_t bytes = 0;
    for (const auto& [at, length] : w.inUse) bytes += length;
    return bytes;
}

#else

void warmLargeAllocations() {}

bool largeAllocationReady(size_t)
{
    return true;
}

size_t warmBytesInUse()
{
    return 0;
}

#endif

}  // namespace platform
