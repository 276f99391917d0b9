#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/device.h"
#include "platform/render/art_worker.h"
#include "platform/render/frame_budget.h"
#include "platform/render/frame_commands.h"
#include "platform/render/output.h"
#include "platform/render/texture.h"
#include "runtime/stage.h"

namespace platform {

class FontBook;
struct StageWalk;

struct RendererOptions {
    // Threads that make art ahead; none: the inline form, which makes it in what frames leave of
    // their time (see ArtWorker).
    unsigned workers = ArtWorker::kMostWorkers;
    // What the frame budget is kept on: the real clock, or a test's.
    Clock clock = steadyClock();
    // Art made aside (rt::Art::madeAside) is left out of frames until the workers have made it,
    // as a window that shows frames as they come wants; else it is made where it is drawn, as a
    // picture drawn on demand (a screenshot) wants it whole.
    bool madeAsideWaits = false;
    // A frame that would rasterise more than a band of art where it is drawn (a story's first
    // page whose art is not made yet) is not drawn where the output still shows the last one: that
    // screen stays while the workers make the art, for up to kMostHeldFrames frames, as a page
    // with no threads wants.
    bool holdsForArt = false;
};

// Draws an rt::Stage onto an SDL renderer of any output size: the 1024x768 stage is stretched to
// the output exactly, in width and height independently. Art is rasterised at the size it is
// drawn at and cached untinted; a colour transform is applied as it is drawn, so a new tint
// costs no new rasterisation. The cache follows the output size.
//
// Art stays cached while it fits a memory bound (the least recently drawn goes first), so a
// screen that comes back finds its art. The art a screen can lead to (the other frames a stopped
// clip can be sent to: its labelled frames, its stops and its neighbours) is rasterised ahead of
// time on worker threads and made into textures a few at a time between frames. How a frame goes
// through its parts (the walk, the raster key, the cache, the output, the budget) is told in the
// architecture notes.
class StageRenderer {
public:
    // Draws through the output the host chose for its renderer.
    StageRenderer(std::unique_ptr<Output> output, const Assets& assets, Log* log = nullptr,
                  RendererOptions options = {});
    ~StageRenderer();
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;

