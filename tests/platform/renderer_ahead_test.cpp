#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_assets.h"
#include "platform/headless/software_canvas.h"
#include "sound_fixture.h"

namespace {

namespace fs = std::filesystem;

// A child's one pose: where it stands and how large it is drawn.
rt::Keyframe pose(int frame, double x, double y, double scaleX, double scaleY)
{
    rt::Keyframe k;
    k.frame = frame;
    k.x = x;
    k.y = y;
    k.scaleX = scaleX;
    k.scaleY = scaleY;
    return k;
}

// A two-frame book on the software canvas: frame 1 shows a blue square, frame 2 a red box.
class AheadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_setenv("SDL_VIDEODRIVER", "dummy", 0); }

    AheadTest()
    {
        fs::create_directories(root / "art");
        std::ofstream(root / "art/square.svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
               "viewBox=\"0 0 100 100\"><rect width=\"100\" height=\"100\" fill=\"#0000ff\"/>"
               "</svg>";
        rt::SymbolDef square;
        square.name = "square";
        square.art.svg = "art/square.svg";
        square.art.svgBox = {0, 0, 100, 100};
        stage.library().add(square);
        rt::SymbolDef box;
        box.name = "redBox";
        // Two rectangles, so that it is rasterised (a lone rectangle is filled as it is drawn).
        box.art.shape.fillRect(0, 0, 120, 60, 0xff0000);
        box.art.shape.fillRect(0, 0, 60, 30, 0xff0000);
        stage.library().add(box);
        rt::SymbolDef label;
        label.name = "label";
        label.art.text = rt::TextArt{};
        label.art.text->frames = {"Kelmo"};
        stage.library().add(label);
        rt::SymbolDef pages;
        pages.name = "pages";
        pages.frameCount = 2;
        pages.children.push_back({"one", "square", 1, 1, {pose(1, 100, 100, 2, 2)}, true});
        pages.children.push_back({"two", "redBox", 2, 2, {pose(2, 300, 300, 1.5, 1.5)}, true});
        stage.library().add(pages);
        book = stage.create("pages");
        book->stop();
        stage.root().addChild(book);
    }
    ~AheadTest() override { fs::remove_all(root); }

    // The book replaced by a clip of another symbol, stopped on its first frame.
    void useBook(const rt::SymbolDef& pages)
    {
        stage.library().add(pages);
        stage.root().removeChild(book);
        book = stage.create(pages.name);
        book->stop();
        stage.root().addChild(book);
    }
    // The book replaced by one of two frames with these children, its first frame drawn and
    // then held still until the renderer holds `textures` textures, what it made ahead for the
    // second among them: the rasterisations by then.
    uint64_t heldOnFirstFrame(platform::SoftwareCanvas& canvas, const char* name,
                              std::vector<rt::Placement> children, size_t textures)
    {
        rt::SymbolDef pages;
        pages.name = name;
        pages.frameCount = 2;
        pages.children = std::move(children);
        useBook(pages);
        EXPECT_TRUE(canvas.draw(stage));
        stillUntil(canvas, textures);
        return canvas.stageRenderer().rasterisations();
    }
    // Frames on which nothing changes, as the window leaves them undrawn, until the renderer
    // holds `textures` textures (a hundred frames at most).
    void stillUntil(platform::SoftwareCanvas& canvas, size_t textures)
    {
        int rounds = 0;
        while (canvas.stageRenderer().cachedTextures() < textures && ++rounds < 100) {
            EXPECT_FALSE(canvas.stageRenderer().changed(stage, 1024, 768));
            canvas.stageRenderer().prepare(stage, 1024, 768);
        }
    }

    // The workers in their inline form, on a clock that stands still: each frame has all its
    // budget, and does all the work queued, so that what a frame finds made is known.
    platform::RendererOptions inlineWorkers()
    {
        return {0, [] { return 0.0; }};
    }

    fs::path root = testing_platform::uniqueTempDir("kelmo_ahead_test");
    platform::FileAssets assets{root.string()};
    testing_platform::LogLines log;
    rt::Stage stage;
    rt::ClipPtr book;
};

