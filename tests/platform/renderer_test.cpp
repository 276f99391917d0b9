#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_assets.h"
#include "platform/headless/software_canvas.h"
#include "sound_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_platform::LogLines;

// Whether a surface pixel has about this colour, saying which it has when not.
::testing::AssertionResult near(uint32_t argb, int r, int g, int b)
{
    const int pr = argb >> 16 & 0xff, pg = argb >> 8 & 0xff, pb = argb & 0xff;
    if (std::abs(pr - r) <= 8 && std::abs(pg - g) <= 8 && std::abs(pb - b) <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is (" << pr << "," << pg << "," << pb << ")";
}
int red(uint32_t argb)
{
    return argb >> 16 & 0xff;
}

// A stage with the renderer's cases side by side, drawn through the software renderer.
class RendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_setenv("SDL_VIDEODRIVER", "dummy", 0); }

    RendererTest()
    {
        fs::remove_all(root);
        fs::create_directories(root / "art");
        // A blue square SVG with a transparent corner.
        std::ofstream(root / "art/square.svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
               "viewBox=\"0 0 100 100\"><path d=\"M30 0H100V100H0V30H30Z\" fill=\"#0000ff\"/>"
               "</svg>";
        add("redBox", [](rt::SymbolDef& d) { d.art.shape.fillRect(0, 0, 100, 50, 0xff0000); });
        add("square", [](rt::SymbolDef& d) {
            d.art.svg = "art/square.svg";
            d.art.svgBox = {0, 0, 100, 100};
        });
        add("missingArt", [](rt::SymbolDef& d) {
            d.art.svg = "art/missing.svg";
            d.art.svgBox = {0, 0, 100, 100};
        });
        add("label", [](rt::SymbolDef& d) {
            rt::TextArt t;
            t.frames = {"Kelmo\nKelmo"};
            t.size = 40;
            t.color = 0x000000;
            t.box = {0, 0, 300, 100};
            d.art.text = t;
        });
    }
    ~RendererTest() override { fs::remove_all(root); }

    template <class Fn>
    void add(const std::string& name, Fn fill)
    {
        rt::SymbolDef d;
        d.name = name;
        fill(d);
        stage.library().add(d);
    }
    rt::ClipPtr place(const std::string& symbol, double x, double y)
    {
        auto c = stage.create(symbol);
        c->setPosition(x, y);
        stage.root().addChild(c);
        return c;
    }

    fs::path root = testing_platform::uniqueTempDir("kelmo_renderer_test");
    platform::FileAssets assets{root.string()};
    LogLines log;
    rt::Stage stage;
};

TEST_F(RendererTest, PrimitivesSvgTintAndAlphaAtStagePixels)
{
    place("redBox", 10, 10);
    auto tinted = place("square", 200, 10);
    tinted->setColorTransform(rt::ColorTransform::tint(0x00ff00));
    place("square", 400, 10);
    auto faded = place("redBox", 600, 10);
    faded->setAlpha(0.5);
    auto hidden = place("redBox", 800, 10);
    hidden->setVisible(false);
    place("missingArt", 10, 300);

    platform::SoftwareCanvas canvas(assets, &log);
    ASSERT_TRUE(canvas.ok());
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_TRUE(near(canvas.pixel(10, 10), 255, 0, 0)) << "first pixel of the rectangle";
    EXPECT_TRUE(near(canvas.pixel(109, 59), 255, 0, 0)) << "last pixel of the rectangle";
    EXPECT_TRUE(near(canvas.pixel(110, 30), 255, 255, 255)) << "just right of it";
    EXPECT_TRUE(near(canvas.pixel(60, 60), 255, 255, 255)) << "just below it";
    EXPECT_TRUE(near(canvas.pixel(280, 80), 0, 255, 0)) << "a tint fills the drawing";
    EXPECT_TRUE(near(canvas.pixel(210, 20), 255, 255, 255)) << "but keeps its alpha";
    EXPECT_TRUE(near(canvas.pixel(480, 80), 0, 0, 255)) << "the untinted SVG";
    EXPECT_TRUE(near(canvas.pixel(650, 30), 255, 128, 128)) << "half alpha over white";
    EXPECT_TRUE(near(canvas.pixel(850, 30), 255, 255, 255)) << "hidden";
    EXPECT_TRUE(near(canvas.pixel(50, 350), 255, 255, 255)) << "missing art: nothing";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("art/missing.svg"), std::string::npos);
}

TEST_F(RendererTest, StageStretchesToTheOutputOnEachAxis)
{
    auto box = place("redBox", 100, 100);
    box->setScale(2, 1);
    platform::SoftwareCanvas canvas(assets, &log, 512, 1536);
    ASSERT_TRUE(canvas.draw(stage));
    // Stage (100..300, 100..150) lands at x 50..150 and y 200..300.
    EXPECT_TRUE(near(canvas.pixel(52, 202), 255, 0, 0));
    EXPECT_TRUE(near(canvas.pixel(148, 298), 255, 0, 0));
    EXPECT_TRUE(near(canvas.pixel(152, 250), 255, 255, 255));
    EXPECT_TRUE(near(canvas.pixel(100, 302), 255, 255, 255));
    EXPECT_TRUE(near(canvas.pixel(100, 198), 255, 255, 255));
}

TEST_F(RendererTest, RotationTurnsArtAboutItsOrigin)
{
    auto box = place("redBox", 300, 300);
    box->setRotation(90);  // (0..100, 0..50) turns to x 250..300, y 300..400
    platform::SoftwareCanvas canvas(assets, &log);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_TRUE(near(canvas.pixel(275, 390), 255, 0, 0));
    EXPECT_TRUE(near(canvas.pixel(350, 320), 255, 255, 255));
}

TEST_F(RendererTest, AMaskShowsOnlyWhereItIsPainted)
{
    auto box = place("square", 100, 100);
    auto mask = std::make_shared<rt::Clip>();
    mask->setPosition(100, 100);
    stage.root().addChild(mask);
    mask->graphics().fillCircle(50, 50, 20, 0x123456);
    box->setMask(mask);

    platform::SoftwareCanvas canvas(assets, &log);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_TRUE(near(canvas.pixel(150, 150), 0, 0, 255)) << "inside the painted circle";
    EXPECT_TRUE(near(canvas.pixel(190, 190), 255, 255, 255)) << "outside it";
    EXPECT_TRUE(near(canvas.pixel(135, 150), 0, 0, 255));
    EXPECT_TRUE(near(canvas.pixel(150, 125), 255, 255, 255));

    // Painting more shows more, at the next frame.
    mask->graphics().fillCircle(90, 90, 8, 0x123456);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_TRUE(near(canvas.pixel(190, 190), 0, 0, 255));
    EXPECT_TRUE(near(canvas.pixel(150, 150), 0, 0, 255));
}

TEST_F(RendererTest, TextIsDrawnInItsBoxLineByLine)
{
    place("label", 100, 100);
    platform::SoftwareCanvas canvas(assets, &log);
    ASSERT_TRUE(canvas.draw(stage));
    // Dark ink on each of the two lines (40 px, line height 1.25: lines at 100 and 150).
    auto inkIn = [&](int y0, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 100; x < 400; ++x) ink += red(canvas.pixel(x, y)) < 100;
        return ink;
    };
    EXPECT_GT(inkIn(100, 150), 100) << "first line";
    EXPECT_GT(inkIn(150, 200), 100) << "second line";
    EXPECT_EQ(inkIn(200, 260), 0) << "nothing below the two lines";
    for (int y = 60; y < 100; ++y) EXPECT_GT(red(canvas.pixel(200, y)), 200);
}

}  // namespace
