#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_assets.h"
#include "platform/headless/software_canvas.h"
#include "platform/render/art_worker.h"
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
// The same within rounding: what one colour channel may differ by.
::testing::AssertionResult close(uint32_t argb, double r, double g, double b, int by = 3)
{
    const int pr = argb >> 16 & 0xff, pg = argb >> 8 & 0xff, pb = argb & 0xff;
    if (std::abs(pr - r) <= by && std::abs(pg - g) <= by && std::abs(pb - b) <= by)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel is (" << pr << "," << pg << "," << pb << "), expected about (" << r << "," << g
           << "," << b << ")";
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
    // A symbol drawing an SVG document of w x h made of `body`, in a box of that size.
    void addSvg(const std::string& name, const std::string& body, double w, double h)
    {
        const std::string file = "art/" + name + ".svg";
        std::ofstream(root / file)
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
            << "\" viewBox=\"0 0 " << w << " " << h << "\">" << body << "</svg>";
        add(name, [&](rt::SymbolDef& d) {
            d.art.svg = file;
            d.art.svgBox = {0, 0, w, h};
        });
    }
    rt::ClipPtr place(const std::string& symbol, double x, double y)
    {
        auto c = stage.create(symbol);
        c->setPosition(x, y);
        stage.root().addChild(c);
        return c;
    }
    // A mask over the clip, at the clip's place, painted with a circle of 20 at (50, 50) unless
    // said.
    rt::ClipPtr maskOver(const rt::ClipPtr& clip, bool painted = true)
    {
        auto mask = std::make_shared<rt::Clip>();
        mask->setPosition(clip->x(), clip->y());
        stage.root().addChild(mask);
        if (painted) mask->graphics().fillCircle(50, 50, 20, 0x123456);
        clip->setMask(mask);
        return mask;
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

// Art that would need a texture larger than the renderer can make is drawn at the largest size
// that fits, softer but there, and said once.
TEST_F(RendererTest, ArtLargerThanATextureIsDrawnAtTheLargestSizeThatFits)
{
    auto huge = place("square", -5000, -5000);
    huge->setScale(90, 90);  // 9000 x 9000 pixels of art
    platform::SoftwareCanvas canvas(assets, &log);
    ASSERT_TRUE(canvas.ok());
    ASSERT_TRUE(canvas.draw(stage));
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_TRUE(near(canvas.pixel(500, 500), 0, 0, 255)) << "drawn, not dropped";
    ASSERT_EQ(log.lines.size(), 1u) << "said once";
    EXPECT_NE(log.lines[0].find("art/square.svg drawn at 8192x8192 instead of 9"),
              std::string::npos)
        << log.lines[0];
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
    auto mask = maskOver(box);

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

// The layer masked clips are drawn through is as large as the largest of them, not the output:
// at 2732x2048 a screenful would be 22 MB made at once. It is made on a still frame, for the
// clips waiting there, and kept for the clips that follow.
TEST_F(RendererTest, TheMaskLayerIsAsLargeAsTheLargestMaskedClip)
{
    constexpr int kW = 2732, kH = 2048;
    const double sx = kW / rt::Stage::kWidth, sy = kH / rt::Stage::kHeight;
    // The whole output pixels a clip at `at` spanning `size` stage pixels covers.
    const auto span = [](double at, double size, double scale) {
        return int(std::ceil((at + size) * scale) - std::floor(at * scale));
    };
    // On a clock that stands still, every still frame has its whole budget.
    platform::SoftwareCanvas canvas(assets, &log, kW, kH, {0, [] { return 0.0; }});
    auto& renderer = canvas.stageRenderer();
    place("redBox", 0, 0);
    ASSERT_TRUE(canvas.draw(stage));
    renderer.prepare(stage, kW, kH);
    EXPECT_EQ(renderer.maskLayerSize().x, 0) << "no masked clip, no layer";

    auto small = place("square", 100, 100);
    maskOver(small, false);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(renderer.maskLayerSize().x, 0) << "nothing painted: made on a still frame";
    const uint64_t rasterised = renderer.rasterisations();
    renderer.prepare(stage, kW, kH);
    EXPECT_EQ(renderer.maskLayerSize().x, span(100, 100, sx));
    EXPECT_EQ(renderer.maskLayerSize().y, span(100, 100, sy));
    EXPECT_GT(renderer.rasterisations(), rasterised)
        << "made in no time, the same still frame warms the clip up through it";

    const struct {
        const char* what;
        double x, y, scaleX, scaleY;
        int w, h;  // the layer then
    } clips[] = {
        {"a wider clip widens it", 300, 400, 3, 0.5, span(300, 300, sx), span(100, 100, sy)},
        {"a smaller one uses it as it is", 700, 50, 0.5, 0.5, span(300, 300, sx),
         span(100, 100, sy)},
        {"a taller one makes it taller", 800, 100, 1, 2.5, span(300, 300, sx), span(100, 250, sy)},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.what);
        auto clip = place("square", c.x, c.y);
        clip->setScale(c.scaleX, c.scaleY);
        maskOver(clip)->setScale(c.scaleX, c.scaleY);
        ASSERT_TRUE(canvas.draw(stage));
        EXPECT_EQ(renderer.maskLayerSize().x, c.w);
        EXPECT_EQ(renderer.maskLayerSize().y, c.h);
        EXPECT_TRUE(
            near(canvas.pixel(int((c.x + 50 * c.scaleX) * sx), int((c.y + 50 * c.scaleY) * sy)), 0,
                 0, 255))
            << "drawn where its mask paints";
        EXPECT_TRUE(
            near(canvas.pixel(int((c.x + 95 * c.scaleX) * sx), int((c.y + 95 * c.scaleY) * sy)),
                 255, 255, 255))
            << "and only there";
    }
    EXPECT_LT(size_t(renderer.maskLayerSize().x) * renderer.maskLayerSize().y * 4, 22'000'000u / 4)
        << "a small part of a screenful";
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

// Two renderers at once (a window's and a screenshot's): the one that goes first leaves the
// other's fonts working.
TEST_F(RendererTest, TextOutlivesAnotherRenderersFonts)
{
    place("label", 100, 100);
    platform::SoftwareCanvas kept(assets, &log);
    {
        platform::SoftwareCanvas gone(assets, &log);
        ASSERT_TRUE(kept.draw(stage));
        ASSERT_TRUE(gone.draw(stage));
    }
    stage.root().children().front()->setText("Kelmo\nKelmo!");
    ASSERT_TRUE(kept.draw(stage));
    int ink = 0;
    for (int y = 150; y < 200; ++y)
        for (int x = 100; x < 400; ++x) ink += red(kept.pixel(x, y)) < 100;
    EXPECT_GT(ink, 100) << "a new line is drawn with the fonts kept";
}

// --- Memory the renderer cannot have ------------------------------------------------------

// While one is held, SDL's allocations of at least `from` bytes fail, as on a device out of
// memory; the rest go to SDL's own functions.
class ShortOfMemory {
public:
    explicit ShortOfMemory(size_t from)
    {
        SDL_GetMemoryFunctions(&s_malloc, &s_calloc, &s_realloc, &s_free);
        s_from = from;
        SDL_SetMemoryFunctions(
            [](size_t n) { return n >= s_from ? nullptr : s_malloc(n); },
            [](size_t k, size_t n) { return k * n >= s_from ? nullptr : s_calloc(k, n); },
            [](void* p, size_t n) { return n >= s_from ? nullptr : s_realloc(p, n); },
            [](void* p) { s_free(p); });
    }
    ~ShortOfMemory() { SDL_SetMemoryFunctions(s_malloc, s_calloc, s_realloc, s_free); }
    ShortOfMemory(const ShortOfMemory&) = delete;
    ShortOfMemory& operator=(const ShortOfMemory&) = delete;

private:
    static inline size_t s_from = 0;
    static inline SDL_malloc_func s_malloc = nullptr;
    static inline SDL_calloc_func s_calloc = nullptr;
    static inline SDL_realloc_func s_realloc = nullptr;
    static inline SDL_free_func s_free = nullptr;
};

// What the renderer cannot allocate (a raster, the scratch SDL stretches a copy through, the
// layer masks are drawn in) skips the frame with one line, however many frames lack it, and the
// first frame that has the memory again is drawn whole. Nothing crashes.
TEST_F(RendererTest, WhatCannotBeAllocatedSkipsTheFrameAndTheBookGoesOn)
{
    struct Case {
        const char* what;
        bool drawnFirst;  // a frame is drawn before memory runs short
        std::function<void()> stage;
        size_t failFrom;  // bytes
        const char* lacked;
        int x, y;  // a point of the square that shows
    };
    const Case cases[] = {
        {"a raster", false, [this] { place("square", 100, 100)->setScale(3, 3); }, 64 * 1024,
         "no memory for a raster of ", 260, 260},
        // Drawn at a scale between two rasters' steps, the square is stretched to it.
        {"a stretched copy's scratch", true,
         [this] { place("square", 100, 100)->setScale(3.3, 3.3); }, 64 * 1024,
         "no memory to draw a picture of ", 260, 260},
        // The layer is the masked clip's size (40 KB here), made before anything else it needs.
        {"the mask layer", false, [this] { maskOver(place("square", 100, 100)); }, 32 * 1024,
         "no texture (", 150, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (stage.root().numChildren() > 0)
            stage.root().removeChild(stage.root().children().back());
        log.lines.clear();
        c.stage();
        platform::SoftwareCanvas canvas(assets, &log, 1024, 768, {0, [] { return 0.0; }});
        ASSERT_TRUE(canvas.ok());
        canvas.stageRenderer().keepPixels(true);
        if (c.drawnFirst) {
            ASSERT_TRUE(canvas.draw(stage));
            stage.root().children().front()->setPosition(104, 100);
        }
        {
            ShortOfMemory short_(c.failFrom);
            for (int frame = 0; frame < 3; ++frame) {
                EXPECT_FALSE(canvas.draw(stage)) << "frame " << frame << " is skipped";
                EXPECT_TRUE(canvas.stageRenderer().changed(stage, 1024, 768))
                    << "a skipped frame is still to be drawn";
            }
        }
        ASSERT_EQ(log.lines.size(), 1u) << "said once for the frames skipped";
        EXPECT_NE(log.lines[0].find(c.lacked), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("for a frame at 1024x768, the frame is skipped"),
                  std::string::npos)
            << log.lines[0];
        EXPECT_FALSE(canvas.stageRenderer().skipped().empty());

        ASSERT_TRUE(canvas.draw(stage)) << "memory back, the frame is drawn";
        EXPECT_TRUE(canvas.stageRenderer().skipped().empty());
        EXPECT_EQ(canvas.stageRenderer().lastDrawnPixels(), 1024u * 768u) << "and drawn whole";
        EXPECT_TRUE(near(canvas.pixel(c.x, c.y), 0, 0, 255)) << "the square";
        EXPECT_TRUE(near(canvas.pixel(40, 40), 255, 255, 255)) << "the page around it";
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[1], "render: frames are drawn again at 1024x768");
    }
}

// --- Colour transforms at draw time -------------------------------------------------------

rt::ColorTransform transform(std::vector<double> mul, std::vector<double> off)
{
    rt::ColorTransform c;
    c.rMul = mul[0], c.gMul = mul[1], c.bMul = mul[2], c.aMul = mul[3];
    c.rOff = off[0], c.gOff = off[1], c.bOff = off[2], c.aOff = off[3];
    return c;
}

struct TintCase {
    const char* name;
    rt::ColorTransform color;
    double alpha;  // the clip's own alpha, folded into the alpha multiplier
};

// What a colour transform makes of the blue square's inside over the white page: each channel
// clamped to a byte, then drawn at its alpha, as the pixels were always computed.
std::vector<double> expected(const TintCase& t)
{
    const rt::ColorTransform& c = t.color;
    auto clamp = [](double v) { return std::clamp(v, 0.0, 255.0); };
    const double a = clamp(255 * c.aMul * t.alpha + c.aOff) / 255;
    const double rgb[3] = {clamp(0 * c.rMul + c.rOff), clamp(0 * c.gMul + c.gOff),
                           clamp(255 * c.bMul + c.bOff)};
    return {rgb[0] * a + 255 * (1 - a), rgb[1] * a + 255 * (1 - a), rgb[2] * a + 255 * (1 - a)};
}

const TintCase kTints[] = {
    {"flat tint", rt::ColorTransform::tint(0x00ff00), 1},
    {"flat tint at half alpha", rt::ColorTransform::tint(0xc86432), 0.5},
    {"half multiplier with offsets", transform({0.5, 0.5, 0.5, 1}, {100, 40, 0, 0}), 1},
    {"multiplier, offsets and alpha", transform({0.5, 0.5, 0.5, 0.6}, {100, 100, 100, 0}), 1},
    {"alpha multiplier alone", transform({1, 1, 1, 0.3}, {0, 0, 0, 0}), 1},
    {"negative offsets", transform({1, 1, 1, 1}, {-100, 0, -55, 0}), 1},
    {"an offset that could pass white", transform({1, 1, 1, 1}, {200, 0, 0, 0}), 1},
    {"a multiplier above 1", transform({1, 2, 0.5, 1}, {0, 30, 60, 0}), 1},
    {"an alpha offset", transform({1, 1, 1, 1}, {0, 0, 0, -128}), 1},
};

// A picture of the stage: the software canvas, or a GPU renderer drawing into a texture where
// the display has one.
class Picture {
public:
    virtual ~Picture() = default;
    virtual bool draw(rt::Stage& stage) = 0;
    // A frame on which nothing changed, which the window does not draw.
    virtual void still(rt::Stage& stage) = 0;
    virtual uint32_t pixel(int x, int y) const = 0;
    virtual const platform::StageRenderer& renderer() const = 0;
};

class SoftwarePicture : public Picture {
public:
    SoftwarePicture(const platform::Assets& assets, platform::Log& log) : m_canvas(assets, &log) {}
    bool draw(rt::Stage& stage) override { return m_canvas.draw(stage) != nullptr; }
    void still(rt::Stage& stage) override { m_canvas.stageRenderer().prepare(stage, 1024, 768); }
    uint32_t pixel(int x, int y) const override { return m_canvas.pixel(x, y); }
    const platform::StageRenderer& renderer() const override { return m_canvas.stageRenderer(); }

private:
    platform::SoftwareCanvas m_canvas;
};

class GpuPicture : public Picture {
public:
    GpuPicture(const platform::Assets& assets, platform::Log& log)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        m_video = true;
        m_window = SDL_CreateWindow("renderer test", 0, 0, 1024, 768, SDL_WINDOW_HIDDEN);
        if (m_window)
            m_renderer = SDL_CreateRenderer(m_window, -1,
                                            SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (m_renderer)
            m_target = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, 1024, 768);
        if (m_target)
            m_stageRenderer = std::make_unique<platform::StageRenderer>(
                std::make_unique<platform::GpuOutput>(m_renderer), assets, &log);
    }
    ~GpuPicture() override
    {
        m_stageRenderer.reset();
        if (m_target) SDL_DestroyTexture(m_target);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return m_stageRenderer != nullptr; }
    bool draw(rt::Stage& stage) override
    {
        SDL_SetRenderTarget(m_renderer, m_target);
        m_stageRenderer->render(stage, 1024, 768);
        m_pixels.assign(1024 * 768, 0);
        const bool read = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                               m_pixels.data(), 1024 * 4) == 0;
        SDL_SetRenderTarget(m_renderer, nullptr);
        return read;
    }
    void still(rt::Stage& stage) override
    {
        SDL_SetRenderTarget(m_renderer, m_target);
        m_stageRenderer->prepare(stage, 1024, 768);
        SDL_SetRenderTarget(m_renderer, nullptr);
    }
    uint32_t pixel(int x, int y) const override { return m_pixels[size_t(y) * 1024 + x]; }
    const platform::StageRenderer& renderer() const override { return *m_stageRenderer; }

private:
    bool m_video = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_target = nullptr;
    std::unique_ptr<platform::StageRenderer> m_stageRenderer;
    std::vector<uint32_t> m_pixels;
};

// The same cases on each renderer; the GPU one needs a display with a GPU renderer and is
// skipped without one.
class DrawTimeTest : public RendererTest, public ::testing::WithParamInterface<std::string> {
protected:
    std::unique_ptr<Picture> picture()
    {
        if (GetParam() == "software") return std::make_unique<SoftwarePicture>(assets, log);
        auto gpu = std::make_unique<GpuPicture>(assets, log);
        if (!gpu->ok()) return nullptr;
        return gpu;
    }
};

TEST_P(DrawTimeTest, ColourTransformsGiveTheClampedBlendedPixels)
{
    std::vector<rt::ClipPtr> squares;
    for (size_t i = 0; i < std::size(kTints); ++i) {
        auto sq = place("square", 10 + (i % 5) * 200, 10 + (i / 5) * 200);
        sq->setColorTransform(kTints[i].color);
        sq->setAlpha(kTints[i].alpha);
        squares.push_back(sq);
    }
    // Turned half a turn, a tint is drawn the same (the square now spans 310..410 upwards).
    auto turned = place("square", 410, 710);
    turned->setRotation(180);
    turned->setColorTransform(kTints[3].color);

    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    for (size_t i = 0; i < std::size(kTints); ++i) {
        SCOPED_TRACE(kTints[i].name);
        const int x = 10 + (i % 5) * 200, y = 10 + (i / 5) * 200;
        const auto e = expected(kTints[i]);
        EXPECT_TRUE(close(pic->pixel(x + 70, y + 70), e[0], e[1], e[2]));
        EXPECT_TRUE(close(pic->pixel(x + 10, y + 10), 255, 255, 255))
            << "the transparent corner stays transparent";
    }
    const auto e = expected(kTints[3]);
    EXPECT_TRUE(close(pic->pixel(340, 640), e[0], e[1], e[2])) << "turned";
    EXPECT_TRUE(close(pic->pixel(400, 700), 255, 255, 255)) << "turned: its transparent corner";
}

// A lone upright rectangle (a backdrop) is filled rather than rasterised: every tint gives the
// pixels the same art would.
TEST_P(DrawTimeTest, ALoneRectangleTakesEveryTintAsArtDoes)
{
    add("blueRect", [](rt::SymbolDef& d) { d.art.shape.fillRect(0, 0, 100, 100, 0x0000ff); });
    for (size_t i = 0; i < std::size(kTints); ++i) {
        auto r = place("blueRect", 10 + (i % 5) * 200, 10 + (i / 5) * 200);
        r->setColorTransform(kTints[i].color);
        r->setAlpha(kTints[i].alpha);
    }
    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    for (size_t i = 0; i < std::size(kTints); ++i) {
        SCOPED_TRACE(kTints[i].name);
        const int x = 10 + (i % 5) * 200, y = 10 + (i / 5) * 200;
        const auto e = expected(kTints[i]);
        EXPECT_TRUE(close(pic->pixel(x + 50, y + 50), e[0], e[1], e[2]));
        EXPECT_TRUE(close(pic->pixel(x + 105, y + 50), 255, 255, 255)) << "beside it";
    }
    EXPECT_EQ(pic->renderer().rasterisations(), 0u);
}

// A see-through rectangle the size of a backdrop blends over what is under it to its very edges,
// tinted as a small one is.
TEST_P(DrawTimeTest, ABackdropBlendsOverThePageToItsEdges)
{
    add("backdrop", [](rt::SymbolDef& d) { d.art.shape.fillRect(0, 0, 600, 400, 0x1c2a4a, 0.5); });
    place("redBox", 100, 100);
    place("backdrop", 0, 0);
    auto tinted = place("backdrop", 600, 400);
    tinted->setColorTransform(rt::ColorTransform::tint(0x00ff00));

    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    auto over = [](double c, double under) { return c * 0.5 + under * 0.5; };
    const struct {
        const char* what;
        int x, y;
        double r, g, b;
    } points[] = {
        {"over the page", 300, 300, over(0x1c, 255), over(0x2a, 255), over(0x4a, 255)},
        {"over the red box", 150, 120, over(0x1c, 255), over(0x2a, 0), over(0x4a, 0)},
        {"its first pixel", 0, 0, over(0x1c, 255), over(0x2a, 255), over(0x4a, 255)},
        {"its last pixel", 599, 399, over(0x1c, 255), over(0x2a, 255), over(0x4a, 255)},
        {"right of it", 600, 200, 255, 255, 255},
        {"below it", 300, 400, 255, 255, 255},
        {"the tinted one", 700, 500, over(0, 255), over(255, 255), over(0, 255)},
        {"to the output's edge", 1023, 767, over(0, 255), over(255, 255), over(0, 255)},
    };
    for (const auto& p : points) EXPECT_TRUE(close(pic->pixel(p.x, p.y), p.r, p.g, p.b)) << p.what;
    EXPECT_EQ(pic->renderer().rasterisations(), 0u);
}

TEST_P(DrawTimeTest, ANewTintDrawsFromTheRasterAlreadyMade)
{
    auto zone = place("square", 100, 100);
    auto text = place("label", 300, 100);
    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    const uint64_t rasterised = pic->renderer().rasterisations();
    for (unsigned i = 0; i < 12; ++i) {
        const unsigned rgb = (i * 0x1f3b57u + 0x203040u) & 0xffffff;
        zone->setColorTransform(rt::ColorTransform::tint(rgb));
        text->setColorTransform(rt::ColorTransform::tint(rgb ^ 0xffffff));
        ASSERT_TRUE(pic->draw(stage));
        EXPECT_TRUE(close(pic->pixel(170, 170), rgb >> 16, rgb >> 8 & 0xff, rgb & 0xff))
            << "tint " << i;
    }
    EXPECT_EQ(pic->renderer().rasterisations(), rasterised) << "no art rasterised again";
    EXPECT_EQ(pic->renderer().bakes(), 0u) << "flat tints are drawn, not baked";

    // What modulation cannot give is baked once per transform, from the same raster.
    zone->setColorTransform(kTints[5].color);
    ASSERT_TRUE(pic->draw(stage));
    ASSERT_TRUE(pic->draw(stage));
    EXPECT_EQ(pic->renderer().bakes(), 1u);
    EXPECT_EQ(pic->renderer().rasterisations(), rasterised);
}

// On the software renderer a colour that holds is drawn from a copy of the art in that colour,
// made once; one that changes from frame to frame is modulated as it goes, and copied once it
// holds. The pixels are those of the modulation either way.
TEST_F(RendererTest, AColourThatHoldsIsCopiedOnceAndAMovingOneOnlyWhenItStops)
{
    addSvg("grey", "<rect width=\"100\" height=\"100\" fill=\"#c8c8c8\"/>", 100, 100);
    auto pot = place("grey", 100, 100);
    platform::SoftwareCanvas canvas(assets, &log);
    const auto& renderer = canvas.stageRenderer();
    const size_t copyBytes = 100 * 100 * 4;
    // Draws a frame with the pot in that colour (multipliers alone), and checks its pixels.
    auto frame = [&](double r, double g, double b) {
        rt::ColorTransform c;
        c.rMul = r, c.gMul = g, c.bMul = b;
        pot->setColorTransform(c);
        ASSERT_TRUE(canvas.draw(stage));
        EXPECT_TRUE(close(canvas.pixel(150, 150), 200 * r, 200 * g, 200 * b));
    };

    frame(0.2, 0.5, 0.9);
    const size_t first = renderer.cachedBytes();
    frame(0.2, 0.5, 0.9);
    EXPECT_EQ(renderer.cachedBytes(), first) << "a colour that holds is copied once";

    // A tween: a new colour on each frame is drawn modulated, with no copy.
    for (int i = 1; i <= 5; ++i) frame(0.2 + 0.1 * i, 0.5, 0.9 - 0.1 * i);
    EXPECT_EQ(renderer.cachedBytes(), first) << "no copy while the colour moves";
    frame(0.7, 0.5, 0.4);
    EXPECT_EQ(renderer.cachedBytes(), first + copyBytes) << "copied once it holds";
    frame(0.7, 0.5, 0.4);
    EXPECT_EQ(renderer.cachedBytes(), first + copyBytes);

    // After frames in one colour, a new one (a part painted) is copied at once.
    frame(0.7, 0.5, 0.4);
    frame(0.7, 0.5, 0.4);
    frame(1.0, 0.1, 0.1);
    EXPECT_EQ(renderer.cachedBytes(), first + 2 * copyBytes);
    EXPECT_EQ(renderer.bakes(), 0u) << "multipliers alone need no baked transform";
}

// A raster made when it is first drawn is kept a while for the tints that may follow, then let
// go of, its texture staying: at most a screenful of them in a frame, and every one in the end.
TEST_F(RendererTest, RastersPastTheirTimeAreLetGoOfAScreenfulAFrame)
{
    for (const char* name : {"wall", "floor", "sky"}) {
        addSvg(name,
               std::string("<rect width=\"1024\" height=\"768\" fill=\"#") +
                   (name[0] == 'w'   ? "a08060"
                    : name[0] == 'f' ? "60a080"
                                     : "6080a0") +
                   "\" fill-opacity=\"0.5\"/>",
               1024, 768);
        place(name, 0, 0);
    }
    platform::SoftwareCanvas canvas(assets, &log);
    const auto& renderer = canvas.stageRenderer();
    const size_t screenful = 1024 * 768 * 4;
    ASSERT_TRUE(canvas.draw(stage));
    ASSERT_EQ(renderer.cachedBytes(), 6 * screenful) << "three textures, and their rasters";
    // The first sweep after the rasters' time (120 frames) comes at frame 180.
    for (int frame = 2; frame < 180; ++frame) ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(renderer.cachedBytes(), 6 * screenful) << "kept until the sweep";
    for (int frame = 180; frame <= 182; ++frame) {
        ASSERT_TRUE(canvas.draw(stage));
        EXPECT_EQ(renderer.cachedBytes(), size_t(185 - frame) * screenful) << "frame " << frame;
    }
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(renderer.cachedBytes(), 3 * screenful) << "the textures stay";
}

TEST_P(DrawTimeTest, AMaskedClipShowsOnlyWhereItsMaskPaints)
{
    auto box = place("square", 100, 100);
    box->setColorTransform(kTints[1].color);  // tinted at half alpha inside the layer
    box->setAlpha(kTints[1].alpha);
    auto mask = maskOver(box);
    place("redBox", 400, 100)->setAlpha(0.5);  // drawn after the masked clip, over the page

    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    const auto e = expected(kTints[1]);
    EXPECT_TRUE(close(pic->pixel(150, 150), e[0], e[1], e[2])) << "inside the painted circle";
    EXPECT_TRUE(close(pic->pixel(190, 190), 255, 255, 255)) << "outside it";
    EXPECT_TRUE(close(pic->pixel(150, 125), 255, 255, 255)) << "just outside it";
    EXPECT_TRUE(close(pic->pixel(450, 120), 255, 128, 128)) << "what follows is drawn as ever";

    // Painting more shows more, at the next frame.
    mask->graphics().fillCircle(90, 90, 8, 0x123456);
    ASSERT_TRUE(pic->draw(stage));
    EXPECT_TRUE(close(pic->pixel(190, 190), e[0], e[1], e[2]));
    EXPECT_TRUE(close(pic->pixel(150, 150), e[0], e[1], e[2]));
    EXPECT_TRUE(close(pic->pixel(175, 175), 255, 255, 255)) << "between the two circles";

    // Paint cleared and painted again elsewhere shows only where it is now; so does a mask moved.
    mask->graphics().clear();
    mask->graphics().fillCircle(70, 30, 12, 0x123456);
    ASSERT_TRUE(pic->draw(stage));
    EXPECT_TRUE(close(pic->pixel(150, 150), 255, 255, 255)) << "the cleared circle";
    EXPECT_TRUE(close(pic->pixel(190, 190), 255, 255, 255)) << "the cleared small circle";
    EXPECT_TRUE(close(pic->pixel(170, 130), e[0], e[1], e[2])) << "the new circle";
    mask->setPosition(100, 150);
    ASSERT_TRUE(pic->draw(stage));
    EXPECT_TRUE(close(pic->pixel(170, 130), 255, 255, 255)) << "where the mask was";
    EXPECT_TRUE(close(pic->pixel(170, 180), e[0], e[1], e[2])) << "where it has gone";
}

// On a GPU a masked clip is masked by blending on it: nothing is read back, and the soft edge
// of the paint, a tint at half alpha and what lies under the clip come out as the software
// renderer masks them in memory.
TEST_P(DrawTimeTest, AMaskedClipOnAGpuIsNeverReadBackAndLooksAsInSoftware)
{
    if (GetParam() != "gpu") GTEST_SKIP() << "the GPU's pixels against the software's";
    place("redBox", 120, 130)->setScale(0.8, 1.2);  // under the masked clip: what shows through
    auto box = place("square", 100, 100);
    box->setColorTransform(kTints[1].color);
    box->setAlpha(kTints[1].alpha);
    auto child = stage.create("redBox");
    child->setPosition(60, 60);
    box->addChild(child);
    auto mask = maskOver(box);
    mask->graphics().fillCircle(75, 75, 17, 0x123456);

    auto gpu = picture();
    if (!gpu) GTEST_SKIP() << "no GPU renderer here";
    SoftwarePicture software(assets, log);
    // Drawn at once, painted more, and moved: each frame alike on both.
    const std::function<void()> steps[] = {
        [] {},
        [&] { mask->graphics().fillCircle(30, 60, 9, 0x123456); },
        [&] { box->setPosition(104, 97); },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        steps[i]();
        mask->setPosition(box->x(), box->y());
        ASSERT_TRUE(gpu->draw(stage));
        ASSERT_TRUE(software.draw(stage));
        int differing = 0;
        for (int y = 90; y < 210; ++y)
            for (int x = 90; x < 210; ++x) {
                const uint32_t g = gpu->pixel(x, y), s = software.pixel(x, y);
                if (!close(g, s >> 16 & 0xff, s >> 8 & 0xff, s & 0xff, 4) && differing++ < 5)
                    ADD_FAILURE() << "at (" << x << "," << y << ") "
                                  << close(g, s >> 16 & 0xff, s >> 8 & 0xff, s & 0xff, 4).message();
            }
        EXPECT_EQ(differing, 0);
    }
    EXPECT_GT(software.renderer().readBacks(), 0u) << "the software renderer masks in memory";
    EXPECT_EQ(gpu->renderer().readBacks(), 0u) << "nothing comes back from the GPU";
}

// Painted at once, or after a still frame on which the masked clip was warmed up.
TEST_P(DrawTimeTest, AMaskFirstPaintedAfterItsClipWasDrawnShowsItsPaint)
{
    // A still frame warms the masked clip up; a second one makes its empty result ahead.
    const struct {
        const char* what;
        int x, stills;
    } cases[] = {
        {"painted at once", 100, 0},
        {"painted after a still frame", 400, 1},
        {"painted after two still frames", 700, 2},
    };
    std::vector<rt::ClipPtr> masks;
    for (const auto& c : cases) {
        auto box = place("square", c.x, 100);
        masks.push_back(maskOver(box, false));
    }
    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    for (const auto& c : cases)
        EXPECT_TRUE(close(pic->pixel(c.x + 50, 150), 255, 255, 255))
            << "nothing painted, nothing shown";
    for (size_t i = 0; i < masks.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        for (int k = 0; k < cases[i].stills; ++k) pic->still(stage);
        masks[i]->graphics().fillCircle(50, 50, 20, 0x123456);
        ASSERT_TRUE(pic->draw(stage));
        const int x = cases[i].x;
        EXPECT_TRUE(close(pic->pixel(x + 50, 150), 0, 0, 255)) << "inside the circle";
        EXPECT_TRUE(close(pic->pixel(x + 50, 125), 255, 255, 255)) << "just outside it";
        EXPECT_TRUE(close(pic->pixel(x + 90, 190), 255, 255, 255)) << "far from it";
    }
    EXPECT_TRUE(close(pic->pixel(150, 150), 0, 0, 255)) << "the first still shows";
}

// The masked clip's own drawing is kept between frames where masks are applied in memory: what
// the clip draws changing under a still mask must show at once.
TEST_P(DrawTimeTest, AMaskedClipThatChangesUnderAStillMaskShowsItsChange)
{
    auto box = place("square", 100, 100);
    auto mask = maskOver(box);

    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    EXPECT_TRUE(close(pic->pixel(150, 150), 0, 0, 255)) << "the square, where the mask paints";

    const struct {
        const char* what;
        std::function<void()> change;
        uint8_t r, g, b;  // then inside the painted circle
    } steps[] = {
        {"a child added over it",
         [&] {
             auto red = stage.create("redBox");
             red->setPosition(30, 40);
             box->addChild(red);
         },
         255, 0, 0},
        {"the child hidden", [&] { box->children().back()->setVisible(false); }, 0, 0, 255},
        {"tinted", [&] { box->setColorTransform(rt::ColorTransform::tint(0x00ff00)); }, 0, 255, 0},
        {"moved away under the mask", [&] { box->setPosition(300, 100); }, 255, 255, 255},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(pic->draw(stage));
        EXPECT_TRUE(close(pic->pixel(150, 150), step.r, step.g, step.b));
        EXPECT_TRUE(close(pic->pixel(190, 190), 255, 255, 255)) << "outside the paint";
    }
}

// Art with no see-through pixel is copied rather than blended where it is drawn fully; drawn
// faded, tinted or turned it still blends as any art.
TEST_P(DrawTimeTest, ArtWithoutTransparencyDrawsAsBlendedArtWould)
{
    std::ofstream(root / "art/tile.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
           "viewBox=\"0 0 100 100\"><rect width=\"100\" height=\"100\" fill=\"#0000ff\"/></svg>";
    add("tile", [](rt::SymbolDef& d) {
        d.art.svg = "art/tile.svg";
        d.art.svgBox = {0, 0, 100, 100};
    });
    for (int i = 0; i < 4; ++i) place("redBox", 100 + 200 * i, 100);
    place("tile", 100, 100);
    place("tile", 300, 100)->setAlpha(0.5);
    place("tile", 500, 100)->setColorTransform(rt::ColorTransform::tint(0x00ff00));
    place("tile", 700, 100)->setRotation(45);

    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    ASSERT_TRUE(pic->draw(stage));
    EXPECT_TRUE(close(pic->pixel(150, 120), 0, 0, 255)) << "drawn fully";
    EXPECT_TRUE(close(pic->pixel(150, 170), 0, 0, 255));
    EXPECT_TRUE(close(pic->pixel(350, 120), 128, 0, 128)) << "half faded over the red";
    EXPECT_TRUE(close(pic->pixel(550, 120), 0, 255, 0)) << "tinted";
    // Turned about its corner at (700, 100): within its bounds but beside it, the red shows.
    EXPECT_TRUE(close(pic->pixel(760, 110), 255, 0, 0)) << "beside the turned tile";
    EXPECT_TRUE(close(pic->pixel(700, 160), 0, 0, 255)) << "inside the turned tile";
    EXPECT_TRUE(close(pic->pixel(150, 250), 255, 255, 255)) << "the page below";
}

// Art that fills little of its box keeps only that part in its texture; drawn, it lands where
// the whole box would have put it, however it is placed, tinted or turned.
TEST_P(DrawTimeTest, ArtInALargeEmptyBoxIsDrawnWhereTheBoxPutsIt)
{
    // A red square at (120..160, 40..80) of a 200 x 200 box; and a box with nothing in it.
    addSvg("corner", "<rect x=\"120\" y=\"40\" width=\"40\" height=\"40\" fill=\"#ff0000\"/>", 200,
           200);
    addSvg("nothing", "<rect width=\"10\" height=\"10\" fill-opacity=\"0\"/>", 200, 200);
    const struct Case {
        const char* what;
        double x, y, scaleX, scaleY, rotation;
        bool offset;  // a tint with an offset, drawn from the raster's silhouette
    } cases[] = {
        {"as it is", 20, 20, 1, 1, 0, false},
        {"stretched", 250, 20, 1.5, 0.75, 0, false},
        {"mirrored", 700, 20, -1, 1, 0, false},
        {"upside down", 720, 420, 1, -1, 0, false},
        {"a quarter turn", 260, 300, 1, 1, 90, false},
        {"turned a little", 300, 500, 0.8, 0.8, 30, false},
        {"tinted by an offset", 800, 500, 1, 1, 0, true},
    };
    std::vector<rt::ClipPtr> clips;
    for (const Case& c : cases) {
        auto clip = place("corner", c.x, c.y);
        clip->setScale(c.scaleX, c.scaleY);
        clip->setRotation(c.rotation);
        if (c.offset) {
            rt::ColorTransform t;
            t.rMul = t.gMul = t.bMul = 0;
            t.bOff = 255;  // blue where the art is
            clip->setColorTransform(t);
        }
        clips.push_back(clip);
    }
    place("nothing", 500, 300);

    auto pic = picture();
    if (!pic) GTEST_SKIP() << "no GPU renderer here";
    for (int frame = 0; frame < 2; ++frame) {  // made, then from the cache
        ASSERT_TRUE(pic->draw(stage));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].what) + ", frame " + std::to_string(frame));
            const rt::Matrix m = clips[i]->stageMatrix();
            const rt::Point inside = m.apply({140, 60});
            const int r = cases[i].offset ? 0 : 255, b = cases[i].offset ? 255 : 0;
            EXPECT_TRUE(close(pic->pixel(int(inside.x), int(inside.y)), r, 0, b)) << "the square";
            for (rt::Point p : {rt::Point{140, 100}, {100, 60}, {40, 160}, {180, 60}}) {
                const rt::Point q = m.apply(p);
                EXPECT_TRUE(close(pic->pixel(int(q.x), int(q.y)), 255, 255, 255))
                    << "beside the square, at " << p.x << "," << p.y << " of its box";
            }
        }
    }
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// A raster has the size it is asked for, even where that is not quite the document's
// proportions (a 4:3 page on a 2732x2048 tablet): drawn, it then needs no stretching.
TEST(Rasterise, GivesTheSizeAskedForEdgeToEdge)
{
    const std::string page =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"768\" "
        "viewBox=\"0 0 1024 768\"><rect width=\"1024\" height=\"768\" fill=\"#0000ff\"/></svg>";
    const struct {
        int w, h;
    } sizes[] = {{1024, 768}, {2732, 2048}, {2048, 1536}, {1366, 1024}, {101, 77}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        SDL_Surface* s = platform::rasteriseSvg(page, size.w, size.h);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, size.w);
        EXPECT_EQ(s->h, size.h);
        auto at = [s](int x, int y) {
            return static_cast<const uint32_t*>(s->pixels)[size_t(y) * (s->pitch / 4) + x];
        };
        for (auto [x, y] : {std::pair{0, 0}, {s->w - 1, 0}, {0, s->h - 1}, {s->w - 1, s->h - 1}})
            EXPECT_GE(at(x, y) >> 24, 0xf0u) << "corner " << x << "," << y << " covered";
        SDL_FreeSurface(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawTimeTest, ::testing::Values("software", "gpu"),
                         [](const auto& info) { return info.param; });

}  // namespace