TEST_F(AheadTest, TheNextFrameOfAStoppedClipIsRasterisedBeforeItIsShown)
{
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    ASSERT_TRUE(canvas.draw(stage));
    const uint64_t first = canvas.stageRenderer().rasterisations();
    EXPECT_EQ(first, 1u) << "frame 1's square";
    // The workers' rasters become textures between frames.
    int rounds = 0;
    while (canvas.stageRenderer().cachedTextures() < 2 && ++rounds < 100) {
        ASSERT_TRUE(canvas.draw(stage));
    }
    book->gotoAndStop(2);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), first)
        << "frame 2's box was made ahead, at the size it is drawn";
    const uint32_t p = canvas.pixel(300 + 170, 300 + 80);
    EXPECT_EQ(p >> 16 & 0xff, 255u);
    EXPECT_EQ(p & 0xff, 0u);
    EXPECT_EQ(canvas.pixel(250, 250) & 0xffffff, 0xffffffu) << "frame 1's square is gone";
}

// Art that a screen to come scales and turns as it plays is made ahead at every size it passes
// through, upright as it is drawn while it moves: the screen plays without rasterising.
TEST_F(AheadTest, ArtTweenedOnAScreenToComeIsMadeAheadAtEverySizeItPassesThrough)
{
    rt::SymbolDef pulse;
    pulse.name = "pulse";
    pulse.frameCount = 24;
    rt::Placement square{"square", "square", 1, 24, {}, true};
    square.keyframes = {pose(1, 0, 0, 0.8, 0.8), pose(12, 0, 0, 1.4, 1.4),
                        pose(24, 0, 0, 0.8, 0.8)};
    square.keyframes[0].rotation = square.keyframes[2].rotation = -12;
    square.keyframes[1].rotation = 12;
    square.keyframes[0].tween = square.keyframes[1].tween = true;
    pulse.children.push_back(square);
    stage.library().add(pulse);
    rt::SymbolDef pages;
    pages.name = "tweenPages";
    pages.frameCount = 2;
    pages.children.push_back({"one", "redBox", 1, 1, {pose(1, 100, 100, 1, 1)}, true});
    pages.children.push_back({"two", "pulse", 2, 2, {pose(2, 400, 300, 1, 1)}, true});
    useBook(pages);

    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    ASSERT_TRUE(canvas.draw(stage));
    // Still frames until the workers have made all they were asked for.
    size_t textures = 0;
    for (int same = 0; same < 40;) {
        canvas.stageRenderer().prepare(stage, 1024, 768);
        const size_t now = canvas.stageRenderer().cachedTextures();
        same = now == textures ? same + 1 : 0;
        textures = now;
    }
    EXPECT_GT(textures, 3u) << "the box, and the square at several sizes";
    const uint64_t before = canvas.stageRenderer().rasterisations();
    book->gotoAndStop(2);
    for (int frame = 1; frame <= 24; ++frame) {
        ASSERT_TRUE(canvas.draw(stage));
        EXPECT_EQ(canvas.stageRenderer().rasterisations(), before) << "on frame " << frame;
        stage.tick();
    }
}

