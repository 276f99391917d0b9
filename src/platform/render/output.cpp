/*
 * Drawing calls become DrawCommands, which submit() places and bounds before they go one of two
 * ways. Between enterLayer() and leaveLayer() they are issued at once into the layer's texture;
 * otherwise they go to draw(), which the kind of output decides. Textures are made here too, each
 * with a new version number, so that commands using different pixels compare as different.
 * makeOutput() chooses the kind of output from what SDL says of the renderer.
 */
#include "platform/render/output.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int kTextureLimit = 8192;

}  // namespace

int Output::textureLimit()
{
    // Zero means not asked yet, so the renderer is queried once. A side it reports as 0 leaves the
    // limit as it is; 16384 by 4096 gives 4096.
    if (m_textureLimit == 0) {
        m_textureLimit = kTextureLimit;
        SDL_RendererInfo info;
        if (m_renderer && SDL_GetRendererInfo(m_renderer, &info) == 0) {
            if (info.max_texture_width > 0)
                m_textureLimit = std::min(m_textureLimit, info.max_texture_width);
            if (info.max_texture_height > 0)
                m_textureLimit = std::min(m_textureLimit, info.max_texture_height);
        }
    }
    return m_textureLimit;
}

void Output::lacked(const std::string& what)
{
    // The first shortage is kept, and later ones do not replace it while it stands.
    if (m_shortage.empty()) m_shortage = what;
}

Texture Output::adopt(SDL_Texture* texture, SDL_BlendMode blend)
{
    if (!texture) {
        lacked(std::string("texture (") + SDL_GetError() + ")");
        return {};
    }
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    // A new number each time tells this texture from an earlier one that SDL had at the same
    // address.
    return Texture(texture, blend, ++m_versions);
}

Texture Output::make(SDL_Surface* argb, SDL_BlendMode blend)
{
    return adopt(SDL_CreateTextureFromSurface(m_renderer, argb), blend);
}

Texture Output::coloured(const Texture& texture, const uint8_t rgb[3])
{
    SDL_Texture* copy = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, texture.w(), texture.h());
    // Called with null for its error path: SDL's message is still that of the failed creation.
    if (!copy) return adopt(nullptr, SDL_BLENDMODE_BLEND);
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    // A target set again loses its clip: a layer's is given back.
    SDL_Rect clip{0, 0, 0, 0};
    const bool clipped = SDL_RenderIsClipEnabled(m_renderer);
    if (clipped) SDL_RenderGetClipRect(m_renderer, &clip);
    SDL_SetRenderTarget(m_renderer, copy);
    SDL_Texture* from = texture.get();
    // The new target's pixels are undefined, so the copy must replace them, alpha included, rather
    // than blend with them.
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(from, rgb[0], rgb[1], rgb[2]);
    SDL_SetTextureAlphaMod(from, 255);
    const bool copied = SDL_RenderCopy(m_renderer, from, nullptr, nullptr) == 0;
    // Only the blend mode is put back; issue() sets the colour and alpha modulation before each
    // copy.
    SDL_SetTextureBlendMode(from, texture.blend());
    SDL_SetRenderTarget(m_renderer, previous);
    if (clipped) SDL_RenderSetClipRect(m_renderer, &clip);
    if (!copied) {
        SDL_DestroyTexture(copy);
        return {};
    }
    return adopt(copy, SDL_BLENDMODE_BLEND);
}

void Output::copy(const Texture& texture, const SDL_Rect* source, const SDL_FRect& dest,
                  const Ink& ink, std::shared_ptr<const BlockMap> blocks)
{
    DrawCommand c;
    c.kind = DrawCommand::Kind::Copy;
    c.hasSource = source != nullptr;
    if (source) c.source = *source;
    c.dest = dest;
    const int w = source ? source->w : texture.w(), h = source ? source->h : texture.h();
    // Exact means not stretched: a 100x50 source into a 100x50 dest is, into 100.5x50 is not.
    c.exact = dest.w == float(w) && dest.h == float(h);
    c.blocks = std::move(blocks);
    c.texture = texture.get();
    c.version = texture.version();
    std::copy(ink.rgba, ink.rgba + 4, c.rgba);
    c.blend = ink.blend;
    submit(std::move(c));
}

