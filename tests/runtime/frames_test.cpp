/*
 * Checks how a clip moves along its timeline: which frame a jump, step, play or stop lands on,
 * whether it plays afterwards, and when the frame's script and text take effect. The fixture puts
 * a ten-frame "walk" clip with three labels on stage and records the frame scripts it runs in log.
 * Tests drive that clip directly, without ticking the stage, so each frame change comes from the
 * call under test. Cases needing stops, text or a late first label define a symbol of their own.
 */
#include <functional>

#include "runtime_fixture.h"

namespace rt::test {
namespace {

class FramesTest : public RuntimeTest {
protected:
    ClipPtr clip;
    void SetUp() override
    {
        SymbolDef d = symbol("walk", 10);
        d.labels = {{1, "start"}, {5, "middle"}, {8, "end"}};
        add(d);
        // Has to come before show, so that the stage builds a Recorder for "walk" when it creates
        // the clip.
        record({"walk"});
        clip = show("walk");
        // Drops whatever showing the clip recorded; the tests below compare the log exactly.
        log.clear();
    }
};

struct FrameOpCase {
    const char* what;
    int from;
    std::function<void(Clip&)> op;
    int frame;
    bool playing;
};

TEST_F(FramesTest, OperationsLandOnTheirFrameAndPlayState)
{
    const FrameOpCase cases[] = {
        {"gotoAndStop frame", 1, [](Clip& c) { c.gotoAndStop(4); }, 4, false},
        {"gotoAndPlay frame", 1, [](Clip& c) { c.gotoAndPlay(4); }, 4, true},
        {"gotoAndStop label", 1, [](Clip& c) { c.gotoAndStop("middle"); }, 5, false},
        {"gotoAndPlay label", 1, [](Clip& c) { c.gotoAndPlay("end"); }, 8, true},
        {"past the end clamps", 1, [](Clip& c) { c.gotoAndStop(42); }, 10, false},
        {"before the start clamps", 5, [](Clip& c) { c.gotoAndStop(-3); }, 1, false},
        {"unknown label stays", 3, [](Clip& c) { c.gotoAndPlay("nowhere"); }, 3, false},
        {"nextFrame steps and stops", 3, [](Clip& c) { c.nextFrame(); }, 4, false},
        {"nextFrame stays on the last", 10, [](Clip& c) { c.nextFrame(); }, 10, false},
        {"prevFrame steps and stops", 3, [](Clip& c) { c.prevFrame(); }, 2, false},
        {"prevFrame stays on frame 1", 1, [](Clip& c) { c.prevFrame(); }, 1, false},
        {"play keeps the frame", 6, [](Clip& c) { c.play(); }, 6, true},
        {"stop keeps the frame", 6, [](Clip& c) { c.stop(); }, 6, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // The cases share one clip, so this resets both frame and play state. A case that expects
        // playing can only get it from its own op, and the unknown label case shows that a failed
        // gotoAndPlay does not start a stopped clip.
        clip->gotoAndStop(tc.from);
        tc.op(*clip);
        EXPECT_EQ(clip->currentFrame(), tc.frame);
        EXPECT_EQ(clip->isPlaying(), tc.playing);
    }
}

TEST_F(FramesTest, UnknownLabelIsRecordedAsAMiss)
{
    clip->gotoAndStop("nowhere");
    // A missing label is filed under the symbol's name, with "#" in front of the label.
    EXPECT_EQ(stage.misses().count({"walk", "#nowhere"}), 1u);
}

TEST_F(FramesTest, CurrentLabelFallsBackToTheNearestEarlierLabel)
{
    const std::pair<int, const char*> cases[] = {{1, "start"},  {4, "start"}, {5, "middle"},
                                                 {7, "middle"}, {8, "end"},   {10, "end"}};
    for (auto [frame, label] : cases) {
        clip->gotoAndStop(frame);
        EXPECT_EQ(clip->currentLabel(), label) << "frame " << frame;
    }
    // The first label here is on frame 3, so frame 2 has nothing earlier to fall back to and gives
    // an empty string. Frames count from 1, which leaves 0 free to mean "no such label".
    SymbolDef late = symbol("late", 4);
    late.labels = {{3, "here"}};
    add(late);
    ClipPtr c = show("late");
    c->gotoAndStop(2);
    EXPECT_EQ(c->currentLabel(), "");
    EXPECT_EQ(c->frameOfLabel("here"), 3);
    EXPECT_EQ(c->frameOfLabel("absent"), 0);
}

TEST_F(FramesTest, AJumpRunsTheTargetScriptAtOnceEvenHiddenOrOnTheSameFrame)
{
    clip->setVisible(false);
    clip->gotoAndPlay(5);
    EXPECT_EQ(log, (std::vector<std::string>{"walk@5"}));
    clip->gotoAndStop(5);
    clip->gotoAndStop("middle");
    EXPECT_EQ(log, (std::vector<std::string>{"walk@5", "walk@5", "walk@5"}));
    // Steps to 6 and back to 5, and both arrivals run their scripts: three jumps plus two steps
    // make five entries.
    clip->nextFrame();
    clip->prevFrame();
    EXPECT_EQ(log.back(), "walk@5");
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(FramesTest, AScriptThatPlaysOnAContentStopFrameKeepsPlaying)
{
    struct Restart : Clip {
        void frameScript(int f) override
        {
            if (f == 2) play();
        }
    };
    SymbolDef d = symbol("restart", 3);
    // Frame 2 is a content stop and also has a script that calls play(). If the stop were applied
    // after the script, the clip would end up stopped.
    d.stops = {1, 2};
    add(d);
    stage.bind<Restart>("restart");
    ClipPtr c = show("restart");
    EXPECT_FALSE(c->isPlaying()) << "frame 1 is a content stop";
    c->gotoAndPlay(2);
    EXPECT_TRUE(c->isPlaying()) << "content stop first, then the script";
}

TEST_F(FramesTest, TextShowsItsFrameStringUnlessBehaviourSetsOne)
{
    SymbolDef d = symbol("title", 3);
    d.art.text = TextArt{};
    // Two strings for three frames: frame 3 has none of its own and keeps showing "two".
    d.art.text->frames = {"one", "two"};
    add(d);
    ClipPtr t = show("title");
    t->stop();
    const std::pair<int, const char*> cases[] = {{1, "one"}, {2, "two"}, {3, "two"}};
    for (auto [frame, text] : cases) {
        t->gotoAndStop(frame);
        EXPECT_EQ(t->text(), text) << "frame " << frame;
    }
    t->setText("mine");
    // Frame 1 would bring back "one" if a frame change could override text set by code.
    t->gotoAndStop(1);
    EXPECT_EQ(t->text(), "mine");
}

}  // namespace
}  // namespace rt::test
