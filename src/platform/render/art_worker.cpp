/*
 * Turns queued jobs into rasters cut to their visible art. A job's key moves from the queue to the
 * in-hand set while it is drawn, then to the finished list and its key set, and leaves through
 * take() or collect(). One mutex guards all of these and is released while art is drawn. Threads
 * loop in work(); with no threads, runOne() does the same on the caller's thread and may spread a
 * large document over several calls, its half-drawn state kept in m_banded.
 */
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
    // The pixels are ANDed together, so the top byte stays 0xff only if every alpha was 0xff: a
    // single 0xfe leaves 0xfe. Testing after each row ends the scan early on most see-through art.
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
    // A raster that was cut is not opaque even if its kept part is, since the area around that
    // part is clear.
    r.opaque = r.part.w == r.w && r.part.h == r.h && opaque(r.surface);
    if (!r.opaque && r.surface && r.surface->w * r.surface->h >= kBlockMapArea)
        r.blocks = blockMapOf(r.surface);
    return r;
}

// Owns s from here on: the result holds either s itself or a smaller copy, and s is freed only
// once the copy is complete. If the copy cannot be allocated, the whole raster is returned.
Raster cutToArt(SDL_Surface* s)
{
    Raster out;
    out.surface = s;
    out.part = {0, 0, s ? s->w : 0, s ? s->h : 0};
    out.w = out.part.w;
    out.h = out.part.h;
    if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s)) return out;
    // An inverted box: right is still -1 after the scan when no pixel is visible.
    int left = s->w, right = -1, top = s->h, bottom = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            size_t(y) * s->pitch);
        int x0 = 0;
        while (x0 < s->w && (row[x0] >> 24) == 0) ++x0;
        if (x0 == s->w) continue;
        // Needs no bounds test, as the visible pixel at x0 stops it.
        int x1 = s->w - 1;
        while ((row[x1] >> 24) == 0) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = y;
    }
    SDL_Rect part{0, 0, 1, 1};
    if (right >= 0) {
        // The clear margin is clamped to the raster. In a width of 100 with art in columns 10 to
        // 19, x is 9 and the width is min(100, 21) - 9 = 12; art starting at column 0 gets no
        // margin on that side.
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

ArtWorker::ArtWorker(unsigned most, size_t bandPixels) : m_bandPixels(bandPixels)
{
#ifdef __EMSCRIPTEN__
    // A page's build has no threads: its workers are the inline form.
    most = 0;
#endif
    // Leave a core to the book and the audio.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    // With 8 cores and most at 3 this gives 3, with 2 cores it gives 1. An unknown core count
    // reads as 0 and is raised to 2. When most is 0, n is still 1, and the loop's own test keeps
    // threads from starting.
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
        // Setting m_quit under the lock keeps a worker from missing the wake-up between testing
        // the condition and going to sleep.
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_queue.clear();
        dropBanded();
    }
    m_wake.notify_all();
    // Joined before the results are freed, because a worker in the middle of a job still adds its
    // raster to m_done.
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
        // Marks the key for the time the lock is released, so that queue() does not accept the
        // same raster twice.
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
    // The key goes from in hand to done within one hold of the lock, so other threads do not see
    // it missing from both. A null raster is recorded too, which tells take() that drawing failed.
    m_inHand.erase(job.key);
    if (!made) return;
    try {
        m_doneKeys.insert(job.key);
        m_done.push_back({job.key, raster});
    } catch (const std::bad_alloc&) {
        // The key is withdrawn with its result: take() looks up a key of m_doneKeys in m_done
        // without checking that it is there.
        m_doneKeys.erase(job.key);
        if (raster.surface) SDL_FreeSurface(raster.surface);
    }
}

bool ArtWorker::runOne()
{
    std::unique_lock lock(m_mutex);
    // A raster already begun is continued before another job is taken from the queue.
    if (!m_banded) {
        if (m_queue.empty()) return false;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        // With a band of 131072 pixels, 512 x 256 is still made whole and 512 x 257 goes in bands.
        // The key of a banded job stays in hand between calls.
        if (!job.document || m_bandPixels == 0 ||
            size_t(job.key.w) * size_t(job.key.h) <= m_bandPixels) {
            make(std::move(job), lock);
            return true;
        }
        m_inHand.insert(job.key);
        m_banded = std::make_unique<Banded>();
        m_banded->job = std::move(job);
    }
    band(lock);
    return true;
}

