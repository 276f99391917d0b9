// The page framework on small fixture pages, on a stage of their own with a fake device and no
// content of the book: the variants that story 2 does not use (inverse zone test, confined drag,
// hint at the goal, the tilt protocol), and the lifetime of a page that has been left with its
// timer running.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book/context.h"
#include "page_fixture.h"
#include "platform/device.h"
#include "runtime/scene_file.h"
#include "runtime/stage.h"
#include "stories/framework/page.h"

namespace {

using pagetest::FixtureBook;
using stories::CueArea;
using stories::DragStyle;
using stories::SoundHotspot;
using stories::ZoneTest;

// Both pieces go to addDragPieces on the pages below, though InversePage watches the zone for
// piece01 alone.
constexpr std::array<std::string_view, 2> kPieces{"piece01", "piece02"};

// Story 1 page 4's form: pieces count when they leave their zone, dragged along a vertical
// line; the goal shows the hint at once and the timer only the stars and finChapitre.
class InversePage : public stories::Page {
public:
    // With hintWithStars false the timer leaves the hint out, so the page has to call playHint
    // itself when the goal is met.
    InversePage()
        : Page("texte", {.delayMs = 500, .cue = book::Cue::finChapitre, .hintWithStars = false})
    {
    }
    void setup() override
    {
        setUpPage();
        // The count starts at 1 and the goal is 2, so a single piece leaving its zone finishes the
        // task.
        i = 1;
        // The rectangle starts at x 500 and is 0 wide and 700 high, so a held piece can only slide
        // up and down the line x = 500, from y 0 to 700.
        addDragPieces(
            kPieces,
            {.stackAt = 25, .grabCue = book::Cue::feuille, .confine = rt::Rect{500, 0, 0, 700}});
        // ZoneTest::Leave turns the test round: piece01 starts on the zone and counts at the first
        // frame that finds it off. Moving piece02 changes nothing.
        watchZone("piece01", "zone", stories::collisionListener(1), ZoneTest::Leave,
                  [this](rt::Clip&) { ++i; });
        watchGoal(
            "enterFrameArrowPage04", [this] { return i == 2; },
            [this] {
                // These changes run as soon as the goal is seen, 500 ms of book time before the
                // stars and the cue.
                textsGotoAndStop(2);
                playHint();
            });
    }
};

// A page with one sound hotspot, free drags, and the tilt.
class HotspotPage : public stories::Page {
public:
    // No cue is named here, and the reward is then heard as starWin, where InversePage asks for
    // finChapitre.
    HotspotPage() : Page("texte", {.delayMs = 700}) {}
    void setup() override
    {
        setUpPage();
        const SoundHotspot hotspots[] = {{"ACTtruc", book::Cue::rateau}};
        addSoundHotspots(hotspots);
        // Without a confining rectangle the pieces follow the finger freely, are raised and grow
        // while held.
        addDragPieces(kPieces, {.stackAt = 25, .grabCue = {}, .confine = std::nullopt});
        // Nothing on this page raises i; a test sets it to 1 itself, and the next tick finds the
        // goal met.
        watchGoal("enterFrameArrowPage01", [this] { return i == 1; }, {});
        // The first callback gets the readings. The second runs once, at the tick that finds the
        // flag set and ends the listening.
        listenToTilt(
            &book::RefsX::shakeIt03,
            [this](const rt::AccelReading& r) {
                bool& flag = ctx().refsX.shakeIt03;
                // Only x above 0.5 counts, and only while the flag is down: of the readings 0.2,
                // 0.9, 0.9 the first is too small, the second raises the flag and the third is
                // ignored.
                if (!flag && r.x > 0.5) {
                    flag = true;
                    ++tilts;
                }
            },
            [this] { ++stops; });
    }
    int tilts = 0;
    int stops = 0;
};

// Story 3 page 4's form: a second timer, started with the completion timer, makes the changes,
// and the texts go to their last frame.
class SecondTimerPage : public stories::Page {
public:
    SecondTimerPage() : Page("texte", {.delayMs = 1500, .cue = book::Cue::finChapitre}) {}
    void setup() override
    {
        setUpPage();
        watchGoal(
            "enterFrameArrowPage04", [this] { return i == 1; },
            [this] {
                // Both timers start at the same goal, so the texts change at 800 ms and the reward
                // follows at 1500 ms, 700 ms later.
                m_changes =
                    startTimer(800, "timerChangesComplete", [this] { textsGotoAndStop(4); });
            });
    }

private:
    std::shared_ptr<rt::Timer> m_changes;
};

class StoryFramework : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a page that did
    // not load.
    void SetUp() override { ASSERT_EQ(b.load(pagetest::kSmallPage), ""); }

