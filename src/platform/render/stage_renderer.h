#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/device.h"
#include "runtime/stage.h"

namespace platform {

class FontBook;

// Draws an rt::Stage onto an SDL renderer of any output size: the 1024x768 stage is stretched to
// the output exactly, in width and height independently. Art is rasterised at the size it is
// drawn at and cached; the cache follows the output size and the renderer.
class StageRenderer {
public:
    StageRenderer(SDL_Renderer* renderer, const Assets& assets, Log* log = nullptr);
    ~StageRenderer();
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;

    // Draws the whole display list into the renderer's current target, outW x outH pixels.
    void render(rt::Stage& stage, int outW, int outH);
    // Another renderer (a recreated window): every texture belonged to the old one.
    void setRenderer(SDL_Renderer* renderer);
    void dropCaches();
    size_t cachedTextures() const { return m_textures.size(); }
    uint64_t rasterisations() const { return m_rasterised; }

private:
    struct Cached {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t usedAt = 0;
    };
    struct Paint;
    struct MaskCover {
        std::string doc;  // the mask's paint as drawn, in output pixels
        SDL_Surface* surface = nullptr;
        uint64_t usedAt = 0;
    };

    void drawClip(const rt::Clip& clip, const rt::Matrix& parent, const rt::ColorTransform& color,
                  bool inLayer);
    void drawOwn(const rt::Clip& clip, const rt::Matrix& m, const rt::ColorTransform& color);
    void drawMasked(const rt::Clip& clip, const rt::Matrix& parent,
                    const rt::ColorTransform& color);
    void drawShape(const rt::Graphics& g, const rt::Matrix& m, const rt::ColorTransform& color);
    void drawSvg(const std::string& file, const rt::Rect& box, const rt::Matrix& m,
                 const rt::ColorTransform& color);
    void drawText(const std::string& text, const rt::TextArt& art, const rt::Matrix& m,
                  const rt::ColorTransform& color);
    // The cached texture of an SVG document rasterised at w x h pixels with the colour's baked
    // part; null when it cannot be drawn.
    Cached* svgTexture(const std::string& cacheKey, const std::string& svgText, int w, int h,
                       const Paint& paint);
    // The texture cached under key (plus the paint's), made from rasterise()'s surface the first
    // time; a null surface is remembered too, so a drawing that fails is not retried each frame.
    Cached* cachedTexture(const std::string& key, const Paint& paint,
                          const std::function<SDL_Surface*()>& rasterise);
    Cached* surfaceTexture(const std::string& cacheKey, SDL_Surface* surface, const Paint& paint);
    void blit(Cached& tex, const rt::Rect& local, const rt::Matrix& m, const Paint& paint);
    const std::string* svgSource(const std::string& file);
    void sweep();
    void warnOnce(const std::string& what);

    SDL_Renderer* m_renderer;
    const Assets& m_assets;
    Log* m_log;
    int m_outW = 0, m_outH = 0;
    double m_scaleX = 1, m_scaleY = 1;
    uint64_t m_frame = 0;
    uint64_t m_rasterised = 0;
    std::unordered_map<std::string, Cached> m_textures;
    std::unordered_map<std::string, std::unique_ptr<std::string>> m_svgSources;  // null: unreadable
    std::unordered_set<const rt::Clip*> m_masks;
    std::unordered_map<const rt::Clip*, MaskCover> m_maskCovers;  // by masked clip
    std::unordered_set<std::string> m_warned;
    SDL_Texture* m_layer = nullptr;
    std::unique_ptr<FontBook> m_fonts;
};

}  // namespace platform
