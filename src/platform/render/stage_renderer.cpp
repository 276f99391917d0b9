#include "platform/render/stage_renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/render/font_book.h"

namespace platform {

namespace {

constexpr uint64_t kKeepUnusedFrames = 120;

uint8_t clampByte(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

std::string hexColor(uint32_t rgb)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xffffff);
    return buf;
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

// Raster scale: exact at the window's own scale (pixels 1:1), otherwise in steps of 2^(1/8) so
// that a tweened scale re-rasterises a handful of times, not every frame.
double rasterScale(double s, double windowScale)
{
    if (s <= 0) return 0;
    if (std::abs(s - windowScale) < 1e-6) return s;
    return std::exp2(std::ceil(std::log2(s) * 8 - 1e-9) / 8);
}

std::string num(double v)
{
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

void appendPrimitive(std::string& doc, const rt::ShapePrimitive& p, const std::string& extra)
{
    const std::string fill =
        " fill=\"" + hexColor(p.color) + "\" fill-opacity=\"" + num(p.opacity) + "\"" + extra;
    switch (p.kind) {
        case rt::ShapePrimitive::Kind::Rect:
            doc += "<rect x=\"" + num(p.box.x) + "\" y=\"" + num(p.box.y) + "\" width=\"" +
                   num(p.box.w) + "\" height=\"" + num(p.box.h) + "\"" + fill + "/>";
            break;
        case rt::ShapePrimitive::Kind::Ellipse:
            doc += "<ellipse cx=\"" + num(p.box.x + p.box.w / 2) + "\" cy=\"" +
                   num(p.box.y + p.box.h / 2) + "\" rx=\"" + num(p.box.w / 2) + "\" ry=\"" +
                   num(p.box.h / 2) + "\"" + fill + "/>";
            break;
        case rt::ShapePrimitive::Kind::Polygon: {
            std::string pts;
            for (const auto& q : p.points) pts += num(q.x) + "," + num(q.y) + " ";
            doc += "<polygon points=\"" + pts + "\"" + fill + "/>";
            break;
        }
    }
}

std::string svgOpen(double w, double h)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w) + "\" height=\"" + num(h) +
           "\" viewBox=\"0 0 " + num(w) + " " + num(h) + "\">";
}

}  // namespace

// The colour transform as applied to one drawing: the part the texture modulation can do
// (multipliers up to 1), or a baked copy when there are offsets.
struct StageRenderer::Paint {
    rt::ColorTransform color;
    bool bake = false;
    std::string key;  // what a baked texture depends on

    explicit Paint(const rt::ColorTransform& c) : color(c)
    {
        bake = c.rOff != 0 || c.gOff != 0 || c.bOff != 0 || c.aOff != 0 || c.rMul > 1 ||
               c.gMul > 1 || c.bMul > 1;
        if (bake) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "|t%.3f,%.3f,%.3f,%.3f,%.1f,%.1f,%.1f,%.1f", c.rMul,
                          c.gMul, c.bMul, c.aMul, c.rOff, c.gOff, c.bOff, c.aOff);
            key = buf;
        }
    }
};

StageRenderer::StageRenderer(SDL_Renderer* renderer, const Assets& assets, Log* log)
    : m_renderer(renderer),
      m_assets(assets),
      m_log(log),
      m_fonts(std::make_unique<FontBook>(assets, log))
{
}

StageRenderer::~StageRenderer()
{
    dropCaches();
}

void StageRenderer::setRenderer(SDL_Renderer* renderer)
{
    dropCaches();
    m_renderer = renderer;
}

void StageRenderer::dropCaches()
{
    for (auto& [key, c] : m_textures)
        if (c.texture) SDL_DestroyTexture(c.texture);
    m_textures.clear();
    for (auto& [clip, cover] : m_maskCovers)
        if (cover.surface) SDL_FreeSurface(cover.surface);
    m_maskCovers.clear();
    if (m_layer) SDL_DestroyTexture(m_layer);
    m_layer = nullptr;
}

void StageRenderer::warnOnce(const std::string& what)
{
    if (m_log && m_warned.insert(what).second) m_log->line("render: " + what);
}