// On an output that keeps its pixels, each frame draws only where it differs from the last; the
// picture must be the one the whole frame draws. Each step changes the stage, draws it so, and
// then draws the whole frame again on the same renderer to compare with, pixel for pixel. Art at
// rest is drawn at its own size, so no raster made on the workers changes it in between.
TEST_F(RendererTest, AFrameDrawnWhereItChangedIsTheWholeFrame)
{
    // An opaque picture under all (drawn only where the opaque panel below leaves it), and a
    // see-through backdrop over it.
    addSvg("ground", "<rect width=\"1024\" height=\"768\" fill=\"#88cc88\"/>", 1024, 768);
    place("ground", 0, 0);
    add("backdrop", [](rt::SymbolDef& d) { d.art.shape.fillRect(0, 0, 1024, 768, 0x202060, 0.5); });
    place("backdrop", 0, 0);
    auto a = place("square", 100, 100);
    auto b = place("square", 150, 130);
    auto box = place("redBox", 400, 300);
    auto label = place("label", 500, 500);
    label->setText("Kelmo");
    auto turned = place("square", 700, 100);
    turned->setRotation(30);
    auto masked = place("square", 300, 500);
    auto mask = maskOver(masked);
    // A large picture, copied block by block: empty blocks, opaque ones, see-through ones and
    // ones that are some of each.
    addSvg("large",
           "<rect x=\"130\" y=\"0\" width=\"200\" height=\"150\" fill=\"#c04040\"/>"
           "<circle cx=\"200\" cy=\"200\" r=\"90\" fill=\"#4040c0\" "
           "fill-opacity=\"0.6\"/>",
           330, 300);
    place("large", 420, 380);
    // A square under an opaque panel, which is left undrawn.
    add("panel", [](rt::SymbolDef& d) { d.art.shape.fillRect(0, 0, 200, 150, 0x00aa00); });
    place("square", 820, 520);
    auto panel = place("panel", 800, 500);
    rt::ClipPtr added;

    struct Step {
        const char* what;
        std::function<void()> change;
        bool part;  // drawn where it changed, not whole
    };
    const std::vector<Step> steps = {
        {"nothing changes", [] {}, true},
        {"a square moves", [&] { a->setPosition(107, 96); }, true},
        {"two clips far apart move, and the turned one turns",
         [&] {
             a->setPosition(103, 99);
             box->setPosition(406, 305);
         },
         true},
        {"a clip is added on top", [&] { added = place("redBox", 600, 600); }, true},
        {"one under others is tinted",
         [&] { box->setColorTransform(rt::ColorTransform::tint(0x00ff00)); }, true},
        {"the text changes", [&] { label->setText("Kelmo!"); }, true},
        {"two overlapping clips swap",
         [&] {
             stage.root().removeChild(b);
             stage.root().addChildAt(b, 2);
         },
         true},
        {"the mask is painted more", [&] { mask->graphics().fillCircle(80, 80, 15, 0x123456); },
         true},
        {"a clip is taken away", [&] { stage.root().removeChild(added); }, true},
        {"one fades", [&] { a->setAlpha(0.4); }, true},
        {"the panel moves by fractions of a pixel", [&] { panel->setPosition(800.4, 500.7); },
         true},
        {"everything moves",
         [&] {
             for (const auto& c : stage.root().children()) c->setPosition(c->x() + 3, c->y() + 2);
         },
         false},
    };

    platform::SoftwareCanvas canvas(assets, &log), plain(assets, &log);
    ASSERT_TRUE(canvas.ok());
    canvas.stageRenderer().keepPixels(true);
    ASSERT_TRUE(canvas.draw(stage));
    const uint64_t whole = 1024u * 768u;
    EXPECT_EQ(canvas.stageRenderer().lastDrawnPixels(), whole) << "the first frame is drawn whole";
    ASSERT_TRUE(plain.draw(stage));
    size_t unlike = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) unlike += canvas.pixel(x, y) != plain.pixel(x, y);
    EXPECT_EQ(unlike, 0u) << "the first frame as drawn where the output keeps no pixels";
    double turn = 30;
    for (const Step& step : steps) {
        step.change();
        // One clip turns all along, as a turning one would: never at rest, so that no raster
        // made turned on the workers comes between the two drawings compared.
        turned->setRotation(turn += 2);
        ASSERT_TRUE(canvas.draw(stage));
        const uint64_t drawn = canvas.stageRenderer().lastDrawnPixels();
        std::vector<uint32_t> part(whole);
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) part[size_t(y) * 1024 + x] = canvas.pixel(x, y);
        canvas.stageRenderer().redrawAll();
        ASSERT_TRUE(canvas.draw(stage));
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < part.size(); ++i)
            if (part[i] != canvas.pixel(int(i % 1024), int(i / 1024)) && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << step.what << ": first at (" << first % 1024 << ", " << first / 1024
                              << ")";
        if (step.part)
            EXPECT_LT(drawn, whole / 2) << step.what;
        else
            EXPECT_EQ(drawn, whole) << step.what;
    }
}