void ArtWorker::band(std::unique_lock<std::mutex>& lock)
{
    // Out of the lock, the job is this thread's alone: only this thread calls runOne().
    Banded& b = *m_banded;
    const int w = b.job.key.w, h = b.job.key.h;
    lock.unlock();
    Raster raster;
    bool dropped = false;
    try {
        if (b.next == 0) {
            b.svg = b.job.document();
            b.whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        }
        // At a width of 1024 and 131072 pixels a band has 128 rows, so a height of 300 takes 128,
        // 128 and 44. At least one row is drawn even when the raster is wider than the band, so
        // each call advances.
        const int rows = std::min(h - b.next, std::max(1, int(m_bandPixels / size_t(w))));
        SDL_Surface* part = b.whole ? rasteriseSvgRows(b.svg, w, h, b.next, rows) : nullptr;
        if (!part && b.next == 0) {
            // Not a document that can be drawn in bands, or no room for one: all of it now.
            if (b.whole) SDL_FreeSurface(b.whole);
            b.whole = nullptr;
            raster = trimmed(b.job.make());
            // Marks the job finished, so that the result is handed over below.
            b.next = h;
        } else if (part) {
            for (int y = 0; y < rows; ++y)
                std::memcpy(
                    static_cast<uint8_t*>(b.whole->pixels) + size_t(b.next + y) * b.whole->pitch,
                    static_cast<const uint8_t*>(part->pixels) + size_t(y) * part->pitch,
                    size_t(w) * 4);
            SDL_FreeSurface(part);
            b.next += rows;
            if (b.next >= h) {
                // Bands are drawn unmirrored and the flip waits for the last one, since it needs
                // the complete raster.
                flipSurface(b.whole, b.job.key.flip);
                SDL_Surface* whole = b.whole;
                // Cleared before trimmed() takes the surface, or dropBanded() would free it a
                // second time if memory runs out there.
                b.whole = nullptr;
                raster = trimmed(whole);
            }
        } else {
            dropped = true;
        }
    } catch (const std::bad_alloc&) {
        dropped = true;
    }
    lock.lock();
    // A band with no memory to draw it drops the job, as make() does: drawing makes the art.
    if (dropped) {
        dropBanded();
        return;
    }
    if (b.next < h) return;
    m_inHand.erase(b.job.key);
    // Copied because b refers to the object that the reset destroys.
    const RasterKey key = b.job.key;
    m_banded.reset();
    try {
        m_doneKeys.insert(key);
        m_done.push_back({key, raster});
    } catch (const std::bad_alloc&) {
        m_doneKeys.erase(key);
        if (raster.surface) SDL_FreeSurface(raster.surface);
    }
}

// Called with the lock held.
void ArtWorker::dropBanded()
{
    if (!m_banded) return;
    if (m_banded->whole) SDL_FreeSurface(m_banded->whole);
    m_inHand.erase(m_banded->job.key);
    m_banded.reset();
}

void ArtWorker::request(const RasterKey& key, std::shared_ptr<const std::string> svg)
{
    request(key, [svg = std::move(svg)] { return *svg; });
}

void ArtWorker::request(const RasterKey& key, std::function<std::string()> make)
{
    // The size and flip are copied into the closure, as the job outlives the caller's key. The
    // writer is passed twice: within the closure for drawing whole, and alone for drawing in
    // bands.
    queue(
        {key,
         [make, w = key.w, h = key.h, flip = key.flip] { return rasteriseSvg(make(), w, h, flip); },
         make});
}

void ArtWorker::requestRaster(const RasterKey& key, std::function<SDL_Surface*()> raster)
{
    // With no document, runOne() makes it whole whatever its size.
    queue({key, std::move(raster), {}});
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
    // Outside the lock, because runOne() takes the same mutex. It runs the oldest job, which need
    // not be the one just queued.
    if (inlineOnly() && m_timeLeft && m_timeLeft()) runOne();
}

void ArtWorker::keepOnly(const RasterKeys& wanted)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [&](const Job& j) { return !wanted.count(j.key); });
    // A half-drawn banded raster is dropped as well; jobs in a thread's hands and finished results
    // stay.
    if (m_banded && !wanted.count(m_banded->job.key)) dropBanded();
}

bool ArtWorker::pending(const RasterKey& key) const
{
    std::lock_guard lock(m_mutex);
    if (m_inHand.count(key) || m_doneKeys.count(key)) return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const Job& j) { return j.key == key; });
}

bool ArtWorker::idle() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && m_inHand.empty() && m_done.empty();
}

bool ArtWorker::begun(const RasterKey& key) const
{
    std::lock_guard lock(m_mutex);
    return m_inHand.count(key) || m_doneKeys.count(key);
}

bool ArtWorker::made(const RasterKey& key) const
{
    std::lock_guard lock(m_mutex);
    return m_doneKeys.count(key) > 0;
}

Raster ArtWorker::take(const RasterKey& key, bool& known)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [&](const Job& j) { return j.key == key; });
    // Drawn now, it is no longer made ahead.
    if (m_banded && m_banded->job.key == key) dropBanded();
    known = m_doneKeys.count(key) > 0;
    if (!known) return {};
    m_doneKeys.erase(key);
    auto it =
        std::find_if(m_done.begin(), m_done.end(), [&](const Result& r) { return r.key == key; });
    // The surface passes to the caller, who must free it.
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
        // With maxPixels 1000 and areas 400, 500 and 300, the first two are returned and the third
        // waits. A first result of 5000 is returned alone if oneLarger is set, and otherwise
        // blocks those behind it. A null surface counts as 0.
        if (pixels + area > maxPixels && !(oneLarger && out.empty() && area > maxPixels)) break;
        pixels += area;
        // Done before pop_front(), which ends the life of r.
        m_doneKeys.erase(r.key);
        out.push_back(r);
        m_done.pop_front();
    }
    return out;
}

}  // namespace platform