    template <class T>
    std::shared_ptr<T> open()
    {
        return b.open<T>("fx_page");
    }

    // A drag with one finger from a clip's centre by (dx, dy), ticking at each of its steps.
    void dragBy(rt::Clip& clip, double dx, double dy, int steps = 4)
    {
        // The centre is taken once, before the touch, so every step is measured from where the
        // clip started and not from where it has been dragged to.
        const rt::Rect r = clip.bounds();
        const double x = r.x + r.w / 2, y = r.y + r.h / 2;
        b.stage().touchDown(0, x, y);
        for (int k = 1; k <= steps; ++k) {
            b.stage().touchMove(0, x + dx * k / steps, y + dy * k / steps);
            // Zones and goals are looked at on enter-frame, so a move without a tick could carry a
            // piece across a zone unseen. The last step, k = steps, already stands at the full
            // distance.
            b.tick();
        }
        b.stage().touchUp(0, x + dx, y + dy);
    }

    // gtest builds a new fixture object for each test, and a new FixtureBook with it.
    FixtureBook b;
};

TEST_F(StoryFramework, InverseZoneCountsEachPieceOnceWhenItLeaves)
{
    auto page = open<InversePage>();
    rt::Clip& piece = page->at("piece01");
    // Several frames pass with the piece at rest on its zone, which shows that the watcher waits
    // for a departure.
    b.tick(3);
    EXPECT_EQ(page->i, 1) << "a piece on its zone does not count";

    dragBy(piece, 0, 150);
    EXPECT_EQ(page->i, 2);
    // The piece goes back onto its zone and out again, which would make i 3 if the watcher were
    // still counting.
    dragBy(piece, 0, -150);
    dragBy(piece, 0, 150);
    EXPECT_EQ(page->i, 2) << "a counted piece never counts again";
}

TEST_F(StoryFramework, ConfinedDragNeitherRaisesNorScalesAndKeepsItsLine)
{
    auto page = open<InversePage>();
    rt::Clip& piece = page->at("piece02");
    const int index = page->getChildIndex(piece);
    // mark gives a position in the trace, and count with it sees only the lines added later, so
    // whatever opening the page logged is left out.
    const size_t since = b.mark();

    const rt::Rect r = piece.bounds();
    b.stage().touchDown(0, r.x + r.w / 2, r.y + r.h / 2);
    // The finger moves by 120 and 80. The piece stays at x 500 and takes only the vertical part,
    // from y 150 to 230, with no tick needed.
    b.stage().touchMove(0, r.x + r.w / 2 + 120, r.y + r.h / 2 + 80);
    EXPECT_EQ(page->getChildIndex(piece), index);
    EXPECT_DOUBLE_EQ(piece.scaleX(), 1);
    EXPECT_DOUBLE_EQ(piece.x(), 500) << "a rectangle 0 wide allows vertical movement only";
    EXPECT_DOUBLE_EQ(piece.y(), 230);
    b.stage().touchUp(0, r.x + r.w / 2 + 120, r.y + r.h / 2 + 80);
    EXPECT_EQ(b.count("play soundKelmoV03 feuille", since), 1);
}

TEST_F(StoryFramework, FreeDragRisesToTheTopOfASmallPageAndGrowsWhileHeld)
{
    auto page = open<HotspotPage>();
    rt::Clip& piece = page->at("piece02");
    const rt::Rect r = piece.bounds();
    // The finger lands 20 left of the centre on purpose. It then moves by 100 each way, which
    // takes the piece from 500,150 to 600,250; a piece that jumped to the finger would stand at x
    // 580.
    b.stage().touchDown(3, r.x + r.w / 2 - 20, r.y + r.h / 2);
    // The pieces ask for stackAt 25, and the place they get is the last index the page has.
    EXPECT_EQ(page->getChildIndex(piece), page->numChildren() - 1);
    EXPECT_DOUBLE_EQ(piece.scaleX(), 1.2);
    EXPECT_DOUBLE_EQ(piece.scaleY(), 1.2);
    b.stage().touchMove(3, r.x + r.w / 2 + 80, r.y + r.h / 2 + 100);
    EXPECT_DOUBLE_EQ(piece.x(), 600) << "the piece keeps its offset from the finger";
    EXPECT_DOUBLE_EQ(piece.y(), 250);
    b.stage().touchUp(3, r.x + r.w / 2 + 80, r.y + r.h / 2 + 100);
    EXPECT_DOUBLE_EQ(piece.scaleX(), 1);
}