// A frame that has taken long leaves looking ahead to the next frame: a still one, which the
// window does not draw, or after a few frames a drawn one, however long they take.
TEST_F(AheadTest, AFrameThatTookLongLeavesLookingAheadToALaterFrame)
{
    const struct {
        const char* what;
        bool still;  // the frames after the first are still, else drawn
    } cases[] = {{"still frames", true}, {"drawn frames", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
        canvas.stageRenderer().lookAheadWithin(0);  // every frame takes too long
        ASSERT_TRUE(canvas.draw(stage));
        const uint64_t first = canvas.stageRenderer().rasterisations();
        int rounds = 0;
        while (canvas.stageRenderer().cachedTextures() < 2 && ++rounds < 100) {
            if (c.still)
                canvas.stageRenderer().prepare(stage, 1024, 768);
            else
                ASSERT_TRUE(canvas.draw(stage));
        }
        book->gotoAndStop(2);
        ASSERT_TRUE(canvas.draw(stage));
        EXPECT_EQ(canvas.stageRenderer().rasterisations(), first) << "frame 2's box was made ahead";
        book->gotoAndStop(1);
    }
}

// A frame that draws nothing (the screen is still) still makes textures of what the workers
// made, a whole screen's background among them, larger than a frame's share: the screen it
// leads to then finds it.
TEST_F(AheadTest, ArtMadeAheadBecomesTexturesWhileTheScreenIsStill)
{
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    // The square over the whole stage, and a box made after it.
    const uint64_t before =
        heldOnFirstFrame(canvas, "bigPages",
                         {{"one", "redBox", 1, 1, {pose(1, 100, 100, 1, 1)}, true},
                          {"back", "square", 2, 2, {pose(2, 0, 0, 10.24, 7.68)}, true},
                          {"two", "redBox", 2, 2, {pose(2, 300, 300, 1.5, 1.5)}, true}},
                         3);
    EXPECT_EQ(canvas.stageRenderer().cachedTextures(), 3u)
        << "frame 1's box, and frame 2's background and box";
    book->gotoAndStop(2);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), before);
    EXPECT_EQ(canvas.pixel(20, 700) & 0xffffff, 0x0000ffu) << "the background";
}

// Art is rasterised at scales in steps (a tween re-rasterises a few times only) and stretched;
// once it stays at one scale, a raster at that very scale is made on the workers and drawn in
// its place, pixel for pixel where the stretched one was.
TEST_F(AheadTest, ArtThatStaysAtOneScaleIsDrawnFromARasterAtThatScale)
{
    stage.root().removeChild(book);
    auto square = stage.create("square");
    square->setPosition(100, 100);
    square->setScale(0.93, 0.93);  // rasterised at 1 in steps, drawn 93 pixels wide
    stage.root().addChild(square);
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    ASSERT_TRUE(canvas.draw(stage));
    const uint64_t first = canvas.stageRenderer().rasterisations();
    int rounds = 0;
    while (canvas.stageRenderer().cachedTextures() < 2 && ++rounds < 100) {
        ASSERT_TRUE(canvas.draw(stage));
    }
    EXPECT_EQ(canvas.stageRenderer().cachedTextures(), 2u) << "the stepped raster and the exact";
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), first) << "the exact one made ahead";
    ASSERT_TRUE(canvas.draw(stage));
    struct Probe {
        int x, y;
        bool blue;
    };
    for (const Probe& p : {Probe{101, 101, true}, Probe{192, 192, true}, Probe{192, 101, true},
                           Probe{194, 150, false}, Probe{150, 194, false}, Probe{99, 150, false}}) {
        const uint32_t px = canvas.pixel(p.x, p.y) & 0xffffff;
        EXPECT_EQ(px, p.blue ? 0x0000ffu : 0xffffffu) << p.x << "," << p.y;
    }
}

// Art that stays turned is rasterised turned on the workers and copied straight: where the
// turned copy of its upright raster was, mirrored as it was.
TEST_F(AheadTest, ArtThatStaysTurnedIsDrawnFromARasterMadeTurned)
{
    stage.root().removeChild(book);
    const struct {
        double x, y, scaleX, scaleY, rotation;
    } placed[] = {{300, 150, 1, 1, 30}, {700, 200, -1.3, 1.3, -50}, {400, 500, 0.8, 0.8, 200}};
    std::vector<rt::ClipPtr> clips;
    for (const auto& p : placed) {
        auto square = stage.create("square");
        square->setPosition(p.x, p.y);
        square->setScale(p.scaleX, p.scaleY);
        square->setRotation(p.rotation);
        stage.root().addChild(square);
        clips.push_back(square);
    }
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    auto check = [&](const char* when) {
        for (size_t i = 0; i < clips.size(); ++i) {
            const rt::Matrix m = clips[i]->stageMatrix();
            // Well inside the square and well outside it (its edges are left to rounding).
            for (auto [x, y, blue] : {std::tuple{50.0, 50.0, true},
                                      {8.0, 8.0, true},
                                      {92.0, 8.0, true},
                                      {50.0, 92.0, true},
                                      {-8.0, 50.0, false},
                                      {108.0, 50.0, false},
                                      {50.0, -8.0, false}}) {
                const rt::Point q = m.apply({x, y});
                const uint32_t px = canvas.pixel(int(q.x), int(q.y)) & 0xffffff;
                EXPECT_EQ(px, blue ? 0x0000ffu : 0xffffffu)
                    << when << ", square " << i << " at " << x << "," << y << " of it";
            }
        }
    };
    ASSERT_TRUE(canvas.draw(stage));
    check("turned by the renderer");
    const uint64_t first = canvas.stageRenderer().rasterisations();
    // One upright raster for each size (the first drawn here, the others made on the workers
    // while it stands in for them), and then one made turned for each square.
    const size_t upright = clips.size();
    int rounds = 0;
    while (canvas.stageRenderer().cachedTextures() < upright + clips.size() && ++rounds < 100) {
        ASSERT_TRUE(canvas.draw(stage));
    }
    EXPECT_EQ(canvas.stageRenderer().cachedTextures(), upright + clips.size());
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), first) << "made on the workers";
    ASSERT_TRUE(canvas.draw(stage));
    check("made turned");
}

