/*
 * Checks what Back and deactivation do to a running book. A first Back plays the quit sound, arms
 * the root timeline and brings up a dialog read from its own scene file; a second Back exits. The
 * tests look at the root timeline's quit state, the children of the stage root and the trace
 * entries, with the dialog file broken, mended or whole, in several languages, and with the answer
 * no. Those that need a different file build a temporary asset folder first and start the book on
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "runtime/scene_file.h"
#include "shell/main_timeline.h"
#include "shell/quit_dialog.h"
#include "shell_fixture.h"
#include "sound/sound_catalogue.h"

namespace {

namespace fs = std::filesystem;
using shelltest::HeadlessBook;

constexpr int kMainMenu = 11;

// Gives access to quitClick, set while a second Back would exit, and quitClip, the dialog, null in
// these tests while none is shown.
book::MainTimeline& mainTimeline(HeadlessBook& b)
{
    return dynamic_cast<book::MainTimeline&>(b.root());
}

// The book's assets with the quit dialog's scene file left out, or replaced by other text.
class AssetsWithQuitFile {
public:
    explicit AssetsWithQuitFile(std::optional<std::string> quitText)
    {
        const fs::path src = KELMO_ASSET_DIR;
        m_dir = fs::temp_directory_path() /
                ("kelmo-quit-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left under the same name; creating a link over an
        // existing entry would throw.
        fs::remove_all(m_dir);
        // A parametrised test's name contains a slash, which makes this path two folders deep, so
        // all levels are created.
        fs::create_directories(m_dir / "scenes");
        for (const auto& e : fs::directory_iterator(src))
            if (e.path().filename() != "scenes")
                fs::create_directory_symlink(e.path(), m_dir / e.path().filename());
        // Here scenes is a real folder with one link per file, and the quit file is not linked:
        // writing it through a link would overwrite the source asset.
        for (const auto& e : fs::directory_iterator(src / "scenes"))
            if (e.path().filename() != "quit-50fps.json")
                fs::create_symlink(e.path(), m_dir / "scenes" / e.path().filename());
        // No text leaves the file absent, while an empty string creates an empty file; the cases
        // below use both.
        if (quitText) std::ofstream(m_dir / "scenes" / "quit-50fps.json") << *quitText;
    }
    // remove_all deletes the links themselves and does not follow them, so the source assets stay.
    ~AssetsWithQuitFile() { fs::remove_all(m_dir); }
    std::string dir() const { return m_dir.string(); }

private:
    fs::path m_dir;
};

struct BrokenQuitFile {
    const char* name;
    std::optional<std::string> text;
};

void PrintTo(const BrokenQuitFile& c, std::ostream* os)
{
    *os << c.name;
}

class ShellQuitFileFault : public ::testing::TestWithParam<BrokenQuitFile> {};

TEST_P(ShellQuitFileFault, NoDialogAndTheNextBackExits)
{
    // Declared before the book so that it is destroyed after it: the folder must still exist when
    // Back reads the dialog file.
    AssetsWithQuitFile assets(GetParam().text);
    HeadlessBook b("en", assets.dir());
    ASSERT_TRUE(b.started());
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    // The fault is said once, at start, and not again at Back.
    b.setEntryFilter("log quit dialog: ");
    EXPECT_EQ(b.entriesSince(0).size(), 1u);
    const size_t since = b.mark();
    b.book().back();
    EXPECT_EQ(b.entriesSince(since).size(), 0u);
    EXPECT_EQ(b.count("play soundKelmo quit", since), 1);
    // Back is armed even though no dialog can be shown, and nothing is left pending that would
    // keep the book busy.
    EXPECT_TRUE(mainTimeline(b).quitClick);
    EXPECT_FALSE(b.book().busy());
    // Gives a late dialog five ticks to appear. The stage root must still hold one child, the root
    // timeline.
    b.tick(5);
    EXPECT_EQ(mainTimeline(b).quitClip, nullptr);
    EXPECT_EQ(b.stage().root().numChildren(), 1);
    EXPECT_FALSE(b.book().exitRequested());
    EXPECT_EQ(b.root().currentFrame(), kMainMenu);
    b.book().back();
    EXPECT_TRUE(b.book().exitRequested());
}

// The texts fail at different depths: no file, JSON cut short, a child naming an undefined symbol,
// valid symbols without quitDialog, and an empty file. Each must end in the same behaviour.
INSTANTIATE_TEST_SUITE_P(
    Files, ShellQuitFileFault,
    ::testing::Values(BrokenQuitFile{"missing", std::nullopt},
                      BrokenQuitFile{"notJson", std::string("{\"symbols\": {\"quitDialog\": ")},
                      BrokenQuitFile{"unknownSymbol",
                                     std::string(R"({"symbols": {"quitDialog": {"children": )"
                                                 R"([{"name": "quit", "symbol": "nope"}]}}})")},
                      BrokenQuitFile{"noContainer", std::string(R"({"symbols": {"x": {}}})")},
                      BrokenQuitFile{"empty", std::string()}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is loaded at each Back, so one mended after the start serves then.
TEST(ShellQuit, AFileBrokenAtStartAndMendedLaterServesAtBack)
{
    AssetsWithQuitFile assets(std::string("{"));
    HeadlessBook b("en", assets.dir());
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    // Removed first because copy_file, without an overwrite option, fails when the target exists.
    fs::remove(fs::path(assets.dir()) / "scenes" / "quit-50fps.json");
    fs::copy_file(fs::path(KELMO_ASSET_DIR) / "scenes" / "quit-50fps.json",
                  fs::path(assets.dir()) / "scenes" / "quit-50fps.json");
    b.book().back();
    b.tick();
    EXPECT_NE(mainTimeline(b).quitClip, nullptr);
}

TEST(ShellQuit, TheDialogAppearsAtTheNextTickAboveTheRootTimeline)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    b.setEntryFilter("log quit dialog");
    EXPECT_TRUE(b.entriesSince(0).empty());
    // Moves 7 ms on, so that Back falls between two ticks and the wait for the next one can be
    // seen.
    b.book().runUntil(b.book().now() + 7);
    b.book().back();
    EXPECT_TRUE(b.book().busy());
    EXPECT_EQ(mainTimeline(b).quitClip, nullptr);
    // One millisecond before the tick the dialog must still be absent.
    b.book().runUntil(b.book().nextTickAt() - 1);
    EXPECT_EQ(mainTimeline(b).quitClip, nullptr);
    b.tick();
    EXPECT_FALSE(b.book().busy());
    const rt::ClipPtr dialog = mainTimeline(b).quitClip;
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(b.stage().root().numChildren(), 2);
    // The dialog comes after the root timeline in the child list, which places it on top.
    EXPECT_EQ(b.stage().root().children()[1], dialog);
    EXPECT_TRUE(b.stage().misses().empty());
}

// `lang` is the code the device reports; `shown` is the ending of the one text clip that should be
// visible.
struct DialogLanguage {
    const char* lang;
    const char* shown;
};

void PrintTo(const DialogLanguage& c, std::ostream* os)
{
    *os << c.lang;
}

class ShellQuitLanguage : public ::testing::TestWithParam<DialogLanguage> {};

TEST_P(ShellQuitLanguage, TheQuestionShowsInTheDeviceLanguage)
{
    HeadlessBook b(GetParam().lang);
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    b.book().back();
    b.tick();
    const rt::ClipPtr dialog = mainTimeline(b).quitClip;
    ASSERT_NE(dialog, nullptr);
    rt::Clip& quit = dialog->at("quit");
    int visible = 0;
    for (const char* s : {"FR", "EN", "DE", "ES", "IT", "JA", "KO", "ZH"}) {
        const bool v = quit.at(std::string("texte") + s).visible();
        EXPECT_EQ(v, std::string(s) == GetParam().shown) << s;
        // Adds 1 for each visible text, so the sum shows that exactly one of the eight is on.
        visible += v;
    }
    EXPECT_EQ(visible, 1);
    // Keeps the code as the device gave it: for "zh-TW" it reads "zh-TW" although the English text
    // is shown.
    EXPECT_EQ(dynamic_cast<book::quit_1&>(quit).langueCourante, GetParam().lang);
}

// "zh-CN" gets the Chinese text but "zh-TW" falls back to English, so a shared "zh" prefix is not
// enough. "pt" has no text of its own and falls back as well.
INSTANTIATE_TEST_SUITE_P(Languages, ShellQuitLanguage,
                         ::testing::Values(DialogLanguage{"fr", "FR"}, DialogLanguage{"ja", "JA"},
                                           DialogLanguage{"zh-CN", "ZH"},
                                           DialogLanguage{"pt", "EN"},
                                           DialogLanguage{"zh-TW", "EN"}));

TEST(ShellQuit, NoSilencesEverythingAndTheDialogsOwnTapNeverFires)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    b.book().back();
    b.tick();
    const rt::ClipPtr dialog = mainTimeline(b).quitClip;
    ASSERT_NE(dialog, nullptr);
    const rt::ClipPtr non = dialog->at("quit").get("ACTnon");
    ASSERT_NE(non, nullptr);
    const rt::Rect r = non->bounds();
    const size_t since = b.mark();
    // Only the finger going down, at the middle of the no target. The checks up to the release
    // show that the answer takes effect at touch begin.
    b.stage().touchDown(0, r.x + r.w / 2, r.y + r.h / 2);
    EXPECT_EQ(b.count("stopall", since), 1);
    EXPECT_EQ(b.book().rootTimeline()->parent()->numChildren(), 1);
    EXPECT_FALSE(mainTimeline(b).quitClick);
    EXPECT_EQ(mainTimeline(b).quitClip, nullptr);
    EXPECT_EQ(b.book().sound().soundingChannels(*book::findCue("soundKelmo.quit")), 0);
    // The dialog is already gone when the finger lifts, so no tap completes on it. The 30 ticks
    // after that would reveal a tab sound that came late.
    b.stage().touchUp(0, r.x + r.w / 2, r.y + r.h / 2);
    b.tick(30);
    EXPECT_EQ(b.count("play soundKelmo onglets", since), 0);
}

// Shown on its own, without the root timeline's touch-begin answers, the dialog's tap on its no
// target runs the dialog's own response: the `non` animation from frame 2 and the tab sound.
TEST(ShellQuit, TheDialogsOwnTapOnNoAnimatesItAndPlaysTheTabSound)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    const fs::path file = fs::path(KELMO_ASSET_DIR) / "scenes" / "quit-50fps.json";
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rt::SceneError err;
    // Parses the scene directly instead of going through Back, so the root timeline never learns
    // of this dialog. The callback reads each art path relative to the asset folder.
    const auto lib = rt::parseSceneFile(text, "quit-50fps.json", err, [](const std::string& p) {
        std::ifstream art(fs::path(KELMO_ASSET_DIR) / p);
        return std::optional<std::string>(
            std::string((std::istreambuf_iterator<char>(art)), std::istreambuf_iterator<char>()));
    });
    ASSERT_TRUE(lib) << err.describe();
    const rt::ClipPtr dialog = b.stage().create(*lib, "quitDialog");
    ASSERT_NE(dialog, nullptr);
    b.stage().root().addChild(dialog);
    rt::Clip& quit = dialog->at("quit");
    EXPECT_EQ(quit.at("non").currentFrame(), 1);

    const size_t since = b.mark();
    b.tap(quit.at("ACTnon"));
    EXPECT_EQ(quit.at("non").currentFrame(), 2);
    EXPECT_TRUE(quit.at("non").isPlaying());
    // Both sound groups have an `onglets` cue. The dialog must play the soundKelmo one, not the
    // soundKelmoV03 one that the page buttons use.
    EXPECT_EQ(b.count("play soundKelmo onglets", since), 1);
    EXPECT_EQ(b.count("play soundKelmoV03 onglets", since), 0);
    // Not a touch begin answer: the dialog stays, Back is not armed, nothing exits.
    EXPECT_TRUE(dialog->onStage());
    EXPECT_FALSE(mainTimeline(b).quitClick);
    EXPECT_FALSE(b.book().exitRequested());
    // Long enough for the animation to run out and come back to frame 1.
    b.tick(40);
    EXPECT_EQ(quit.at("non").currentFrame(), 1);
    EXPECT_TRUE(b.stage().misses().empty());
}

TEST(ShellDeactivation, SilencesIntroAndNothingResumes)
{
    HeadlessBook b;
    ASSERT_TRUE(b.tickUntilScreen(kMainMenu));
    const book::CueInfo& intro = *book::findCue("intro");
    // The intro has to be sounding here, otherwise finding it silent after deactivation would
    // prove nothing.
    ASSERT_EQ(b.book().sound().soundingChannels(intro), 1);
    const size_t since = b.mark();
    b.book().deactivate();
    EXPECT_EQ(b.book().sound().soundingChannels(intro), 0);
    EXPECT_EQ(b.count("stopall", since), 1);
    // Ten seconds of book time, in which an intro left running would reach its end. A stopped
    // sound must log neither an end nor a new play.
    b.tick(500);
    EXPECT_EQ(b.count("end soundKelmoV03 intro", since), 0);
    EXPECT_EQ(b.count("play soundKelmoV03 intro", since), 0);
    EXPECT_EQ(b.root().currentFrame(), kMainMenu);
    EXPECT_FALSE(mainTimeline(b).quitClick);
}

}  // namespace