    // Draws the whole display list into the renderer's current target, outW x outH pixels. False
    // when the frame cannot be drawn whole (no texture or memory for a part of it, said once in
    // the log; skipped() says what): the host does not show it, and the next frame, from caches
    // let go of, draws it all again. False too, with nothing drawn and skipped() empty, for a
    // frame held while its art is made (RendererOptions::holdsForArt).
    bool render(rt::Stage& stage, int outW, int outH);
    // The most frames in a row held for their art: then the rest is rasterised where it is drawn.
    static constexpr int kMostHeldFrames = 30;
    // What the frames skipped since the last drawn one lacked; empty after a frame drawn whole.
    const std::string& skipped() const { return m_skipped; }
    // Whether drawing the stage at outW x outH now would show anything the last render() did
    // not: what the display list draws and where, not its frames, and the exact rasters of art
    // at rest that it asked for, once they are made. Cheap, for a host that presents only what is
    // new.
    bool changed(const rt::Stage& stage, int outW, int outH) const;
    // For a frame the host does not draw (nothing changed): looks ahead at what can come next,
    // where the last frame left that, and makes textures of the art made ahead in the frame's
    // budget, so that the screen that comes next finds them.
    void prepare(rt::Stage& stage, int outW, int outH);
    // Whether art is still being made ahead, or a look ahead is left to a frame: a host that
    // lets its frames sleep while nothing changes gives prepare() these frames first.
    bool makingAhead() const;
    // Whether the output keeps its pixels from one render() to the next, as a window surface or
    // a surface that SDL's software renderer draws into does. Then render() draws only where the
    // picture differs from the last one (what changed, or what was added on top). Only the
    // software output keeps them; a GPU's is drawn whole each frame.
    void keepPixels(bool keeps) { m_output->keepPixels(keeps); }
    // The output has lost what was drawn on it (a window shown again, resized or exposed): the
    // next render() draws all of it.
    void redrawAll() { m_output->redrawAll(); }
    // What the output showed is gone (a window shown again, exposed, its context reset): the next
    // render() draws all of it, holding no frame for its art.
    void lostPicture()
    {
        redrawAll();
        m_pictureShown = false;
    }
    // How long a frame may have taken for it to look ahead at what can come next itself, in
    // milliseconds; a longer one leaves that to the next frame, drawn or not (up to three
    // frames). Where frames take long on a machine in any case, a host may allow them more.
    void lookAheadWithin(double ms) { m_budget.lookAheadWithin(ms); }
    // Output pixels the last render() drew: all of them, or the part that changed.
    uint64_t lastDrawnPixels() const { return m_output->lastDrawnPixels(); }
    void dropCaches();
    size_t cachedTextures() const { return m_textures.size() + m_baked.size(); }
    // Bytes of pixels the caches hold: textures, silhouettes, rasters and baked tints.
    size_t cachedBytes() const;
    // The bound the art cache keeps to at the current output size.
    size_t cacheBound() const;
    // Art, text and mask paint rasterised so far on the drawing thread (not what the workers
    // made ahead of time).
    uint64_t rasterisations() const { return m_rasterised; }
    // Colour transforms that had to be baked into a copy of the pixels: only those the texture
    // modulation and an additive pass cannot give (negative offsets, multipliers above 1, an
    // alpha offset, a colour that would pass white).
    uint64_t bakes() const { return m_bakes; }
    // Masked clips read back from the output to be masked in memory: on a renderer without the
    // blend modes that mask on it only.
    uint64_t readBacks() const { return m_readBacks; }
    // The layer masked clips are drawn through, in pixels (0 x 0 before the first).
    SDL_Point maskLayerSize() const { return {m_layer.w(), m_layer.h()}; }

private:
    // One piece of art at one size, untinted, with what its tints are drawn from.
    struct Cached {
        Texture texture;                // none: the art cannot be drawn
        Texture silhouette;             // white in the art's alpha: what offsets add
        SDL_Surface* pixels = nullptr;  // the raster, while tints may still be made from it
        int w = 0, h = 0;               // the whole raster's size
        SDL_Rect part{0, 0, 0, 0};      // what of it the texture holds: where its art is
        bool opaque = false;            // not a pixel of it can be seen through
        std::shared_ptr<const BlockMap> blocks;  // a large one's, on the software renderer
        uint64_t usedAt = 0;
        uint64_t pixelsUsedAt = 0;
        uint64_t newColourAt = 0;  // the last frame it was drawn in a colour it had not had
        bool drawn = false;        // made ahead, it may never be drawn
    };
    struct Baked {
        Texture texture;
        uint64_t usedAt = 0;
    };
    // What one drawing puts on the screen: its texture, and the one its offsets add.
    struct Sprite {
        const Texture* texture = nullptr;
        const Texture* added = nullptr;
        int w = 0, h = 0;           // the whole raster, of which the textures hold...
        SDL_Rect part{0, 0, 0, 0};  // ...this part
        bool mirrored = false;      // rasterised mirrored as its matrix draws it: copied straight
        bool opaque = false;        // drawn fully, it hides what is under it
        std::shared_ptr<const BlockMap> blocks;  // of `texture`, where it has them
        bool coloured = false;  // `texture` holds the tint's colour: it is copied unmodulated
    };
    // A cached raster as drawn untinted.
    static Sprite spriteOf(const Cached& entry)
    {
        return {&entry.texture, nullptr, entry.w,      entry.h,
                entry.part,     false,   entry.opaque, entry.blocks};
    }
    struct Paint;
    // A copy of the art's pixels in a colour that holds, or null: see the definition.
    const Baked* steadyColour(const RasterKey& key, Cached& entry, const Paint& paint);
    using Pixels = std::vector<uint32_t>;
    struct MaskCover {
        // The mask's paint as rasterised: its primitives, under this transform, in this rectangle
        // of output pixels. Paint added since is rasterised alone and merged in.
        std::vector<rt::ShapePrimitive> prims;
        std::string transform;
        SDL_Rect rect{0, 0, 0, 0};
        SDL_Surface* surface = nullptr;
        Texture texture;         // the same, where the layer is masked on the renderer
        bool warm = false;       // the masked clip's art rasterised before any paint
        bool showAhead = false;  // its (empty) masked result to be made at the next idle frame
        // What the last frame drew it with, while it waits to be warmed up.
        struct Waiting {
            std::weak_ptr<const rt::Clip> clip;
            rt::Matrix parent;
            rt::ColorTransform color;
            SDL_Rect rect{0, 0, 0, 0};
            std::string transform;
        } waiting;
        uint64_t usedAt = 0;
        // Where the layer is masked in memory: the clip alone as last read back (colour
        // multiplied by alpha) over clipRect, what it drew then, and the masked result.
        Pixels clipPixels;
        SDL_Rect clipRect{0, 0, 0, 0};
        uint64_t clipState = 0;
        Texture shown;
    };
    using Rasterise = std::function<SDL_Surface*()>;

