/*
 * Draws small coloured textures through a software or a GPU output onto a 32 x 32 surface in
 * memory, then reads the surface's pixels back. Each test builds a target, takes textures from its
 * output and draws frames of one copy each. One test tries inks of several colours and blend
 * modes; the other draws frame after frame on one target that keeps its pixels, to see when a copy
 * is drawn again.
 */
#include "platform/render/output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A software renderer drawing into a small surface, with an output of either kind on it.
struct Target {
    explicit Target(bool software, bool keepsPixels = false)
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        if (software)
            output = std::make_unique<platform::SoftwareOutput>(renderer);
        else
            output = std::make_unique<platform::GpuOutput>(renderer);
        output->keepPixels(keepsPixels);
    }
    // The order matters: the output was made on the renderer and the renderer draws into the
    // surface, so each goes before what it uses. Left to the member's own destructor, the output
    // would outlive the renderer. Textures taken from the target must be gone by then too, which
    // holds where they are declared after it.
    ~Target()
    {
        output.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // A texture of one colour, 8 x 8.
    platform::Texture texture(uint32_t argb)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, argb);
        platform::Texture t = output->make(s, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
        return t;
    }
    uint32_t pixel(int x, int y) const
    {
        // SDL may queue drawing commands, so without the flush the surface could still hold an
        // older picture.
        SDL_RenderFlush(renderer);
        // The pitch is in bytes and a pixel takes four. With a pitch of 128, (6, 6) is at index 6
        // * 128 / 4 + 6 = 198.
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    }
    // One frame that copies the texture to (4, 4) with the ink.
    void frame(const platform::Texture& t, const platform::Ink& ink)
    {
        output->begin(32, 32);
        output->copy(t, nullptr, SDL_FRect{4, 4, 8, 8}, ink);
        output->end();
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<platform::Output> output;
};

platform::Ink ink(uint8_t r, uint8_t g, uint8_t b, uint8_t a, SDL_BlendMode blend)
{
    platform::Ink i;
    i.rgba[0] = r, i.rgba[1] = g, i.rgba[2] = b, i.rgba[3] = a;
    i.blend = blend;
    return i;
}

// Compares the four channels one by one and allows each a difference of 2, for the rounding of
// blending. 0xff7f7f7f and 0xff808080 are near, 0xff7f7f7f and 0xff7f7f82 are not.
bool near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2) return false;
    return true;
}

// Whatever SDL's texture was last set to, a drawing is drawn with its own ink, recorded or not.
TEST(OutputTest, ADrawingIsDrawnWithItsOwnInk)
{
    struct Case {
        uint32_t texture;
        platform::Ink ink;
        uint32_t expected;  // over the page's white
    };
    // Black at alpha 128 leaves 255 * 127 / 255 = 127 of the white, hence 0x7f. Without blending
    // the texture's own alpha lands on the surface, hence 0x80000000, and adding to white stops at
    // 0xff.
    const Case cases[] = {
        {0xffffffff, ink(255, 0, 0, 255, SDL_BLENDMODE_BLEND), 0xffff0000},
        {0xff000000, ink(255, 255, 255, 128, SDL_BLENDMODE_BLEND), 0xff7f7f7f},
        {0xffffffff, ink(0, 0, 255, 255, SDL_BLENDMODE_NONE), 0xff0000ff},
        {0x80000000, ink(255, 255, 255, 255, SDL_BLENDMODE_NONE), 0x80000000},
        {0xff202020, ink(255, 255, 255, 255, SDL_BLENDMODE_ADD), 0xffffffff},
    };
    for (bool software : {true, false})
        for (bool keeps : {false, true}) {
            if (!software && keeps) continue;
            Target target(software, keeps);
            for (const Case& c : cases) {
                const platform::Texture t = target.texture(c.texture);
                // The texture is left black, almost transparent and in another blend mode, so an
                // output that relied on the texture's own state instead of setting the ink would
                // miss the expected colour.
                SDL_SetTextureColorMod(t.get(), 0, 0, 0);
                SDL_SetTextureAlphaMod(t.get(), 7);
                SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_MOD);
                target.frame(t, c.ink);
                EXPECT_TRUE(near(target.pixel(6, 6), c.expected))
                    << std::hex << target.pixel(6, 6) << " for " << c.expected
                    << (software ? " in software" : " on a GPU's output")
                    << (keeps ? ", recorded" : "");
                EXPECT_EQ(target.pixel(1, 1), 0xffffffffu) << "the page's white around it";
            }
        }
}

// A texture given new pixels is drawn again where the output keeps its last frame's.
TEST(OutputTest, ATextureRenewedIsDrawnAgainAndOneUnchangedIsNot)
{
    Target target(true, true);
    platform::Texture t =
        target.output->adopt(SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STREAMING, 8, 8),
                             SDL_BLENDMODE_BLEND);
    const auto paint = [&](uint32_t argb) {
        // 8 x 8 pixels of one colour; the row length given to SDL is in bytes, 8 * 4 = 32.
        const std::vector<uint32_t> px(64, argb);
        SDL_UpdateTexture(t.get(), nullptr, px.data(), 8 * 4);
    };
    const platform::Ink plain;
    paint(0xff00ff00);
    target.frame(t, plain);
    EXPECT_EQ(target.pixel(6, 6), 0xff00ff00u);
    target.frame(t, plain);
    EXPECT_EQ(target.output->lastDrawnPixels(), 0u) << "the same drawing: nothing to draw";
    paint(0xffff0000);
    // SDL_UpdateTexture goes past the output, and the texture, place and ink are those of the
    // frame before. This call is what tells the output that the same copy now looks different.
    target.output->renewed(t);
    target.frame(t, plain);
    EXPECT_GT(target.output->lastDrawnPixels(), 0u);
    EXPECT_EQ(target.pixel(6, 6), 0xffff0000u) << "its new pixels shown";
    target.frame(t, ink(128, 0, 0, 255, SDL_BLENDMODE_BLEND));
    EXPECT_EQ(target.pixel(6, 6), 0xff800000u) << "a new ink is a new drawing";
}

}  // namespace
