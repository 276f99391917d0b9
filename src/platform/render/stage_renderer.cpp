#include "platform/render/stage_renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/render/art_worker.h"
#include "platform/render/font_book.h"
#include "platform/render/hash.h"
#include "platform/render/memory_room.h"
#include "platform/render/stage_walk.h"

namespace platform {

namespace {

constexpr uint64_t kKeepUnusedFrames = 120;
// Frames within which an art's second new colour makes it one that moves (see steadyColour).
constexpr uint64_t kColourMoves = 2;
// The art cache holds at most this many screenfuls of pixels at the output size.
constexpr size_t kCacheScreens = 40;
// How deep the art of a screen that is not there yet is looked for.
constexpr int kPredictDepth = 8;
// A playing clip's coming frames are looked ahead of once every this many frames.
constexpr int kLookAheadEvery = 8;
// How many frames of a tween on a screen to come are looked through for the sizes it passes.
constexpr int kTweenFramesAhead = 250;
// Art drawn at one scale for this many frames is rasterised again at that exact scale.
constexpr int kSettleFrames = 5;

uint8_t clampByte(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// How a matrix draws a local rectangle: scale along its axes, rotation, flip.
struct Decomposed {
    double sx, sy;  // both positive
    double angleDeg;
    bool flip;  // mirrored (negative determinant)
};

Decomposed decompose(const rt::Matrix& m)
{
    const double det = m.a * m.d - m.b * m.c;
    return {std::hypot(m.a, m.b), std::hypot(m.c, m.d), std::atan2(m.b, m.a) * 180.0 / M_PI,
            det < 0};
}

void destroy(Texture& t)
{
    t.reset();
}

void destroy(SDL_Surface*& s)
{
    if (s) SDL_FreeSurface(s);
    s = nullptr;
}

// Frees what a cache entry holds, whichever of a texture, a silhouette and pixels it has.
template <class Entry>
void release(Entry& e)
{
    destroy(e.texture);
    if constexpr (requires { e.silhouette; }) destroy(e.silhouette);
    if constexpr (requires { e.pixels; }) destroy(e.pixels);
    if constexpr (requires { e.surface; }) destroy(e.surface);
    if constexpr (requires { e.shown; }) {
        destroy(e.shown);
        e.clipPixels = {};
        e.clipState = 0;
    }
}

bool samePrimitive(const rt::ShapePrimitive& a, const rt::ShapePrimitive& b)
{
    auto samePoint = [](const rt::Point& p, const rt::Point& q) {
        return p.x == q.x && p.y == q.y;
    };
    return a.kind == b.kind && a.box.x == b.box.x && a.box.y == b.box.y && a.box.w == b.box.w &&
           a.box.h == b.box.h && a.color == b.color && a.opacity == b.opacity &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                      samePoint);
}

// Adds the coverage of new paint, ARGB, to a mask's cover at (left, top) of it: what either
// covers is covered.
void mergeCover(SDL_Surface* cover, SDL_Surface* paint, int left, int top)
{
    const int w = std::min(paint->w, cover->w - left), h = std::min(paint->h, cover->h - top);
    if (left < 0 || top < 0 || w <= 0 || h <= 0) return;
    SDL_LockSurface(cover);
    SDL_LockSurface(paint);
    for (int y = 0; y < h; ++y) {
        auto* c = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(cover->pixels) +
                                              (y + top) * cover->pitch) +
                  left;
        const auto* p = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(paint->pixels) + y * paint->pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t b = p[x] >> 24;
            if (b == 0) continue;
            const uint32_t a = c[x] >> 24;
            c[x] = ((a + b - a * b / 255) << 24) | 0xffffff;
        }
    }
    SDL_UnlockSurface(paint);
    SDL_UnlockSurface(cover);
}

// A raster in ARGB8888, taking the one given; null when there is none or it cannot be converted.
SDL_Surface* argbOf(SDL_Surface* surface)
{
    if (!surface) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    return argb;
}

// One line of text in its colour, as the font draws it.
SDL_Surface* textLine(TTF_Font* font, const std::string& line, uint32_t color)
{
    const SDL_Color ink{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), 255};
    return TTF_RenderUTF8_Blended(font, line.c_str(), ink);
}

}  // namespace

// A colour transform as one drawing applies it. Multipliers are the texture's colour and alpha
// modulation; offsets are a second, additive pass of the art's silhouette, modulated to the
// offset colour under the same alpha: (c * mul + off) * a + dst * (1 - a) is the first pass's
// c * mul * a + dst * (1 - a) plus the second's off * a. That holds where no channel can pass
// 255 and nothing is negative; the rare transforms beyond are baked into a copy of the
// untinted pixels instead.
struct StageRenderer::Paint {
    rt::ColorTransform color;
    bool offsets = false;  // the additive pass is drawn
    bool bake = false;
    uint8_t mul[4] = {255, 255, 255, 255};  // r, g, b, a modulation
    uint8_t add[3] = {0, 0, 0};
    std::string key;  // what a baked copy depends on

    // Colour multipliers alone, each of the texture's modulation: what a copy of the pixels
    // can hold as well.
    bool colourOnly() const
    {
        return !offsets && !bake && (mul[0] != 255 || mul[1] != 255 || mul[2] != 255);
    }

    explicit Paint(const rt::ColorTransform& c) : color(c)
    {
        const double muls[3] = {c.rMul, c.gMul, c.bMul}, offs[3] = {c.rOff, c.gOff, c.bOff};
        offsets = offs[0] != 0 || offs[1] != 0 || offs[2] != 0;
        bake = c.aOff != 0;
        for (int i = 0; i < 3; ++i) {
            if (muls[i] > 1) bake = true;
            if (offsets && (muls[i] < 0 || offs[i] < 0 || muls[i] * 255 + offs[i] > 255.5))
                bake = true;
        }
        // With offsets, an alpha multiplier above 1 scales each pixel's alpha before it is
        // clamped, which modulation cannot; without them it is clamped to 1, as it always was.
        if (offsets && c.aMul > 1) bake = true;
        if (bake) {
            offsets = false;
            char buf[160];
            std::snprintf(buf, sizeof buf, "|t%.3f,%.3f,%.3f,%.3f,%.1f,%.1f,%.1f,%.1f", c.rMul,
                          c.gMul, c.bMul, c.aMul, c.rOff, c.gOff, c.bOff, c.aOff);
            key = buf;
            return;
        }
        for (int i = 0; i < 3; ++i) {
            mul[i] = clampByte(muls[i] * 255);
            add[i] = clampByte(offs[i]);
        }
        mul[3] = clampByte(c.aMul * 255);
    }
};

struct StageRenderer::SharedFonts {
    explicit SharedFonts(const Assets& assets) : fonts(assets, nullptr) {}
    std::mutex mutex;
    FontBook fonts;
};

StageRenderer::StageRenderer(std::unique_ptr<Output> output, const Assets& assets, Log* log,
                             RendererOptions options)
    : m_workers(options.workers),
      m_madeAsideWaits(options.madeAsideWaits),
      m_holdsForArt(options.holdsForArt),
      m_output(std::move(output)),
      m_renderer(m_output->renderer()),
      m_assets(assets),
      m_log(log),
      m_fonts(std::make_unique<FontBook>(assets, log)),
      m_budget(std::move(options.clock))
{
    startWorkers();
    if (!m_worker) return;
    // Unlogged: a font missing is said once by the book thread's, which draws the same texts.
    m_workerFonts = std::make_shared<SharedFonts>(assets);
}

void StageRenderer::startWorkers()
{
    m_worker.reset();
    m_worker = std::make_unique<ArtWorker>(m_workers);
    m_worker->runWhenQueued([this] { return m_budget.now() - m_frameStart < m_budget.uploadMs(); });
    // Where no thread can start, art made ahead is made here, in what frames leave of their time.
    if (m_workers > 0 && m_worker->started() == 0)
        warnOnce("no thread for the art workers, art made ahead is made between frames");
}

double StageRenderer::workInline(double start)
{
    if (!m_worker || !m_worker->inlineOnly()) return 0;
    while (m_budget.now() - start < m_budget.uploadMs() && m_worker->runOne()) {
    }
    return m_budget.now() - start;
}

StageRenderer::~StageRenderer()
{
    m_worker.reset();
    dropCaches();
}

void StageRenderer::dropCaches()
{
    letGo();
    if (m_worker) {
        // Whatever the workers made was for the old size or renderer.
        m_worker->keepOnly({});
        startWorkers();
    }
}

