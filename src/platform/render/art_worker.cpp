#include "platform/render/art_worker.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

namespace platform {

namespace {

// Whether every pixel of an ARGB8888 surface is fully opaque.
bool opaque(SDL_Surface* argb)
{
    if (!argb || SDL_MUSTLOCK(argb)) return false;
    uint32_t all = 0xff000000;
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) all &= row[x];
        if ((all >> 24) != 0xff) return false;
    }
    return true;
}

Raster withFacts(Raster r)
{
    r.opaque = r.part.w == r.w && r.part.h == r.h && opaque(r.surface);
    if (!r.opaque && r.surface && r.surface->w * r.surface->h >= kBlockMapArea)
        r.blocks = blockMapOf(r.surface);
    return r;
}

Raster cutToArt(SDL_Surface* s)
{
    Raster out;
    out.surface = s;
    out.part = {0, 0, s ? s->w : 0, s ? s->h : 0};
    out.w = out.part.w;
    out.h = out.part.h;
    if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s)) return out;
    int left = s->w, right = -1, top = s->h, bottom = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            size_t(y) * s->pitch);
        int x0 = 0;
        while (x0 < s->w && (row[x0] >> 24) == 0) ++x0;
        if (x0 == s->w) continue;
        int x1 = s->w - 1;
        while ((row[x1] >> 24) == 0) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = y;
    }
    SDL_Rect part{0, 0, 1, 1};
    if (right >= 0) {
        part.x = std::max(0, left - 1);
        part.y = std::max(0, top - 1);
        part.w = std::min(s->w, right + 2) - part.x;
        part.h = std::min(s->h, bottom + 2) - part.y;
    }
    // A cut costs a copy of what is kept: worth it where a good share goes.
    if (double(part.w) * part.h > 0.85 * double(s->w) * s->h) return out;
    SDL_Surface* cut =
        SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!cut) return out;
    if (right >= 0)
        for (int y = 0; y < part.h; ++y)
            std::memcpy(static_cast<uint8_t*>(cut->pixels) + size_t(y) * cut->pitch,
                        static_cast<const uint8_t*>(s->pixels) + size_t(part.y + y) * s->pitch +
                            size_t(part.x) * 4,
                        size_t(part.w) * 4);
    else
        std::memset(cut->pixels, 0, size_t(cut->pitch) * cut->h);
    SDL_FreeSurface(s);
    out.surface = cut;
    out.part = part;
    return out;
}

}  // namespace

Raster trimmed(SDL_Surface* s)
{
    return withFacts(cutToArt(s));
}

#ifndef __EMSCRIPTEN__

bool ArtWorker::available()
{
    return true;
}

ArtWorker::ArtWorker(unsigned most)
{
    // Leave a core to the book and the audio.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const unsigned n = std::clamp(cores - 1, 1u, std::max(most, 1u));
    for (unsigned i = 0; i < n && most > 0; ++i) {
        const std::string name = "kelmo-art-" + std::to_string(i + 1);
        NamedThread t;
        // No thread to spare (a limit on memory or threads): those started do the work.
        if (!t.start(name.c_str(), kStackBytes, [this] { work(); })) break;
        m_threads.push_back(std::move(t));
    }
    // Each is running, its name given, once it has said so.
    std::unique_lock lock(m_mutex);
    m_started.wait(lock, [this] { return m_running == m_threads.size(); });
}

ArtWorker::~ArtWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (NamedThread& t : m_threads) t.join();
    for (auto& r : m_done)
        if (r.raster.surface) SDL_FreeSurface(r.raster.surface);
}

void ArtWorker::work()
{
    // Art made ahead gives way to the frame being drawn.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
    std::unique_lock lock(m_mutex);
    ++m_running;
    m_started.notify_all();
    while (true) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit) return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        make(std::move(job), lock);
    }
}