// Art that a screen to come shows turned is made turned ahead of time, and drawn from that
// raster on the screen's very first frame.
TEST_F(AheadTest, ArtTurnedOnTheNextScreenIsMadeTurnedAhead)
{
    rt::Keyframe turned = pose(2, 500, 300, 1.2, 1.2);
    turned.rotation = 30;
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    const uint64_t before =
        heldOnFirstFrame(canvas, "turnedPages",
                         {{"one", "redBox", 1, 1, {pose(1, 100, 100, 1, 1)}, true},
                          {"two", "square", 2, 2, {turned}, true}},
                         2);
    book->gotoAndStop(2);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), before);
    EXPECT_EQ(canvas.stageRenderer().cachedTextures(), 2u)
        << "frame 1's box and the turned square, no upright one";
    // Held there, it needs nothing more: it is drawn as it will stay.
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(canvas.draw(stage));
    }
    EXPECT_EQ(canvas.stageRenderer().cachedTextures(), 2u);
    const rt::Matrix m = book->at("two").stageMatrix();
    for (auto [x, y, blue] : {std::tuple{50.0, 50.0, true},
                              {8.0, 92.0, true},
                              {-8.0, 50.0, false},
                              {50.0, 108.0, false}}) {
        const rt::Point q = m.apply({x, y});
        EXPECT_EQ(canvas.pixel(int(q.x), int(q.y)) & 0xffffff, blue ? 0x0000ffu : 0xffffffu)
            << x << "," << y << " of the square";
    }
}

// A screen to come's text is made ahead on the workers, each of its texts: a page shows one of
// several laid over each other (a language's) and hides the others. The one shown is drawn
// from its first frame without rasterising; the others, never drawn, are let go of once the
// screen no longer leads to them.
TEST_F(AheadTest, TextOnTheNextScreenIsMadeAheadAndWhatItHidesIsLetGo)
{
    rt::SymbolDef other;
    other.name = "otherLabel";
    other.art.text = rt::TextArt{};
    other.art.text->frames = {"Lapin"};
    stage.library().add(other);
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    const uint64_t before =
        heldOnFirstFrame(canvas, "textPages",
                         {{"one", "redBox", 1, 1, {pose(1, 300, 300, 1, 1)}, true},
                          {"shown", "label", 2, 2, {pose(2, 100, 100, 1, 1)}, true},
                          {"hidden", "otherLabel", 2, 2, {pose(2, 100, 100, 1, 1)}, true}},
                         3);
    ASSERT_EQ(canvas.stageRenderer().cachedTextures(), 3u) << "the box and both texts";
    book->gotoAndStop(2);
    book->at("hidden").setVisible(false);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), before);
    int ink = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 200; ++x) ink += (canvas.pixel(x, y) & 0xff) < 0x80;
    EXPECT_GT(ink, 50) << "the text is drawn";
    // The cache is swept once a second.
    for (int frame = 0; frame < 61; ++frame) ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().cachedTextures(), 2u) << "the box and the text shown";
    book->at("hidden").setVisible(true);
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), before + 1) << "shown later, it is made";
}