void StageRenderer::letGo()
{
    for (auto& [key, c] : m_textures) release(c);
    m_textures.clear();
    for (auto& [key, b] : m_baked) release(b);
    m_baked.clear();
    for (auto& [clip, cover] : m_maskCovers) release(cover);
    m_maskCovers.clear();
    m_shapeDocs.clear();
    m_settle.clear();
    m_shownAs.clear();
    m_layer.reset();
    m_layerMasking = -1;
    m_output->dropCaches();
    m_prefetchedFor.clear();
}

size_t StageRenderer::cachedBytes() const
{
    size_t bytes = 0;
    for (const auto& [key, c] : m_textures) {
        const size_t area = size_t(c.part.w) * c.part.h * 4;
        bytes += (c.texture ? area : 0) + (c.silhouette ? area : 0) + (c.pixels ? area : 0);
    }
    for (const auto& [key, b] : m_baked) bytes += b.texture.bytes();
    for (const auto& [serial, m] : m_maskCovers)
        if (m.surface || m.texture) {
            bytes += m.surface ? size_t(m.surface->w) * m.surface->h * 4 : m.texture.bytes();
            bytes += m.clipPixels.size() * 4 * (m.shown ? 2 : 1);
        }
    return bytes;
}

namespace {

// Whether a raster of the key's size could be allocated now: where one could not be made, it
// tells a device out of memory from art that cannot be drawn.
bool memoryFor(const RasterKey& key)
{
    return roomFor(size_t(std::max(key.w, 1)) * size_t(std::max(key.h, 1)) * 4);
}

// What a frame lacks that has no memory for the key's raster.
std::string rasterLacked(const RasterKey& key)
{
    return "memory for a raster of " + std::to_string(key.w) + "x" + std::to_string(key.h) +
           " pixels";
}

}  // namespace

void StageRenderer::warnOnce(const std::string& what)
{
    if (m_log && m_warned.insert(what).second) m_log->line("render: " + what);
}

namespace {

// A shape's primitives mixed into the hash h: everything that decides how they look.
// What a masked clip alone draws: its tree without its mask, under that matrix and colour.
uint64_t maskedState(const rt::Clip& clip, const rt::Matrix& parent, const rt::ColorTransform& c)
{
    Hash h;
    h.mix(clipState(clip, clip.mask().get()));
    for (double v : {parent.a, parent.b, parent.c, parent.d, parent.tx, parent.ty, c.rMul, c.gMul,
                     c.bMul, c.aMul, c.rOff, c.gOff, c.bOff, c.aOff})
        h.mixDouble(v);
    return h.value;
}

}  // namespace

bool StageRenderer::render(rt::Stage& stage, int outW, int outH)
{
    if (!m_renderer || outW <= 0 || outH <= 0) return false;
    if (outW != m_outW || outH != m_outH) {
        // Art is rasterised at the drawn size, which has changed with the output.
        dropCaches();
        m_pictureShown = false;
        m_budget.resize(outW, outH);
        m_outW = outW;
        m_outH = outH;
        m_scaleX = outW / rt::Stage::kWidth;
        m_scaleY = outH / rt::Stage::kHeight;
    }
    ++m_frame;
    const double start = m_frameStart = m_budget.now();
    const uint64_t rasterisedBefore = m_rasterised;
    // What made ahead lacked was left out there, to be made again where it is drawn.
    m_output->takeShortage();
    StageWalk walk;
    std::string shortage;
    try {
        // One walk of the stage: what it draws, in order; a mask clip only decides where its
        // masked clip shows, and is never drawn itself.
        const rt::Matrix out{m_scaleX, 0, 0, m_scaleY, 0, 0};
        walk = walkStage(stage.root(), out, kLookAheadEvery);
        // Nothing is drawn: the output keeps the screen it shows while the art is made.
        if (m_holdsForArt && m_pictureShown && m_worker && m_held < kMostHeldFrames &&
            awaitsArt(walk)) {
            ++m_held;
            workInline(start);
            uploadPrefetched(m_budget.now() - start);
            return false;
        }
        m_held = 0;
        m_pictureShown = false;
        m_output->begin(outW, outH);
        m_masks = std::move(walk.masks);
        m_refining.clear();
        m_refinedArrived = false;
        m_drawnState = walk.state;
        for (size_t i = 0; i < walk.draws.size();) {
            const Draw& d = walk.draws[i];
            if (m_masks.count(d.clip)) {
                i = d.end;
                continue;
            }
            if (d.masked)
                drawMasked(*d.clip, d.m, d.color);
            else
                drawOwn(*d.clip, d.m, d.color);
            ++i;
        }
        m_output->end();
        shortage = m_output->takeShortage();
    } catch (const std::bad_alloc&) {
        m_output->leaveLayer();
        shortage = "memory";
    }
    if (!shortage.empty()) return skip(shortage);
    if (!m_skipped.empty()) {
        m_skipped.clear();
        if (m_log)
            m_log->line("render: frames are drawn again at " + std::to_string(outW) + "x" +
                        std::to_string(outH));
    }
    if (lastDrawnPixels() == uint64_t(outW) * outH && m_rasterised == rasterisedBefore)
        m_budget.drewWhole(m_budget.now() - start);
    m_pictureShown = true;
    workInline(start);
    uploadPrefetched(m_budget.now() - start);
    if (m_worker && m_budget.looksAhead(m_budget.now() - start))
        prefetch(stage, std::move(walk.frames));
    if (m_frame % 60 == 0 || m_sweepLeft) m_sweepLeft = !sweep();
    return true;
}

bool StageRenderer::awaitsArt(const StageWalk& walk)
{
    size_t pixels = 0;
    RasterKeys lacking;
    std::vector<std::pair<RasterKey, std::shared_ptr<const std::string>>> ask;
    for (size_t i = 0; i < walk.draws.size();) {
        const Draw& d = walk.draws[i];
        i = walk.masks.count(d.clip) ? d.end : i + 1;
        const rt::SymbolDef* sym = d.clip->symbol();
        if (walk.masks.count(d.clip) || d.masked || !sym || sym->art.svg.empty()) continue;
        const rt::Art& art = sym->art;
        const auto choice = rasterChoice(RasterKey::svg(art.svg), art.svgBox, d.m, scale());
        if (!choice || art.madeAside) continue;
        const RasterKey& key = choice->moving;
        if (m_textures.count(key) || m_shownAs.count(key.art())) continue;
        lacking.insert(key);
        if (m_worker->made(key)) continue;
        pixels += size_t(key.w) * size_t(key.h);
        if (auto text = svgSource(art.svg)) ask.emplace_back(key, std::move(text));
    }
    if (pixels <= ArtWorker::kBandPixels) return false;
    // What other screens were to have made ahead waits for this one's.
    m_worker->keepOnly(lacking);
    for (auto& [key, text] : ask) m_worker->request(key, std::move(text));
    return true;
}

bool StageRenderer::skip(const std::string& shortage)
{
    // What the caches hold goes first, so that the line below and the next frame have the
    // memory they need; the next frame is drawn from scratch.
    const bool first = m_skipped.empty();
    try {
        // The workers keep what they made, at this size still, and start nothing new.
        letGo();
        if (m_worker) m_worker->keepOnly({});
        m_skipped = shortage;
        // Said once for a run of frames that cannot be drawn, not at every frame of it.
        if (first && m_log)
            m_log->line("render: no " + shortage + " for a frame at " + std::to_string(m_outW) +
                        "x" + std::to_string(m_outH) + ", the frame is skipped");
    } catch (const std::bad_alloc&) {
        if (m_skipped.empty()) m_skipped = "memory";
    }
    return false;
}

bool StageRenderer::makingAhead() const
{
    return m_budget.lookAheadLeft() || !m_worker->idle();
}

void StageRenderer::prepare(rt::Stage& stage, int outW, int outH)
{
    // Looking ahead with no memory for it lets go of the caches, as a frame short of it does.
    try {
        prepareAhead(stage, outW, outH);
    } catch (const std::bad_alloc&) {
        skip("memory");
    }
}