    void drawClip(const rt::Clip& clip, const rt::Matrix& parent, const rt::ColorTransform& color,
                  bool inLayer);
    void drawOwn(const rt::Clip& clip, const rt::Matrix& m, const rt::ColorTransform& color);
    void drawMasked(const rt::Clip& clip, const rt::Matrix& parent,
                    const rt::ColorTransform& color);
    // `settled`: the art has been drawn at this scale for a while and is worth a raster at it.
    void drawShape(const rt::Graphics& g, const rt::Matrix& m, const rt::ColorTransform& color,
                   bool settled = false);
    void drawSvg(const std::string& file, const rt::Rect& box, const rt::Matrix& m,
                 const rt::ColorTransform& color, bool settled, bool madeAside);
    // An SVG document, as written when first needed (null where it cannot be): a shape's is
    // written only to rasterise it here, or to ask the workers for another raster of it.
    using Document = std::function<std::shared_ptr<const std::string>()>;
    // An SVG document (art's or a shape's) drawn in box under m from one of its rasters: turned,
    // refined to its exact size once settled, or in steps of scale.
    void drawDocument(const RasterChoice& choice, const Document& doc, const rt::Rect& box,
                      const rt::Matrix& m, const rt::ColorTransform& color, bool settled);
    // Whether the shape, drawn under m, is one upright rectangle, which is filled, not rasterised.
    static bool filled(const rt::Graphics& g, const rt::Matrix& m);
    // Draws a shape that is one upright rectangle as a filled rectangle; false for any other.
    bool fillRect(const rt::Graphics& g, const rt::Matrix& m, const rt::ColorTransform& color);
    // Whether the clip's art has been drawn at the scale m gives it for the last few frames.
    bool settledScale(const rt::Clip& clip, const rt::Matrix& m);
    // Art is rasterised at scales in steps, so that a tween re-rasterises a few times only, and
    // drawn stretched to its exact size. Once its scale has settled, the raster at the exact
    // size is asked of the workers and, when made, drawn instead (key becomes it). Unsettled,
    // it is drawn at its exact size only where that raster was made ahead (art that stands
    // still on a screen to come) and no stepped one is held.
    void refine(const RasterChoice& choice, const Document& svg, bool settled, RasterKey& key);
    // Art wanted at a size not made yet (a piece picked up, a tween begun), just shown at
    // another: that raster is drawn stretched to the box while a worker makes this one, rather
    // than rasterising it here. False where the art has no raster shown to stand in.
    bool drawStandIn(const Document& svg, const rt::Rect& box, const rt::Matrix& m,
                     const Paint& paint, const RasterKey& key);
    // Settled art that is turned: drawn straight from a raster made turned on the workers once
    // it is made, asked for until then; No for art that is not turned or cannot be so.
    // Unsettled, it is drawn so only where it was made ahead.
    enum class Turned { No, Asked, Drawn };
    Turned drawTurned(const RasterChoice& choice, const Document& svg, const rt::Rect& box,
                      const rt::Matrix& m, const Paint& paint, bool settled);
    // Asks the workers for the turned raster, from the art's upright document as `document`
    // writes it.
    void requestTurned(const RasterChoice& choice, const rt::Rect& box, const rt::Matrix& m,
                       std::function<std::string()> document);
    void drawText(const std::string& text, const rt::TextArt& art, const rt::Matrix& m,
                  const rt::ColorTransform& color);
    // An SVG document rasterised at w x h pixels, ready to draw with the paint.
    std::optional<Sprite> svgSprite(const RasterKey& key, const Document& svg, const Paint& paint);
    // The art cached under key, rasterised by rasterise() the first time (a failure is
    // remembered too, so a drawing that fails is not retried each frame), with what the paint
    // needs besides: the silhouette for offsets, or a baked copy.
    std::optional<Sprite> sprite(const RasterKey& key, const Paint& paint,
                                 const Rasterise& rasterise);
    // The entry's raster in ARGB8888, rasterised again when it was not kept.
    SDL_Surface* pixelsOf(Cached& entry, const Rasterise& rasterise);
    SDL_Surface* rasteriseArgb(const Rasterise& rasterise);
    // The entry takes the raster: its pixels, size, part, texture and whether it is opaque.
    void keep(Cached& entry, const Raster& raster);
    // A texture of the raster, or none with a line that says why.
    Texture makeTexture(SDL_Surface* argb, SDL_BlendMode blend);
    void blit(const Sprite& sprite, const rt::Rect& local, const rt::Matrix& m, const Paint& paint);
    // Where the renderer can multiply a layer's alpha: the two blend modes that mask on it.
    bool layerMasking();
    // The layer a masked clip is drawn into, as large as the largest the clips have needed
    // (never the output's size for its own sake), made larger where `area` needs it; false when
    // it cannot be.
    bool makeLayer(const SDL_Rect& area);
    bool layerHolds(const SDL_Rect& area) const;
    std::shared_ptr<const std::string> svgSource(const std::string& file);
    // How rasters are sized here, for rasterChoice().
    RasterScale scale() const { return {m_scaleX, m_scaleY, m_output->textureLimit()}; }
    // A shape's primitives as an SVG document in their own bounds, written once per shape
    // (when `write` asks for it); null when nothing of the shape shows.
    struct ShapeDoc {
        std::shared_ptr<const std::string> doc;  // null until written
        uint64_t hash = 0;                       // what its rasters are cached under
        bool painted = false;
        uint64_t usedAt = 0;
    };
    const ShapeDoc* shapeDoc(const rt::Graphics& g, bool write);
    // What the screen can lead to, queued on the workers; only when a clip with frames to go to
    // (`stopped`, as the walk of the stage found them) has moved.
    void prefetch(rt::Stage& stage, std::vector<std::pair<uint64_t, int>> stopped);
    // A symbol placed on a frame to come, under m; still where its clip is stopped there.
    struct Placed {
        std::string symbol;
        rt::Matrix m;
        bool still;
    };
    void predictClip(const rt::Clip& clip, const rt::Matrix& m, const rt::SymbolLibrary& lib,
                     std::vector<Placed>& out);
    // The art a symbol's clip draws on its first frame, under m; symbols are looked up in lib,
    // then in the stage's own library.
    void predictSymbol(const rt::SymbolDef& def, const rt::Matrix& m, bool still,
                       const rt::SymbolLibrary* lib, const rt::SymbolLibrary& stageLib, int depth,
                       RasterKeys& wanted);
    // The pixel size a text is rasterised at, at a raster scale.
    static int textPx(const rt::TextArt& art, double scale);
    // Asks the workers for the lines a text on a screen to come shows on its first frame.
    void predictText(const rt::TextArt& art, const rt::Matrix& m, RasterKeys& wanted);
    // Makes textures of what the workers finished, in the time the frame has left.
    void uploadPrefetched(double drawnMs);
    // Where the layer is masked in memory: reads the clip alone back into the cover unless what
    // it draws is what was read last; true when the cover's pixels were already current.
    bool clipAlone(MaskCover& cover, const rt::Clip& clip, const rt::Matrix& parent,
                   const rt::ColorTransform& color, const SDL_Rect& rect);
    // Draws the clip alone into the mask layer, its part `area` of the output at the layer's top
    // left corner, made transparent first where `clear` says; the output draws into the layer
    // until it leaves it.
    void drawIntoLayer(const rt::Clip& clip, const rt::Matrix& parent,
                       const rt::ColorTransform& color, const SDL_Rect& area, bool clear);
    // Warms up a masked clip before its mask is painted, as drawn last (see MaskCover::waiting);
    // false when there was nothing to do.
    bool warm(MaskCover& cover);
    // Brings the cover's masked result up to date where it changed (all of it when new); false
    // when there is nothing to show.
    bool showMasked(MaskCover& cover, const SDL_Rect& rect, SDL_Rect changed);
    // The cover's clip pixels kept where its paint covers, for part of it, into out.
    static void maskInMemory(const MaskCover& cover, const SDL_Rect& part, uint32_t* out);
    // Says once per art that it is drawn smaller than asked (rasterSize fitted it to a texture).
    void sayFitted(const std::string& what, const rt::Rect& box, const rt::Matrix& m, int w, int h);
    // Lets go of art unused for a while, and of art past the cache's bound; false when it left
    // some rasters to let go of at the next frame (freeing memory costs time).
    bool sweep();
    void warnOnce(const std::string& what);
    // A frame that lacked what it says is not shown: render()'s false.
    bool skip(const std::string& shortage);
    // Whether the frame would rasterise more than a band of art where it is drawn, had it no
    // stand-in for it; what it lacks is then asked of the workers, before what they had queued.
    bool awaitsArt(const StageWalk& walk);
    // Lets go of every cache, the workers' results aside.
    void letGo();
    // What prepare() does, where memory may run short.
    void prepareAhead(rt::Stage& stage, int outW, int outH);
    // The art workers, inline where no thread can start.
    void startWorkers();
    // Inline, the jobs queued, run in the frame's budget from start; the milliseconds spent since
    // start, 0 where the workers are threads.
    double workInline(double start);
    double m_frameStart = 0;  // when the frame drawn or prepared began, on the budget's clock
    unsigned m_workers;
    bool m_madeAsideWaits;
    bool m_holdsForArt;
    int m_held = 0;  // frames held in a row for their art
    // The output shows the last frame drawn: lost to a new size, a window event or a skip.
    bool m_pictureShown = false;
    std::unique_ptr<Output> m_output;
    SDL_Renderer* m_renderer;  // the output's
    const Assets& m_assets;
    Log* m_log;
    int m_outW = 0, m_outH = 0;
    double m_scaleX = 1, m_scaleY = 1;
    uint64_t m_frame = 0;
    uint64_t m_rasterised = 0;
    uint64_t m_bakes = 0;
    uint64_t m_readBacks = 0;
    std::unordered_map<RasterKey, Cached, RasterKeyHash> m_textures;
    // A raster's copies in a tint: by the raster and the tint.
    struct TintKey {
        RasterKey raster;
        std::string tint;
        bool operator==(const TintKey& o) const { return tint == o.tint && raster == o.raster; }
    };
    struct TintKeyHash {
        size_t operator()(const TintKey& k) const
        {
            return RasterKeyHash{}(k.raster) ^ std::hash<std::string>{}(k.tint);
        }
    };
    std::unordered_map<TintKey, Baked, TintKeyHash> m_baked;
    std::unordered_map<std::string, std::shared_ptr<const std::string>>
        m_svgSources;                                    // null: unreadable
    std::unordered_map<uint64_t, ShapeDoc> m_shapeDocs;  // by what the shape is, hashed
    struct Settle {
        double linear[4] = {0, 0, 0, 0};  // the matrix's a, b, c and d
        int frames = 0;                   // drawn at that scale since
        uint64_t seenAt = 0;
    };
    std::unordered_map<uint64_t, Settle> m_settle;  // by clip serial
    RasterKeys m_refining;                          // exact rasters asked for this frame
    // The raster each piece of art (by its key at no size, and mirroring) was last drawn from.
    struct Shown {
        RasterKey key;
        int w = 0, h = 0;
    };
    std::unordered_map<RasterKey, Shown, RasterKeyHash> m_shownAs;
    std::unordered_set<const rt::Clip*> m_masks;
    // By the masked clip's serial: a freed clip's reused address never finds its cover.
    std::unordered_map<uint64_t, MaskCover> m_maskCovers;
    std::unordered_set<std::string> m_warned;
    Texture m_layer;
    Pixels m_maskPixels;
    int m_layerMasking = -1;  // unknown until the first mask is drawn
    SDL_BlendMode m_keepWhereCovered{}, m_overPremultiplied{};
    std::unique_ptr<FontBook> m_fonts;
    // The workers' own fonts, one worker at a time: a font is used by one thread at once.
    struct SharedFonts;
    std::shared_ptr<SharedFonts> m_workerFonts;
    std::unique_ptr<ArtWorker> m_worker;
    // Stopped clips and their frames, and the count of upcoming content, last prefetched for.
    std::vector<std::pair<uint64_t, int>> m_prefetchedFor;
    RasterKeys m_wantedAhead;       // what the last look ahead asked for
    uint64_t m_drawnState = 0;      // what the last render() drew, hashed
    bool m_refinedArrived = false;  // an exact or turned raster asked for is now a texture
    FrameBudget m_budget;
    bool m_sweepLeft = false;  // the last sweep left rasters to let go of
    std::string m_skipped;     // what the frames skipped since the last drawn one lacked
};

}  // namespace platform
