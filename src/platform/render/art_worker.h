#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/named_thread.h"
#include "platform/render/frame_commands.h"
#include "platform/render/raster_key.h"
#include "platform/render/svg.h"

namespace platform {

using RasterKeys = std::unordered_set<RasterKey, RasterKeyHash>;

// A raster cut to the part of it that holds its art: `surface` is that part, at `part` in the
// whole raster of w x h pixels. Most art (a character's arm in the kit's box, a leaf turned in
// its square) covers a fraction of its box, and what is not there costs nothing to draw.
struct Raster {
    SDL_Surface* surface = nullptr;
    SDL_Rect part{0, 0, 0, 0};
    int w = 0, h = 0;
    bool opaque = false;                     // whole, and not a pixel of it can be seen through
    std::shared_ptr<const BlockMap> blocks;  // a large one's that is not opaque
};
// Pictures of at least this many pixels are given their blocks.
constexpr int kBlockMapArea = 256 * 256;
// Cuts a whole raster (ARGB8888) to the box of its pixels that are not fully transparent, with
// a transparent pixel kept around it so that it stretches as the whole would; it is kept whole
// where that saves little. Takes the surface; one with nothing in it keeps one pixel. Where the
// raster is made (on a worker, mostly), it is also told whether it is opaque, and given its
// blocks where it is large.
Raster trimmed(SDL_Surface* argb);

// Rasterises SVG documents ahead of time on worker threads, so that a screen's art is ready before
// the screen is entered. Results are ARGB8888 surfaces, collected on the book thread, where their
// textures are made. Started with no thread (none can start, or a test's, for frames it can count
// on), it is the inline form: jobs wait in the queue until runOne() runs them on the calling
// thread, or are run as they are queued while runWhenQueued() allows. Where there are no threads at
// all (the web build) it is always the inline form.
class ArtWorker {
public:
    // At most `most` workers, fewer where a thread cannot start: started() says how many.
    // Inline, a document over bandPixels is made a band of rows of about that many pixels a
    // call (0: whole, in one call): the web build's frames have no thread to leave it to.
    explicit ArtWorker(unsigned most = kMostWorkers, size_t bandPixels = kDefaultBandPixels);
    ~ArtWorker();
    ArtWorker(const ArtWorker&) = delete;
    ArtWorker& operator=(const ArtWorker&) = delete;

    // A few workers are enough for a screen's art; more would only take cores from the book.
    static constexpr unsigned kMostWorkers = 3;
    // Rasterising and laying out text need little stack: a worker is not given the default 8 MB.
    static constexpr size_t kStackBytes = 512 * 1024;
    size_t started() const { return m_threads.size(); }
    // Whether jobs are run only by runOne().
    bool inlineOnly() const { return m_threads.empty(); }
    // Runs the oldest job queued here, on this thread; false when none is queued. A document
    // over the band is made a band of rows at a time, one band a call, so that no call takes long.
    bool runOne();
    // Inline, a job is run as it is queued while timeLeft() says so, as a thread would take it
    // up at once (drawing then finds it begun); what is left waits for runOne().
    void runWhenQueued(std::function<bool()> timeLeft) { m_timeLeft = std::move(timeLeft); }
    // The web build's band: about this many pixels, whatever the raster's width. Elsewhere a
    // document is made whole, as a thread makes it (a band's edges may differ by a level or two).
    static constexpr size_t kBandPixels = 128 * 1024;
#ifdef __EMSCRIPTEN__
    static constexpr size_t kDefaultBandPixels = kBandPixels;
#else
    static constexpr size_t kDefaultBandPixels = 0;
#endif

    // Queues the document under key unless it is queued, in hand or done already: rasterised at
    // the key's size, mirrored as the key is.
    void request(const RasterKey& key, std::shared_ptr<const std::string> svg);
    // The same for a document that is costly to write: make() writes it on the worker.
    void request(const RasterKey& key, std::function<std::string()> make);
    // The same for a raster made otherwise than from a document (a line of text): raster()
    // gives it whole, in ARGB8888, or null.
    void requestRaster(const RasterKey& key, std::function<SDL_Surface*()> raster);
    // Drops what is still queued and not wanted any more (a screen left before its art was made).
    void keepOnly(const RasterKeys& wanted);
    struct Result {
        RasterKey key;
        Raster raster;  // its surface null: the document could not be drawn
    };
    // The raster made for key, never waiting for a worker: no surface with `known` false when
    // the key was never asked for, was still queued (now dropped) or is in a worker's hands (what
    // it makes is then dropped as made twice), no surface with `known` true when it could not be
    // drawn.
    Raster take(const RasterKey& key, bool& known);
    // Finished results, oldest first, as many as fit in maxPixels; with `oneLarger`, the oldest
    // alone when it is larger than that (a whole background at a large size), so that it does not
    // hold back what was made after it for good.
    std::vector<Result> collect(size_t maxPixels, bool oneLarger = false);
    bool pending(const RasterKey& key) const;
    // Nothing queued, in hand or made and not yet collected.
    bool idle() const;
    // Whether a worker has taken it up or made it: take() then gives its raster.
    bool begun(const RasterKey& key) const;
    // Whether it is made and waits for take() or collect().
    bool made(const RasterKey& key) const;

private:
    struct Job {
        RasterKey key;
        std::function<SDL_Surface*()> make;  // the raster, in ARGB8888, or null
        // The document make() rasterises, where there is one: the inline form draws a large
        // one in bands.
        std::function<std::string()> document;
    };
    // The inline form's large raster in the making, band by band.
    struct Banded {
        Job job;
        std::string svg;
        SDL_Surface* whole = nullptr;
        int next = 0;  // the first row still to draw
    };
    // One band of the raster in the making; done, it is handed over. Called with the lock held,
    // which it releases while the band is drawn.
    void band(std::unique_lock<std::mutex>& lock);
    void dropBanded();
    void work();
    // Makes the job's raster and hands it over; called with the lock held, which it releases
    // while the raster is made.
    void make(Job job, std::unique_lock<std::mutex>& lock);
    void queue(Job job);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_started;  // a job queued; a thread begun
    std::deque<Job> m_queue;
    std::unique_ptr<Banded> m_banded;
    size_t m_bandPixels;
    RasterKeys m_inHand;
    std::deque<Result> m_done;
    RasterKeys m_doneKeys;
    bool m_quit = false;
    std::function<bool()> m_timeLeft;
    std::vector<NamedThread> m_threads;
    size_t m_running = 0;  // of them, those that have begun
};

}  // namespace platform