// Art that a screen to come shows still at a scale of its own is made ahead at that very size,
// and copied pixel for pixel from the screen's first frame: it needs no other raster after.
TEST_F(AheadTest, ArtStillOnTheNextScreenIsMadeAtTheVerySizeItIsDrawn)
{
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    const uint64_t before =
        heldOnFirstFrame(canvas, "scaledPages",
                         {{"one", "redBox", 1, 1, {pose(1, 300, 300, 1, 1)}, true},
                          {"two", "square", 2, 2, {pose(2, 100, 100, 0.93, 0.93)}, true}},
                         2);
    book->gotoAndStop(2);
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(canvas.draw(stage));
        ASSERT_EQ(canvas.stageRenderer().rasterisations(), before) << "frame " << frame;
        ASSERT_EQ(canvas.stageRenderer().cachedTextures(), 2u)
            << "frame 1's box and the square at 93 pixels, none at a step's size, frame " << frame;
    }
    for (auto [x, y, blue] :
         {std::tuple{101, 101, true}, {192, 192, true}, {194, 150, false}, {150, 194, false}}) {
        EXPECT_EQ(canvas.pixel(x, y) & 0xffffff, blue ? 0x0000ffu : 0xffffffu) << x << "," << y;
    }
}

// Art wanted at a size not made yet (a piece picked up grows) is drawn from the raster it had,
// stretched, while the workers make that size: the frame of the touch rasterises nothing.
TEST_F(AheadTest, ArtAtANewSizeIsDrawnFromTheRasterItHadUntilItsOwnIsMade)
{
    stage.root().removeChild(book);
    auto square = stage.create("square");
    square->setPosition(100, 100);
    stage.root().addChild(square);
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    ASSERT_TRUE(canvas.draw(stage));
    const uint64_t first = canvas.stageRenderer().rasterisations();
    ASSERT_EQ(canvas.stageRenderer().cachedTextures(), 1u);
    square->setScale(1.2, 1.2);
    auto check = [&](const char* when) {
        for (auto [x, y, blue] : {std::tuple{101, 101, true},
                                  {218, 218, true},
                                  {218, 101, true},
                                  {223, 150, false},
                                  {150, 223, false}}) {
            EXPECT_EQ(canvas.pixel(x, y) & 0xffffff, blue ? 0x0000ffu : 0xffffffu)
                << when << ", at " << x << "," << y;
        }
    };
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), first) << "nothing rasterised for it";
    check("stretched from the raster it had");
    // As the window does: frames drawn while something changed, the rest prepared.
    stillUntil(canvas, 2);
    EXPECT_EQ(canvas.stageRenderer().cachedTextures(), 2u) << "its own raster, made on a worker";
    EXPECT_TRUE(canvas.stageRenderer().changed(stage, 1024, 768)) << "drawn again from it";
    ASSERT_TRUE(canvas.draw(stage));
    EXPECT_EQ(canvas.stageRenderer().rasterisations(), first);
    check("from its own raster");
}

