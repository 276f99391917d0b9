#include "platform/render/art_worker.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace platform {

void flipSurface(SDL_Surface* s, int flip)
{
    if (!s || !flip || s->format->BytesPerPixel != 4) return;
    SDL_LockSurface(s);
    auto row = [s](int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
    };
    if (flip & 1)
        for (int y = 0; y < s->h; ++y) std::reverse(row(y), row(y) + s->w);
    if (flip & 2)
        for (int y = 0; y < s->h / 2; ++y)
            std::swap_ranges(row(y), row(y) + s->w, row(s->h - 1 - y));
    SDL_UnlockSurface(s);
}

namespace {

// The document rasterised by the SVG loader, in ARGB8888; a side of 0 leaves it to the other.
SDL_Surface* loadSvg(const std::string& svg, int w, int h)
{
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!surface) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    return argb;
}

// The top left w x h of a surface at least that large.
SDL_Surface* cropped(SDL_Surface* s, int w, int h)
{
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_Rect part{0, 0, w, h};
    if (SDL_BlitSurface(s, &part, out, nullptr) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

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

namespace {

std::string rootTag(const std::string& svg)
{
    const size_t root = svg.find("<svg");
    if (root == std::string::npos) return {};
    return svg.substr(root, svg.find('>', root) - root);
}

double attributeNumber(const std::string& head, const char* attribute)
{
    const size_t at = head.find(attribute);
    return at == std::string::npos ? 0.0 : std::atof(head.c_str() + at + std::strlen(attribute));
}

}  // namespace

bool documentBox(const std::string& svg, double box[4])
{
    const std::string head = rootTag(svg);
    const size_t at = head.find(" viewBox=\"");
    if (at != std::string::npos) {
        std::string values = head.substr(at + 10, head.find('"', at + 10) - at - 10);
        std::replace(values.begin(), values.end(), ',', ' ');
        if (std::sscanf(values.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) ==
                4 &&
            box[2] > 0 && box[3] > 0)
            return true;
    }
    box[0] = box[1] = 0;
    box[2] = attributeNumber(head, " width=\"");
    box[3] = attributeNumber(head, " height=\"");
    return box[2] > 0 && box[3] > 0;
}

std::string turnedDocument(const std::string& svg, const double m[6], int w, int h)
{
    double box[4];
    const size_t root = svg.find("<svg");
    const size_t open = root == std::string::npos ? root : svg.find('>', root);
    const size_t close = svg.rfind("</svg>");
    if (open == std::string::npos || close == std::string::npos || close < open ||
        !documentBox(svg, box))
        return {};
    // The document's own units to the raster's: its view box is moved to the origin, then m.
    const double e = m[4] - m[0] * box[0] - m[2] * box[1];
    const double f = m[5] - m[1] * box[0] - m[3] * box[1];
    char head[320];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\"><g transform=\"matrix(%.9g %.9g %.9g %.9g %.9g %.9g)\">",
                  w, h, w, h, m[0], m[1], m[2], m[3], e, f);
    return head + svg.substr(open + 1, close - open - 1) + "</g></svg>";
}

namespace {

// The document's width over its height, as the loader reads them (the root's width and height,
// else its view box); 0 when it names neither.
double documentAspect(const std::string& svg)
{
    double box[4];
    const std::string head = rootTag(svg);
    const double width = attributeNumber(head, " width=\""),
                 height = attributeNumber(head, " height=\"");
    if (width > 0 && height > 0) return width / height;
    if (!documentBox(svg, box)) return 0;
    return box[2] / box[3];
}

}  // namespace

SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h, int flip)
{
    // The loader keeps the document's proportions, at the smaller of the two scales that w and
    // h make: where they differ a little (a 4:3 page at 2732x2048, sizes rounded up to whole
    // pixels) the picture falls short of an edge, whose last pixels are only partly covered.
    // It is drawn at the larger scale instead and its overhang of a pixel or two cut off, so
    // that it fills w x h edge to edge and is drawn unstretched. Art whose proportions are not
    // its box's at all is left to the loader as it was.
    SDL_Surface* argb = nullptr;
    const double aspect = documentAspect(svg);
    if (w > 0 && h > 0 && aspect > 0) {
        const bool byWidth = double(w) / h >= aspect;  // the width's scale is the larger
        if (SDL_Surface* s = byWidth ? loadSvg(svg, w, 0) : loadSvg(svg, 0, h)) {
            const bool fits = byWidth ? s->w == w && s->h >= h && s->h <= h + 2
                                      : s->h == h && s->w >= w && s->w <= w + 2;
            if (fits) argb = s->w == w && s->h == h ? s : cropped(s, w, h);
            if (argb != s) SDL_FreeSurface(s);
        }
    }
    if (!argb) argb = loadSvg(svg, w, h);
    flipSurface(argb, flip);
    return argb;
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
        SDL_Thread* t = SDL_CreateThreadWithStackSize(
            [](void* self) {
                static_cast<ArtWorker*>(self)->work();
                return 0;
            },
            name.c_str(), kStackBytes, this);
        // No thread to spare (a limit on memory or threads): those started do the work.
        if (!t) break;
        m_threads.push_back(t);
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
    for (SDL_Thread* t : m_threads) SDL_WaitThread(t, nullptr);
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
    m_inHand.insert(job.key);
    lock.unlock();
    const Raster raster = trimmed(job.make());
    lock.lock();
    m_inHand.erase(job.key);
    m_done.push_back({job.key, raster});
    m_doneKeys.insert(job.key);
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