void StageRenderer::prepareAhead(rt::Stage& stage, int outW, int outH)
{
    // Only for the size drawn last: art made for another would be dropped at the next render().
    if (!m_renderer || outW != m_outW || outH != m_outH) return;
    // The look ahead the last frame left, then what it made ahead in the rest of the frame.
    const double start = m_frameStart = m_budget.now();
    if (m_worker && m_budget.lookAheadLeft()) {
        m_budget.lookedAhead();
        const rt::Matrix out{m_scaleX, 0, 0, m_scaleY, 0, 0};
        prefetch(stage, walkStage(stage.root(), out, kLookAheadEvery).frames);
        workInline(start);
        uploadPrefetched(m_budget.now() - start);
        return;
    }
    uploadPrefetched(workInline(start));
    // What follows costs most of a frame at the largest outputs: it waits for a frame that
    // has made next to no textures.
    if (!m_budget.nextToNothing(m_budget.now() - start)) return;
    // One step of one masked clip's warming up at most: at the largest outputs a step costs
    // most of a frame.
    for (auto& [serial, cover] : m_maskCovers)
        if (cover.showAhead) {
            cover.showAhead = false;
            if (!cover.shown && showMasked(cover, cover.rect, {0, 0, 0, 0})) return;
        }
    // The layer the waiting clips are drawn through, as large as the largest of them. Its pixels
    // are allocated and cleared at once: where that took more than next to nothing (the largest
    // outputs), warming up waits for the next frame.
    SDL_Rect wanted{0, 0, 0, 0};
    for (const auto& [serial, cover] : m_maskCovers)
        if (!cover.warm && !cover.waiting.clip.expired()) {
            wanted.w = std::max(wanted.w, cover.waiting.rect.w);
            wanted.h = std::max(wanted.h, cover.waiting.rect.h);
        }
    if (!layerHolds(wanted) &&
        (!makeLayer(wanted) || !m_budget.nextToNothing(m_budget.now() - start)))
        return;
    for (auto& [serial, cover] : m_maskCovers)
        if (!cover.waiting.clip.expired() && warm(cover)) return;
}

bool StageRenderer::changed(const rt::Stage& stage, int outW, int outH) const
{
    return outW != m_outW || outH != m_outH || m_frame == 0 || m_refinedArrived ||
           !m_skipped.empty() || stageState(*stage.rootPtr()) != m_drawnState;
}

size_t StageRenderer::cacheBound() const
{
    return kCacheScreens * size_t(std::max(m_outW, 1)) * size_t(std::max(m_outH, 1)) * 4;
}

void StageRenderer::uploadPrefetched(double drawnMs)
{
    if (!m_worker) return;
    // What the frame's budget has left, at the speed textures have been made so far.
    size_t maxPixels = 0;
    if (!m_budget.uploadPixels(drawnMs, maxPixels)) return;
    // A frame that has drawn next to nothing may take one raster larger than its share alone:
    // one drawn in part and made into a texture of a screenful's size would take longer than
    // the frame of a new screen.
    for (auto& r : m_worker->collect(maxPixels, m_budget.nextToNothing(drawnMs))) {
        auto [it, fresh] = m_textures.try_emplace(r.key);
        SDL_Surface* surface = r.raster.surface;
        if (fresh) {
            Cached& entry = it->second;
            entry.usedAt = m_frame;
            if (surface) {
                const double start = m_budget.now();
                keep(entry, r.raster);
                entry.pixels = nullptr;  // made ahead: tinted from a raster made again if ever
                // No texture for it now: drawing makes it again, or says the frame lacks it.
                if (!entry.texture) {
                    m_textures.erase(it);
                    SDL_FreeSurface(surface);
                    continue;
                }
                if (m_refining.count(r.key)) m_refinedArrived = true;
                m_budget.uploaded(double(surface->w) * surface->h, (m_budget.now() - start) * 1e6);
            }
        }
        if (surface) SDL_FreeSurface(surface);
    }
}

void StageRenderer::prefetch(rt::Stage& stage, std::vector<std::pair<uint64_t, int>> stopped)
{
    // Only when a stopped clip with frames to go to has changed frame is there anything new.
    stopped.emplace_back(0, int(stage.upcoming().size()));
    if (stopped == m_prefetchedFor) return;
    m_prefetchedFor = std::move(stopped);

    std::vector<Placed> frames;  // symbols placed on other frames
    const rt::Matrix out{m_scaleX, 0, 0, m_scaleY, 0, 0};
    predictClip(stage.root(), out, stage.library(), frames);
    RasterKeys wanted;
    for (const auto& f : frames)
        if (const rt::SymbolDef* def = stage.library().find(f.symbol))
            predictSymbol(*def, f.m, f.still, nullptr, stage.library(), 0, wanted);
    for (const auto& u : stage.upcoming()) {
        const rt::SymbolDef* def = u.library ? u.library->find(u.symbol) : nullptr;
        if (!def) def = stage.library().find(u.symbol);
        if (def) predictSymbol(*def, out, true, u.library.get(), stage.library(), 0, wanted);
    }
    wanted.insert(m_refining.begin(), m_refining.end());
    m_worker->keepOnly(wanted);
    m_wantedAhead = std::move(wanted);
}

namespace {

// A placement's transform on a frame of its parent, tweens included, as the runtime places it.
rt::Matrix placementAt(const rt::Placement& p, int frame)
{
    if (p.keyframes.empty()) return {};
    const rt::Keyframe v = p.at(frame);
    return rt::Matrix::fromTransform(v.x, v.y, v.scaleX, v.scaleY, v.rotation);
}

}  // namespace

void StageRenderer::predictClip(const rt::Clip& clip, const rt::Matrix& m,
                                const rt::SymbolLibrary& lib, std::vector<Placed>& out)
{
    // Children first: a page's neighbours matter sooner than the screens beyond.
    for (const auto& child : clip.children())
        predictClip(*child, m * child->localMatrix(), lib, out);
    const rt::SymbolDef* sym = clip.symbol();
    if (!sym || clip.totalFrames() <= 1) return;
    const int now = clip.currentFrame();
    std::vector<int> targets;
    if (clip.isPlaying()) {
        // The frames it is about to play: a tween's next sizes.
        for (int f = now + 1; f <= now + 2 * kLookAheadEvery; ++f) targets.push_back(f);
    } else {
        targets = {now + 1, now - 1};
        for (const auto& [frame, label] : sym->labels) targets.push_back(frame);
        for (int frame : sym->stops) targets.push_back(frame);
    }
    std::unordered_set<int> seen{now};
    for (int f : targets) {
        if (f < 1 || f > sym->frameCount || !seen.insert(f).second) continue;
        for (const auto& p : sym->children)
            if (p.firstFrame <= f && f <= p.lastFrame)
                out.push_back({p.symbol, m * placementAt(p, f), !clip.isPlaying()});
    }
}

void StageRenderer::predictSymbol(const rt::SymbolDef& def, const rt::Matrix& m, bool still,
                                  const rt::SymbolLibrary* lib, const rt::SymbolLibrary& stageLib,
                                  int depth, RasterKeys& wanted)
{
    const rt::Art& art = def.art;
    // The raster each piece of art is wanted as, as drawing will find it: made turned where the
    // screen holds it still turned, else upright, at its very size where it stands still (copied
    // pixel for pixel from the screen's first frame, not stretched).
    auto ask = [&](const RasterKey& of, const rt::Rect& box,
                   const std::function<std::function<std::string()>()>& document) {
        const auto choice = rasterChoice(of, box, m, scale());
        if (!choice) return;
        const RasterKey& key = choice->wanted(!still);
        wanted.insert(key);
        if (m_textures.count(key)) return;
        if (key.turned)
            requestTurned(*choice, box, m, document());
        else
            m_worker->request(key, document());
    };
    const RasterScale sized = scale();
    if (!art.shape.empty() && !filled(art.shape, m) &&
        rasterChoice(RasterKey{}, art.shape.bounds(), m, sized))
        if (const ShapeDoc* doc = shapeDoc(art.shape, false))
            ask(RasterKey::ofShape(doc->hash), art.shape.bounds(),
                [&]() -> std::function<std::string()> {
                    if (doc->doc) return [d = doc->doc] { return *d; };
                    // The document is written on the worker, from a copy of the primitives.
                    auto shape = std::make_shared<const rt::Graphics>(art.shape);
                    return [shape] { return shapeDocument(*shape); };
                });
    if (!art.svg.empty() && rasterChoice(RasterKey{}, art.svgBox, m, sized))
        if (auto svg = svgSource(art.svg))
            ask(RasterKey::svg(art.svg), art.svgBox,
                [&]() -> std::function<std::string()> { return [svg] { return *svg; }; });
    if (art.text && still) predictText(*art.text, m, wanted);
    if (depth >= kPredictDepth) return;
    for (const auto& p : def.children) {
        if (p.firstFrame > 1 || p.lastFrame < 1) continue;
        const rt::SymbolDef* child = lib ? lib->find(p.symbol) : nullptr;
        if (!child) child = stageLib.find(p.symbol);
        if (!child) continue;
        const bool tweened =
            p.keyframes.size() > 1 && std::any_of(p.keyframes.begin(), p.keyframes.end(),
                                                  [](const rt::Keyframe& k) { return k.tween; });
        if (!tweened || !child->children.empty()) {
            predictSymbol(*child, m * placementAt(p, 1), still && !tweened, lib, stageLib,
                          depth + 1, wanted);
            continue;
        }
        // Art that a tween scales or turns is drawn upright while it moves, at each raster size
        // it passes through: looked for on each frame where that size changes, over the first
        // seconds of its placement.
        double lastX = -1, lastY = -1;
        int lastFlip = -1;
        const int until = std::min(p.lastFrame, p.firstFrame + kTweenFramesAhead - 1);
        for (int f = p.firstFrame; f <= until; ++f) {
            const rt::Matrix at = m * placementAt(p, f);
            const Decomposed d = decompose(at);
            const double sx = rasterScale(d.sx, m_scaleX), sy = rasterScale(d.sy, m_scaleY);
            const int flip = mirrorOf(at);
            if (sx == lastX && sy == lastY && flip == lastFlip) continue;
            lastX = sx;
            lastY = sy;
            lastFlip = flip;
            predictSymbol(*child, at, false, lib, stageLib, depth + 1, wanted);
        }
    }
}