// Art made aside (a banner fetched while the menu shows) is never rasterised in a frame's own
// time, however many shapes it has: the frames go on without it, and the one after a worker made
// it shows it. A host that draws on demand (a screenshot) draws it at once.
TEST_F(AheadTest, ArtMadeAsideIsLeftOutUntilAWorkerHasMadeIt)
{
    std::string stripes;
    for (int x = 0; x < 200; x += 2)
        stripes +=
            "<rect x=\"" + std::to_string(x) + "\" width=\"1\" height=\"100\" fill=\"#0000ff\"/>";
    std::ofstream(root / "art/banner.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
           "viewBox=\"0 0 200 100\"><rect width=\"200\" height=\"100\" fill=\"#0000ff\"/>"
        << stripes << "</svg>";
    rt::SymbolDef banner;
    banner.name = "banner";
    banner.art.svg = "art/banner.svg";
    banner.art.svgBox = {0, 0, 200, 100};
    banner.art.madeAside = true;
    stage.library().add(banner);
    stage.root().removeChild(book);
    auto shown = stage.create("banner");
    shown->setPosition(6, 0);
    stage.root().addChild(shown);

    platform::RendererOptions waits = inlineWorkers();
    waits.madeAsideWaits = true;
    platform::SoftwareCanvas window(assets, &log, 1024, 768, waits);
    ASSERT_TRUE(window.draw(stage));
    EXPECT_EQ(window.stageRenderer().rasterisations(), 0u) << "nothing made in the frame";
    EXPECT_EQ(window.pixel(100, 50) & 0xffffff, 0xffffffu) << "its place shows the page";
    // The frames the window leaves undrawn make it, and then the next one shows it.
    stillUntil(window, 1);
    EXPECT_TRUE(window.stageRenderer().changed(stage, 1024, 768));
    ASSERT_TRUE(window.draw(stage));
    EXPECT_EQ(window.stageRenderer().rasterisations(), 0u);
    EXPECT_EQ(window.pixel(100, 50) & 0xffffff, 0x0000ffu) << "shown once made";

    platform::SoftwareCanvas screenshot(assets, &log, 1024, 768, inlineWorkers());
    ASSERT_TRUE(screenshot.draw(stage));
    EXPECT_EQ(screenshot.pixel(100, 50) & 0xffffff, 0x0000ffu) << "a screenshot shows it at once";
    EXPECT_TRUE(log.lines.empty());
}

// Mirrored art is rasterised mirrored and copied straight: the same picture as turning it.
TEST_F(AheadTest, MirroredArtShowsItsSidesSwapped)
{
    std::ofstream(root / "art/halves.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
           "viewBox=\"0 0 100 100\"><rect width=\"50\" height=\"100\" fill=\"#ff0000\"/>"
           "<rect x=\"50\" width=\"50\" height=\"80\" fill=\"#0000ff\"/></svg>";
    rt::SymbolDef halves;
    halves.name = "halves";
    halves.art.svg = "art/halves.svg";
    halves.art.svgBox = {0, 0, 100, 100};
    stage.library().add(halves);
    stage.root().removeChild(book);
    struct Case {
        double sx, sy;
        int redX, blueX;    // stage columns of each half's middle
        int blueY, emptyY;  // a row of the blue half, and the row it leaves empty
    };
    const Case cases[] = {
        {1, 1, 425, 475, 410, 490},
        {-1, 1, 375, 325, 410, 490},
        {1, -1, 425, 475, 390, 310},
        {-1, -1, 375, 325, 390, 310},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.sx) + " " + std::to_string(c.sy));
        auto clip = stage.create("halves");
        clip->setPosition(400, 400);
        clip->setScale(c.sx, c.sy);
        stage.root().addChild(clip);
        platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
        ASSERT_TRUE(canvas.draw(stage));
        const int y = c.sy > 0 ? 450 : 350;
        EXPECT_EQ(canvas.pixel(c.redX, y) & 0xffffff, 0xff0000u);
        EXPECT_EQ(canvas.pixel(c.blueX, c.blueY) & 0xffffff, 0x0000ffu);
        EXPECT_EQ(canvas.pixel(c.blueX, c.emptyY) & 0xffffff, 0xffffffu);
        stage.root().removeChild(clip);
    }
}

