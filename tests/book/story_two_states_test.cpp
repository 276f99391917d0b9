// The two-state picture of a switch on a fixture page: each clip takes the look of the state it
// is put in, whatever it looked like before, and a clip the page lacks is left out and noted.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "runtime/scene_file.h"
#include "runtime/stage.h"
#include "stories/framework/two_states.h"

namespace {

constexpr std::string_view kFixture = R"({"symbols": {
  "fx_switchPage": {"frames": 1, "stops": [1], "children": [
    {"name": "bouton", "symbol": "fx_three"},
    {"name": "flamme", "symbol": "fx_three"},
    {"name": "froid", "symbol": "fx_three"},
    {"name": "toujours", "symbol": "fx_three"}]},
  "fx_three": {"frames": 3, "stops": [1, 2, 3]}
}})";

using stories::ShownIn;
using stories::StateLook;

constexpr std::array<StateLook, 5> kTable{{
    {"bouton", 1, 2},
    {"flamme", 0, 0, ShownIn::On},
    {"froid", 3, 0, ShownIn::Off},
    {"absent", 2, 2, ShownIn::On},
    {"toujours", 0, 3},
}};

struct Look {
    const char* clip;
    int frame;
    bool visible;
};

class TwoStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::SceneError err;
        auto lib = rt::parseSceneFile(kFixture, "fixture.json", err,
                                      [](const std::string&) { return std::nullopt; });
        ASSERT_TRUE(lib) << err.describe();
        stage.library().merge(*lib);
        page = stage.create("fx_switchPage");
        ASSERT_TRUE(page);
        stage.root().addChild(page);
    }

    void expectLooks(std::initializer_list<Look> looks)
    {
        for (const Look& l : looks) {
            SCOPED_TRACE(l.clip);
            EXPECT_EQ(page->at(l.clip).currentFrame(), l.frame);
            EXPECT_EQ(page->at(l.clip).visible(), l.visible);
        }
    }

    rt::Stage stage;
    rt::ClipPtr page;
};

TEST_F(TwoStates, EachStateGivesItsWholeLookWhateverCameBefore)
{
    // A picture in neither state: every clip on frame 2, flamme hidden, froid shown.
    for (const char* name : {"bouton", "flamme", "froid", "toujours"})
        page->at(name).gotoAndStop(2);
    page->at("flamme").setVisible(false);

    stories::showState(*page, kTable, true);
    expectLooks(
        {{"bouton", 2, true}, {"flamme", 2, true}, {"froid", 2, false}, {"toujours", 3, true}});

    stories::showState(*page, kTable, false);
    expectLooks(
        {{"bouton", 1, true}, {"flamme", 2, false}, {"froid", 3, true}, {"toujours", 3, true}});

    // The same state twice changes nothing more.
    stories::showState(*page, kTable, false);
    expectLooks(
        {{"bouton", 1, true}, {"flamme", 2, false}, {"froid", 3, true}, {"toujours", 3, true}});

    stories::showState(*page, kTable, true);
    expectLooks(
        {{"bouton", 2, true}, {"flamme", 2, true}, {"froid", 3, false}, {"toujours", 3, true}});
}

TEST_F(TwoStates, AClipThePageLacksIsLeftOutAndNoted)
{
    stories::showState(*page, kTable, true);
    EXPECT_EQ(page->at("toujours").currentFrame(), 3)
        << "the rows after the missing clip still apply";
    bool noted = false;
    for (const auto& miss : stage.misses()) noted = noted || miss.name == "absent";
    EXPECT_TRUE(noted);
}

}  // namespace