bool StageRenderer::sweep()
{
    auto sweepMap = [this](auto& map, auto free) {
        for (auto it = map.begin(); it != map.end();) {
            if (m_frame - it->second.usedAt > kKeepUnusedFrames) {
                free(it->second);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    };
    // A text made ahead for a screen that has come, or will not, and not drawn there, is one
    // its screen hid (the other languages of a page's text): not kept.
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (!it->second.drawn && it->first.of == RasterKey::Of::Text &&
            !m_wantedAhead.count(it->first)) {
            release(it->second);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
    // Art stays while it fits the bound, the least recently drawn leaving first.
    size_t bytes = 0;
    std::vector<std::pair<uint64_t, const RasterKey*>> byAge;
    for (const auto& [key, c] : m_textures) {
        bytes += size_t(c.part.w) * c.part.h * 4 * ((c.texture ? 1 : 0) + (c.silhouette ? 1 : 0));
        byAge.emplace_back(c.usedAt, &key);
    }
    if (bytes > cacheBound()) {
        std::sort(byAge.begin(), byAge.end());
        std::vector<RasterKey> evict;
        for (const auto& [usedAt, key] : byAge) {
            if (bytes <= cacheBound() || usedAt >= m_frame) break;
            const Cached& c = m_textures[*key];
            bytes -=
                size_t(c.part.w) * c.part.h * 4 * ((c.texture ? 1 : 0) + (c.silhouette ? 1 : 0));
            evict.push_back(*key);
        }
        for (const auto& key : evict) {
            release(m_textures[key]);
            m_textures.erase(key);
        }
        std::erase_if(m_shownAs, [this](const auto& s) { return !m_textures.count(s.second.key); });
    }
    // A raster is kept a while after it was made or last tinted from, for the tints that
    // usually follow soon (a picture being painted), then only its texture stays. A screenful of
    // them at most is let go of in a frame: the rasters of a whole screen made at a tablet's
    // size take most of a frame to free.
    const size_t screenful = size_t(std::max(m_outW, 1)) * size_t(std::max(m_outH, 1));
    size_t freeable = screenful;
    bool done = true;
    for (auto& [key, c] : m_textures)
        if (c.pixels && m_frame - c.pixelsUsedAt > kKeepUnusedFrames) {
            const size_t pixels = size_t(c.pixels->w) * c.pixels->h;
            // One larger than a screenful goes alone.
            if (pixels > freeable && freeable < screenful) {
                done = false;
                continue;
            }
            freeable -= std::min(pixels, freeable);
            destroy(c.pixels);
        }
    sweepMap(m_baked, [](Baked& b) { release(b); });
    sweepMap(m_maskCovers, [](MaskCover& c) { release(c); });
    sweepMap(m_shapeDocs, [](ShapeDoc&) {});
    std::erase_if(m_settle, [this](const auto& e) { return e.second.seenAt + 2 < m_frame; });
    return done;
}

void StageRenderer::drawClip(const rt::Clip& clip, const rt::Matrix& parent,
                             const rt::ColorTransform& color, bool inLayer)
{
    if (!clip.visible() || m_masks.count(&clip)) return;
    if (clip.mask() && !inLayer) {
        drawMasked(clip, parent, color);
        return;
    }
    const rt::Matrix m = parent * clip.localMatrix();
    rt::ColorTransform own = clip.colorTransform();
    own.aMul *= clip.alpha();
    const rt::ColorTransform c = own.concat(color);
    if (c.aMul <= 0 && c.aOff <= 0) return;
    drawOwn(clip, m, c);
    for (const auto& child : clip.children()) drawClip(*child, m, c, inLayer);
}

void StageRenderer::drawOwn(const rt::Clip& clip, const rt::Matrix& m,
                            const rt::ColorTransform& color)
{
    if (const rt::SymbolDef* sym = clip.symbol()) {
        const rt::Art& art = sym->art;
        const bool settled = (!art.shape.empty() || !art.svg.empty()) && settledScale(clip, m);
        if (!art.shape.empty()) drawShape(art.shape, m, color, settled);
        if (!art.svg.empty()) drawSvg(art.svg, art.svgBox, m, color, settled, art.madeAside);
        if (art.text) drawText(clip.text(), *art.text, m, color);
    }
    if (!clip.graphics().empty()) drawShape(clip.graphics(), m, color);
}

std::shared_ptr<const std::string> StageRenderer::svgSource(const std::string& file)
{
    auto it = m_svgSources.find(file);
    if (it == m_svgSources.end()) {
        auto text = m_assets.read(file);
        if (!text) warnOnce("cannot read " + file + ", its art is left out");
        it = m_svgSources
                 .emplace(file,
                          text ? std::make_shared<const std::string>(std::move(*text)) : nullptr)
                 .first;
    }
    return it->second;
}

void StageRenderer::sayFitted(const std::string& what, const rt::Rect& box, const rt::Matrix& m,
                              int w, int h)
{
    const Decomposed d = decompose(m);
    const int fullW = static_cast<int>(std::ceil(box.w * rasterScale(d.sx, m_scaleX) - 1e-6));
    const int fullH = static_cast<int>(std::ceil(box.h * rasterScale(d.sy, m_scaleY) - 1e-6));
    if (fullW == w && fullH == h) return;
    warnOnce("art larger than the renderer's textures: " + what + " drawn at " + std::to_string(w) +
             "x" + std::to_string(h) + " instead of " + std::to_string(fullW) + "x" +
             std::to_string(fullH));
}

const StageRenderer::ShapeDoc* StageRenderer::shapeDoc(const rt::Graphics& g, bool write)
{
    // Keyed by what the shape is, so that one built from the same primitives again (a page
    // entered anew) finds its document, and a shape painted on finds a new one.
    const uint64_t h = primitivesState(g.primitives());
    auto [it, fresh] = m_shapeDocs.try_emplace(h);
    ShapeDoc& entry = it->second;
    entry.usedAt = m_frame;
    if (fresh) {
        // A transparent fill is a hit area, not a drawing.
        entry.painted = std::any_of(g.primitives().begin(), g.primitives().end(),
                                    [](const rt::ShapePrimitive& p) { return p.opacity > 0; });
        entry.hash = h;
    }
    if (!entry.painted) return nullptr;
    if (write && !entry.doc) entry.doc = std::make_shared<const std::string>(shapeDocument(g));
    return &entry;
}

void StageRenderer::drawSvg(const std::string& file, const rt::Rect& box, const rt::Matrix& m,
                            const rt::ColorTransform& color, bool settled, bool madeAside)
{
    const auto text = svgSource(file);
    if (!text) return;
    const auto choice = rasterChoice(RasterKey::svg(file), box, m, scale());
    if (!choice) return;
    sayFitted(file, box, m, choice->moving.w, choice->moving.h);
    // Not drawn until a worker has made a raster of it, which the frame after it arrives shows.
    if (madeAside && m_madeAsideWaits && m_worker && !m_shownAs.count(choice->moving.art()) &&
        !m_textures.count(choice->moving)) {
        m_refining.insert(choice->moving);
        if (!m_worker->pending(choice->moving) && !m_worker->begun(choice->moving))
            m_worker->request(choice->moving, text);
        return;
    }
    drawDocument(
        *choice, [&text] { return text; }, box, m, color, settled);
}

void StageRenderer::drawShape(const rt::Graphics& g, const rt::Matrix& m,
                              const rt::ColorTransform& color, bool settled)
{
    if (fillRect(g, m, color)) return;
    const rt::Rect bounds = g.bounds();
    const auto sized = rasterChoice(RasterKey{}, bounds, m, scale());
    if (!sized) return;
    sayFitted("a shape", bounds, m, sized->moving.w, sized->moving.h);
    // The primitives as a small SVG document in their own bounds: smooth edges for free. It is
    // written only where it is needed: art made ahead was written on the workers.
    if (const ShapeDoc* doc = shapeDoc(g, false))
        drawDocument(
            *rasterChoice(RasterKey::ofShape(doc->hash), bounds, m, scale()),
            [this, &g] { return shapeDoc(g, true)->doc; }, bounds, m, color, settled);
}

void StageRenderer::drawDocument(const RasterChoice& choice, const Document& doc,
                                 const rt::Rect& box, const rt::Matrix& m,
                                 const rt::ColorTransform& color, bool settled)
{
    const Paint paint(color);
    const Turned turned = drawTurned(choice, doc, box, m, paint, settled);
    if (turned == Turned::Drawn) return;
    RasterKey key = choice.moving;
    if (turned == Turned::No) refine(choice, doc, settled, key);
    if (!m_textures.count(key) && drawStandIn(doc, box, m, paint, key)) return;
    if (auto sprite = svgSprite(key, doc, paint)) {
        blit(*sprite, box, m, paint);
        Shown& shown = m_shownAs[key.art()];
        if (!(shown.key == key)) shown.key = key;
    }
}

bool StageRenderer::drawStandIn(const Document& svg, const rt::Rect& box, const rt::Matrix& m,
                                const Paint& paint, const RasterKey& key)
{
    if (!m_worker) return false;
    const auto shown = m_shownAs.find(key.art());
    if (shown == m_shownAs.end()) return false;
    // Still held: sweep() forgets the rasters it lets go of, so this is only a safeguard.
    const auto held = m_textures.find(shown->second.key);
    if (held == m_textures.end() || !held->second.texture) return false;
    // Not from a size far off, which would show blurred or blocky.
    const RasterKey was = shown->second.key;
    if (2 * was.w < key.w || was.w > 2 * key.w || 2 * was.h < key.h || was.h > 2 * key.h)
        return false;
    // One the workers have made already is taken as it would be.
    if (m_worker->begun(key)) return false;
    auto doc = svg();
    if (!doc) return false;
    m_refining.insert(key);
    m_worker->request(key, std::move(doc));
    if (auto sprite = svgSprite(was, svg, paint)) blit(*sprite, box, m, paint);
    return true;
}

bool StageRenderer::filled(const rt::Graphics& g, const rt::Matrix& m)
{
    const auto& prims = g.primitives();
    return prims.size() == 1 && prims[0].kind == rt::ShapePrimitive::Kind::Rect &&
           std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9;
}

bool StageRenderer::fillRect(const rt::Graphics& g, const rt::Matrix& m,
                             const rt::ColorTransform& c)
{
    // One upright rectangle (a backdrop, a panel): filled, not rasterised and blended as a
    // picture, which costs far more over a whole screen.
    if (!filled(g, m)) return false;
    const auto& prims = g.primitives();
    const rt::ShapePrimitive& p = prims[0];
    if (p.opacity <= 0) return true;  // a hit area
    auto channel = [](double v, double mul, double off) { return clampByte(v * mul + off); };
    const double a = std::clamp(255 * p.opacity * c.aMul + c.aOff, 0.0, 255.0);
    if (a <= 0) return true;
    const rt::Rect r = m.mapRect(p.box);
    const uint32_t rgb = uint32_t(channel((p.color >> 16) & 0xff, c.rMul, c.rOff)) << 16 |
                         uint32_t(channel((p.color >> 8) & 0xff, c.gMul, c.gOff)) << 8 |
                         channel(p.color & 0xff, c.bMul, c.bOff);
    m_output->fill(r, rgb, uint8_t(std::lround(a)));
    return true;
}

bool StageRenderer::settledScale(const rt::Clip& clip, const rt::Matrix& m)
{
    // Its scale, mirroring and turn: the matrix but for where it is.
    Settle& s = m_settle[clip.serial()];
    const double linear[4] = {m.a, m.b, m.c, m.d};
    const bool same = std::equal(linear, linear + 4, s.linear,
                                 [](double x, double y) { return std::abs(x - y) < 1e-9; });
    if (s.seenAt + 1 >= m_frame && same) {
        if (s.seenAt != m_frame) ++s.frames;
    } else {
        std::copy(linear, linear + 4, s.linear);
        s.frames = 0;
    }
    s.seenAt = m_frame;
    return s.frames >= kSettleFrames;
}

void StageRenderer::requestTurned(const RasterChoice& choice, const rt::Rect& box,
                                  const rt::Matrix& m, std::function<std::string()> document)
{
    const rt::Rect bb = choice.turnedBox;
    const int w = choice.turned->w, h = choice.turned->h;
    m_worker->request(*choice.turned, [document = std::move(document), box, m, bb, w, h] {
        const std::string doc = document();
        double view[4];
        if (!documentBox(doc, view)) return std::string();
        // The document's units to the box's, then turned, its corner at the raster's origin.
        const double kx = box.w / view[2], ky = box.h / view[3];
        const double turn[6] = {m.a * kx,
                                m.b * kx,
                                m.c * ky,
                                m.d * ky,
                                m.a * box.x + m.c * box.y - bb.x,
                                m.b * box.x + m.d * box.y - bb.y};
        return turnedDocument(doc, turn, w, h);
    });
}

StageRenderer::Turned StageRenderer::drawTurned(const RasterChoice& choice, const Document& svg,
                                                const rt::Rect& box, const rt::Matrix& m,
                                                const Paint& paint, bool settled)
{
    // Turned art is copied by SDL through a turned copy of its texture, made anew each time:
    // on the software renderer ten times the cost of a straight copy. Art that stays turned is
    // rasterised turned on the workers (or ahead of time, where a screen to come shows it so)
    // and then copied straight, to the nearest whole pixel as the turned copy was. Tints with
    // offsets or baked ones keep to the turned copy.
    if (!m_worker || paint.offsets || paint.bake || !choice.turned) return Turned::No;
    auto it = m_textures.find(*choice.turned);
    if (it == m_textures.end()) {
        if (!settled) return Turned::No;
        const auto doc = svg();
        if (!doc) return Turned::No;
        m_refining.insert(*choice.turned);
        requestTurned(choice, box, m, [doc] { return *doc; });
        return Turned::Asked;
    }
    Cached& entry = it->second;
    if (!entry.texture) return Turned::No;  // it could not be drawn so
    entry.usedAt = m_frame;
    blit(spriteOf(entry), choice.turnedBox, rt::Matrix{1, 0, 0, 1, m.tx, m.ty}, paint);
    return Turned::Drawn;
}

void StageRenderer::refine(const RasterChoice& choice, const Document& svg, bool settled,
                           RasterKey& key)
{
    const RasterKey& exact = choice.still;
    if (!m_worker || exact == key) return;
    if (auto it = m_textures.find(exact); it != m_textures.end()) {
        if (it->second.texture) key = exact;  // else it could not be drawn at that size
        return;
    }
    if (!settled) {
        // Made ahead, as art standing still on a screen to come is: taken from the workers.
        if (!m_textures.count(key) && m_worker->pending(exact)) key = exact;
        return;
    }
    auto doc = svg();
    if (!doc) return;
    m_refining.insert(exact);
    m_worker->request(exact, std::move(doc));
}

std::optional<StageRenderer::Sprite> StageRenderer::svgSprite(const RasterKey& key,
                                                              const Document& svg,
                                                              const Paint& paint)
{
    auto out = sprite(key, paint, [&]() -> SDL_Surface* {
        const auto doc = svg();
        if (!doc) return nullptr;
        SDL_Surface* surface = rasteriseSvg(*doc, key.w, key.h, key.flip);
        if (surface) return surface;
        if (roomToRasterise(*doc, key.w, key.h))
            warnOnce("cannot draw an SVG (" + std::string(IMG_GetError()) + ")");
        else
            m_output->lacked(rasterLacked(key));
        return surface;
    });
    if (out) out->mirrored = key.flip != 0;
    return out;
}

SDL_Surface* StageRenderer::rasteriseArgb(const Rasterise& rasterise)
{
    ++m_rasterised;
    SDL_Surface* surface = rasterise();
    if (!surface) return nullptr;
    SDL_Surface* argb = argbOf(surface);
    if (!argb) warnOnce(std::string("cannot convert a raster (") + SDL_GetError() + ")");
    return argb;
}

Texture StageRenderer::makeTexture(SDL_Surface* argb, SDL_BlendMode blend)
{
    // One that cannot be made leaves the frame short of it, which says so (see skip()).
    return m_output->make(argb, blend);
}

void StageRenderer::keep(Cached& entry, const Raster& raster)
{
    entry.pixels = raster.surface;
    entry.pixelsUsedAt = m_frame;
    if (!raster.surface) return;
    entry.texture = makeTexture(raster.surface, SDL_BLENDMODE_BLEND);
    entry.opaque = raster.opaque;
    // The software renderer blends every pixel of a copy, seen through or not: a large picture
    // is copied block by block (see BlockMap), where it is drawn at its own size.
    if (m_output->copiesByBlocks()) entry.blocks = raster.blocks;
    entry.w = raster.w;
    entry.h = raster.h;
    entry.part = raster.part;
}

SDL_Surface* StageRenderer::pixelsOf(Cached& entry, const Rasterise& rasterise)
{
    // Made again, it is cut as the texture was.
    if (!entry.pixels) {
        Raster again = trimmed(rasteriseArgb(rasterise));
        const bool same = again.part.x == entry.part.x && again.part.y == entry.part.y &&
                          again.part.w == entry.part.w && again.part.h == entry.part.h;
        if (same) {
            entry.pixels = again.surface;
        } else {
            destroy(again.surface);
            warnOnce("art rasterised again came out otherwise, its tint is left out");
        }
    }
    entry.pixelsUsedAt = m_frame;
    return entry.pixels;
}

std::optional<StageRenderer::Sprite> StageRenderer::sprite(const RasterKey& key, const Paint& paint,
                                                           const Rasterise& rasterise)
{
    auto [it, fresh] = m_textures.try_emplace(key);
    Cached& entry = it->second;
    entry.usedAt = m_frame;
    entry.drawn = true;
    if (fresh) {
        bool known = false;
        Raster made = m_worker ? m_worker->take(key, known) : Raster{};
        if (!known) made = trimmed(rasteriseArgb(rasterise));
        // A raster that memory could not be had for is the frame's lack, not the art's fault.
        if (!made.surface && !memoryFor(key)) m_output->lacked(rasterLacked(key));
        keep(entry, made);
    }
    if (!entry.texture) return std::nullopt;
    Sprite out = spriteOf(entry);
    if (paint.colourOnly() && m_output->holdsColours()) {
        if (const Baked* b = steadyColour(key, entry, paint)) {
            // Its alpha is the art's own: what it covers and its blocks are the same.
            out.texture = &b->texture;
            out.coloured = true;
        }
    } else if (paint.offsets) {
        if (!entry.silhouette) {
            if (SDL_Surface* px = pixelsOf(entry, rasterise)) {
                SDL_Surface* white = SDL_DuplicateSurface(px);
                if (white) {
                    SDL_LockSurface(white);
                    for (int y = 0; y < white->h; ++y) {
                        auto* row = reinterpret_cast<uint32_t*>(
                            static_cast<uint8_t*>(white->pixels) + y * white->pitch);
                        for (int x = 0; x < white->w; ++x) row[x] |= 0x00ffffff;
                    }
                    SDL_UnlockSurface(white);
                    entry.silhouette = makeTexture(white, SDL_BLENDMODE_ADD);
                    SDL_FreeSurface(white);
                }
            }
        }
        if (entry.silhouette) out.added = &entry.silhouette;
    } else if (paint.bake) {
        auto [b, bakeFresh] = m_baked.try_emplace(TintKey{key, paint.key});
        b->second.usedAt = m_frame;
        if (bakeFresh) {
            // Offsets (a flat tint fills the whole drawing) per pixel; alpha keeps its shape.
            SDL_Surface* px = pixelsOf(entry, rasterise);
            SDL_Surface* copy = px ? SDL_DuplicateSurface(px) : nullptr;
            if (copy) {
                ++m_bakes;
                const rt::ColorTransform& c = paint.color;
                SDL_LockSurface(copy);
                for (int y = 0; y < copy->h; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(copy->pixels) +
                                                            y * copy->pitch);
                    for (int x = 0; x < copy->w; ++x) {
                        const uint32_t p = row[x];
                        const double a = (p >> 24) & 0xff, r = (p >> 16) & 0xff,
                                     g = (p >> 8) & 0xff, bl = p & 0xff;
                        if (a == 0) continue;
                        row[x] = (uint32_t(clampByte(a * c.aMul + c.aOff)) << 24) |
                                 (uint32_t(clampByte(r * c.rMul + c.rOff)) << 16) |
                                 (uint32_t(clampByte(g * c.gMul + c.gOff)) << 8) |
                                 clampByte(bl * c.bMul + c.bOff);
                    }
                }
                SDL_UnlockSurface(copy);
                b->second.texture = makeTexture(copy, SDL_BLENDMODE_BLEND);
                SDL_FreeSurface(copy);
            }
        }
        if (!b->second.texture) return std::nullopt;
        out.texture = &b->second.texture;
        out.blocks = nullptr;  // its alpha may be another's
        out.opaque = false;    // a baked alpha offset or multiplier may have changed it
        return out;
    }
    return out;
}

// SDL's software renderer copies a texture modulated by a colour at several times the cost of a
// plain copy (4 to 6 ms a million pixels against 0.1 to 0.8 here), as it works out the colour of
// each pixel apart. So there a colour that holds (a pot of paint, a painted part) is put into a
// copy of the texture once, by one modulated copy that does not blend, and that copy is drawn
// plainly from then on: the same pixels, as the same modulation made them. A colour that changes
// from frame to frame (a tween) is modulated while it moves, as its copies would each be drawn
// once; it is copied once it holds, from the next frame on.
const StageRenderer::Baked* StageRenderer::steadyColour(const RasterKey& key, Cached& entry,
                                                        const Paint& paint)
{
    char colour[16];
    std::snprintf(colour, sizeof colour, "|c%02x%02x%02x", paint.mul[0], paint.mul[1],
                  paint.mul[2]);
    auto [it, unseen] = m_baked.try_emplace(TintKey{key, colour});
    Baked& b = it->second;
    const uint64_t last = b.usedAt;
    b.usedAt = m_frame;
    if (b.texture) return &b;
    bool holds = false;
    if (unseen) {
        // A colour the art has not had: it holds unless the art took another on a recent frame
        // (several on one frame are several drawings of it, each in its colour).
        holds = entry.newColourAt == 0 || entry.newColourAt == m_frame ||
                m_frame - entry.newColourAt > kColourMoves;
        entry.newColourAt = m_frame;
    } else {
        holds = last + 1 == m_frame;  // drawn so on the last frame too
    }
    if (!holds) return nullptr;
    b.texture = m_output->coloured(entry.texture, paint.mul);
    return b.texture ? &b : nullptr;  // else modulated as before
}

void StageRenderer::blit(const Sprite& sprite, const rt::Rect& local, const rt::Matrix& m,
                         const Paint& paint)
{
    // The textures hold part of the raster: where that part falls of the whole.
    const SDL_Rect& part = sprite.part;
    auto copy = [&](const Texture& texture, Ink ink) {
        const Decomposed d = decompose(m);
        if (std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 &&
            (sprite.mirrored || (m.a > 0 && m.d > 0))) {
            // Upright: the raster's pixels run as the output's (a mirrored one was rasterised
            // so), and its part is placed in the output's own terms.
            const rt::Rect r = m.mapRect(local);
            const double kx = r.w / sprite.w, ky = r.h / sprite.h;
            SDL_FRect dst{float(r.x + part.x * kx), float(r.y + part.y * ky), float(part.w * kx),
                          float(part.h * ky)};
            // A raster within a pixel of the size it is drawn at (its size was rounded up to
            // whole pixels) is copied pixel for pixel at the nearest whole position: no
            // resampling, which the software renderer would do at a cost for that one pixel.
            if (std::abs(r.w - sprite.w) < 1 && std::abs(r.h - sprite.h) < 1)
                dst = {float(std::round(r.x) + part.x), float(std::round(r.y) + part.y),
                       float(part.w), float(part.h)};
            // Art without a see-through pixel, drawn fully, covers what is under it: copied
            // without blending (a page's background, most of a frame's pixels, costs a copy).
            const bool own = &texture == sprite.texture;
            if (own && sprite.opaque && paint.mul[3] == 255) ink.blend = SDL_BLENDMODE_NONE;
            m_output->copy(texture, nullptr, dst, ink, own ? sprite.blocks : nullptr);
            return;
        }
        // Rotated or mirrored: SDL turns the rectangle about its centre. The raster's pixels run
        // as the art's own, and its part is placed in the art's terms.
        const double kx = local.w / sprite.w, ky = local.h / sprite.h;
        const rt::Rect own{local.x + part.x * kx, local.y + part.y * ky, part.w * kx, part.h * ky};
        const rt::Point centre = m.apply({own.x + own.w / 2, own.y + own.h / 2});
        const double w = own.w * d.sx, h = own.h * d.sy;
        const SDL_FRect dst{float(centre.x - w / 2), float(centre.y - h / 2), float(w), float(h)};
        m_output->copyTurned(texture, dst, d.angleDeg, d.flip ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE,
                             ink);
    };
    // A copy in the tint's colour is drawn as it is; else the texture is modulated by it, and
    // the silhouette that adds the offsets is modulated to them.
    Ink ink;
    if (!sprite.coloured) std::copy(paint.mul, paint.mul + 3, ink.rgba);
    ink.rgba[3] = paint.mul[3];
    ink.blend = sprite.texture->blend();
    copy(*sprite.texture, ink);
    if (sprite.added) {
        std::copy(paint.add, paint.add + 3, ink.rgba);
        ink.blend = sprite.added->blend();
        copy(*sprite.added, ink);
    }
}

void StageRenderer::drawText(const std::string& text, const rt::TextArt& art, const rt::Matrix& m,
                             const rt::ColorTransform& color)
{
    if (text.empty() || art.size <= 0) return;
    const double scale = rasterScale(decompose(m).sy, m_scaleY);
    const int px = textPx(art, scale);
    TTF_Font* font = m_fonts->font(art.font, px);
    if (!font) return;
    const double step = art.size * art.lineHeight;
    const double fontHeight = TTF_FontHeight(font) / scale;
    const Paint paint(color);
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (line.empty()) continue;
        const RasterKey key = RasterKey::text(art.font, px, art.color, line);
        auto sprite = this->sprite(key, paint, [&] { return textLine(font, line, art.color); });
        if (!sprite) continue;
        const double w = sprite->w / scale, h = sprite->h / scale;
        double x = art.box.x;
        if (art.align == rt::TextArt::Align::Center) x += (art.box.w - w) / 2;
        if (art.align == rt::TextArt::Align::Right) x += art.box.w - w;
        const double y = art.box.y + i * step + (step - fontHeight) / 2;
        blit(*sprite, {x, y, w, h}, m, paint);
    }
}

int StageRenderer::textPx(const rt::TextArt& art, double scale)
{
    return static_cast<int>(std::lround(art.size * scale));
}

void StageRenderer::predictText(const rt::TextArt& art, const rt::Matrix& m, RasterKeys& wanted)
{
    if (!m_workerFonts || art.frames.empty() || art.size <= 0) return;
    const int px = textPx(art, rasterScale(decompose(m).sy, m_scaleY));
    std::istringstream lines(art.frames.front());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        RasterKey key = RasterKey::text(art.font, px, art.color, line);
        wanted.insert(key);
        if (m_textures.count(key)) continue;
        auto make = [fonts = m_workerFonts, family = art.font, px, color = art.color,
                     line]() -> SDL_Surface* {
            std::lock_guard lock(fonts->mutex);
            TTF_Font* font = fonts->fonts.font(family, px);
            return font ? argbOf(textLine(font, line, color)) : nullptr;
        };
        m_worker->requestRaster(key, std::move(make));
    }
}

