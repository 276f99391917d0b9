/*
 * Starts each sound clip class from frame 2 or from a label and compares the cues it sounds, the
 * frames they fall on and the frame it rests on with a single table. Most tests build the symbols
 * from bare frame counts and labels, with a sound system that has no audio device; the last one
 * repeats the table on the book's own symbols. Both ways share one playing loop, which gets the
 * cues through a callback because one side reads a recorder and the other the session's trace.
 * Cues are thus observed as trace lines and paired with the clip's current frame.
 */
#include "sound/sound_cue_clip.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "runtime/stage.h"
#include "book/context.h"
#include "shell_fixture.h"
#include "sound/sound_catalogue.h"

namespace {

// Keeps only the plays of the large catalogue, cut down to the cue: "play soundKelmoV03 ballon" is
// stored as "ballon". Other events, such as stops and ends, are dropped.
class Cues : public platform::Trace {
public:
    std::vector<std::string> played;
    void event(const std::string& t) override
    {
        const std::string prefix = "play soundKelmoV03 ";
        if (t.starts_with(prefix)) played.push_back(t.substr(prefix.size()));
    }
};

using Heard = std::vector<std::pair<int, std::string>>;  // (clip frame, cue)

// One way of starting a class and what must follow. A class with several starts has several
// entries, since the start decides both the cues and the resting frame.
struct CueClipCase {
    const char* symbol;
    int frames;
    std::map<std::string, int> labels;
    std::string start;  // "2" or a label
    Heard heard;
    // The frame shown once the clip has stopped; 1 is also where a newly placed clip waits.
    int restsOn;
};

// What each class sounds, by frame, and where it rests, as the family is meant to behave.
const std::vector<CueClipCase> kFamily = {
    {"ACTballon01Page01_85", 20, {}, "2", {{2, "ballon"}}, 1},
    {"ballonPage02_108", 45, {{"ballonTirer", 10}}, "ballonTirer", {{17, "ballonBouge"}}, 40},
    {"ballonPage02_108", 45, {{"ballonTirer", 10}}, "2", {{17, "ballonBouge"}}, 40},
    {"ballonPage03_119",
     131,
     {},
     "2",
     {{2, "feuillage"},
      {31, "ballonChute"},
      {54, "ballonChute"},
      {74, "ballonChute"},
      {78, "feuillageChute"},
      {88, "ballonChute"},
      {98, "ballonChute"}},
     131},
    {"renardPage03_220",
     85,
     {{"sortCache", 2}, {"rentreCache", 50}},
     "sortCache",
     {{15, "renardRire"}},
     43},
    {"renardPage03_220", 85, {{"sortCache", 2}, {"rentreCache", 50}}, "rentreCache", {}, 85},
    {"renardPage03_220",
     85,
     {{"sortCache", 2}, {"rentreCache", 50}},
     "2",
     {{15, "renardRire"}},
     43},
    {"ACTkelmo01Page04_237", 20, {}, "2", {{2, "kelmoRire"}}, 1},
    {"carotteTerre01_266", 20, {}, "2", {{2, "carottePop"}}, 1},
    {"ACTcochon01Page03_335", 20, {}, "2", {{2, "cochonMecontent"}}, 1},
    {"legumePage02_407", 61, {}, "2", {{51, "tremper"}}, 61},
    {"touille_434", 20, {}, "2", {{2, "touiller"}}, 1},
    {"ACTbol01Page02_506", 10, {}, "2", {{2, "tremper"}}, 1},
    {"cochonPage03_525", 29, {{"rireCochon", 15}}, "2", {{2, "cochonRire"}}, 29},
    {"cochonPage03_525", 29, {{"rireCochon", 15}}, "rireCochon", {}, 29},
    {"lapinPage03_526", 29, {{"rireLapin", 15}}, "2", {{2, "lapinRire"}}, 29},
    {"lapinPage03_526", 29, {{"rireLapin", 15}}, "rireLapin", {}, 29},
    {"kelmoPage04_546", 30, {}, "2", {{2, "kelmoRote"}}, 24},
    {"cochonPage04_548", 30, {}, "2", {{2, "cochonRote"}}, 26},
    {"lapinPage04_549", 60, {}, "2", {{35, "lapinPete"}}, 57},
    {"SONreset_612", 10, {}, "2", {{2, "resetBonus"}}, 1},
    {"SONtremper_613", 10, {}, "2", {{2, "tremperBonus"}}, 1},
    {"SONpeindre_614", 10, {}, "2", {{2, "peindre"}}, 1},
    {"SONgo05_615", 10, {}, "2", {{2, "bouton02Bonus"}}, 1},
    {"SONgo01_616", 10, {}, "2", {{2, "bouton01Bonus"}}, 1},
    {"SONgo03_617", 10, {}, "2", {{2, "bouton03Bonus"}}, 1},
    {"SONgo02_618", 10, {}, "2", {{2, "bouton02Bonus"}}, 1},
    {"SONgo04_619", 10, {}, "2", {{2, "bouton01Bonus"}}, 1},
    {"SONgo06_620", 10, {}, "2", {{2, "bouton03Bonus"}}, 1},
};

// Starts the clip from frame 2 or a label and plays it on until it rests, noting each cue with
// the frame it sounded on; `played` gives the cues played so far, oldest first.
Heard playAndListen(rt::Stage& stage, rt::Clip& clip, const std::string& from,
                    const std::function<std::vector<std::string>()>& played)
{
    Heard heard;
    // Cues from an earlier play may still be in the list, so counting begins after them.
    const size_t before = played().size();
    // Pairs each cue not yet noted with the frame the clip shows now. The next one is at before +
    // heard.size(): with 1 earlier cue and 2 noted, the loop begins at index 3. It must therefore
    // run after every tick, or a cue would be given a later frame.
    auto note = [&] {
        const auto cues = played();
        for (size_t k = before + heard.size(); k < cues.size(); ++k)
            heard.emplace_back(clip.currentFrame(), cues[k]);
    };
    if (from == "2")
        clip.gotoAndPlay(2);
    else
        clip.gotoAndPlay(from);
    // The cue on the starting frame sounds during gotoAndPlay itself, so it has to be noted before
    // the first tick moves the clip on.
    note();
    // The limit keeps a clip that never rests from looping for ever: 20 frames allow at most 25
    // ticks.
    for (int k = 0; k < clip.totalFrames() + 5 && clip.isPlaying(); ++k) {
        stage.tick();
        note();
    }
    return heard;
}

class SoundCueClips : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.trace = &cues;
        // With no audio device, the trace alone tells what was played. The scheduler is the
        // stage's own.
        sound = std::make_unique<book::SoundSystem>(
            book::SoundSystem::Output{nullptr, &cues, nullptr, &stage.scheduler()});
        context = std::make_unique<book::Context>(device, stage, *sound);
        // Done before any test creates a clip, so that place() gets clips of the registered
        // classes.
        book::registerSoundClips(stage);
    }

    // A clip of the class drawn with the given frames and labels, on the stage.
    rt::ClipPtr place(const CueClipCase& c)
    {
        rt::SymbolDef def;
        def.name = c.symbol;
        def.frameCount = c.frames;
        // The table goes from label to frame and the symbol from frame to label, so each pair is
        // turned round. Two labels on one frame would leave only the alphabetically later one.
        for (const auto& [label, frame] : c.labels) def.labels[frame] = label;
        stage.library().add(def);
        auto clip = stage.create(c.symbol);
        // A null clip is returned as it is, for the caller's assertion to report.
        if (clip) stage.root().addChild(clip);
        return clip;
    }

    Heard playAndListen(rt::Clip& clip, const std::string& from)
    {
        // The leading :: is needed: inside the class this member hides the free function of the
        // same name, and the call with four arguments would not compile.
        return ::playAndListen(stage, clip, from, [this] { return cues.played; });
    }

    // Declared ahead of the sound system and the context, which refer to the members above them,
    // so that the stage, recorder and device are destroyed after both.
    rt::Stage stage;
    Cues cues;
    platform::Device device;
    std::unique_ptr<book::SoundSystem> sound;
    std::unique_ptr<book::Context> context;
};

