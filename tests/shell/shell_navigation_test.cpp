/*
 * Walks a headless book through its screens and checks the frames, page counters, tilt flags,
 * sounds and trace entries that follow. Each test builds its own book, mostly waits for the main
 * menu, then jumps the root timeline to a label and taps buttons found by name. A mark taken
 * before an action limits a later count to the entries that action caused. The paging test is
 * driven by a table of cases, each a list of steps run in order on one book, so a step starts from
 * the state the step before it left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/refs.h"
#include "shell/main_timeline.h"
#include "shell_fixture.h"
#include "sound/sound_catalogue.h"

namespace {

using shelltest::HeadlessBook;

// Root timeline frame of the main menu. The tests wait for it, and compare with it to tell that a
// story has been left.
constexpr int kMainMenu = 11;

book::MainTimeline& mainTimeline(HeadlessBook& b)
{
    // The cast is to a reference, so a root of another type throws std::bad_cast and fails the
    // test instead of giving a null pointer.
    return dynamic_cast<book::MainTimeline&>(b.root());
}

TEST(ShellStartUp, LogoLeadsToTheMainMenuWithIntroOnlyTheFirstTime)
{
    HeadlessBook b;
    ASSERT_TRUE(b.started());
    b.tick();
    ASSERT_NE(b.book().rootTimeline(), nullptr);
    EXPECT_EQ(b.root().currentFrame(), 1);
    EXPECT_FALSE(b.root().isPlaying());
    ASSERT_NE(b.find("logoClip"), nullptr);

    // Until here the root stands stopped on frame 1 with the logo up. The wait returns a success
    // flag, so a logo that never gives way fails here and the later checks do not run on the wrong
    // screen.
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    // The logo lasts about two seconds, never more than three.
    EXPECT_GE(b.book().now(), 1500);
    EXPECT_LE(b.book().now(), 3000);
    EXPECT_EQ(b.count("play soundKelmoV03 intro"), 1);
    EXPECT_EQ(b.find("logoClip"), nullptr);
    EXPECT_EQ(b.find("optionClip")->y(), -657);
    EXPECT_FALSE(b.find("moreApps")->visible());

    // Back to the menu from a story: only the button's cue, no intro.
    const size_t since = b.mark();
    // The jump opens the story on its first page, where the previous button leads out to the menu
    // rather than to an earlier page.
    b.root().gotoAndStop("histoire003");
    b.tick();
    b.tap(*b.find("prevBtn"));
    EXPECT_EQ(b.root().currentFrame(), kMainMenu);
    // At 20 ms a tick this is 4000 ms more of book time, so an intro that started late would be
    // counted too.
    b.tick(200);
    EXPECT_EQ(b.count("play soundKelmoV03 intro", since), 0);
    EXPECT_EQ(b.count("play soundKelmoV03 onglets", since), 1);
}

// One step of a paging run: a button (or a flag preset) and what must hold after it.
struct Step {
    // The two button actions are tapped. The flag presets write the flag directly and skip the
    // checks, so the page and flag given beside them are not read.
    const char* action;  // "next", "prev", "flag=0", "flag=1"
    int page;            // 0: back on the main menu
    // Expected value of the tilt flag right after the tap; not read for a story that has none.
    bool flag;
};

struct PagingCase {
    const char* name;
    const char* label;
    const char* clip;
    // A pointer to a member lets one test body read and write whichever field the story uses. It
    // must not be null in a case that contains a flag preset.
    bool book::RefsX::*flag;  // the story's tilt flag, or null when the story has none
    std::vector<Step> steps;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PagingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShellPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(ShellPaging, CountsPagesKeepsTiltFlagsAndLeavesAtEitherEnd)
{
    const PagingCase& c = GetParam();
    HeadlessBook b;
    ASSERT_TRUE(b.started());
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    b.root().gotoAndStop(c.label);
    b.tick();

    int line = 0;
    for (const Step& s : c.steps) {
        SCOPED_TRACE("step " + std::to_string(++line) + ": " + s.action);
        const std::string action = s.action;
        if (action.starts_with("flag=")) {
            // The comparison is evaluated before the assignment, so the flag becomes true for
            // "flag=1" and false for "flag=0".
            b.book().context().refsX.*c.flag = action == "flag=1";
            continue;
        }
        // The step before may have left the story, so it is entered again and the tap starts from
        // page 1. That is how story 1 can end with "prev" to the menu and then "next" to page 2.
        if (b.root().currentFrame() == kMainMenu) {
            b.root().gotoAndStop(c.label);
            b.tick();
        }
        // Marked anew for each tap, so exactly one tab sound per tap is required, not one per run.
        const size_t since = b.mark();
        b.tap(*b.find(action == "next" ? "nextBtn" : "prevBtn"));
        EXPECT_EQ(b.count("play soundKelmoV03 onglets", since), 1);
        if (s.page == 0) {
            // This and the page checks below run before the next tick: the tap itself has to
            // change the screen or page.
            EXPECT_EQ(b.root().currentFrame(), kMainMenu);
        } else {
            ASSERT_NE(b.find(c.clip), nullptr);
            EXPECT_EQ(b.find(c.clip)->currentFrame(), s.page);
            const auto& mt = mainTimeline(b);
            const int counters[] = {mt.i, mt.i02, mt.i03, mt.i04, mt.i05};
            // Stories lie ten frames apart from frame 21, so the frame selects the counter:
            // histoire002 at 31 gives (31 - 21) / 10 = 1, which is i02. The five entries cover
            // frames 21 to 70; a story placed beyond that needs another entry, or the index runs
            // past the array.
            EXPECT_EQ(counters[(b.root().currentFrame() - 21) / 10], s.page);
        }
        if (c.flag) {
            EXPECT_EQ(b.book().context().refsX.*c.flag, s.flag);
        }
        // Ticks only after the checks, so the next step begins on a settled screen.
        b.tick();
    }
    // Paging through a story without a flag must not touch the flags of the two stories that have
    // one, so both are still false at the end.
    if (!c.flag) {
        EXPECT_FALSE(b.book().context().refsX.shakeIt04);
        EXPECT_FALSE(b.book().context().refsX.shakeIt03);
    }
}

// The presets tell a page that leaves the flag alone from one that writes it. In story 1, "flag=1"
// followed by leaving and a "next" to page 2 must still read true, while the "next" to page 3
// clears it. In story 4 the order differs: after "flag=1" the "next" to page 2 must already read
// false, and page 3 sets it again. Steps depend on those before them, so inserting one can change
// what the later ones should expect.
INSTANTIATE_TEST_SUITE_P(Stories, ShellPaging,
                         ::testing::Values(PagingCase{"story1",
                                                      "histoire001",
                                                      "histoire001Clip",
                                                      &book::RefsX::shakeIt04,
                                                      {{"next", 2, false},
                                                       {"next", 3, false},
                                                       {"next", 4, true},
                                                       {"prev", 3, false},
                                                       {"prev", 2, true},
                                                       {"flag=0", 0, false},
                                                       {"prev", 1, false},
                                                       {"next", 2, false},
                                                       {"next", 3, false},
                                                       {"next", 4, true},
                                                       {"flag=0", 0, false},
                                                       {"next", 0, false},
                                                       {"flag=1", 0, true},
                                                       {"prev", 0, true},
                                                       {"next", 2, true},
                                                       {"next", 3, false}}},
                                           PagingCase{"story4",
                                                      "histoire004",
                                                      "histoire004Clip",
                                                      &book::RefsX::shakeIt03,
                                                      {{"flag=1", 0, true},
                                                       {"next", 2, false},
                                                       {"next", 3, true},
                                                       {"prev", 2, false},
                                                       {"prev", 1, true},
                                                       {"flag=0", 0, false},
                                                       {"prev", 0, false},
                                                       {"next", 2, false},
                                                       {"flag=0", 0, false},
                                                       {"next", 3, true},
                                                       {"flag=0", 0, false},
                                                       {"next", 4, false},
                                                       {"next", 0, false}}},
                                           PagingCase{"story2",
                                                      "histoire002",
                                                      "histoire002Clip",
                                                      nullptr,
                                                      {{"next", 2, false},
                                                       {"next", 3, false},
                                                       {"next", 4, false},
                                                       {"next", 0, false},
                                                       {"prev", 0, false}}},
                                           PagingCase{"story3",
                                                      "histoire003",
                                                      "histoire003Clip",
                                                      nullptr,
                                                      {{"next", 2, false},
                                                       {"next", 3, false},
                                                       {"prev", 2, false},
                                                       {"next", 3, false},
                                                       {"next", 4, false},
                                                       {"next", 0, false}}},
                                           PagingCase{"story5",
                                                      "histoire005",
                                                      "histoire005Clip",
                                                      nullptr,
                                                      {{"next", 2, false},
                                                       {"next", 3, false},
                                                       {"next", 4, false},
                                                       {"prev", 3, false},
                                                       {"prev", 2, false},
                                                       {"prev", 1, false},
                                                       {"prev", 0, false}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellPaging, ReenteringAStoryStartsOnAFreshFirstPage)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    b.root().gotoAndStop("histoire002");
    b.tick();
    b.tap(*b.find("nextBtn"));
    const rt::ClipPtr firstVisit = b.find("histoire002Clip");
    // Two jumps with no tick between them: leaving must drop the old clip and entering must build
    // the new one at once, or the second lookup would find the first visit's clip, still on page
    // 2.
    b.root().gotoAndStop("mainMenu");
    b.root().gotoAndStop("histoire002");
    const rt::ClipPtr secondVisit = b.find("histoire002Clip");
    ASSERT_NE(secondVisit, nullptr);
    EXPECT_NE(secondVisit, firstVisit);
    EXPECT_EQ(secondVisit->currentFrame(), 1);
    // The first visit had moved this counter to 2, so 1 shows that entering resets it along with
    // the clip.
    EXPECT_EQ(mainTimeline(b).i02, 1);
}

// The trace lines the shell writes: each screen (with its label), each play, stop by name (also
// of an ended channel), stop of all sound, end of a play, and the exit.
TEST(ShellTrace, ScreensSoundsAndTheExitAreTracedInTheirOrder)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    // 500 ticks are 10 seconds of book time, enough for the intro to finish, so its end is logged
    // before the story's screen. The same wait further down lets the tab sound end by itself
    // before it is stopped by name.
    b.tick(500);
    b.root().gotoAndStop("histoire002");
    b.tick();
    b.tap(*b.find("nextBtn"));
    b.tick(500);
    b.book().sound().soundKelmoV03.stoponglets->stop();
    b.book().deactivate();
    // Reached by number, and its entry carries no label, unlike "screen 31 histoire002". The first
    // Back then plays the quit sound and the second one exits.
    b.root().gotoAndStop(71);
    b.book().back();
    b.tick();
    b.book().back();

    // The page's own lines (its log, the hint it shows while the book idles) are not the shell's.
    std::vector<std::string> lines;
    for (const auto& text : b.entriesSince(0))
        if (!text.starts_with("log ") && !text.starts_with("hint")) lines.push_back(text);
    // The whole list is compared, so an extra, missing or swapped entry anywhere fails. A new
    // trace line in the shell has to be added here at its place.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "screen 1", "screen 11 mainMenu", "play soundKelmoV03 intro",
                  "end soundKelmoV03 intro", "screen 31 histoire002", "play soundKelmoV03 onglets",
                  "end soundKelmoV03 onglets", "stop soundKelmoV03 onglets", "stopall", "screen 71",
                  "stopall", "play soundKelmo quit", "exit"}));
}

TEST(ShellRipple, OneFingerTapShowsOneRippleAtTheTapPoint)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    // The ripple clip is on the stage before any tap, resting on frame 1.
    const rt::ClipPtr pad = b.find("touchPad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->currentFrame(), 1);
    // Both the tap and the click path place it: it starts once, from frame 2, at the finger.
    b.tapAt(312, 456);
    EXPECT_DOUBLE_EQ(pad->x(), 312);
    EXPECT_DOUBLE_EQ(pad->y(), 456);
    EXPECT_EQ(pad->currentFrame(), 2);
    EXPECT_TRUE(pad->isPlaying());
    // Both marks must be down again once the tap is over.
    EXPECT_FALSE(mainTimeline(b).touchUtilise);
    EXPECT_FALSE(mainTimeline(b).mouseUtilise);
    // As many ticks as the clip has frames would bring a looping clip back to frame 2. Finding it
    // on frame 1 and not playing shows that it ran round once and stopped there.
    b.tick(pad->totalFrames());
    EXPECT_EQ(pad->currentFrame(), 1);
    EXPECT_FALSE(pad->isPlaying());

    // The ripple never takes a touch itself, so a second tap elsewhere moves it there.
    b.root().gotoAndStop("histoire001");
    b.tapAt(600, 300);
    // Looked up again after the jump rather than through `pad`, so the check does not depend on
    // the same clip having stayed on stage.
    EXPECT_DOUBLE_EQ(b.find("touchPad")->x(), 600);
    EXPECT_EQ(b.find("touchPad")->currentFrame(), 2);
}

}  // namespace