void StageRenderer::drawMasked(const rt::Clip& clip, const rt::Matrix& parent,
                               const rt::ColorTransform& color)
{
    const rt::Clip& mask = *clip.mask();
    const rt::Matrix out{m_scaleX, 0, 0, m_scaleY, 0, 0};
    const rt::Matrix maskM = out * mask.stageMatrix();
    // Only the part of the output both the clip and the mask's paint cover can show.
    const rt::Rect area = out.mapRect(clip.bounds());
    rt::Rect r = maskM.mapRect(mask.graphics().bounds());
    const double l = std::max({r.x, area.x, 0.0}), t = std::max({r.y, area.y, 0.0});
    const double rr = std::min({r.right(), area.right(), double(m_outW)});
    const double bb = std::min({r.bottom(), area.bottom(), double(m_outH)});
    const bool shows = rr > l && bb > t;
    // The cover spans the clip's whole area on the output, so that it keeps its size while paint
    // is added to the mask and only the new paint needs rasterising.
    const double al = std::max(area.x, 0.0), at = std::max(area.y, 0.0);
    const double ar = std::min(area.right(), double(m_outW));
    const double ab = std::min(area.bottom(), double(m_outH));
    const SDL_Rect rect{int(std::floor(al)), int(std::floor(at)),
                        int(std::ceil(ar) - std::floor(al)), int(std::ceil(ab) - std::floor(at))};

    if (rect.w <= 0 || rect.h <= 0) return;  // off the output
    MaskCover& cover = m_maskCovers[clip.serial()];
    cover.usedAt = m_frame;
    // The mask's paint in output pixels of the rectangle.
    const rt::Matrix toRect = rt::Matrix{1, 0, 0, 1, -double(rect.x), -double(rect.y)} * maskM;
    const std::string transform = svgTransform(toRect);
    const std::vector<rt::ShapePrimitive>& prims = mask.graphics().primitives();
    const bool onRenderer = layerMasking();
    if (!shows) {
        // Nothing of the clip shows yet. It is warmed up on a frame that draws nothing (see
        // prepare()), so that the frame on which its mask is first painted has only that paint
        // to rasterise, and the frame that shows the clip first has nothing more to do.
        if (!cover.warm) cover.waiting = {clip.weak_from_this(), parent, color, rect, transform};
        return;
    }
    cover.waiting = {};
    if (!makeLayer(rect)) return;
    // The paint changes only when the mask is painted on or moves: rasterised then only, and
    // where paint was only added, only what was added.
    const bool kept =
        cover.surface && cover.transform == transform && cover.rect.x == rect.x &&
        cover.rect.y == rect.y && cover.rect.w == rect.w && cover.rect.h == rect.h &&
        cover.prims.size() <= prims.size() &&
        std::equal(cover.prims.begin(), cover.prims.end(), prims.begin(), samePrimitive);
    // What changed of the cover since the last frame, in its own pixels.
    SDL_Rect changed{0, 0, 0, 0};
    if (!kept || cover.prims.size() < prims.size()) {
        const size_t from = kept ? cover.prims.size() : 0;
        // What is rasterised: the whole cover, or only the box of the paint added since.
        SDL_Rect box{0, 0, rect.w, rect.h};
        if (kept) {
            rt::Rect added = prims[from].bounds();
            for (size_t n = from + 1; n < prims.size(); ++n)
                added = added.united(prims[n].bounds());
            const rt::Rect b = toRect.mapRect(added);
            const int bl = std::max(0, int(std::floor(b.x)) - 1);
            const int bt = std::max(0, int(std::floor(b.y)) - 1);
            const int br = std::min(rect.w, int(std::ceil(b.right())) + 1);
            const int bb2 = std::min(rect.h, int(std::ceil(b.bottom())) + 1);
            box = {bl, bt, std::max(0, br - bl), std::max(0, bb2 - bt)};
        }
        const rt::Matrix toBox = rt::Matrix{1, 0, 0, 1, -double(box.x), -double(box.y)} * toRect;
        SDL_Surface* paint = nullptr;
        if (box.w > 0 && box.h > 0)
            paint = rasteriseArgb([&] {
                return rasteriseSvg(maskDocument(prims, from, toBox, box.w, box.h), box.w, box.h);
            });
        changed = box;
        if (kept) {
            if (paint) mergeCover(cover.surface, paint, box.x, box.y);
            destroy(paint);
        } else {
            release(cover);
            cover.surface = paint;
        }
        cover.prims = prims;
        cover.transform = transform;
        cover.rect = rect;
        destroy(cover.texture);
        if (onRenderer && cover.surface)
            cover.texture = makeTexture(cover.surface, m_keepWhereCovered);
    }
    if (!cover.surface && !cover.texture) return;

    if (cover.texture) {
        // On the renderer: the clip alone is drawn into the layer (transparent, so that it holds
        // colour multiplied by alpha), the paint's alpha scales it, and the layer goes over the
        // picture as the premultiplied colour it holds. Nothing comes back to memory.
        const SDL_FRect at{float(rect.x), float(rect.y), float(rect.w), float(rect.h)};
        const SDL_Rect inLayer{0, 0, rect.w, rect.h};
        drawIntoLayer(clip, parent, color, rect, true);
        Ink ink;
        ink.blend = cover.texture.blend();
        m_output->copy(cover.texture, nullptr, at, ink);
        m_output->leaveLayer();
        ink.blend = m_overPremultiplied;
        m_output->copy(m_layer, &inLayer, at, ink);
        return;
    }

    // A renderer without those blend modes (the software one, whose layer is in memory anyway)
    // masks in memory. The clip alone is read back only when what it draws has changed, and only
    // what changed of it or of the paint is masked again; the result is kept in a texture of its
    // own, so that a frame that adds a little paint to a still picture masks only that little.
    if (!clipAlone(cover, clip, parent, color, rect)) {
        if (cover.clipPixels.empty()) return;
        changed = {0, 0, rect.w, rect.h};
    }
    if (showMasked(cover, rect, changed))
        m_output->copy(cover.shown, nullptr,
                       SDL_FRect{float(rect.x), float(rect.y), float(rect.w), float(rect.h)},
                       Ink{});
}

