/*
 * Drives a headless book to its main menu and checks what a child meets there: texts in the right
 * language, an intro that taps stop and replay, buttons that lead to their screens, and targets a
 * finger can hit. Every test builds its own book and ticks it to the menu before looking up a
 * clip, because clips are found by path on the screen now showing. Taps go in at the clips;
 * results are read back from the menu's fields, the intro's channel, the root timeline or the
 * trace.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/main_menu.h"
#include "menus/option_panel.h"
#include "shell_fixture.h"
#include "sound/sound_catalogue.h"

namespace {

using shelltest::HeadlessBook;

// Frame of the root timeline on which the menu stands; the button cases below use the same
// numbering.
constexpr int kMainMenu = 11;
const char* const kSuffixes[] = {"FR", "EN", "DE", "ES", "IT", "JA", "KO", "ZH"};

// The menu must be on screen: the clip found is dereferenced unchecked, and a clip of another
// class makes the cast throw std::bad_cast.
book::mainMenuClip_16& menu(HeadlessBook& b)
{
    return dynamic_cast<book::mainMenuClip_16&>(*b.find("mainMenuClip"));
}

bool introSounding(HeadlessBook& b)
{
    // Read afresh at each call, so after a replay this is the new channel. No channel at all
    // counts as silent.
    const book::ChannelPtr& intro = b.book().sound().soundKelmoV03.stopintro;
    return intro && intro->sounding();
}

struct LanguageCase {
    const char* lang;
    const char* shown;
};

TEST(MenuTexts, TitleAndPanelShowExactlyTheSystemLanguage)
{
    // Matching is exact and falls back to English: zh-TW is not zh-CN, and capital FR is not fr.
    // With "pt", langueCourante stays "pt" while text_EN shows and the other seven suffixes are
    // hidden.
    const LanguageCase cases[] = {
        {"fr", "FR"}, {"en", "EN"},    {"de", "DE"}, {"es", "ES"},    {"it", "IT"}, {"ja", "JA"},
        {"ko", "KO"}, {"zh-CN", "ZH"}, {"pt", "EN"}, {"zh-TW", "EN"}, {"FR", "EN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        HeadlessBook b(c.lang);
        ASSERT_TRUE(b.started());
        ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
        EXPECT_EQ(menu(b).langueCourante, c.lang);
        // The panel is looked up without being opened, so its texts must be right before the first
        // tap on the options button.
        auto& panel = dynamic_cast<book::optionClip_61&>(*b.find("optionClip"));
        EXPECT_EQ(panel.langueCourante, c.lang);
        for (const char* s : kSuffixes) {
            SCOPED_TRACE(s);
            const bool shown = std::string(s) == c.shown;
            EXPECT_EQ(b.find(std::string("mainMenuClip/text_") + s)->visible(), shown);
            EXPECT_EQ(b.find(std::string("optionClip/texte") + s)->visible(), shown);
        }
    }
}

// Whoever silences the intro re-arms the title, since a stopped channel reports no end.
TEST(MainMenuIntro, TitleAndEveryCharacterSilenceTheSoundingIntro)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    auto& m = menu(b);
    ASSERT_TRUE(introSounding(b));
    EXPECT_FALSE(m.secondTitre);

    b.tap(*b.find("mainMenuClip/titre"));
    EXPECT_FALSE(introSounding(b));
    EXPECT_TRUE(m.secondTitre);

    // Each round begins silent with secondTitre true, so the tap on the title starts the intro and
    // clears the flag, and the target then has something to silence. The title is also a target,
    // as its next tap stops what it started.
    for (const char* target :
         {"titre", "ACTkelmo", "ACTdoudou", "ACTecureuil", "ACTlapin", "ACTcochon", "ACTrenard"}) {
        SCOPED_TRACE(target);
        b.tap(*b.find("mainMenuClip/titre"));
        ASSERT_TRUE(introSounding(b));
        EXPECT_FALSE(m.secondTitre);
        b.tick(10);
        b.tap(*b.find(std::string("mainMenuClip/") + target));
        EXPECT_FALSE(introSounding(b));
        EXPECT_TRUE(m.secondTitre);
    }
}

TEST(MainMenuIntro, OnlyTheReplayedIntrosOwnEndReArmsTheTitle)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    auto& m = menu(b);
    rt::Clip& titre = *b.find("mainMenuClip/titre");
    b.tap(titre);
    b.tap(titre);
    ASSERT_TRUE(introSounding(b));
    // Holding the channel itself lets its listener be checked after it has ended, whatever
    // stopintro refers to by then.
    const book::ChannelPtr replay = b.book().sound().soundKelmoV03.stopintro;
    // The first intro was cut off by a tap; if its end were still reported during these ticks,
    // secondTitre would turn true while the replay sounds.
    b.tick(100);
    ASSERT_TRUE(introSounding(b));
    EXPECT_FALSE(m.secondTitre);
    while (introSounding(b)) b.tick();
    EXPECT_TRUE(m.secondTitre);
    EXPECT_FALSE(replay->hasCompleteListener("ecoutestopintro"));
}

struct ButtonCase {
    const char* target;
    int frame;
    const char* cue;
};

TEST(MainMenuButtons, EachButtonStopsTheIntroAndOpensItsScreen)
{
    const ButtonCase cases[] = {
        {"Histoire001", 21, "debutChapitre"}, {"Histoire002", 31, "debutChapitre"},
        {"Histoire003", 41, "debutChapitre"}, {"Histoire004", 51, "debutChapitre"},
        {"Histoire005", 61, "debutChapitre"}, {"Bonus", 71, "debutBonus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // A fresh book per button, since the tap leaves the menu and its clip goes with it.
        HeadlessBook b;
        ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
        ASSERT_TRUE(introSounding(b));
        // Counting from here leaves out what the trace gathered on the way to the menu.
        const size_t since = b.mark();
        b.tap(*b.find(std::string("mainMenuClip/") + c.target));
        EXPECT_EQ(b.root().currentFrame(), c.frame);
        EXPECT_FALSE(b.root().isPlaying());
        EXPECT_FALSE(introSounding(b));
        EXPECT_EQ(b.count(std::string("play soundKelmoV03 ") + c.cue, since), 1);
        EXPECT_EQ(b.count("stop soundKelmoV03 intro", since), 1);
        EXPECT_EQ(b.find("mainMenuClip"), nullptr);
        // The root must stay put, not run on into the next screen's frames.
        b.tick(50);
        EXPECT_EQ(b.root().currentFrame(), c.frame);
    }
}

// A child's finger must find every target: at least 90 stage pixels across, on the stage, and
// the topmost touchable drawing at its centre.
TEST(MainMenuLayout, EveryTargetIsLargeVisibleAndOnTop)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    const std::vector<std::string> targets = {
        "mainMenuClip/titre",       "mainMenuClip/ACTkelmo",
        "mainMenuClip/ACTdoudou",   "mainMenuClip/ACTecureuil",
        "mainMenuClip/ACTlapin",    "mainMenuClip/ACTcochon",
        "mainMenuClip/ACTrenard",   "mainMenuClip/Histoire001",
        "mainMenuClip/Histoire002", "mainMenuClip/Histoire003",
        "mainMenuClip/Histoire004", "mainMenuClip/Histoire005",
        "mainMenuClip/Bonus",       "option",
    };
    const auto checkOnTop = [&](const std::string& path) {
        SCOPED_TRACE(path);
        rt::ClipPtr clip = b.find(path);
        // A missing clip ends this call of the lambda but not the test, so the remaining targets
        // are still checked.
        ASSERT_NE(clip, nullptr);
        const rt::Rect r = clip->bounds();
        EXPECT_GE(r.w, 90);
        EXPECT_GE(r.h, 90);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, rt::Stage::kWidth);
        EXPECT_LE(r.y + r.h, rt::Stage::kHeight);
        EXPECT_EQ(b.stage().hitTest(r.x + r.w / 2, r.y + r.h / 2), clip);
    };
    for (const auto& t : targets) checkOnTop(t);

    // Open, the panel takes every tap on it, and the options button stays reachable.
    b.tap(*b.find("option"));
    // The open position; the checks below mean nothing unless the panel has arrived there.
    ASSERT_EQ(b.find("optionClip")->y(), 266);
    checkOnTop("optionClip");
    checkOnTop("option");
    for (const char* covered : {"mainMenuClip/ACTkelmo", "mainMenuClip/titre"}) {
        const rt::Rect r = b.find(covered)->bounds();
        // The covered targets keep their place beneath the panel, yet a touch at their centre must
        // reach the panel instead.
        EXPECT_EQ(b.stage().hitTest(r.x + r.w / 2, r.y + r.h / 2), b.find("optionClip")) << covered;
    }
}

}  // namespace
