#include <algorithm>
#include <string>
#include <utility>

#include "platform/render/memory_room.h"
#include "platform/render/output.h"

namespace platform {

namespace {

// A see-through rectangle of at least this many pixels is copied from strips of its colour, this
// many rows each.
constexpr int kStripFillArea = 64 * 1024;
constexpr int kStripRows = 32;
constexpr size_t kStripColours = 8;

// The whole output pixels the software renderer fills for a rectangle: its fractions dropped.
SDL_Rect filledPixels(const rt::Rect& r)
{
    return {int(r.x), int(r.y), std::max(int(r.w), 1), std::max(int(r.h), 1)};
}

}  // namespace

void SoftwareOutput::keepPixels(bool keeps)
{
    m_keepsPixels = keeps;
    m_lastCommands.reset();
}

void SoftwareOutput::dropCaches()
{
    m_strips.clear();
    m_lastCommands.reset();
}

void SoftwareOutput::begin(int outW, int outH)
{
    m_outW = outW;
    m_outH = outH;
    // Where the output keeps its pixels, the frame is recorded and drawn where it differs from
    // the last one.
    m_recording = m_keepsPixels;
    m_commands.clear();
    if (!m_recording) {
        m_lastCommands.reset();
        whiteOut(nullptr);
        m_lastDrawnPixels = uint64_t(outW) * outH;
    }
}

void SoftwareOutput::end()
{
    if (!m_recording) return;
    m_recording = false;
    drawRecorded();
}

void SoftwareOutput::draw(const DrawCommand& c)
{
    if (m_recording) {
        m_commands.push_back(c);
        return;
    }
    // Drawn whole at once, a picture is copied as it is.
    DrawCommand plain = c;
    plain.blocks = nullptr;
    put(plain);
}

bool SoftwareOutput::roomFor(const DrawCommand& c)
{
    // SDL stretches a blended or modulated copy, and turns one, through a picture of its size
    // that it allocates for itself and does not check (2.26): it is made first here, and freed
    // for SDL to take again, so that a copy with no memory for it is left out, not a crash.
    if (c.kind == DrawCommand::Kind::Fill || c.exact) return true;
    const SDL_Rect& r = c.bounds;
    if (platform::roomFor(size_t(std::max(r.w, 1)) * size_t(std::max(r.h, 1)) * 4)) return true;
    lacked("memory to draw a picture of " + std::to_string(r.w) + "x" + std::to_string(r.h) +
           " pixels");
    return false;
}

void SoftwareOutput::put(const DrawCommand& c)
{
    if (roomFor(c))
        issue(m_renderer, c);
    else
        m_putShort = true;
}

void SoftwareOutput::fill(const rt::Rect& r, uint32_t rgb, uint8_t alpha)
{
    if (alpha < 255 && fillByStrips(r, rgb, alpha)) return;
    // The software renderer fills the whole pixels it cuts the rectangle to: recorded so, what
    // covers those exact pixels later is seen to hide it.
    const SDL_Rect px = filledPixels(r);
    Output::fill({double(px.x), double(px.y), double(px.w), double(px.h)}, rgb, alpha);
}

bool SoftwareOutput::fillByStrips(const rt::Rect& r, uint32_t rgb, uint8_t alpha)
{
    // The software renderer blends a filled rectangle pixel by pixel, at several times what it
    // takes to copy a picture without an alpha channel at an alpha of its own: a backdrop over
    // the whole screen (the quit dialog's) is copied from strips of its colour instead. The
    // rectangle is cut to whole pixels as the renderer cuts a filled one.
    const SDL_Rect px = filledPixels(r);
    const int x = std::max(px.x, 0), y = std::max(px.y, 0);
    const int right = std::min(px.x + px.w, m_outW), bottom = std::min(px.y + px.h, m_outH);
    if (right <= x || bottom <= y) return true;
    if ((right - x) * (bottom - y) < kStripFillArea) return false;
    if (m_strips.size() >= kStripColours && !m_strips.count(rgb)) {
        // A frame being recorded may still draw them: they go once it is drawn.
        for (auto& [colour, strip] : m_strips)
            if (m_recording) m_retired.push_back(std::move(strip));
        m_strips.clear();
    }
    Texture& strip = m_strips[rgb];
    if (!strip) {
        strip = adopt(SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STATIC, m_outW, kStripRows),
                      SDL_BLENDMODE_BLEND);
        if (!strip) return false;
        const std::vector<uint32_t> row(size_t(m_outW) * kStripRows, 0xff000000 | rgb);
        SDL_UpdateTexture(strip.get(), nullptr, row.data(), m_outW * 4);
    }
    Ink ink;
    ink.rgba[3] = alpha;
    for (int top = y; top < bottom; top += kStripRows) {
        const SDL_Rect src{0, 0, right - x, std::min(kStripRows, bottom - top)};
        copy(strip, &src, SDL_FRect{float(x), float(top), float(src.w), float(src.h)}, ink);
    }
    return true;
}

void SoftwareOutput::drawRecorded()
{
    const Redraw redraw =
        m_lastCommands ? redrawOf(*m_lastCommands, m_commands, m_outW, m_outH) : Redraw{};
    // What a later opaque drawing covers whole is not drawn at all, and of an opaque background
    // only what such drawings leave uncovered.
    const std::vector<bool> hidden = hiddenOf(m_commands);
    const auto draw = [&](size_t i) {
        if (hidden[i]) return;
        for (const DrawCommand& part : uncoveredOf(m_commands, i)) put(part);
    };
    switch (redraw.how) {
        case Redraw::How::Nothing:
            m_lastDrawnPixels = 0;
            break;
        case Redraw::How::Over: {
            // What is new lies over what the output already shows.
            SDL_Rect drawn{0, 0, 0, 0};
            for (size_t i = redraw.from; i < m_commands.size(); ++i) {
                draw(i);
                SDL_UnionRect(&drawn, &m_commands[i].bounds, &drawn);
            }
            const SDL_Rect output{0, 0, m_outW, m_outH};
            SDL_Rect cut{0, 0, 0, 0};
            SDL_IntersectRect(&drawn, &output, &cut);
            m_lastDrawnPixels = uint64_t(cut.w) * cut.h;
            break;
        }
        case Redraw::How::Within: {
            m_lastDrawnPixels = 0;
            for (const SDL_Rect& r : redraw.rects) {
                SDL_RenderSetClipRect(m_renderer, &r);
                if (!coveredWhole(m_commands, r)) whiteOut(&r);
                for (size_t i = 0; i < m_commands.size(); ++i)
                    if (SDL_HasIntersection(&m_commands[i].bounds, &r)) draw(i);
                m_lastDrawnPixels += uint64_t(r.w) * r.h;
            }
            SDL_RenderSetClipRect(m_renderer, nullptr);
            break;
        }
        case Redraw::How::All:
            // A page's background covers the output: clearing it first would cost as much again.
            if (!coveredWhole(m_commands, {0, 0, m_outW, m_outH})) whiteOut(nullptr);
            for (size_t i = 0; i < m_commands.size(); ++i) draw(i);
            m_lastDrawnPixels = uint64_t(m_outW) * m_outH;
            break;
    }
    // The last frame's list becomes the next one's to fill, with the room it already has; where
    // a command was left out, what the output shows is not that list, and is drawn whole next.
    if (!m_lastCommands) m_lastCommands.emplace();
    m_lastCommands->swap(m_commands);
    m_commands.clear();
    m_retired.clear();
    if (std::exchange(m_putShort, false)) m_lastCommands.reset();
}

}  // namespace platform
