// The hint for a child who cannot read yet, on a small fixture page: when it shows and goes on
// book time, what a touch does to it, which target it takes, that a touch goes through it, and
// that it ends with the task and with the page.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "page_fixture.h"
#include "runtime/stage.h"
#include "stories/framework/page.h"

namespace {

using book::Hint;
using pagetest::FixtureBook;
using stories::HintGesture;
using stories::HintStep;

constexpr std::array<std::string_view, 1> kArea{"ACTtruc"};
constexpr std::array<std::string_view, 2> kPieces{"piece01", "piece02"};
constexpr std::array<std::string_view, 1> kZone{"zone"};
// The area first, then each piece to the zone; piece01 starts on it and counts at once, so the
// drag shown is piece02's. The goal is both pieces there.
constexpr std::array<HintStep, 2> kSteps{
    {{HintGesture::Tap, kArea}, {HintGesture::Drag, kPieces, kZone}}};
constexpr std::array<HintStep, 1> kTilt{{{HintGesture::Tilt, kArea, {}, {}, {}, {300, 300}}}};

class HintPage : public stories::Page {
public:
    HintPage() : Page("texte", {.delayMs = 700}) {}
    void setup() override
    {
        setUpPage();
        onTouchBegin("ACTtruc", [this](const rt::Event&) {
            ++touched;
            at("ACTtruc").setVisible(false);
        });
        for (int n = 0; n < 2; ++n)
            watchZone(kPieces[n], "zone", stories::collisionListener(n + 1),
                      stories::ZoneTest::Enter, [this](rt::Clip&) { ++i; });
        watchGoal("enterFrameArrowPage01", [this] { return i == 2; }, {});
        addHint(tilt ? std::span<const HintStep>(kTilt) : std::span<const HintStep>(kSteps));
    }
    static inline bool tilt = false;
    int touched = 0;
};

class StoryHint : public ::testing::Test {
protected:
    void SetUp() override
    {
        HintPage::tilt = false;
        ASSERT_EQ(b.load(pagetest::kSmallPage), "");
    }
    std::shared_ptr<HintPage> open()
    {
        auto page = b.open<HintPage>("fx_page");
        opened = b.stage().now();
        return page;
    }
    // Ticks until a line is traced (at most maxMs of book time); the book time it came at, or -1.
    double tickUntil(const std::string& line, double maxMs = 30000)
    {
        const size_t from = b.mark();
        for (double t = 0; t <= maxMs; t += rt::Stage::kTickMs) {
            if (b.count(line, from) > 0) return b.stage().now();
            b.tick();
        }
        return -1;
    }
    static rt::Clip* hand(rt::Clip& page)
    {
        rt::ClipPtr layer = page.findChild("hint");
        return layer ? layer->findChild("hintHand").get() : nullptr;
    }
    void movePieceToZone(HintPage& page, std::string_view piece)
    {
        page.at(piece).setPosition(500, 400);
        b.tick();
    }