void StageRenderer::render(rt::Stage& stage, int outW, int outH)
{
    if (!m_renderer || outW <= 0 || outH <= 0) return;
    if (outW != m_outW || outH != m_outH) {
        // Art is rasterised at the drawn size, which has changed with the output.
        dropCaches();
        m_outW = outW;
        m_outH = outH;
        m_scaleX = outW / rt::Stage::kWidth;
        m_scaleY = outH / rt::Stage::kHeight;
    }
    ++m_frame;
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 255);
    SDL_RenderClear(m_renderer);

    // A mask clip only decides where its masked clip shows; it is never drawn itself.
    m_masks.clear();
    std::vector<const rt::Clip*> todo{&stage.root()};
    while (!todo.empty()) {
        const rt::Clip* c = todo.back();
        todo.pop_back();
        if (c->mask()) m_masks.insert(c->mask().get());
        for (const auto& child : c->children()) todo.push_back(child.get());
    }
    const rt::Matrix out{m_scaleX, 0, 0, m_scaleY, 0, 0};
    drawClip(stage.root(), out, rt::ColorTransform{}, false);
    if (m_frame % 60 == 0) sweep();
}

void StageRenderer::sweep()
{
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (m_frame - it->second.usedAt > kKeepUnusedFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_maskCovers.begin(); it != m_maskCovers.end();) {
        if (m_frame - it->second.usedAt > kKeepUnusedFrames) {
            if (it->second.surface) SDL_FreeSurface(it->second.surface);
            it = m_maskCovers.erase(it);
        } else {
            ++it;
        }
    }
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
        if (!art.shape.empty()) drawShape(art.shape, m, color);
        if (!art.svg.empty()) drawSvg(art.svg, art.svgBox, m, color);
        if (art.text) drawText(clip.text(), *art.text, m, color);
    }
    if (!clip.graphics().empty()) drawShape(clip.graphics(), m, color);
}

const std::string* StageRenderer::svgSource(const std::string& file)
{
    auto it = m_svgSources.find(file);
    if (it == m_svgSources.end()) {
        auto text = m_assets.read(file);
        if (!text) warnOnce("cannot read " + file + ", its art is left out");
        it = m_svgSources
                 .emplace(file, text ? std::make_unique<std::string>(std::move(*text)) : nullptr)
                 .first;
    }
    return it->second.get();
}

void StageRenderer::drawSvg(const std::string& file, const rt::Rect& box, const rt::Matrix& m,
                            const rt::ColorTransform& color)
{
    if (box.empty()) return;
    const std::string* text = svgSource(file);
    if (!text) return;
    const Decomposed d = decompose(m);
    const int w = static_cast<int>(std::ceil(box.w * rasterScale(d.sx, m_scaleX) - 1e-6));
    const int h = static_cast<int>(std::ceil(box.h * rasterScale(d.sy, m_scaleY) - 1e-6));
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
    const Paint paint(color);
    if (Cached* tex = svgTexture(file + "|" + std::to_string(w) + "x" + std::to_string(h), *text, w,
                                 h, paint))
        blit(*tex, box, m, paint);
}

void StageRenderer::drawShape(const rt::Graphics& g, const rt::Matrix& m,
                              const rt::ColorTransform& color)
{
    const rt::Rect bounds = g.bounds();
    if (bounds.empty()) return;
    const Decomposed d = decompose(m);
    const double rsx = rasterScale(d.sx, m_scaleX), rsy = rasterScale(d.sy, m_scaleY);
    const int w = static_cast<int>(std::ceil(bounds.w * rsx - 1e-6));
    const int h = static_cast<int>(std::ceil(bounds.h * rsy - 1e-6));
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
    // The primitives as a small SVG document in their own bounds: smooth edges for free.
    std::string doc = svgOpen(bounds.w, bounds.h) + "<g transform=\"translate(" + num(-bounds.x) +
                      "," + num(-bounds.y) + ")\">";
    bool painted = false;
    for (const auto& p : g.primitives()) {
        if (p.opacity <= 0) continue;  // a transparent fill is a hit area, not a drawing
        appendPrimitive(doc, p, "");
        painted = true;
    }
    if (!painted) return;
    doc += "</g></svg>";
    const Paint paint(color);
    if (Cached* tex =
            svgTexture(doc + "|" + std::to_string(w) + "x" + std::to_string(h), doc, w, h, paint))
        blit(*tex, bounds, m, paint);
}

StageRenderer::Cached* StageRenderer::svgTexture(const std::string& cacheKey,
                                                 const std::string& svgText, int w, int h,
                                                 const Paint& paint)
{
    return cachedTexture(cacheKey, paint, [&]() -> SDL_Surface* {
        SDL_RWops* rw = SDL_RWFromConstMem(svgText.data(), static_cast<int>(svgText.size()));
        SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!surface) warnOnce("cannot draw an SVG (" + std::string(IMG_GetError()) + ")");
        return surface;
    });
}

