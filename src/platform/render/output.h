#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/frame_commands.h"
#include "platform/render/texture.h"
#include "runtime/geometry.h"

namespace platform {

// What a drawing is drawn with, as SDL's own render commands take it: the colour and alpha a
// texture is modulated by (a fill's colour), and the blend mode.
struct Ink {
    uint8_t rgba[4] = {255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
};

// Where the stage's drawings go: SDL's renderer, through one of two outputs the host chooses
// once. A GPU's draws each drawing at once; the software renderer's (`SoftwareOutput`) adds what
// pays off there alone. Every drawing onto the output, and every texture the renderer makes,
// goes through here.
class Output {
public:
    explicit Output(SDL_Renderer* renderer) : m_renderer(renderer) {}
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    SDL_Renderer* renderer() const { return m_renderer; }
    // The largest side a texture may have here (the renderer's own limit, at most 8192).
    int textureLimit();

    // A texture of the raster, drawn smoothly when stretched; empty when it cannot be made.
    Texture make(SDL_Surface* argb, SDL_BlendMode blend);
    // One made otherwise, taken and made ready so.
    Texture adopt(SDL_Texture* texture, SDL_BlendMode blend);
    // Its pixels changed: its drawings differ from those before.
    void renewed(Texture& texture) { texture.renewed(++m_versions); }
    // A copy of the texture in a colour (its rgb multiplied by it), by one modulated copy that
    // does not blend; empty where it cannot be made.
    Texture coloured(const Texture& texture, const uint8_t rgb[3]);

    // A frame of outW x outH pixels begins and ends; the drawings come between.
    virtual void begin(int outW, int outH) = 0;
    virtual void end() {}
    // Output pixels the last frame drew: all of them, or the part that changed.
    virtual uint64_t lastDrawnPixels() const { return uint64_t(m_outW) * m_outH; }
    // Whether the output keeps its pixels from one frame to the next (a window's surface that
    // SDL's software renderer draws into), and that it has lost them.
    virtual void keepPixels(bool) {}
    virtual void redrawAll() {}
    // A new output size or the caches let go of: what the output holds of its own.
    virtual void dropCaches() {}

    // The texture (its source rectangle, else all of it) copied into dest.
    void copy(const Texture& texture, const SDL_Rect* source, const SDL_FRect& dest, const Ink& ink,
              std::shared_ptr<const BlockMap> blocks = nullptr);
    // The whole texture copied into dest turned about its centre by angle degrees.
    void copyTurned(const Texture& texture, const SDL_FRect& dest, double angle,
                    SDL_RendererFlip flip, const Ink& ink);
    // An upright rectangle filled in a colour.
    virtual void fill(const rt::Rect& r, uint32_t rgb, uint8_t alpha);

    // What is drawn between these two goes at once into the layer, whatever the output does with
    // its frames: the part `area` of the output, drawn at the layer's top left corner and cut to
    // the area's size, made transparent first where `clear` says.
    void enterLayer(const Texture& layer, const SDL_Rect& area, bool clear);
    void leaveLayer();

    // Large rasters are copied in blocks (see BlockMap), where blending costs for each pixel.
    virtual bool copiesByBlocks() const { return false; }
    // A colour that holds is drawn from a copy in that colour (see coloured()), where a
    // modulated copy costs several times a plain one.
    virtual bool holdsColours() const { return false; }
    // A new texture holds nothing to see (all transparent).
    virtual bool newTexturesClear() const { return false; }

    // What the output could not make since this was last asked (a texture, the memory a drawing
    // needs), empty when nothing: a frame that lacked something is not shown whole.
    std::string takeShortage() { return std::exchange(m_shortage, {}); }
    // The frame lacks what it says (the first thing lacked is what the frame is short of).
    void lacked(const std::string& what);

protected:
    // A drawing onto the output, while no layer is drawn into.
    virtual void draw(const DrawCommand& c) = 0;
    // The page's white under everything, in rect or over the whole output.
    void whiteOut(const SDL_Rect* rect);
    // Whether the memory SDL takes for itself to draw the command can be had; where it cannot,
    // the command is not drawn and the frame is short of it.
    virtual bool roomFor(const DrawCommand&) { return true; }

    SDL_Renderer* m_renderer;
    int m_outW = 0, m_outH = 0;

private:
    void submit(DrawCommand c);

    uint64_t m_versions = 0;
    std::string m_shortage;
    int m_textureLimit = 0;  // found at the first need
    bool m_inLayer = false;
    SDL_Point m_layerOrigin{0, 0};  // the output pixel at the layer's top left corner
    SDL_Texture* m_beforeLayer = nullptr;
};

// A GPU's output: every drawing goes to the renderer as it comes; a frame is cleared first.
class GpuOutput : public Output {
public:
    using Output::Output;
    void begin(int outW, int outH) override;

protected:
    void draw(const DrawCommand& c) override;
};

// SDL's software renderer's output. Where it keeps its pixels between frames, a frame's drawings
// are recorded as commands (`frame_commands.h`) and compared with the last frame's: only the
// rectangles where they differ are cleared and drawn again, what was only added on top is drawn
// over the last frame, what a later opaque drawing covers is left out. Large rasters are copied
// in blocks, a large see-through rectangle from strips of its colour, a colour that holds from a
// copy in that colour; a fill is drawn at the whole pixels the renderer fills.
class SoftwareOutput : public Output {
public:
    using Output::Output;
    void begin(int outW, int outH) override;
    void end() override;
    uint64_t lastDrawnPixels() const override { return m_lastDrawnPixels; }
    void keepPixels(bool keeps) override;
    void redrawAll() override { m_lastCommands.reset(); }
    void dropCaches() override;
    void fill(const rt::Rect& r, uint32_t rgb, uint8_t alpha) override;
    bool copiesByBlocks() const override { return true; }
    bool holdsColours() const override { return true; }
    bool newTexturesClear() const override { return true; }

protected:
    void draw(const DrawCommand& c) override;

private:
    bool roomFor(const DrawCommand& c) override;
    // Issues the command where SDL has the memory it takes to draw it.
    void put(const DrawCommand& c);

    // A large see-through rectangle of one colour, drawn as copies; false where it is not worth it.
    bool fillByStrips(const rt::Rect& r, uint32_t rgb, uint8_t alpha);
    // Draws the frame's commands where they differ from the last frame's.
    void drawRecorded();

    bool m_keepsPixels = false;
    bool m_recording = false;  // the frame's drawings go into m_commands
    std::vector<DrawCommand> m_commands;
    std::optional<std::vector<DrawCommand>> m_lastCommands;  // none: the output's pixels unknown
    uint64_t m_lastDrawnPixels = 0;
    bool m_putShort = false;  // a command of the frame was left out for want of memory
    std::unordered_map<uint32_t, Texture> m_strips;  // by colour, for fillByStrips
    std::vector<Texture> m_retired;                  // strips let go of while the frame is recorded
};

// The output for a renderer, chosen once by the host that made it: the software one for SDL's
// software renderer, else a GPU's.
std::unique_ptr<Output> makeOutput(SDL_Renderer* renderer);

}  // namespace platform