TEST_F(AheadTest, OnlyWhatChangesTheDrawingCountsAsNew)
{
    auto text = stage.create("label");
    stage.root().addChild(text);
    auto mask = std::make_shared<rt::Clip>();
    stage.root().addChild(mask);
    auto masked = stage.create("square");
    stage.root().addChild(masked);
    masked->setMask(mask);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool isNew;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a playing one-frame clip ticks", [&] { stage.tick(); }, false},
        {"moved", [&] { book->setX(5); }, true},
        {"scaled", [&] { book->setScale(1.1, 1.1); }, true},
        {"turned", [&] { book->setRotation(3); }, true},
        {"faded", [&] { book->setAlpha(0.5); }, true},
        {"tinted", [&] { book->setColorTransform(rt::ColorTransform::tint(0x00ff00)); }, true},
        {"hidden", [&] { book->setVisible(false); }, true},
        {"shown again", [&] { book->setVisible(true); }, true},
        {"another frame", [&] { book->gotoAndStop(2); }, true},
        {"a text changed", [&] { text->setText("Lapin"); }, true},
        {"a mask painted on", [&] { mask->graphics().fillCircle(20, 20, 10, 0xffffff); }, true},
        {"a clip removed", [&] { stage.root().removeChild(text); }, true},
    };
    platform::SoftwareCanvas canvas(assets, &log, 1024, 768, inlineWorkers());
    const platform::StageRenderer& renderer = canvas.stageRenderer();
    EXPECT_TRUE(renderer.changed(stage, 1024, 768)) << "nothing drawn yet";
    ASSERT_TRUE(canvas.draw(stage));
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(renderer.changed(stage, 1024, 768), c.isNew) << c.what;
        ASSERT_TRUE(canvas.draw(stage));
        // Art at a new size may be drawn from the raster it had until the workers make it, and
        // once more when they have.
        int rounds = 0;
        while (renderer.changed(stage, 1024, 768) && ++rounds < 100) {
            ASSERT_TRUE(canvas.draw(stage));
        }
        EXPECT_FALSE(renderer.changed(stage, 1024, 768)) << c.what << ", once drawn";
    }
    EXPECT_TRUE(renderer.changed(stage, 800, 600)) << "another output size";
}

}  // namespace

// A host that holds frames for their art (the web's) shows the screen it has while a new one's
// large art is made, and then draws that screen with its art made: no frame rasterises it. Art
// smaller than a band is drawn at once, and art that cannot be made in time is drawn after a
// bounded number of held frames; an output that has lost its picture holds nothing.
TEST_F(AheadTest, AHostThatHoldsFramesShowsTheLastScreenUntilANewScreensLargeArtIsMade)
{
    std::ofstream(root / "art/backdrop.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"768\" "
           "viewBox=\"0 0 1024 768\"><rect width=\"1024\" height=\"768\" fill=\"#00ff00\"/>"
           "<circle cx=\"512\" cy=\"384\" r=\"200\" fill=\"#ff0000\"/></svg>";
    rt::SymbolDef backdrop;
    backdrop.name = "backdrop";
    backdrop.art.svg = "art/backdrop.svg";
    backdrop.art.svgBox = {0, 0, 1024, 768};
    stage.library().add(backdrop);

    double now = 0;
    const struct {
        const char* what;
        double msPerCall;  // how far the clock moves each time it is read
        bool lost;         // the output has lost its picture (a window event)
        int held;          // frames held before the second screen is drawn
        bool rasterisedInFrame;
    } cases[] = {
        {"made while held", 0, false, 1, false},
        {"no time to make it", 1000, false, platform::StageRenderer::kMostHeldFrames, true},
        {"nothing shown to hold", 0, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::RendererOptions holds{0, [&] { return now += c.msPerCall; }};
        holds.holdsForArt = true;
        platform::SoftwareCanvas window(assets, &log, 1024, 768, holds);
        ASSERT_TRUE(window.draw(stage)) << "a small picture is drawn at once";
        EXPECT_EQ(window.pixel(200, 200) & 0xffffff, 0x0000ffu);
        const uint64_t first = window.stageRenderer().rasterisations();

        if (c.lost) window.stageRenderer().lostPicture();
        // A screen no look ahead foresaw.
        auto next = stage.create("backdrop");
        stage.root().addChild(next);
        int held = 0;
        while (!window.draw(stage) && held <= platform::StageRenderer::kMostHeldFrames) {
            ++held;
            EXPECT_TRUE(window.stageRenderer().skipped().empty());
            EXPECT_EQ(window.pixel(200, 200) & 0xffffff, 0x0000ffu) << "the last screen stays";
            EXPECT_TRUE(window.stageRenderer().changed(stage, 1024, 768));
        }
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(window.pixel(512, 384) & 0xffffff, 0xff0000u);
        EXPECT_EQ(window.pixel(10, 10) & 0xffffff, 0x00ff00u);
        EXPECT_EQ(window.stageRenderer().rasterisations() > first, c.rasterisedInFrame);
        stage.root().removeChild(next);
    }
    EXPECT_TRUE(log.lines.empty());
}