StageRenderer::Cached* StageRenderer::cachedTexture(const std::string& key, const Paint& paint,
                                                    const std::function<SDL_Surface*()>& rasterise)
{
    const std::string full = key + paint.key;
    if (auto it = m_textures.find(full); it != m_textures.end()) {
        it->second.usedAt = m_frame;
        return it->second.texture ? &it->second : nullptr;
    }
    SDL_Surface* surface = rasterise();
    if (!surface) {
        m_textures[full] = {nullptr, 0, 0, m_frame};
        return nullptr;
    }
    Cached* c = surfaceTexture(full, surface, paint);
    SDL_FreeSurface(surface);
    return c;
}

StageRenderer::Cached* StageRenderer::surfaceTexture(const std::string& key, SDL_Surface* surface,
                                                     const Paint& paint)
{
    ++m_rasterised;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    Cached& slot = m_textures[key];
    slot.usedAt = m_frame;
    if (!argb) return nullptr;
    if (paint.bake) {
        // Offsets (a flat tint fills the whole drawing) per pixel; alpha keeps its shape.
        const rt::ColorTransform& c = paint.color;
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                const uint32_t p = row[x];
                const double a = (p >> 24) & 0xff, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff,
                             b = p & 0xff;
                if (a == 0) continue;
                row[x] = (uint32_t(clampByte(a * c.aMul + c.aOff)) << 24) |
                         (uint32_t(clampByte(r * c.rMul + c.rOff)) << 16) |
                         (uint32_t(clampByte(g * c.gMul + c.gOff)) << 8) |
                         clampByte(b * c.bMul + c.bOff);
            }
        }
        SDL_UnlockSurface(argb);
    }
    slot.texture = SDL_CreateTextureFromSurface(m_renderer, argb);
    slot.w = argb->w;
    slot.h = argb->h;
    SDL_FreeSurface(argb);
    if (!slot.texture) {
        warnOnce(std::string("cannot make a texture (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(slot.texture, SDL_ScaleModeLinear);
    return &slot;
}

void StageRenderer::blit(Cached& tex, const rt::Rect& local, const rt::Matrix& m,
                         const Paint& paint)
{
    const rt::ColorTransform& c = paint.color;
    if (paint.bake) {
        SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex.texture, 255);
    } else {
        SDL_SetTextureColorMod(tex.texture, clampByte(c.rMul * 255), clampByte(c.gMul * 255),
                               clampByte(c.bMul * 255));
        SDL_SetTextureAlphaMod(tex.texture, clampByte(c.aMul * 255));
    }
    const Decomposed d = decompose(m);
    if (std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 && m.a > 0 && m.d > 0) {
        const rt::Rect r = m.mapRect(local);
        const SDL_FRect dst{float(r.x), float(r.y), float(r.w), float(r.h)};
        SDL_RenderCopyF(m_renderer, tex.texture, nullptr, &dst);
        return;
    }
    // Rotated or mirrored: SDL turns the rectangle about its centre.
    const rt::Point centre = m.apply({local.x + local.w / 2, local.y + local.h / 2});
    const double w = local.w * d.sx, h = local.h * d.sy;
    const SDL_FRect dst{float(centre.x - w / 2), float(centre.y - h / 2), float(w), float(h)};
    SDL_RenderCopyExF(m_renderer, tex.texture, nullptr, &dst, d.angleDeg, nullptr,
                      d.flip ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
}

void StageRenderer::drawText(const std::string& text, const rt::TextArt& art, const rt::Matrix& m,
                             const rt::ColorTransform& color)
{
    if (text.empty() || art.size <= 0) return;
    const Decomposed d = decompose(m);
    const double scale = rasterScale(d.sy, m_scaleY);
    const int px = static_cast<int>(std::lround(art.size * scale));
    TTF_Font* font = m_fonts->font(art.font, px);
    if (!font) return;
    const double step = art.size * art.lineHeight;
    const double fontHeight = TTF_FontHeight(font) / scale;
    const Paint paint(color);
    const SDL_Color ink{uint8_t(art.color >> 16), uint8_t(art.color >> 8), uint8_t(art.color), 255};
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (line.empty()) continue;
        const std::string key =
            "text|" + art.font + "|" + std::to_string(px) + "|" + hexColor(art.color) + "|" + line;
        Cached* tex = cachedTexture(
            key, paint, [&] { return TTF_RenderUTF8_Blended(font, line.c_str(), ink); });
        if (!tex) continue;
        const double w = tex->w / scale, h = tex->h / scale;
        double x = art.box.x;
        if (art.align == rt::TextArt::Align::Center) x += (art.box.w - w) / 2;
        if (art.align == rt::TextArt::Align::Right) x += art.box.w - w;
        const double y = art.box.y + i * step + (step - fontHeight) / 2;
        blit(*tex, {x, y, w, h}, m, paint);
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
    if (rr <= l || bb <= t) return;
    const SDL_Rect rect{int(std::floor(l)), int(std::floor(t)), int(std::ceil(rr) - std::floor(l)),
                        int(std::ceil(bb) - std::floor(t))};

    if (!m_layer) {
        m_layer = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    m_outW, m_outH);
        if (!m_layer) {
            warnOnce(std::string("no layer for masks, masked clips are left out (") +
                     SDL_GetError() + ")");
            return;
        }
    }
    // Draw the clip alone into the layer, read its pixels back and keep them where the mask
    // paints; the software renderer has no blend mode that multiplies alpha.
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, m_layer);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderFillRect(m_renderer, &rect);
    drawClip(clip, parent, color, true);
    std::vector<uint32_t> pixels(size_t(rect.w) * rect.h);
    const int read = SDL_RenderReadPixels(m_renderer, &rect, SDL_PIXELFORMAT_ARGB8888,
                                          pixels.data(), rect.w * 4);
    SDL_SetRenderTarget(m_renderer, previous);
    if (read != 0) {
        warnOnce(std::string("cannot read a masked clip back (") + SDL_GetError() + ")");
        return;
    }

    // The mask's paint in output pixels of the rectangle.
    const rt::Matrix toRect = rt::Matrix{1, 0, 0, 1, -double(rect.x), -double(rect.y)} * maskM;
    std::string doc = svgOpen(rect.w, rect.h);
    const std::string transform = " transform=\"matrix(" + num(toRect.a) + " " + num(toRect.b) +
                                  " " + num(toRect.c) + " " + num(toRect.d) + " " + num(toRect.tx) +
                                  " " + num(toRect.ty) + ")\"";
    for (auto p : mask.graphics().primitives()) {
        p.opacity = 1;  // a mask shows fully wherever it is painted
        p.color = 0xffffff;
        appendPrimitive(doc, p, transform);
    }
    doc += "</svg>";
    // The paint changes only when the mask is painted on or moves: rasterised then only.
    MaskCover& cached = m_maskCovers[&clip];
    cached.usedAt = m_frame;
    if (cached.doc != doc || !cached.surface) {
        if (cached.surface) SDL_FreeSurface(cached.surface);
        cached.surface = nullptr;
        cached.doc = doc;
        SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
        SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, rect.w, rect.h) : nullptr;
        if (rw) SDL_RWclose(rw);
        cached.surface = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (raw) SDL_FreeSurface(raw);
        ++m_rasterised;
    }
    SDL_Surface* cover = cached.surface;
    if (!cover) return;

    SDL_Surface* shown =
        SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (shown) {
        SDL_LockSurface(cover);
        for (int y = 0; y < rect.h; ++y) {
            const auto* cov = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(cover->pixels) + y * cover->pitch);
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(shown->pixels) +
                                                    y * shown->pitch);
            for (int x = 0; x < rect.w; ++x) {
                const uint32_t p = pixels[size_t(y) * rect.w + x];
                const uint32_t a = p >> 24;
                const uint32_t k = x < cover->w && y < cover->h ? cov[x] >> 24 : 0;
                if (a == 0 || k == 0) {
                    dst[x] = 0;
                    continue;
                }
                // The layer holds colour already multiplied by alpha: undo it before blending.
                auto un = [a](uint32_t v) {
                    return std::min<uint32_t>(255, (v * 255 + a / 2) / a);
                };
                dst[x] = ((a * k / 255) << 24) | (un((p >> 16) & 0xff) << 16) |
                         (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
            }
        }
        SDL_UnlockSurface(cover);
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(m_renderer, shown)) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(m_renderer, t, nullptr, &rect);
            SDL_DestroyTexture(t);
        }
        SDL_FreeSurface(shown);
    }
}

}  // namespace platform
