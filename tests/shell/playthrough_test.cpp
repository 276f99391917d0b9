/*
 * One headless book is played from the logo to the quit dialog in a single long test, with state
 * carried from screen to screen. Taps go through the stage's hit test, so a clip counts as
 * reachable only where nothing else takes the touch. After each stretch note() moves the stage's
 * recorded misses into a report under that screen's name. The report is checked once at the end,
 * so one run shows the gaps of every screen it got through.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace {

using shelltest::HeadlessBook;

// Frames of the book's root. Story n sits at 11 + 10 * n, so the stories take 21 to 61 and the
// bonus screen follows at 71.
constexpr int kMainMenu = 11;
constexpr int kBonus = 71;

// The clip itself counts as its own ancestor; a null clip, from a touch that hit nothing, gives
// false.
bool within(const rt::Clip* c, const rt::Clip& ancestor)
{
    for (; c; c = c->parent())
        if (c == &ancestor) return true;
    return false;
}

// Walks every screen the book has, touching every touch area on it, and collects the names that
// behaviour looked up and the content lacked, screen by screen.
class PlayThrough {
public:
    HeadlessBook b;

    // A point of the clip that a touch reaches, tapped; false when none does.
    bool tap(const rt::Clip& clip)
    {
        const rt::Rect r = clip.bounds();
        for (int gy = 0; gy <= 8; ++gy)
            for (int gx = 0; gx <= 8; ++gx) {
                // Steps run 0, -1, 1, -2, 2 up to -4, 4, so the search starts at the centre and
                // works outwards. The outermost points lie 4/9 of the size from the centre, still
                // inside the bounds.
                const int ox = (gx % 2 ? -1 : 1) * (gx + 1) / 2,
                          oy = (gy % 2 ? -1 : 1) * (gy + 1) / 2;
                const double x = r.x + r.w * (0.5 + ox / 9.0), y = r.y + r.h * (0.5 + oy / 9.0);
                if (within(b.stage().hitTest(x, y).get(), clip)) {
                    b.tapAt(x, y);
                    return true;
                }
            }
        return false;
    }

    // A missing clip gives false as well, so a failed tap may mean either absent or covered.
    bool tap(const std::string& path)
    {
        const rt::ClipPtr c = b.find(path);
        return c && tap(*c);
    }

    // Every visible ACT clip below `scene`, touched in turn, with time to answer.
    void touchAll(const std::string& scenePath)
    {
        const rt::ClipPtr scene = b.find(scenePath);
        ASSERT_NE(scene, nullptr) << scenePath;
        // The whole list is gathered before the first tap, because a tap may change the tree being
        // walked.
        std::vector<rt::ClipPtr> targets;
        std::function<void(const rt::Clip&)> collect = [&](const rt::Clip& c) {
            for (const auto& child : c.children()) {
                if (child->name().starts_with("ACT") && child->visibleOnStage())
                    targets.push_back(child);
                collect(*child);
            }
        };
        collect(*scene);
        for (const auto& t : targets) {
            // An earlier tap may have hidden or removed this clip since it was listed. One that is
            // merely covered is passed over too, as the result of tap() is not checked.
            if (!t->onStage() || !t->visibleOnStage()) continue;
            tap(*t);
            b.tick(5);
        }
        // Gives longer reactions time to make their lookups, which then count for this screen.
        b.tick(100);
        note(scenePath);
    }

    void note(const std::string& screen)
    {
        for (const auto& m : b.stage().misses())
            report += "  on " + screen + ": " + m.symbol + " lacks " + m.name + "\n";
        // Cleared so that the next note() reports only what came up since.
        b.stage().clearMisses();
    }

    std::string report;
};

TEST(PlayThrough, EveryScreenAndTouchAreaFindsEveryNameItLooksUp)
{
    PlayThrough p;
    ASSERT_TRUE(p.b.started());
    p.b.tick();
    p.note("logo");
    ASSERT_TRUE(p.b.tickUntilScreen(kMainMenu));
    p.note("logo to main menu");

    p.touchAll("mainMenuClip");
    EXPECT_TRUE(p.tap("option"));
    p.b.tick(5);
    // 266 is the open panel's position and -657 the closed one; a tap on the panel itself closes
    // it.
    EXPECT_EQ(p.b.find("optionClip")->y(), 266);
    EXPECT_TRUE(p.tap("optionClip"));
    p.b.tick(5);
    EXPECT_EQ(p.b.find("optionClip")->y(), -657);
    p.note("options panel");

    for (int story = 1; story <= 5; ++story) {
        const std::string n = "00" + std::to_string(story);
        ASSERT_EQ(p.b.root().currentFrame(), kMainMenu);
        ASSERT_TRUE(p.tap("mainMenuClip/Histoire" + n)) << "story button " << story;
        p.b.tick();
        ASSERT_EQ(p.b.root().currentFrame(), 11 + 10 * story);
        for (int page = 1; page <= 4; ++page) {
            const std::string pagePath = "histoire" + n + "Clip/page0" + std::to_string(page);
            SCOPED_TRACE(pagePath);
            p.b.tick(10);
            p.touchAll(pagePath);
            ASSERT_TRUE(p.tap("nextBtn"));
        }
        // The fourth page's next button leads back to the menu, where the following story starts.
        EXPECT_EQ(p.b.root().currentFrame(), kMainMenu);
        p.b.tick(10);
        p.note("back from story " + std::to_string(story));
    }

    ASSERT_TRUE(p.tap("mainMenuClip/Bonus"));
    p.b.tick();
    EXPECT_EQ(p.b.root().currentFrame(), kBonus);
    p.touchAll("bonusClip");
    // Every picture of the colouring book: a pot, then every zone, then the reset; home at last.
    const int zones[] = {20, 20, 25, 21, 25, 19};
    for (int picture = 1; picture <= 6; ++picture) {
        const std::string page = "Page0" + std::to_string(picture);
        SCOPED_TRACE("colouring book picture " + std::to_string(picture));
        // Picture 1 is already showing on arrival, so only the others need their button.
        if (picture > 1) {
            EXPECT_TRUE(p.tap("bonusClip/go0" + std::to_string(picture)));
        }
        p.b.tick(2);
        // Picture 3 uses potPage03Couleur03, so each picture tries a pot of another number.
        EXPECT_TRUE(p.tap("bonusClip/pot" + page + "Couleur0" + std::to_string(picture)));
        for (int k = 1; k <= zones[picture - 1]; ++k) {
            // Zone 7 of picture 2 is bonusClip/zone07Page02.
            const std::string zone =
                "bonusClip/zone" + std::string(k < 10 ? "0" : "") + std::to_string(k) + page;
            EXPECT_TRUE(p.tap(zone)) << zone;
            p.b.tick();
            const rt::ClipPtr painted = p.b.find(zone),
                              pot = p.b.find("bonusClip/pot" + page + "Couleur0" +
                                             std::to_string(picture));
            ASSERT_TRUE(painted && pot) << zone;
            // Only the blue multiplier is compared, as the sign that the zone took the pot's
            // colour.
            EXPECT_EQ(painted->colorTransform().bMul, pot->colorTransform().bMul) << zone;
        }
        EXPECT_TRUE(p.tap("bonusClip/reset" + page));
        p.b.tick(30);
        p.note("colouring book picture " + std::to_string(picture));
    }
    EXPECT_TRUE(p.tap("bonusClip/iconeHome"));
    p.b.tick(10);
    EXPECT_EQ(p.b.root().currentFrame(), kMainMenu);
    p.note("colouring book home");

    p.b.book().back();
    p.b.tick();
    // The book and the dialog above it; answering no must bring this back to 1.
    ASSERT_EQ(p.b.stage().root().numChildren(), 2);
    p.note("quit dialog");
    const rt::ClipPtr dialog = p.b.stage().root().children().back();
    ASSERT_TRUE(p.tap(*dialog->at("quit").get("ACTnon")));
    p.b.tick(10);
    EXPECT_EQ(p.b.stage().root().numChildren(), 1);
    p.note("quit dialog answered no");

    EXPECT_TRUE(p.report.empty()) << "names the content lacks:\n" << p.report;
}

}  // namespace