TEST_F(StoryFramework, HintAtTheGoalThenStarsAndFinChapitreAtTheTimer)
{
    auto page = open<InversePage>();
    const size_t since = b.mark();
    dragBy(page->at("piece01"), 0, 200);
    EXPECT_EQ(page->at("next_arrow_indication").currentLabel(), "arrow_indication");
    EXPECT_EQ(page->at("texteEN").currentFrame(), 2);
    EXPECT_FALSE(page->at("texteFR").visible());
    // The stars still rest on their first frame, since only the timer starts them.
    EXPECT_EQ(page->at("starWin").currentFrame(), 1);

    // A tick is 20 ms of book time, so 30 ticks make 600 ms and pass the 500 ms delay.
    b.tick(30);
    EXPECT_GT(page->at("starWin").currentFrame(), 1);
    EXPECT_EQ(b.count("play soundKelmoV03 finChapitre", since), 1);
    EXPECT_EQ(b.count("play soundKelmoV03 starWin", since), 0);
    // One line over the goal and the timer together: the hint given at the goal is not given again
    // with the stars.
    EXPECT_EQ(b.count("log fleche blanche", since), 1);
    EXPECT_FALSE(page->stage()->misses().count({"fx_page", "next_arrow_indication"}));
}

TEST_F(StoryFramework, HotspotComesBackWhenItsPlayEndsWhateverHappenedMeanwhile)
{
    auto page = open<HotspotPage>();
    rt::Clip& area = page->at("ACTtruc");
    b.tap(area);
    EXPECT_FALSE(area.visible());
    // Showing and hiding the area by hand during the play must not upset its return when the play
    // ends.
    area.setVisible(true);
    area.setVisible(false);
    b.tick(200);
    EXPECT_TRUE(area.visible());
}

