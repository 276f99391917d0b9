// The two-state picture of a switch on a fixture page: each clip takes the look of the state it
// is put in, whatever it looked like before, and a clip the page lacks is left out and noted.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/stage.h"
#include "stories/framework/two_states.h"

namespace {

using stories::ShownIn;
using stories::StateLook;

// "absent" is not on the page: its row is left out, and the rows after it still apply.
constexpr std::array<StateLook, 5> kTable{{
    {"bouton", 1, 2},
    {"flamme", 0, 0, ShownIn::On},
    {"froid", 3, 0, ShownIn::Off},
    {"absent", 2, 2, ShownIn::On},
    {"toujours", 0, 3},
}};

// The look of the four clips on the page: frame and visibility each.
struct Looks {
    int bouton, flamme, froid, toujours;
    bool flammeSeen, froidSeen;
};

struct Step {
    bool on;
    Looks after;
};

// From a picture in neither state (every clip on frame 2, flamme hidden, froid shown): on, off,
// off again, on again. A clip whose row leaves its frame alone keeps the frame it was given.
const std::vector<Step> kSteps = {
    {true, {2, 2, 2, 3, true, false}},
    {false, {1, 2, 3, 3, false, true}},
    {false, {1, 2, 3, 3, false, true}},
    {true, {2, 2, 3, 3, true, false}},
};

class TwoStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::SymbolDef three;
        three.name = "fx_three";
        three.frameCount = 3;
        three.stops = {1, 2, 3};
        stage.library().add(three);
        rt::SymbolDef def;
        def.name = "fx_switchPage";
        for (const char* name : {"bouton", "flamme", "froid", "toujours"}) {
            rt::Placement p;
            p.name = name;
            p.symbol = "fx_three";
            def.children.push_back(p);
        }
        stage.library().add(def);
        page = stage.create("fx_switchPage");
        ASSERT_TRUE(page);
        stage.root().addChild(page);
    }

    Looks looks()
    {
        return {page->at("bouton").currentFrame(), page->at("flamme").currentFrame(),
                page->at("froid").currentFrame(),  page->at("toujours").currentFrame(),
                page->at("flamme").visible(),      page->at("froid").visible()};
    }

    rt::Stage stage;
    rt::ClipPtr page;
};

TEST_F(TwoStates, EachStateGivesItsWholeLookWhateverCameBefore)
{
    for (const char* name : {"bouton", "flamme", "froid", "toujours"})
        page->at(name).gotoAndStop(2);
    page->at("flamme").setVisible(false);

    for (size_t k = 0; k < kSteps.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1) + (kSteps[k].on ? " on" : " off"));
        stories::showState(*page, kTable, kSteps[k].on);
        const Looks got = looks(), want = kSteps[k].after;
        EXPECT_EQ(got.bouton, want.bouton);
        EXPECT_EQ(got.flamme, want.flamme);
        EXPECT_EQ(got.froid, want.froid);
        EXPECT_EQ(got.toujours, want.toujours);
        EXPECT_EQ(got.flammeSeen, want.flammeSeen);
        EXPECT_EQ(got.froidSeen, want.froidSeen);
    }
    bool noted = false;
    for (const auto& miss : stage.misses()) noted = noted || miss.name == "absent";
    EXPECT_TRUE(noted) << "the missing clip is recorded";
}

}  // namespace