TEST_F(SoundCueClips, EachClassSoundsItsCuesOnItsFramesAndRestsWhereItShould)
{
    for (const auto& c : kFamily) {
        SCOPED_TRACE(std::string(c.symbol) + " from " + c.start);
        cues.played.clear();
        auto clip = place(c);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->currentFrame(), 1);
        EXPECT_FALSE(clip->isPlaying());
        // A tick without a start must leave the clip silent, which shows that it waits to be
        // started.
        stage.tick();
        EXPECT_TRUE(cues.played.empty());

        EXPECT_EQ(playAndListen(*clip, c.start), c.heard);
        EXPECT_FALSE(clip->isPlaying());
        EXPECT_EQ(clip->currentFrame(), c.restsOn);
        // At rest it stays there.
        stage.tick();
        stage.tick();
        EXPECT_EQ(clip->currentFrame(), c.restsOn);
        // Taken off the stage so that it plays no part in the next case.
        stage.root().removeChild(clip);
    }
}

TEST_F(SoundCueClips, EachClassRestartedFromFrameTwoSoundsItsWholeSequenceAgain)
{
    for (const auto& c : kFamily) {
        if (c.start != "2") continue;
        // At once (two starts in one tick) and halfway through its animation.
        for (const int after : {0, c.frames / 2}) {
            SCOPED_TRACE(std::string(c.symbol) + " restarted after " + std::to_string(after));
            auto clip = place(c);
            ASSERT_NE(clip, nullptr);
            clip->gotoAndPlay(2);
            for (int k = 0; k < after; ++k) stage.tick();
            // The first start's cues are still in the recorder but are not compared, since the
            // loop counts from its own start. For example, legumePage02_407 is restarted on frame
            // 2 + 30 = 32, before its cue on 51, and must then sound that cue exactly once.
            EXPECT_EQ(playAndListen(*clip, "2"), c.heard);
            EXPECT_EQ(clip->currentFrame(), c.restsOn);
            stage.root().removeChild(clip);
        }
    }
}

