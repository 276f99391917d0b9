/*
 * Owns a memory surface, an SDL software renderer on it and the stage renderer that draws through
 * both. Each draw ends with a present, after which the surface can be read, and savePng draws
 * afresh before it encodes.
 */
#include "platform/headless/software_canvas.h"

#include "platform/headless/png_file.h"

namespace platform {

SoftwareCanvas::SoftwareCanvas(const Assets& assets, Log* log, int width, int height,
                               RendererOptions options)
{
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (m_surface) m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_renderer && log)
        log->line(std::string("render: no software renderer: ") + SDL_GetError());
    // Made even without an SDL renderer, so that stageRenderer() has an object to refer to; draw()
    // tests m_renderer first.
    m_stageRenderer = std::make_unique<StageRenderer>(std::make_unique<SoftwareOutput>(m_renderer),
                                                      assets, log, std::move(options));
}

SoftwareCanvas::~SoftwareCanvas()
{
    // Textures go before the renderer that made them.
    m_stageRenderer.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
}

const SDL_Surface* SoftwareCanvas::draw(rt::Stage& stage)
{
    // A renderer is only made on a surface, so m_surface is not null once m_renderer is known to
    // be set.
    if (!m_renderer || !m_stageRenderer->render(stage, m_surface->w, m_surface->h)) return nullptr;
    SDL_RenderPresent(m_renderer);
    return m_surface;
}

uint32_t SoftwareCanvas::pixel(int x, int y) const
{
    // Outside the surface the answer is 0, the same as a fully transparent black pixel.
    if (!m_surface || x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h) return 0;
    // The pitch is in bytes, so the row is found on a byte pointer before the cast to pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch);
    return row[x];
}

bool SoftwareCanvas::savePng(rt::Stage& stage, const std::string& file, std::string& error)
{
    if (!draw(stage)) {
        error = m_renderer ? "the screen cannot be drawn: no " + m_stageRenderer->skipped()
                           : "no software renderer";
        return false;
    }
    if (!writePngFile(m_surface, file, error)) {
        error = "cannot write " + file + ": " + error;
        return false;
    }
    return true;
}

}  // namespace platform
