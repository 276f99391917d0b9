#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/render/stage_renderer.h"
#include "runtime/stage.h"

namespace platform {

// The stage drawn by SDL's software renderer into a memory surface: screenshots without a
// display, and pixels for tests. At 1024x768 a stage pixel is a surface pixel.
class SoftwareCanvas {
public:
    SoftwareCanvas(const Assets& assets, Log* log, int width = 1024, int height = 768,
                   RendererOptions options = {});
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    bool ok() const { return m_renderer != nullptr; }
    // Draws the stage now; the surface holds the picture until the next draw.
    const SDL_Surface* draw(rt::Stage& stage);
    // 0xAARRGGBB of a surface pixel of the last draw.
    uint32_t pixel(int x, int y) const;
    bool savePng(rt::Stage& stage, const std::string& file, std::string& error);
    const StageRenderer& stageRenderer() const { return *m_stageRenderer; }
    StageRenderer& stageRenderer() { return *m_stageRenderer; }

private:
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<StageRenderer> m_stageRenderer;
};

}  // namespace platform
