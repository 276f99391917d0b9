/*
 * Checks how a frame's list of drawing commands is cut down to what must really be drawn. Most of
 * the tests build commands with at(), pass them as plain lists to the platform functions and
 * compare the answer with rectangles worked out by hand: what changed between two frames, what a
 * later command hides, what is left of a background. These need no renderer. The last test draws a
 * real picture through issue() with a software renderer, once plainly and once with a block map,
 * and compares the pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/frame_commands.h"

namespace {

using platform::DrawCommand;
using platform::Redraw;

// A blended copy of texture t into x, y, w, h: exact unless said.
DrawCommand at(int t, float x, float y, float w, float h, bool exact = true)
{
    DrawCommand c;
    // The pointer serves only as an identity: different numbers give different addresses, 0 gives
    // null, and no texture lies behind it. Such commands can be compared but must not be drawn.
    c.texture = reinterpret_cast<SDL_Texture*>(uintptr_t(t) * 16);
    c.version = 1;
    c.dest = {x, y, w, h};
    c.exact = exact;
    c.blend = SDL_BLENDMODE_BLEND;
    // Stored beside dest, so it does not follow later changes to dest, kind or angle. It reaches
    // one pixel past each side: 100,100 50x50 gives 99,99 52x52, which is where the expected
    // rectangles below come from.
    c.bounds = platform::boundsOf(c.dest, 0);
    return c;
}

// Gives "x,y wxh", so {99, 99, 62, 52} reads "99,99 62x52". The background test spells its
// expected parts in this form, so a change here must be made there too.
std::string rectText(const SDL_Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

// The rectangles in order, so that a list compares whatever order it was found in.
std::string rectsText(const std::vector<SDL_Rect>& rects)
{
    std::vector<std::string> texts;
    for (const SDL_Rect& r : rects) texts.push_back(rectText(r));
    // This is text order, not order by number; that is enough because the expected and the found
    // list both pass through here.
    std::sort(texts.begin(), texts.end());
    std::string out;
    for (const std::string& t : texts) out += "[" + t + "]";
    return out;
}

TEST(FrameCommandsTest, WhatAFrameRedraws)
{
    const DrawCommand back = at(1, 0, 0, 1000, 1000);
    const DrawCommand small = at(2, 100, 100, 50, 50);
    const DrawCommand moved = at(2, 110, 100, 50, 50);
    const DrawCommand far = at(3, 800, 800, 20, 20);
    const DrawCommand farMoved = at(3, 810, 800, 20, 20);
    // Its bounds run from 139 to 341 and meet those of the moved small one, which end at 161. As
    // it is not exact it is redrawn whole, so the rectangle grows to 99 to 341, or 242 a side.
    const DrawCommand stretched = at(4, 140, 140, 200, 200, false);
    // Reaches from 139 to 811, and so meets both the small change (99 to 161) and the far one (799
    // to 831 across, 799 to 821 down). Redrawn whole, it joins them into 99 to 831 by 99 to 821,
    // or 732x722.
    const DrawCommand wide = at(8, 140, 140, 670, 670, false);
    DrawCommand newer = small;
    // Texture and place stay the same; the version alone tells that the pixels are new.
    newer.version = 2;
    DrawCommand faded = small;
    faded.rgba[3] = 128;
    DrawCommand turned = small;
    turned.kind = DrawCommand::Kind::CopyTurned;
    turned.angle = 45;
    // Must be set again after the turn. Half the diagonal of 50x50 is about 35.4, so around the
    // centre 125 it spans 89.6 to 160.4; rounded outwards and widened by a pixel that is 88 to
    // 162, or 74 a side.
    turned.bounds = platform::boundsOf(turned.dest, 45);

    struct Case {
        const char* what;
        std::vector<DrawCommand> last, now;
        Redraw::How how;
        std::vector<SDL_Rect> rects;  // Within
        // The index in now of the first command to draw: with back and small kept as 0 and 1, the
        // added one is 2.
        size_t from;                  // Over
    };
    // A move joins the old and the new bounds: 99 to 151 and 109 to 161 give 99 to 161, 62 wide. A
    // command put in or taken out in the middle must not make those after it count as changed.
    const std::vector<Case> cases = {
        {"the same", {back, small}, {back, small}, Redraw::How::Nothing, {}, 0},
        {"one moves: where it was and where it is",
         {back, small, far}, {back, moved, far}, Redraw::How::Within, {{99, 99, 62, 52}}, 0},
        {"its pixels made again", {back, small}, {back, newer}, Redraw::How::Within,
         {{99, 99, 52, 52}}, 0},
        {"faded", {back, small}, {back, faded}, Redraw::How::Within, {{99, 99, 52, 52}}, 0},
        {"two apart move: each where it was and is, not what lies between",
         {back, small, far}, {back, moved, farMoved}, Redraw::How::Within,
         {{99, 99, 62, 52}, {799, 799, 32, 22}}, 0},
        {"two apart move, over a stretched drawing both meet: one round all three",
         {back, small, far, wide}, {back, moved, farMoved, wide}, Redraw::How::Within,
         {{99, 99, 732, 722}}, 0},
        {"added on top: drawn over", {back, small}, {back, small, far}, Redraw::How::Over, {}, 2},
        {"added under: all of it from there",
         {back, far}, {back, small, far}, Redraw::How::Within, {{99, 99, 52, 52}}, 0},
        {"taken away", {back, small, far}, {back, far}, Redraw::How::Within, {{99, 99, 52, 52}},
         0},
        {"one moves as one is added on top: not all between",
         {back, small, far}, {back, moved, far, at(7, 120, 100, 10, 10)}, Redraw::How::Within,
         {{99, 99, 62, 52}}, 0},
        {"a stretched drawing it meets is redrawn whole",
         {back, small, stretched}, {back, moved, stretched}, Redraw::How::Within,
         {{99, 99, 242, 242}}, 0},
        {"one that it does not meet is left",
         {back, far, stretched}, {back, farMoved, stretched}, Redraw::How::Within,
         {{799, 799, 32, 22}}, 0},
        {"turned: its turned bounds", {back, small}, {back, turned}, Redraw::How::Within,
         {{88, 88, 74, 74}}, 0},
        {"most of the output: all of it", {back, small}, {at(5, 0, 0, 1000, 1000), small},
         Redraw::How::All, {}, 0},
        {"off the output: nothing to draw", {back, at(6, 2000, 2000, 10, 10)},
         {back, at(6, 2100, 2000, 10, 10)}, Redraw::How::Nothing, {}, 0},
    };
    for (const Case& c : cases) {
        const Redraw r = platform::redrawOf(c.last, c.now, 1000, 1000);
        EXPECT_EQ(int(r.how), int(c.how)) << c.what;
        // The rectangles matter only for Within and the index only for Over; the other rows just
        // fill those fields with {} and 0.
        if (c.how == Redraw::How::Within) {
            EXPECT_EQ(rectsText(r.rects), rectsText(c.rects)) << c.what;
        }
        if (c.how == Redraw::How::Over) {
            EXPECT_EQ(r.from, c.from) << c.what;
        }
    }
}

// Many small changes all over the output: each lies in one of few rectangles, apart from one
// another, that together are much less than the one round them all.
TEST(FrameCommandsTest, ChangesAllOverAreRedrawnInFewRectangles)
{
    // Command 0 is a background that stays the same in both lists, so only the small ones count as
    // changes.
    std::vector<DrawCommand> last{at(1, 0, 0, 1000, 1000)}, now = last;
    SDL_Rect round{0, 0, 0, 0};
    for (int k = 0; k < 12; ++k) {
        // 37 leaves 1 when divided by 9, so the row is k % 9: the changes run down a diagonal from
        // 40,60 to 640,860, and the last three start again from the top at 715,60.
        const float x = 40 + 75.0f * k, y = 60 + float((k * 37) % 9) * 100;
        last.push_back(at(10 + k, x, y, 20, 20));
        now.push_back(at(10 + k, x + 4, y + 3, 20, 20));
        // SDL_UnionRect takes the other rectangle when one is empty, so the empty start does not
        // pull the union to the corner 0,0. It ends as 39,59 851x825.
        for (const auto* c : {&last.back(), &now.back()}) SDL_UnionRect(&round, &c->bounds, &round);
    }
    const Redraw r = platform::redrawOf(last, now, 1000, 1000);
    ASSERT_EQ(int(r.how), int(Redraw::How::Within));
    EXPECT_LE(r.rects.size(), platform::kMostRedrawRects);
    double area = 0;
    for (size_t i = 0; i < r.rects.size(); ++i) {
        // A plain sum is the true area only because the loop below also requires that no two
        // rectangles overlap.
        area += double(r.rects[i].w) * r.rects[i].h;
        for (size_t j = i + 1; j < r.rects.size(); ++j)
            EXPECT_FALSE(SDL_HasIntersection(&r.rects[i], &r.rects[j])) << i << " and " << j;
    }
    // Starts at 1 to pass over the background. The old place has to be redrawn as well as the new
    // one, or the drawing would stay visible where it was.
    for (size_t k = 1; k < now.size(); ++k)
        for (const auto* c : {&last[k], &now[k]}) {
            const bool inOne = std::any_of(r.rects.begin(), r.rects.end(), [&](const SDL_Rect& rect) {
                SDL_Rect cut;
                // A cut as large as the bounds is the whole of them, so a change split between two
                // rectangles does not pass.
                return SDL_IntersectRect(&rect, &c->bounds, &cut) && cut.w == c->bounds.w &&
                       cut.h == c->bounds.h;
            });
            EXPECT_TRUE(inOne) << "change " << k << " at " << rectText(c->bounds);
        }
    // Old and new place together take 26x25, so the twelve changes need 7800 pixels. The one round
    // them has 702075, and a quarter of that leaves room for rectangles that join several changes.
    EXPECT_LT(area, 0.25 * double(round.w) * round.h);
}

TEST(FrameCommandsTest, WhatALaterOpaqueDrawingHides)
{
    DrawCommand opaque = at(1, 100, 100, 200, 200);
    opaque.blend = SDL_BLENDMODE_NONE;
    DrawCommand fill = at(0, 100, 100, 200, 200);
    fill.kind = DrawCommand::Kind::Fill;
    // A blended fill still hides what is under it while its alpha is full; seeThrough differs from
    // it only in its alpha.
    fill.blend = SDL_BLENDMODE_BLEND;
    DrawCommand seeThrough = fill;
    seeThrough.rgba[3] = 200;
    DrawCommand halfPixel = opaque;  // its edges fall inside pixels: the whole ones inside count
    // Spans 99.5 to 300.5, so the pixels 100 to 299 are wholly covered, the same 200x200 as
    // opaque.
    halfPixel.dest = {99.5f, 99.5f, 201, 201};
    const DrawCommand inside = at(2, 120, 120, 50, 50);
    const DrawCommand same = at(3, 100, 100, 200, 200);
    const DrawCommand spill = at(3, 99.5f, 100, 200, 200);  // into a pixel the cover leaves
    const DrawCommand outside = at(4, 250, 250, 100, 100);
    DrawCommand turned = inside;
    turned.kind = DrawCommand::Kind::CopyTurned;
    // Without blending, the turn is the only reason left for it to hide nothing.
    turned.blend = SDL_BLENDMODE_NONE;

    struct Case {
        const char* what;
        std::vector<DrawCommand> commands;
        std::vector<bool> hidden;
    };
    const std::vector<Case> cases = {
        {"under an opaque copy", {inside, opaque}, {true, false}},
        {"over it", {opaque, inside}, {false, false}},
        {"reaching out of it", {outside, opaque}, {false, false}},
        {"its very size", {same, opaque}, {true, false}},
        {"half a pixel past it", {spill, opaque}, {false, false}},
        {"under an opaque fill", {inside, fill}, {true, false}},
        {"under a see-through fill", {inside, seeThrough}, {false, false}},
        {"under a blended copy", {inside, same}, {false, false}},
        {"under a turned copy", {inside, turned}, {false, false}},
        {"inside the whole pixels of one", {inside, halfPixel}, {true, false}},
        {"under the second of two", {inside, outside, opaque}, {true, false, false}},
    };
    for (const Case& c : cases) {
        const std::vector<bool> hidden = platform::hiddenOf(c.commands);
        EXPECT_EQ(hidden, c.hidden) << c.what;
    }

    // Nor is the output cleared where one covers all that is drawn again.
    DrawCommand short1 = opaque;  // the last column of pixels only partly covered
    // Ends at 299.5, so pixel 299, the last column of the area, is only half covered.
    short1.dest = {99.5f, 100, 200, 200};
    // Together they fill the area exactly, yet the answer is false: the cover has to come from a
    // single command.
    DrawCommand left = opaque, right = opaque;  // each half of it
    left.dest = {100, 100, 100, 200};
    right.dest = {200, 100, 100, 200};
    const SDL_Rect area{100, 100, 200, 200};
    const struct {
        const char* what;
        std::vector<DrawCommand> commands;
        bool covered;
    } clears[] = {
        {"an opaque copy over it", {inside, opaque}, true},
        {"an opaque fill", {fill}, true},
        {"one over its whole pixels", {halfPixel}, true},
        {"one a fraction short of it", {short1}, false},
        {"a see-through fill", {seeThrough}, false},
        {"a blended copy", {same}, false},
        {"a turned copy", {turned}, false},
        {"two opaque ones, each over half of it", {left, right}, false},
    };
    for (const auto& c : clears)
        EXPECT_EQ(platform::coveredWhole(c.commands, area), c.covered) << c.what;
}

// An opaque background under an opaque picture: only what the picture leaves is drawn, from
// the same pixels of the background.
TEST(FrameCommandsTest, WhatOfAnOpaqueBackgroundShows)
{
    DrawCommand back = at(1, 10, 5, 100, 80);
    back.blend = SDL_BLENDMODE_NONE;
    DrawCommand picture = at(2, 30, 15, 50, 40);
    picture.blend = SDL_BLENDMODE_NONE;
    const DrawCommand blended = at(3, 30, 15, 50, 40);
    DrawCommand stretched = back;
    // In a stretched copy source and output pixels do not match one to one, so a part could not
    // simply take the same pixels.
    stretched.exact = false;
    DrawCommand offPixel = back;
    offPixel.dest.x = 10.5f;

    // The parts as "x,y wxh<-sx,sy" (the source's corner), in any order.
    const auto partsOf = [](const std::vector<DrawCommand>& commands) {
        std::vector<std::string> parts;
        for (const DrawCommand& d : platform::uncoveredOf(commands, 0)) {
            // The cast drops the half pixel of offPixel, 10.5 becoming 10. A part without "<-" has
            // no source set, which means the background was left whole.
            const SDL_Rect r{int(d.dest.x), int(d.dest.y), int(d.dest.w), int(d.dest.h)};
            parts.push_back(rectText(r) + (d.hasSource ? "<-" + std::to_string(d.source.x) + "," +
                                                             std::to_string(d.source.y)
                                                       : ""));
        }
        std::sort(parts.begin(), parts.end());
        return parts;
    };
    struct Case {
        const char* what;
        std::vector<DrawCommand> commands;
        std::vector<std::string> parts;
    };
    // The background spans 10 to 110 by 5 to 85, the picture 30 to 80 by 15 to 55. Full-width
    // strips remain above and below, short ones at the sides; the right one starts at 80, so its
    // source starts at 80 - 10 = 70. Expected parts stand in text order, "10,15" before "10,5",
    // because partsOf sorts them.
    const std::vector<Case> cases = {
        {"around the picture", {back, picture},
         {"10,15 20x40<-0,10", "10,5 100x10<-0,0", "10,55 100x30<-0,50", "80,15 30x40<-70,10"}},
        {"a blended picture covers nothing", {back, blended}, {"10,5 100x80"}},
        {"a stretched background is drawn whole", {stretched, picture}, {"10,5 100x80"}},
        {"so is one off the pixels", {offPixel, picture}, {"10,5 100x80"}},
    };
    DrawCommand full = at(4, 5, 0, 120, 90);
    full.blend = SDL_BLENDMODE_NONE;
    EXPECT_TRUE(platform::uncoveredOf({back, full}, 0).empty()) << "wholly covered";
    for (const Case& c : cases) EXPECT_EQ(partsOf(c.commands), c.parts) << c.what;
}

}  // namespace

// A picture copied block by block must give the pixels one copy of it gives, whatever its
// blocks hold and however it is tinted: drawn both ways over a patterned output, compared.
TEST(FrameCommandsTest, ACopyBlockByBlockIsThePlainCopy)
{
    // Neither side is a multiple of 32: the last column of blocks is 8 pixels wide and the last
    // row 22 high, which gives the 7 by 5 blocks checked below.
    constexpr int W = 200, H = 150, B = 32;
    SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(art, nullptr);
    auto* px = static_cast<uint32_t*>(art->pixels);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t a = 0;                                    // empty...
            if (x < 64 && y < 64) a = 0xff;                    // ...opaque blocks
            else if (x < 64 && y >= 96) a = 0x30;              // faint ones, nothing else in them
            else if (x >= 96 && x < 160 && y < 64) a = (x + y) % 3 ? 0xff : 0x00;  // some of each
            else if (x >= 160 && y >= 128) a = 0xff;           // opaque in the short corner,
            else if (x >= 160) a = 0x90;                       // see-through above it
            else if (x == 80 && y == 80) a = 0x01;             // one faint pixel in an empty block
            // Clear pixels keep a colour under their zero alpha, so a block wrongly copied without
            // blending would show. The pitch is in bytes, hence the division by 4.
            px[size_t(y) * (art->pitch / 4) + x] = (a << 24) | uint32_t(x * 1.2) << 16 |
                                                   uint32_t(y) << 8 | 0x40;
        }
    const auto map = platform::blockMapOf(art, B);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->cols, 7);
    EXPECT_EQ(map->rows, 5);
    EXPECT_EQ(map->kinds[0], platform::BlockMap::Opaque);
    // Kinds are stored row by row, so the index is row * 7 + column.
    EXPECT_EQ(map->kinds[4 * 7 + 0], platform::BlockMap::Mixed) << "a faint block is not empty";
    EXPECT_EQ(map->kinds[2 * 7 + 2], platform::BlockMap::Mixed) << "nor one faint pixel";
    EXPECT_EQ(map->kinds[4 * 7 + 3], platform::BlockMap::Empty);

    struct Case {
        const char* what;
        uint8_t rgba[4];
        SDL_BlendMode blend;
        SDL_Rect clip = {0, 0, 0, 0};  // the part of the output drawn, where not all of it
    };
    // Clips are in output coordinates while the picture lies at 17,23. {20, 30, 60, 50} is thus 3
    // to 63 by 7 to 57 of the picture, all inside its opaque 64x64 corner, and the last one ends
    // at 16, just left of the picture.
    const Case cases[] = {
        {"plain", {255, 255, 255, 255}, SDL_BLENDMODE_BLEND},
        {"tinted", {255, 120, 40, 255}, SDL_BLENDMODE_BLEND},
        {"faded", {255, 255, 255, 100}, SDL_BLENDMODE_BLEND},
        {"added", {255, 255, 255, 255}, SDL_BLENDMODE_ADD},
        {"cut to a rectangle across blocks", {255, 255, 255, 255}, SDL_BLENDMODE_BLEND,
         {60, 50, 71, 45}},
        {"cut through its opaque corner", {255, 255, 255, 255}, SDL_BLENDMODE_BLEND,
         {20, 30, 60, 50}},
        {"cut to its last corner and past it", {255, 255, 255, 255}, SDL_BLENDMODE_BLEND,
         {170, 140, 90, 60}},
        {"cut to a rectangle left of it", {255, 255, 255, 255}, SDL_BLENDMODE_BLEND,
         {0, 0, 16, 200}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<uint32_t> drawn[2];
        for (int byBlocks = 0; byBlocks < 2; ++byBlocks) {
            SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 260, 200, 32,
                                                              SDL_PIXELFORMAT_ARGB8888);
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(out);
            ASSERT_NE(r, nullptr);
            // The stripes change colour every 10 pixels, so a block that is skipped, shifted or
            // blended wrongly shows against them.
            for (int i = 0; i < 260; i += 10) {
                SDL_SetRenderDrawColor(r, uint8_t(i), uint8_t(200 - i / 2), 90, 255);
                const SDL_Rect stripe{i, 0, 10, 200};
                SDL_RenderFillRect(r, &stripe);
            }
            SDL_Texture* t = SDL_CreateTextureFromSurface(r, art);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            DrawCommand c;
            c.texture = t;
            c.dest = {17, 23, float(W), float(H)};
            c.exact = true;
            c.blend = k.blend;
            std::copy(std::begin(k.rgba), std::end(k.rgba), c.rgba);
            c.bounds = platform::boundsOf(c.dest, 0);
            // This is the only difference between the two passes.
            if (byBlocks) c.blocks = map;
            if (k.clip.w > 0) SDL_RenderSetClipRect(r, &k.clip);
            platform::issue(r, c);
            SDL_RenderSetClipRect(r, nullptr);
            // Starts as invalid, so that a failed query cannot pass for the expected mode.
            SDL_BlendMode after = SDL_BLENDMODE_INVALID;
            SDL_GetTextureBlendMode(t, &after);
            EXPECT_EQ(after, SDL_BLENDMODE_BLEND) << "the texture's blend mode as it was";
            // SDL may hold draws back until now, so the pixels are read only after this, and
            // before the surface is freed.
            SDL_RenderPresent(r);
            const auto* o = static_cast<const uint32_t*>(out->pixels);
            drawn[byBlocks].assign(o, o + size_t(out->h) * (out->pitch / 4));
            SDL_DestroyTexture(t);
            SDL_DestroyRenderer(r);
            SDL_FreeSurface(out);
        }
        size_t differ = 0;
        for (size_t i = 0; i < drawn[0].size(); ++i) differ += drawn[0][i] != drawn[1][i];
        EXPECT_EQ(differ, 0u);
    }
    SDL_FreeSurface(art);
}
