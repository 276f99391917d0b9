// The task touch areas and replay areas of the page framework, on a small fixture page with a
// fake device: what a first touch does, what later touches do, and names the content lacks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "page_fixture.h"
#include "runtime/stage.h"
#include "stories/framework/page.h"

namespace {

// Opens a fixture page in a fake book, taps its areas and checks the results by clip frames,
// visibility and the lines the book logs. The page's setup registers the table rows below, each
// task row with a callback that raises a flag, so a test can tell that a touch was answered. Every
// test gets a newly opened page from the fixture's SetUp, and those that count sounds or log lines
// take a mark first and look only at what follows it.
constexpr std::string_view kFixture = R"({"symbols": {
  "fx_taskPage": {"frames": 1, "stops": [1], "children": [
    {"name": "animation", "symbol": "fx_anim"},
    {"name": "image", "symbol": "fx_image"}, {"name": "image2", "symbol": "fx_image"},
    {"name": "ACTune", "symbol": "fx_area", "at": {"x": 150, "y": 150}},
    {"name": "ACTune02", "symbol": "fx_area", "at": {"x": 150, "y": 150}},
    {"name": "ACTdeux", "symbol": "fx_area", "at": {"x": 400, "y": 150}},
    {"name": "ACTtrois", "symbol": "fx_area", "at": {"x": 650, "y": 150}},
    {"name": "texteFR", "symbol": "fx_texte"}, {"name": "texteEN", "symbol": "fx_texte"},
    {"name": "texteDE", "symbol": "fx_texte"}, {"name": "texteES", "symbol": "fx_texte"},
    {"name": "texteIT", "symbol": "fx_texte"}, {"name": "texteJA", "symbol": "fx_texte"},
    {"name": "texteKO", "symbol": "fx_texte"}, {"name": "texteZH", "symbol": "fx_texte"}]},
  "fx_anim": {"frames": 20, "stops": [1], "labels": {"encore": 12}},
  "fx_image": {"frames": 2, "stops": [1, 2]},
  "fx_area": {"hit": [{"circle": [0, 0, 50], "opacity": 0}]},
  "fx_texte": {"frames": 4, "stops": [1, 2, 3, 4]}
}})";

using book::Cue;
using pagetest::FixtureBook;
using stories::AnimationArea;
using stories::TaskTouch;

// The row with every step filled in. Its replay area lies at the same point as the area itself,
// 150,150, so the two take turns: one is hidden while the other shows.
constexpr TaskTouch kUne{.area = "ACTune",
                         .cue = Cue::bol,
                         .animation = "animation",
                         .toFrame2 = {"image", "image2"},
                         .replayArea = "ACTune02",
                         .replayLabel = "encore",
                         .textFrame = 3};
constexpr TaskTouch kDeux{.area = "ACTdeux", .cue = Cue::cochonEtonne, .once = false};
// Only the two areas are absent from the fixture; the animation it names exists, so the misses
// checked below come from the area names.
constexpr TaskTouch kAbsente{
    .area = "ACTabsente", .cue = Cue::bol, .animation = "animation", .replayArea = "ACTabsente02"};
constexpr AnimationArea kTrois[] = {{"ACTtrois", "animation"}};

class TaskPage : public stories::Page {
public:
    TaskPage() : Page("texte", {.delayMs = 500}) {}
    // Each flag is raised only by its own row's callback, so a flag still false means that row
    // never answered.
    void setup() override
    {
        setUpPage();
        addTaskTouch(kUne, [this] { une = true; });
        addTaskTouch(kDeux, [this] { deux = true; });
        addTaskTouch(kAbsente, [this] { absente = true; });
        addAnimationAreas(kTrois);
    }
    bool une = false;
    bool deux = false;
    bool absente = false;
};

class TaskTouches : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty string means the fixture loaded. On failure the assertion ends SetUp before the
        // page is opened, and the test body is not run with a null page.
        ASSERT_EQ(b.load(kFixture), "");
        page = b.open<TaskPage>("fx_taskPage");
    }

    // Pass a mark taken before the taps, so that a cue logged earlier is left out of the count.
    int played(const std::string& cue, size_t since) const
    {
        return b.count("play soundKelmoV03 " + cue, since);
    }

    FixtureBook b;
    std::shared_ptr<TaskPage> page;
};