void ArtWorker::make(Job job, std::unique_lock<std::mutex>& lock)
{
    // A job there is no memory for is dropped as if never asked for: drawing makes its art
    // again, where a frame short of memory is skipped rather than the book stopped.
    try {
        m_inHand.insert(job.key);
    } catch (const std::bad_alloc&) {
        return;
    }
    lock.unlock();
    Raster raster;
    bool made = true;
    try {
        raster = trimmed(job.make());
    } catch (const std::bad_alloc&) {
        made = false;
    }
    lock.lock();
    m_inHand.erase(job.key);
    if (!made) return;
    try {
        m_doneKeys.insert(job.key);
        m_done.push_back({job.key, raster});
    } catch (const std::bad_alloc&) {
        m_doneKeys.erase(job.key);
        if (raster.surface) SDL_FreeSurface(raster.surface);
    }
}

bool ArtWorker::runOne()
{
    std::unique_lock lock(m_mutex);
    if (m_queue.empty()) return false;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    make(std::move(job), lock);
    return true;
}

void ArtWorker::request(const RasterKey& key, std::shared_ptr<const std::string> svg)
{
    queue({key, [svg = std::move(svg), w = key.w, h = key.h, flip = key.flip] {
               return rasteriseSvg(*svg, w, h, flip);
           }});
}

void ArtWorker::request(const RasterKey& key, std::function<std::string()> make)
{
    queue({key, [make = std::move(make), w = key.w, h = key.h, flip = key.flip] {
               return rasteriseSvg(make(), w, h, flip);
           }});
}

void ArtWorker::requestRaster(const RasterKey& key, std::function<SDL_Surface*()> raster)
{
    queue({key, std::move(raster)});
}

void ArtWorker::queue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_inHand.count(job.key) || m_doneKeys.count(job.key)) return;
        for (const auto& j : m_queue)
            if (j.key == job.key) return;
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
    if (inlineOnly() && m_timeLeft && m_timeLeft()) runOne();
}

void ArtWorker::keepOnly(const RasterKeys& wanted)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [&](const Job& j) { return !wanted.count(j.key); });
}

bool ArtWorker::pending(const RasterKey& key) const
{
    std::lock_guard lock(m_mutex);
    if (m_inHand.count(key) || m_doneKeys.count(key)) return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const Job& j) { return j.key == key; });
}

bool ArtWorker::begun(const RasterKey& key) const
{
    std::lock_guard lock(m_mutex);
    return m_inHand.count(key) || m_doneKeys.count(key);
}

Raster ArtWorker::take(const RasterKey& key, bool& known)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [&](const Job& j) { return j.key == key; });
    known = m_doneKeys.count(key) > 0;
    if (!known) return {};
    m_doneKeys.erase(key);
    auto it =
        std::find_if(m_done.begin(), m_done.end(), [&](const Result& r) { return r.key == key; });
    const Raster raster = it->raster;
    m_done.erase(it);
    return raster;
}

std::vector<ArtWorker::Result> ArtWorker::collect(size_t maxPixels, bool oneLarger)
{
    std::vector<Result> out;
    std::lock_guard lock(m_mutex);
    size_t pixels = 0;
    while (!m_done.empty()) {
        const Result& r = m_done.front();
        const SDL_Surface* s = r.raster.surface;
        const size_t area = s ? size_t(s->w) * s->h : 0;
        if (pixels + area > maxPixels && !(oneLarger && out.empty() && area > maxPixels)) break;
        pixels += area;
        m_doneKeys.erase(r.key);
        out.push_back(r);
        m_done.pop_front();
    }
    return out;
}

#else

bool ArtWorker::available()
{
    return false;
}
ArtWorker::ArtWorker(unsigned) {}
bool ArtWorker::runOne()
{
    return false;
}
ArtWorker::~ArtWorker() = default;
void ArtWorker::request(const RasterKey&, std::shared_ptr<const std::string>) {}
void ArtWorker::request(const RasterKey&, std::function<std::string()>) {}
void ArtWorker::requestRaster(const RasterKey&, std::function<SDL_Surface*()>) {}
void ArtWorker::keepOnly(const RasterKeys&) {}
bool ArtWorker::pending(const RasterKey&) const
{
    return false;
}
bool ArtWorker::begun(const RasterKey&) const
{
    return false;
}
Raster ArtWorker::take(const RasterKey&, bool& known)
{
    known = false;
    return {};
}
std::vector<ArtWorker::Result> ArtWorker::collect(size_t, bool)
{
    return {};
}

#endif

}  // namespace platform