void StageRenderer::drawIntoLayer(const rt::Clip& clip, const rt::Matrix& parent,
                                  const rt::ColorTransform& color, const SDL_Rect& area, bool clear)
{
    m_output->enterLayer(m_layer, area, clear);
    drawClip(clip, parent, color, true);
}

bool StageRenderer::warm(MaskCover& cover)
{
    const auto clip = cover.waiting.clip.lock();
    const MaskCover::Waiting w = std::move(cover.waiting);
    cover.waiting = {};
    const SDL_Rect& rect = w.rect;
    if (!clip || cover.warm || !clip->mask() || rect.w <= 0 || rect.h <= 0 || !makeLayer(rect))
        return false;
    // Its art rasterised now, once, drawn unseen into the layer, and its cover made empty.
    cover.warm = true;
    const bool onRenderer = layerMasking();
    if (onRenderer) {
        drawIntoLayer(*clip, w.parent, w.color, rect, false);
        m_output->leaveLayer();
    }
    if (clip->mask()->graphics().primitives().empty() && !cover.surface) {
        cover.surface =
            SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, SDL_PIXELFORMAT_ARGB8888);
        cover.transform = w.transform;
        cover.rect = rect;
        cover.prims.clear();
        // Masked in memory: the clip read back, and its (empty) result made ahead too, at the
        // next frame that draws nothing.
        if (!onRenderer && cover.surface) {
            clipAlone(cover, *clip, w.parent, w.color, rect);
            cover.showAhead = true;
        }
    }
    return true;
}