TEST_F(TaskTouches, FirstTouchDoesEveryStepThenTheReplayOnlyStartsTheAnimationAgain)
{
    rt::Clip& une = page->at("ACTune");
    rt::Clip& replay = page->at("ACTune02");
    EXPECT_FALSE(replay.visible()) << "the replay area waits for the first touch";
    const size_t since = b.mark();

    b.tap(une);
    EXPECT_TRUE(page->une);
    EXPECT_EQ(played("bol", since), 1);
    EXPECT_EQ(page->at("animation").currentFrame(), 2);
    EXPECT_EQ(page->at("image").currentFrame(), 2);
    EXPECT_EQ(page->at("image2").currentFrame(), 2);
    EXPECT_EQ(page->at("texteEN").currentFrame(), 3);
    EXPECT_EQ(page->at("texteFR").currentFrame(), 3) << "all eight variants step";
    EXPECT_FALSE(une.visible());
    EXPECT_TRUE(replay.visible());

    // From frame 2, four ticks lead to frame 6, well short of the label at 12, so the replay's
    // jump can't be mistaken for ordinary playing.
    b.tick(4);
    EXPECT_EQ(page->at("animation").currentFrame(), 6);
    // Put back by hand to frame 1: if the replay repeated the first touch's steps, these would
    // return to 3 and 2.
    page->at("texteEN").gotoAndStop(1);
    page->at("image").gotoAndStop(1);
    b.tap(replay);
    EXPECT_EQ(page->at("animation").currentFrame(), 12) << "from its label";
    // One more tick tells a clip playing on from its label, 13, from one merely parked there at
    // 12.
    b.tick();
    EXPECT_EQ(page->at("animation").currentFrame(), 13);
    // The mark dates from before the first touch, so the one play counted is that touch's own.
    EXPECT_EQ(played("bol", since), 1) << "the replay plays no cue";
    EXPECT_EQ(page->at("texteEN").currentFrame(), 1);
    EXPECT_EQ(page->at("image").currentFrame(), 1);
    EXPECT_TRUE(replay.visible());
    EXPECT_FALSE(une.visible()) << "a once area stays hidden";
}

TEST_F(TaskTouches, AnAreaThatAnswersEveryTimeStaysShownAndSoundsOverItsLastPlay)
{
    rt::Clip& deux = page->at("ACTdeux");
    const size_t since = b.mark();
    for (int k = 0; k < 3; ++k) {
        b.tap(deux);
        b.tick();
        EXPECT_TRUE(deux.visible());
    }
    EXPECT_TRUE(page->deux);
    EXPECT_EQ(played("cochonEtonne", since), 3);
    EXPECT_EQ(page->at("texteEN").currentFrame(), 1) << "no text frame given: the text stays";
}

TEST_F(TaskTouches, AnimationAreaStartsItsClipFromFrame2AtEveryTouch)
{
    rt::Clip& trois = page->at("ACTtrois");
    const size_t since = b.mark();
    b.tap(trois);
    // Frame 2 at the tap and three ticks make 5; the second tap must then go back to 2 rather than
    // play on.
    b.tick(3);
    EXPECT_EQ(page->at("animation").currentFrame(), 5);
    b.tap(trois);
    EXPECT_EQ(page->at("animation").currentFrame(), 2);
    EXPECT_TRUE(trois.visible());
    EXPECT_EQ(b.lines.size(), since) << "nothing sounds, nothing is logged";
}

TEST_F(TaskTouches, AreasTheContentLacksAreLeftOutAndNamed)
{
    // Looked up before any tap: the names are noted while the page opens, under the page's symbol
    // and the area's name.
    const auto& misses = b.stage().misses();
    EXPECT_TRUE(misses.count({"fx_taskPage", "ACTabsente"}));
    EXPECT_TRUE(misses.count({"fx_taskPage", "ACTabsente02"}));
    EXPECT_FALSE(page->absente);
    b.tap(page->at("ACTune"));
    EXPECT_TRUE(page->une) << "the page's other areas still work";
}

}  // namespace