TEST_F(SoundCueClips, ARestartFromFrameTwoSoundsAgainOverTheEarlierPlayAlsoWhenHidden)
{
    // The list of heard cues is left empty because this test reads the recorder directly.
    const CueClipCase carotte{"carotteTerre01_266", 20, {}, "2", {}, 1};
    auto clip = place(carotte);
    ASSERT_NE(clip, nullptr);
    clip->setVisible(false);
    clip->gotoAndPlay(2);
    for (int k = 0; k < 4; ++k) stage.tick();
    // Frame 2 plus 4 ticks: being hidden does not hold the clip back.
    EXPECT_EQ(clip->currentFrame(), 6);
    clip->gotoAndPlay(2);
    // No tick follows the restart, so the second cue must have come from gotoAndPlay itself.
    EXPECT_EQ(cues.played, (std::vector<std::string>{"carottePop", "carottePop"}));
    // The restart opens a second channel and leaves the first one sounding.
    EXPECT_EQ(sound->soundingChannels(*book::findCue("carottePop")), 2);
}

TEST_F(SoundCueClips, ADiscardedClipNeverSoundsItsLaterCues)
{
    const CueClipCase lapin{"lapinPage04_549", 60, {}, "2", {}, 57};
    auto clip = place(lapin);
    ASSERT_NE(clip, nullptr);
    clip->gotoAndPlay(2);
    // 20 ticks bring the clip to frame 22, short of its cue on 35. The 60 ticks after the removal
    // would carry it past that frame if it still advanced.
    for (int k = 0; k < 20; ++k) stage.tick();
    stage.root().removeChild(clip);
    for (int k = 0; k < 60; ++k) stage.tick();
    EXPECT_TRUE(cues.played.empty());
}

// The same family on the book's own content: each class drawn with its frames, and with its
// labels where the page's set-up expects them.
TEST(SoundCueClipContent, TheBooksClipsSoundAndRestAsTheFamilyDoes)
{
    shelltest::HeadlessBook b;
    ASSERT_TRUE(b.started());
    b.tick();
    // The logo stays put, so that only the clips under test sound.
    b.find("logoClip")->stop();
    for (const auto& c : kFamily) {
        SCOPED_TRACE(std::string(c.symbol) + " from " + c.start);
        const rt::ClipPtr clip = b.stage().create(c.symbol);
        ASSERT_NE(clip, nullptr);
        b.stage().root().addChild(clip);
        if (c.start != "2") {
            // Checked before playing, so a label absent from the content is reported as such and
            // not as a missing cue.
            ASSERT_GT(clip->frameOfLabel(c.start), 0);
        }
        // The trace covers the whole session, so this case reads only the entries added from here
        // on.
        const size_t since = b.mark();
        const std::string prefix = "play soundKelmoV03 ";
        b.setEntryFilter(prefix);
        const Heard heard = playAndListen(b.stage(), *clip, c.start, [&] {
            auto lines = b.entriesSince(since);
            // The filter has already left only lines with this prefix, so cutting its length off
            // gives the bare cue names the table uses.
            for (auto& l : lines) l.erase(0, prefix.size());
            return lines;
        });
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(clip->currentFrame(), c.restsOn);
        b.stage().root().removeChild(clip);
    }
}

}  // namespace