bool StageRenderer::showMasked(MaskCover& cover, const SDL_Rect& rect, SDL_Rect changed)
{
    if (cover.clipPixels.empty() || !cover.surface) return false;
    if (!cover.shown) {
        cover.shown =
            m_output->adopt(SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, rect.w, rect.h),
                            SDL_BLENDMODE_BLEND);
        if (!cover.shown) {
            warnOnce(std::string("cannot make a texture (") + SDL_GetError() + ")");
            return false;
        }
        // With no paint yet the result shows nothing: what the software renderer's new
        // texture already holds.
        const bool empty = cover.prims.empty() && m_output->newTexturesClear();
        changed = empty ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{0, 0, rect.w, rect.h};
    }
    if (changed.w > 0 && changed.h > 0) {
        m_maskPixels.resize(size_t(changed.w) * changed.h);
        maskInMemory(cover, changed, m_maskPixels.data());
        SDL_UpdateTexture(cover.shown.get(), &changed, m_maskPixels.data(), changed.w * 4);
        m_output->renewed(cover.shown);
    }
    return true;
}

bool StageRenderer::clipAlone(MaskCover& cover, const rt::Clip& clip, const rt::Matrix& parent,
                              const rt::ColorTransform& color, const SDL_Rect& rect)
{
    const uint64_t state = maskedState(clip, parent, color);
    const size_t size = size_t(rect.w) * rect.h;
    if (cover.clipState == state && cover.clipPixels.size() == size && cover.clipRect.x == rect.x &&
        cover.clipRect.y == rect.y && cover.clipRect.w == rect.w && cover.clipRect.h == rect.h)
        return true;
    if (size == 0) return false;
    drawIntoLayer(clip, parent, color, rect, true);
    cover.clipPixels.resize(size);
    const SDL_Rect inLayer{0, 0, rect.w, rect.h};
    const int read = SDL_RenderReadPixels(m_renderer, &inLayer, SDL_PIXELFORMAT_ARGB8888,
                                          cover.clipPixels.data(), rect.w * 4);
    ++m_readBacks;
    m_output->leaveLayer();
    if (read != 0) {
        warnOnce(std::string("cannot read a masked clip back (") + SDL_GetError() + ")");
        cover.clipPixels = {};
        cover.clipState = 0;
        return false;
    }
    cover.clipState = state;
    cover.clipRect = rect;
    // A new size needs a new texture for the result.
    if (cover.shown && (cover.shown.w() != rect.w || cover.shown.h() != rect.h))
        cover.shown.reset();
    return false;
}

