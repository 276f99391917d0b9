#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

// Rasterises SVG documents ahead of time on worker threads, so that a screen's art is ready
// before the screen is entered. Results are ARGB8888 surfaces, collected on the book thread,
// where their textures are made. Where there are no threads (the web build) nothing is queued
// and every piece of art is rasterised when it is first drawn.
class ArtWorker {
public:
    ArtWorker();
    ~ArtWorker();
    ArtWorker(const ArtWorker&) = delete;
    ArtWorker& operator=(const ArtWorker&) = delete;

    static bool available();

    // Queues the document under key unless it is queued, in hand or done already.
    // flip: 1 mirrors it left to right, 2 top to bottom, 3 both.
    void request(const std::string& key, std::shared_ptr<const std::string> svg, int w, int h,
                 int flip = 0);
    // The same for a document that is costly to write: make() writes it on the worker.
    void request(const std::string& key, std::function<std::string()> make, int w, int h,
                 int flip = 0);
    // Drops what is still queued and not wanted any more (a screen left before its art was made).
    void keepOnly(const std::unordered_set<std::string>& wanted);
    // The surface made for key, waiting for it when a worker has it in hand; null with
    // `known` false when the key was never asked for or was still queued (now dropped), null
    // with `known` true when it could not be drawn.
    SDL_Surface* take(const std::string& key, bool& known);
    // Finished results, oldest first, as many as fit in maxPixels.
    struct Result {
        std::string key;
        SDL_Surface* surface;  // null: the document could not be drawn
    };
    std::vector<Result> collect(size_t maxPixels);
    bool pending(const std::string& key) const;

private:
    struct Job {
        std::string key;
        std::shared_ptr<const std::string> svg;
        std::function<std::string()> make;  // where svg is null
        int w, h;
        int flip;
    };
    void work();
    void queue(Job job);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_doneSignal;
    std::deque<Job> m_queue;
    std::unordered_set<std::string> m_inHand;
    std::deque<Result> m_done;
    std::unordered_set<std::string> m_doneKeys;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

// An SVG document rasterised at w x h pixels, in ARGB8888, mirrored as flip says (see
// request()); null when it cannot be drawn.
SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h, int flip = 0);
// Mirrors a 32-bit surface in place: 1 left to right, 2 top to bottom, 3 both.
void flipSurface(SDL_Surface* surface, int flip);

}  // namespace platform