// How the play of a hotspot may end, and whether its area shows again then. The stopping of all
// sound shows it at once; a stop by name leaves it hidden until the page is shown again.
TEST_F(StoryFramework, HotspotAfterEachWayItsPlayEnds)
{
    struct Case {
        const char* name;
        void (*end)(FixtureBook&);
        bool shown;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. A single tick is
    // enough for the fake device to bring a play to its end.
    const Case cases[] = {
        {"played to its end", [](FixtureBook& fb) { fb.tick(); }, true},
        {"all sound stopped", [](FixtureBook& fb) { fb.sound->stopAll(); }, true},
        {"stopped by name", [](FixtureBook& fb) { fb.sound->soundKelmoV03.stoprateau->stop(); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = open<HotspotPage>();
        rt::Clip& area = page->at("ACTtruc");
        b.tap(area);
        ASSERT_FALSE(area.visible());
        c.end(b);
        EXPECT_EQ(area.visible(), c.shown);
        b.tick(200);
        EXPECT_EQ(area.visible(), c.shown) << "nothing later changes it";
        // The page is taken off before the next case, so that the next tap meets only its own
        // page's area.
        b.stage().root().removeChild(page);
    }
}

// A page left while its hotspot's play sounds is kept until the stopping of all sound cuts the
// play, and not after.
TEST_F(StoryFramework, LeftPageIsReleasedWhenAllSoundCutsItsHotspotsPlay)
{
    std::weak_ptr<HotspotPage> weak;
    {
        auto page = open<HotspotPage>();
        // No tick may come between this tap and stopAll: it would end the play, and with it the
        // hold on the page that the test is about.
        b.tap(page->at("ACTtruc"));
        b.stage().root().removeChild(page);
        weak = page;
    }
    EXPECT_FALSE(weak.expired());
    // The page goes within this call, with no tick after it, because the cut play lets go of what
    // it held.
    b.sound->stopAll();
    EXPECT_TRUE(weak.expired());
}

TEST_F(StoryFramework, TiltIsTakenOnceAndTheFlagStopsTheListening)
{
    auto page = open<HotspotPage>();
    const size_t accel = b.stage().accelListenerCount();
    // Guards the accel - 1 below, which would wrap round to a huge number if the count were 0.
    ASSERT_GE(accel, 1u);
    b.stage().accelerometer({0.2, 0, 1});
    EXPECT_EQ(page->tilts, 0);
    b.stage().accelerometer({0.9, 0, 1});
    b.stage().accelerometer({0.9, 0, 1});
    EXPECT_EQ(page->tilts, 1);
    // Raising the flag does not end the listening by itself; the accStop listener does so at the
    // next tick.
    EXPECT_EQ(page->stops, 0);
    b.tick();
    EXPECT_EQ(page->stops, 1);
    EXPECT_EQ(b.stage().accelListenerCount(), accel - 1);
    EXPECT_FALSE(page->hasEventListener(rt::EventType::EnterFrame, "accStop"));
    b.tick(3);
    EXPECT_EQ(page->stops, 1);
}

TEST_F(StoryFramework, LeftPageStopsListeningAtItsNextTickWhenTheFlagIsSet)
{
    auto page = open<HotspotPage>();
    const size_t accel = b.stage().accelListenerCount();
    b.context->refsX.shakeIt03 = true;  // the root timeline's step away from the tilt page
    b.tick();
    // The listener count is what proves the stop, because the page's own callback also ignores
    // readings once the flag is set.
    EXPECT_EQ(b.stage().accelListenerCount(), accel - 1);
    b.stage().accelerometer({0.9, 0, 1});
    EXPECT_EQ(page->tilts, 0);
}

TEST_F(StoryFramework, LeftPageStillRewardsOnceItsTimerFiresThenGoes)
{
    std::weak_ptr<HotspotPage> weak;
    // Taken before the page opens, so that equality after its removal shows that no tick listener
    // of the page is left behind.
    const size_t ticksBefore = b.stage().tickListenerCount();
    {
        auto page = open<HotspotPage>();
        page->i = 1;
        // This tick sees the goal and starts the 700 ms timer, which must be running before the
        // page is removed, as it is then the only thing that keeps the page.
        b.tick();
        ASSERT_TRUE(page->timerStarWin->running());
        b.stage().root().removeChild(page);
        weak = page;
    }
    EXPECT_EQ(b.stage().tickListenerCount(), ticksBefore);
    EXPECT_FALSE(weak.expired()) << "the running timer keeps the page";
    const size_t since = b.mark();
    // 40 ticks are 800 ms, enough for the 700 ms timer to fire although the page is off the stage.
    b.tick(40);
    EXPECT_EQ(b.count("play soundKelmoV03 starWin", since), 1);
    EXPECT_EQ(b.count("log fleche blanche", since), 1);
    EXPECT_TRUE(weak.expired()) << "nothing holds the page once its timer has fired";
}

TEST_F(StoryFramework, SecondTimerMakesTheChangesBeforeTheReward)
{
    auto page = open<SecondTimerPage>();
    const size_t since = b.mark();
    page->i = 1;
    // This tick only starts the two timers; the counting begins with the next one.
    b.tick();
    // 39 ticks are 780 ms, just short of the 800 ms timer, and the single tick after them reaches
    // it.
    b.tick(39);
    EXPECT_EQ(page->at("texteEN").currentFrame(), 1);
    b.tick();
    EXPECT_EQ(page->at("texteEN").currentFrame(), 4);
    EXPECT_EQ(page->at("texteJA").currentFrame(), 4);
    EXPECT_EQ(b.count("play soundKelmoV03 finChapitre", since), 0);
    // 40 ticks and these 35 make 75, or 1500 ms, exactly when the completion timer is due.
    b.tick(35);
    EXPECT_EQ(b.count("play soundKelmoV03 finChapitre", since), 1);
    EXPECT_EQ(page->at("next_arrow_indication").currentLabel(), "arrow_indication");
}

// A toggle pair: two touch areas over one swinging clip, of which one is shown at a time.
constexpr std::string_view kToggleFixture = R"({"symbols": {
  "fx_toggle": {"frames": 1, "stops": [1], "children": [
    {"name": "balancoire", "symbol": "fx_swing"},
    {"name": "ACTdroite", "symbol": "fx_side", "at": {"x": 200, "y": 200}},
    {"name": "ACTgauche", "symbol": "fx_side", "at": {"x": 600, "y": 200}}]},
  "fx_swing": {"frames": 20, "labels": {"droite": 2, "gauche": 11}, "stops": [1, 10, 20]},
  "fx_side": {"frames": 5, "stops": [1], "hit": [{"circle": [0, 0, 60], "opacity": 0}]}
}})";

// In order: the area touched, the partner shown in its place, the clip that swings, and the label
// it plays from.
constexpr stories::ToggleSide kVersDroite{"ACTdroite", "ACTgauche", "balancoire", "droite"};
constexpr stories::ToggleSide kVersGauche{"ACTgauche", "ACTdroite", "balancoire", "gauche"};