void StageRenderer::maskInMemory(const MaskCover& cover, const SDL_Rect& part, uint32_t* out)
{
    SDL_Surface* paint = cover.surface;
    SDL_LockSurface(paint);
    for (int y = part.y; y < part.y + part.h; ++y) {
        const auto* cov = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(paint->pixels) + y * paint->pitch);
        const uint32_t* row = cover.clipPixels.data() + size_t(y) * cover.clipRect.w;
        uint32_t* to = out + size_t(y - part.y) * part.w - part.x;
        for (int x = part.x; x < part.x + part.w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            const uint32_t k = x < paint->w && y < paint->h ? cov[x] >> 24 : 0;
            if (a == 0 || k == 0) {
                to[x] = 0;
                continue;
            }
            if (a == 255) {  // most of a picture: nothing to undo
                to[x] = (k << 24) | (p & 0xffffff);
                continue;
            }
            // The layer holds colour already multiplied by alpha: undo it before blending.
            auto un = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
            to[x] = ((a * k / 255) << 24) | (un((p >> 16) & 0xff) << 16) |
                    (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
        }
    }
    SDL_UnlockSurface(paint);
}

bool StageRenderer::layerHolds(const SDL_Rect& area) const
{
    return area.w <= m_layer.w() && area.h <= m_layer.h();
}

bool StageRenderer::makeLayer(const SDL_Rect& area)
{
    if (layerHolds(area)) return true;
    const int w = std::max(area.w, m_layer.w()), h = std::max(area.h, m_layer.h());
    m_layer.reset();
    m_layer = m_output->adopt(
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h),
        SDL_BLENDMODE_BLEND);
    // One that cannot be made leaves the frame short of it, which says so (see skip()).
    return bool(m_layer);
}

bool StageRenderer::layerMasking()
{
    if (m_layerMasking < 0) {
        // dst * src alpha, colour and alpha alike; then src + dst * (1 - src alpha).
        m_keepWhereCovered = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        m_overPremultiplied = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        // A renderer refuses a blend mode it cannot draw; asked of a texture of its own, so that
        // the answer waits for no layer.
        SDL_Texture* probe =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
        m_layerMasking = probe && SDL_SetTextureBlendMode(probe, m_keepWhereCovered) == 0 &&
                         SDL_SetTextureBlendMode(probe, m_overPremultiplied) == 0;
        if (probe) SDL_DestroyTexture(probe);
    }
    return m_layerMasking == 1;
}

}  // namespace platform
