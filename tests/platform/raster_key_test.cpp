#include "platform/render/raster_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using platform::RasterKey;

rt::Matrix turn(double deg, double scale = 1)
{
    return rt::Matrix::fromTransform(0, 0, scale, scale, deg);
}

// The raster a piece of art is wanted as, for drawing and looking ahead alike.
TEST(RasterKeyTest, TheRasterArtIsWantedAs)
{
    struct Case {
        const char* what;
        rt::Rect box;
        rt::Matrix m;
        bool moves;
        double outputScale;
        int w, h;  // 0: not drawn
        int flip;
        bool turned;
    };
    const double tablet = 2732.0 / 1024;
    const rt::Rect box{0, 0, 100, 50};
    const rt::Matrix one{}, big{1.3, 0, 0, 1.3, 0, 0}, onTablet{tablet, 0, 0, tablet, 0, 0};
    const rt::Matrix mirrorX{-1, 0, 0, 1, 0, 0}, mirrorXY{-1, 0, 0, -1, 0, 0};
    // clang-format off
    const Case cases[] = {
        // what                                      box                    m             moves  scale   w     h     flip turned
        {"at the output's scale",                     box,                   one,          false, 1,      100,  50,   0,   false},
        {"moving at the output's scale",              box,                   one,          true,  1,      100,  50,   0,   false},
        {"moving at 1.3: the next step, 2^(4/8)",     box,                   big,          true,  1,      142,  71,   0,   false},
        {"still at 1.3: its very size",               box,                   big,          false, 1,      130,  65,   0,   false},
        {"a tablet's own scale is exact",             box,                   onTablet,     true,  tablet, 267,  134,  0,   false},
        {"mirrored left to right",                    box,                   mirrorX,      false, 1,      100,  50,   1,   false},
        {"mirrored both ways, moving",                box,                   mirrorXY,     true,  1,      100,  50,   3,   false},
        {"turned at rest: made turned, in its box",   box,                   turn(90),     false, 1,      50,   100,  0,   true},
        {"turned while it moves: upright, in steps",  box,                   turn(30),     true,  1,      100,  50,   0,   false},
        {"larger than a texture: fitted, its shape",  {0, 0, 10000, 5000},   one,          true,  1,      8192, 4096, 0,   false},
        {"too large to be made turned: upright",      {0, 0, 12000, 10},     turn(45),     false, 1,      8192, 6,    0,   false},
        {"an empty box",                              {0, 0, 0, 50},         one,          false, 1,      0,    0,    0,   false},
        {"a scale of nothing",                        box,                   {0, 0, 0, 0, 0, 0}, true, 1, 0,    0,    0,   false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const platform::RasterScale scale{c.outputScale, c.outputScale, 8192};
        const auto key =
            platform::rasterKey(RasterKey::svg("art/a.svg"), c.box, c.m, c.moves, scale);
        if (c.w == 0) {
            EXPECT_FALSE(key) << c.what;
            continue;
        }
        ASSERT_TRUE(key) << c.what;
        EXPECT_EQ(key->w, c.w) << c.what;
        EXPECT_EQ(key->h, c.h) << c.what;
        EXPECT_EQ(int(key->flip), c.flip) << c.what;
        EXPECT_EQ(key->turned, c.turned) << c.what;
        EXPECT_EQ(key->name, "art/a.svg") << c.what;
    }
}

// Keys differ where the rasters do and agree where they are the same, hash included.
TEST(RasterKeyTest, KeysAgreeExactlyWhereTheRastersAreTheSame)
{
    const platform::RasterScale scale;
    const rt::Rect box{0, 0, 100, 50};
    auto keyOf = [&](const RasterKey& art, const rt::Matrix& m) {
        return *platform::rasterKey(art, box, m, false, scale);
    };
    const RasterKey svg = RasterKey::svg("art/a.svg");
    // Turns the same to five digits share a raster; another turn, art or kind of art does not.
    const RasterKey a = keyOf(svg, turn(30)), b = keyOf(svg, turn(30.0000001));
    EXPECT_EQ(a, b);
    EXPECT_EQ(platform::RasterKeyHash{}(a), platform::RasterKeyHash{}(b));
    EXPECT_FALSE(a == keyOf(svg, turn(31)));
    EXPECT_FALSE(a == keyOf(RasterKey::svg("art/b.svg"), turn(30)));
    EXPECT_FALSE(keyOf(RasterKey::ofShape(7), {}) == keyOf(RasterKey::ofShape(8), {}));
    EXPECT_FALSE(keyOf(svg, {}) == keyOf(svg, {-1, 0, 0, 1, 0, 0})) << "mirrored is its own";
    // What a raster shown is kept by: the art and its mirroring, at no size.
    EXPECT_EQ(keyOf(svg, {}).art(), keyOf(svg, {2, 0, 0, 2, 0, 0}).art());
    EXPECT_FALSE(keyOf(svg, {}).art() == keyOf(svg, {-1, 0, 0, 1, 0, 0}).art());
    // A line of text is its font, size, colour and words.
    const RasterKey line = RasterKey::text("sans", 24, 0x112233, "Kelmo");
    EXPECT_EQ(line, RasterKey::text("sans", 24, 0x112233, "Kelmo"));
    EXPECT_FALSE(line == RasterKey::text("sans", 24, 0x112234, "Kelmo"));
    EXPECT_FALSE(line == RasterKey::text("sans", 25, 0x112233, "Kelmo"));
    EXPECT_FALSE(line == RasterKey::text("sans", 24, 0x112233, "Kelmo!"));
}

}  // namespace