void Output::copyTurned(const Texture& texture, const SDL_FRect& dest, double angle,
                        SDL_RendererFlip flip, const Ink& ink)
{
    // exact stays false, so a redrawn rectangle that meets this drawing grows to hold it whole.
    DrawCommand c;
    c.kind = DrawCommand::Kind::CopyTurned;
    c.dest = dest;
    c.angle = angle;
    c.flip = flip;
    c.texture = texture.get();
    c.version = texture.version();
    std::copy(ink.rgba, ink.rgba + 4, c.rgba);
    c.blend = ink.blend;
    submit(std::move(c));
}

void Output::fill(const rt::Rect& r, uint32_t rgb, uint8_t alpha)
{
    DrawCommand c;
    c.kind = DrawCommand::Kind::Fill;
    c.dest = {float(r.x), float(r.y), float(r.w), float(r.h)};
    c.exact = true;
    // Red is the high byte: 0xFF8000 gives 255, 128, 0.
    c.rgba[0] = uint8_t(rgb >> 16), c.rgba[1] = uint8_t(rgb >> 8), c.rgba[2] = uint8_t(rgb);
    c.rgba[3] = alpha;
    c.blend = alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    submit(std::move(c));
}

void Output::submit(DrawCommand c)
{
    // From output to layer coordinates, before the bounds are taken: with the layer at 100,50, a
    // drawing at 120,60 lands at 20,10.
    if (m_inLayer) {
        c.dest.x -= float(m_layerOrigin.x);
        c.dest.y -= float(m_layerOrigin.y);
    }
    c.bounds = boundsOf(c.dest, c.kind == DrawCommand::Kind::CopyTurned ? c.angle : 0);
    if (m_inLayer) {
        // Without blocks, issue() makes one plain copy of the texture.
        c.blocks = nullptr;
        if (roomFor(c)) issue(m_renderer, c);
        return;
    }
    draw(c);
}

// Layers do not nest: there is one saved target and one origin, and leaveLayer() must come before
// the next enterLayer().
void Output::enterLayer(const Texture& layer, const SDL_Rect& area, bool clear)
{
    m_beforeLayer = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, layer.get());
    m_layerOrigin = {area.x, area.y};
    // Cut where the output's edge would cut it had it been drawn there: the same pixels.
    const SDL_Rect inLayer{0, 0, area.w, area.h};
    SDL_RenderSetClipRect(m_renderer, &inLayer);
    if (clear) {
        // Unblended, since blending a colour of alpha 0 would change nothing. A fill keeps to the
        // area, where SDL_RenderClear would ignore the clip.
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
        SDL_RenderFillRect(m_renderer, &inLayer);
    }
    m_inLayer = true;
}

void Output::leaveLayer()
{
    // Lifted while the layer is still the target, so that it is the layer's clip that goes.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderTarget(m_renderer, m_beforeLayer);
    m_beforeLayer = nullptr;
    m_layerOrigin = {0, 0};
    m_inLayer = false;
}

void Output::whiteOut(const SDL_Rect* rect)
{
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 255);
    if (rect)
        SDL_RenderFillRect(m_renderer, rect);
    else
        SDL_RenderClear(m_renderer);
}

void GpuOutput::begin(int outW, int outH)
{
    m_outW = outW;
    m_outH = outH;
    whiteOut(nullptr);
}

void GpuOutput::draw(const DrawCommand& c)
{
    issue(m_renderer, c);
}

std::unique_ptr<Output> makeOutput(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    // With no renderer, or none that can be queried, the choice falls to GpuOutput.
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
        (info.flags & SDL_RENDERER_SOFTWARE) != 0)
        return std::make_unique<SoftwareOutput>(renderer);
    return std::make_unique<GpuOutput>(renderer);
}

}  // namespace platform