    FixtureBook b;
    double opened = 0;
};

TEST_F(StoryHint, ShowsAfterSixSecondsOfNoTouchAndAgainEveryTen)
{
    auto page = open();
    const size_t since = b.mark();
    EXPECT_EQ(tickUntil("hint ACTtruc"), opened + Hint::kFirstMs);
    ASSERT_NE(hand(*page), nullptr);
    EXPECT_TRUE(hand(*page)->visibleOnStage());
    const rt::Point tip = hand(*page)->localToGlobal({0, 0});
    EXPECT_NEAR(tip.x, 830, 1) << "the hand glides in from below and to the right";
    b.tick(15);
    const rt::Point on = hand(*page)->localToGlobal({0, 0});
    EXPECT_NEAR(on.x, 800, 0.5) << "then its fingertip rests on the target's middle";
    EXPECT_NEAR(on.y, 200, 0.5);

    const double ended = tickUntil("hint-end ACTtruc");
    EXPECT_GT(ended, opened + Hint::kFirstMs);
    EXPECT_LT(ended, opened + Hint::kFirstMs + Hint::kAgainMs);
    EXPECT_FALSE(hand(*page)->visibleOnStage());
    EXPECT_EQ(tickUntil("hint ACTtruc"), opened + Hint::kFirstMs + Hint::kAgainMs);
    for (size_t k = since; k < b.lines.size(); ++k)
        EXPECT_FALSE(b.lines[k].starts_with("play ")) << "the hint plays no sound: " << b.lines[k];
}

TEST_F(StoryHint, ATouchAnywhereHidesItAndAFingerHeldDownKeepsItAway)
{
    auto page = open();
    ASSERT_GT(tickUntil("hint ACTtruc"), 0);
    const size_t since = b.mark();
    b.stage().touchDown(0, 20, 680);  // on nothing of the page
    EXPECT_EQ(b.count("hint-end ACTtruc", since), 1) << "hidden at once, before any tick";
    EXPECT_FALSE(hand(*page)->visibleOnStage());

    b.stage().touchDown(1, 900, 650);  // a second finger comes and goes
    b.stage().touchUp(1, 900, 650);
    EXPECT_EQ(tickUntil("hint ACTtruc", 20000), -1) << "never while a finger is down";
    b.stage().touchUp(0, 20, 680);
    const double up = b.stage().now();
    EXPECT_EQ(tickUntil("hint ACTtruc"), up + Hint::kFirstMs) << "six seconds from the release";
}

TEST_F(StoryHint, ATapOnTheHandReachesTheTargetUnderIt)
{
    auto page = open();
    ASSERT_GT(tickUntil("hint ACTtruc"), 0);
    b.tick(15);
    const rt::Point tip = hand(*page)->localToGlobal({0, 0});
    const rt::Point palm = hand(*page)->localToGlobal({10, 40});
    for (rt::Point p : {tip, palm})
        EXPECT_NE(b.stage().hitTest(p.x, p.y).get(), hand(*page)) << "the hand takes no touch";
    b.stage().touchDown(0, tip.x, tip.y);
    b.stage().touchUp(0, tip.x, tip.y);
    EXPECT_EQ(page->touched, 1);
}

TEST_F(StoryHint, EachShowingTakesTheFirstTargetStillToDo)
{
    auto page = open();
    ASSERT_GT(tickUntil("hint ACTtruc"), 0);
    b.tap(page->at("ACTtruc"));
    // The area is done (hidden), and so is piece01, on its zone from the start.
    EXPECT_GT(tickUntil("hint piece02"), 0);
    EXPECT_EQ(b.count("hint piece01"), 0);
    const rt::Point from = hand(*page)->localToGlobal({0, 0});
    EXPECT_NEAR(from.x, 500, 0.5);
    EXPECT_NEAR(from.y, 150, 0.5);
    ASSERT_GT(tickUntil("hint-end piece02"), 0);
    const rt::Point to = hand(*page)->localToGlobal({0, 0});
    EXPECT_NEAR(to.x, 500, 0.5) << "the drag ends on the zone";
    EXPECT_NEAR(to.y, 400, 0.5);
}

TEST_F(StoryHint, NoneOnceTheTaskIsDoneAndAShowingEndsWithIt)
{
    auto page = open();
    b.tap(page->at("ACTtruc"));
    ASSERT_GT(tickUntil("hint piece02"), 0);
    const size_t since = b.mark();
    // Moved by behaviour, not by a touch: the goal alone ends the hint.
    movePieceToZone(*page, "piece02");
    EXPECT_EQ(page->i, 2);
    EXPECT_EQ(b.count("hint-end piece02", since), 1);
    EXPECT_FALSE(hand(*page)->visibleOnStage());
    b.tick(3000);
    EXPECT_EQ(b.count("hint piece02", since) + b.count("hint ACTtruc", since), 0);
}

TEST_F(StoryHint, APageThatHasGoneShowsNothingAndIsNotKeptByItsHint)
{
    std::weak_ptr<HintPage> left;
    {
        auto page = open();
        left = page;
        b.tick(100);
        b.stage().root().removeChild(page);
    }
    EXPECT_TRUE(left.expired()) << "the waiting hint does not hold the page";
    const size_t since = b.mark();
    b.tick(1000);
    EXPECT_EQ(b.count("hint ACTtruc", since), 0);
}

TEST_F(StoryHint, NoneUnderAClipOverTheWholeStageAndAShowingEndsWhenOneComes)
{
    auto page = open();
    ASSERT_GT(tickUntil("hint ACTtruc"), 0);
    auto dialog = std::make_shared<rt::Clip>();
    b.stage().root().addChild(dialog);
    const size_t since = b.mark();
    b.tick();
    EXPECT_EQ(b.count("hint-end ACTtruc", since), 1);
    EXPECT_EQ(tickUntil("hint ACTtruc", 20000), -1);
    dialog->setVisible(false);
    EXPECT_GT(tickUntil("hint ACTtruc", 10000), 0) << "a hidden one covers nothing";
}

TEST_F(StoryHint, TheTabletShowsOnlyWhereTheDeviceHasAnAccelerometer)
{
    HintPage::tilt = true;
    for (bool accelerometer : {false, true}) {
        b.stage().setAccelerometerSupported(accelerometer);
        auto page = open();
        EXPECT_EQ(tickUntil("hint ACTtruc", 7000) > 0, accelerometer);
        b.stage().root().removeChild(page);
    }
}

}  // namespace