// Keeps a record of what the toggles and the tilt report: steps gets one letter for each touch
// taken, in order, so a string such as "dgd" shows both how many and which.
class TogglePage : public stories::Page {
public:
    TogglePage() : Page("texte", {}) {}
    void setup() override
    {
        setUpPage();
        // Only one side may be showing at a time, so the page starts with ACTdroite alone.
        hide({"ACTgauche"});
        addToggleSide(kVersDroite, [this] { steps += "d"; });
        addToggleSide(kVersGauche, [this] { steps += "g"; });
        // Every reading is counted, with no threshold, and the callback never raises shakeIt04;
        // the flag changes only when a test sets it.
        listenToTilt(
            &book::RefsX::shakeIt04, [this](const rt::AccelReading&) { ++readings; },
            [this] { ++stops; });
    }
    // Gives the tests a way to end the readings without raising the flag.
    void quiet() { stopAccelerometer(); }
    std::string steps;
    int readings = 0;
    int stops = 0;
};

class StoryToggle : public StoryFramework {
protected:
    // Adds the toggle symbols to the library that SetUp has already loaded; they must be merged
    // before the page class is bound and created. A null result means the clip made was not a
    // TogglePage, which the callers check first.
    std::shared_ptr<TogglePage> openToggle()
    {
        rt::SceneError err;
        auto lib = rt::parseSceneFile(kToggleFixture, "toggle.json", err,
                                      [](const std::string&) { return std::nullopt; });
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is only
        // noted and the merge guarded.
        EXPECT_TRUE(lib) << err.describe();
        if (lib) b.stage().library().merge(*lib);
        b.stage().bind<TogglePage>("fx_toggle");
        auto page = std::dynamic_pointer_cast<TogglePage>(b.stage().create("fx_toggle"));
        b.stage().root().addChild(page);
        return page;
    }
};

TEST_F(StoryToggle, EachSidePlaysItsAnimationAndHandsOverToItsPartner)
{
    auto page = openToggle();
    ASSERT_TRUE(page);
    rt::Clip& droite = page->at("ACTdroite");
    rt::Clip& gauche = page->at("ACTgauche");
    rt::Clip& swing = page->at("balancoire");

    b.tap(droite);
    EXPECT_EQ(page->steps, "d");
    EXPECT_EQ(swing.currentLabel(), "droite");
    EXPECT_EQ(droite.currentFrame(), 2) << "the touched side plays from frame 2";
    EXPECT_FALSE(droite.visible());
    EXPECT_TRUE(gauche.visible());
    // 12 ticks cover both clips: the swing needs 8 to go from frame 2 to its stop at 10, and the
    // side plays frames 2 to 5 and comes round to its stop at 1, hidden all the while.
    b.tick(12);
    EXPECT_EQ(swing.currentFrame(), 10) << "the swing rests at the end of its segment";
    EXPECT_EQ(droite.currentFrame(), 1);

    b.tap(droite);  // hidden: the touch reaches nothing
    EXPECT_EQ(page->steps, "d");
    b.tap(gauche);
    EXPECT_EQ(page->steps, "dg");
    EXPECT_EQ(swing.currentLabel(), "gauche");
    EXPECT_TRUE(droite.visible());
    EXPECT_FALSE(gauche.visible());
    // No tick has passed since the last tap, so a side can be touched again while the swing is
    // still on its way.
    b.tap(droite);
    EXPECT_EQ(page->steps, "dgd");
}

TEST_F(StoryToggle, StoppingTheAccelerometerKeepsTheFlagWatcher)
{
    auto page = openToggle();
    ASSERT_TRUE(page);
    const size_t accel = b.stage().accelListenerCount();
    b.stage().accelerometer({0, 0, -1});
    EXPECT_EQ(page->readings, 1);
    // Ends the readings only: the listener count drops by one, while accStop stays on the page to
    // wait for the flag.
    page->quiet();
    EXPECT_EQ(b.stage().accelListenerCount(), accel - 1);
    b.stage().accelerometer({0, 0, -1});
    EXPECT_EQ(page->readings, 1);
    b.tick(3);
    EXPECT_TRUE(page->hasEventListener(rt::EventType::EnterFrame, "accStop"));
    EXPECT_EQ(page->stops, 0);
    b.context->refsX.shakeIt04 = true;
    b.tick();
    EXPECT_EQ(page->stops, 1) << "the watcher still sees the flag and makes its changes";
    EXPECT_FALSE(page->hasEventListener(rt::EventType::EnterFrame, "accStop"));
}

TEST(StoryFrameworkNames, CollisionListenersAreNumberedFromTheSecond)
{
    // The first listener has no number, and later ones are padded to two digits: 2 gives 02, while
    // 12 stays 12.
    const std::pair<int, const char*> cases[] = {
        {1, "enterFrameCollision"},
        {2, "enterFrameCollision02"},
        {9, "enterFrameCollision09"},
        {12, "enterFrameCollision12"},
    };
    for (const auto& [index, name] : cases) EXPECT_EQ(stories::collisionListener(index), name);
}

}  // namespace
