/*
 * Drives book::SoundSystem by way of a hand-operated audio device and checks which files are
 * loaded, which channel each slot holds, and which listeners run when a voice ends, is stopped by
 * name or is silenced with everything else. A play goes from a catalogue's method to the fake
 * device, which keeps the end callback; the test then fires that callback, or stops the channel,
 * and reads the trace. The fixture joins the device, one recorder for trace and log, and a
 * scheduler that tests advance themselves. Voice ids come from the fake, so a test takes the last
 * one right after the play it means.
 */
#include "sound/sound_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/device.h"
#include "runtime/timer.h"

namespace {

// An audio device the test drives by hand: voices end when the test says so.
class FakeAudio : public platform::Audio {
public:
    std::set<std::string> missing;  // asset paths that fail to load
    // Requested paths in call order, failed ones included; a sound's id is its index here.
    std::vector<std::string> loaded;
    // Voices still sounding, each with the callback for its end. Being in this map is what
    // playing() reports, so every way of ending a voice must erase its entry.
    std::map<VoiceId, std::function<void()>> voices;
    std::map<VoiceId, SoundId> soundOf;
    int stopAllCalls = 0;

    SoundId load(const std::string& path) override
    {
        // The path is recorded before the outcome is decided, so a missing file still uses up an
        // index: with the second of three paths missing, the ids are 0, -1 and 2.
        loaded.push_back(path);
        return missing.count(path) ? -1 : static_cast<SoundId>(loaded.size() - 1);
    }
    double lengthMs(SoundId) const override { return 500; }
    VoiceId play(SoundId sound, std::function<void()> onEnd) override
    {
        voices[m_next] = std::move(onEnd);
        soundOf[m_next] = sound;
        return m_next++;
    }
    // The end callback is dropped without being run, so a stopped voice never reports completion
    // from the device.
    void stop(VoiceId v) override { voices.erase(v); }
    void stopAll() override
    {
        ++stopAllCalls;
        voices.clear();
    }
    bool playing(VoiceId v) const override { return voices.count(v) > 0; }
    // Time has no effect on this device: a voice leaves only through end, stop or stopAll.
    void pump(double) override {}
    // The voice reaches its end.
    void end(VoiceId v)
    {
        auto it = voices.find(v);
        // For a voice that no longer sounds this fails the test and returns, before the iterator
        // is dereferenced.
        ASSERT_NE(it, voices.end());
        // The callback is moved out and the voice erased before the call, so the callback already
        // finds playing() false for this voice and may start or stop voices without disturbing the
        // entry it came from.
        auto fn = std::move(it->second);
        voices.erase(it);
        fn();
    }
    VoiceId lastVoice() const { return m_next - 1; }

private:
    // Ids start at 1 and are not reused, so lastVoice() gives 0 until something has been played.
    VoiceId m_next = 1;
};

// Receives trace and log but keeps them apart, so a test can count trace events by their exact
// text without log lines mixing in.
class Lines : public platform::Trace, public platform::Log {
public:
    std::vector<std::string> events, log;
    void event(const std::string& t) override { events.push_back(t); }
    void line(const std::string& t) override { log.push_back(t); }
    int count(const std::string& t) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), t));
    }
};

// Google Test builds a new fixture for each test, so slots, loaded sounds and trace start empty;
// within one test they accumulate.
class SoundCatalogue : public ::testing::Test {
protected:
    // Spells a cue as the trace does after the verb, for example "soundKelmoV03 intro".
    static std::string name(const book::CueInfo& c)
    {
        return std::string(c.catalogue) + " " + c.id;
    }

    // The sound system below receives pointers to these three members. Members are destroyed in
    // reverse order, so declaring them first lets them outlive it.
    FakeAudio audio;
    Lines lines;
    rt::Scheduler scheduler;
    book::SoundSystem sound{{&audio, &lines, &lines, &scheduler}};
};

TEST_F(SoundCatalogue, HoldsEightyCuesAndTwoInterfaceCues)
{
    EXPECT_EQ(book::soundKelmoV03::cues().size(), 80u);
    EXPECT_EQ(book::soundKelmo::cues().size(), 2u);
    ASSERT_EQ(book::allCues().size(), 82u);
    // Slots are compared by address: looking a cue up by name must lead to the very member that
    // callers of the catalogue read.
    EXPECT_EQ(&sound.slot(*book::findCue("starWin")), &sound.soundKelmoV03.stopstarWin);
    // A cue of the small catalogue is found with the catalogue's name in front, one of the large
    // catalogue by its bare id.
    EXPECT_EQ(&sound.slot(*book::findCue("soundKelmo.onglets")), &sound.soundKelmo.stoponglets);
    EXPECT_EQ(&sound.slot(*book::findCue("persoCredit")), &sound.soundKelmoV03.stopPersoCredit);
    EXPECT_EQ(book::cueInfo(book::Cue::persoCredit).id, std::string("persoCredit"));
    EXPECT_EQ(book::cueInfo(book::Cue::tremperBonus).id, book::soundKelmoV03::cues().back().id);
    EXPECT_EQ(book::findCue("tremperBonus")->file, std::string("BONUS/BONUS03/tremper.mp3"));
    EXPECT_EQ(book::findCue("noSuchCue"), nullptr);
    // The large catalogue does have an intro, so this shows that a prefixed name does not fall
    // back to the other catalogue.
    EXPECT_EQ(book::findCue("soundKelmo.intro"), nullptr);
}

TEST_F(SoundCatalogue, FirstUseCreatesEverySoundOfThatCatalogueOnce)
{
    // One play loads the whole catalogue in its own order, not just the cue asked for. The second
    // play adds nothing, and the other catalogue waits for its own first use: 80 + 2 = 82.
    sound.soundKelmoV03.playintro();
    ASSERT_EQ(audio.loaded.size(), 80u);
    EXPECT_EQ(audio.loaded.front(), "AS/soundAS/MAIN/intro.mp3");
    EXPECT_EQ(audio.loaded.back(), "AS/soundAS/BONUS/BONUS03/tremper.mp3");
    sound.soundKelmoV03.playstarWin();
    EXPECT_EQ(audio.loaded.size(), 80u);
    sound.soundKelmo.playquit();
    ASSERT_EQ(audio.loaded.size(), 82u);
    EXPECT_EQ(audio.loaded[81], "AS/soundAS/MAIN/quit.mp3");
}

TEST_F(SoundCatalogue, EveryCuePlaysIntoItsSlotAndStopsWithoutCompletion)
{
    for (const auto& cue : book::allCues()) {
        SCOPED_TRACE(name(cue));
        sound.play(cue);
        ASSERT_NE(sound.slot(cue), nullptr);
        // Holds the channel itself, so the checks after the stop do not depend on what the slot
        // contains by then.
        const book::ChannelPtr channel = sound.slot(cue);
        EXPECT_TRUE(channel->sounding());
        EXPECT_EQ(sound.soundingChannels(cue), 1);
        const auto voice = audio.lastVoice();
        EXPECT_TRUE(audio.playing(voice));
        bool completed = false;
        channel->addCompleteListener("ecoute", [&] { completed = true; });

        channel->stop();
        EXPECT_FALSE(channel->sounding());
        EXPECT_FALSE(audio.playing(voice));
        EXPECT_EQ(sound.soundingChannels(cue), 0);
        EXPECT_FALSE(completed);
        EXPECT_FALSE(channel->hasCompleteListener("ecoute"));
        // The trace grows through the whole loop, so a count of 1 also shows that no two cues
        // share a traced name. The cue onglets is in both catalogues and is told apart by the
        // catalogue's name.
        EXPECT_EQ(lines.count("play " + name(cue)), 1);
        EXPECT_EQ(lines.count("stop " + name(cue)), 1);
    }
}

TEST_F(SoundCatalogue, OverlappingPlaysKeepTheNewestInTheSlotAndBothComplete)
{
    sound.soundKelmoV03.playcarottePop();
    // Kept here because the next play of the cue replaces the channel in the slot.
    const book::ChannelPtr first = sound.soundKelmoV03.stopcarottePop;
    const auto firstVoice = audio.lastVoice();
    int firstDone = 0, secondDone = 0;
    first->addCompleteListener("ecoute", [&] { ++firstDone; });

    sound.soundKelmoV03.playcarottePop();
    const book::ChannelPtr second = sound.soundKelmoV03.stopcarottePop;
    const auto secondVoice = audio.lastVoice();
    ASSERT_NE(first, second);
    second->addCompleteListener("ecoute", [&] { ++secondDone; });
    EXPECT_EQ(sound.soundingChannels(*book::findCue("carottePop")), 2);

    // The earlier play's listener stays on it; the slot's play completes on its own.
    audio.end(firstVoice);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 0);
    EXPECT_TRUE(second->sounding());
    audio.end(secondVoice);
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(lines.count("end soundKelmoV03 carottePop"), 2);

    // A stop by name reaches only the newest.
    sound.soundKelmoV03.playcarottePop();
    const auto third = audio.lastVoice();
    sound.soundKelmoV03.playcarottePop();
    sound.soundKelmoV03.stopcarottePop->stop();
    EXPECT_TRUE(audio.playing(third));
    // Two plays were started after the earlier pair had ended, and one of them was stopped, which
    // leaves 1.
    EXPECT_EQ(sound.soundingChannels(*book::findCue("carottePop")), 1);
}

TEST_F(SoundCatalogue, CompletionIsDeliveredOnceAndAStopAfterTheEndIsStillTraced)
{
    sound.soundKelmoV03.playkelmoNormal();
    int done = 0;
    sound.soundKelmoV03.stopkelmoNormal->addCompleteListener("ecoutestopkelmoNormal",
                                                              [&] { ++done; });
    // Registering the same name twice adds nothing.
    sound.soundKelmoV03.stopkelmoNormal->addCompleteListener("ecoutestopkelmoNormal",
                                                              [&] { ++done; });
    audio.end(audio.lastVoice());
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(sound.soundKelmoV03.stopkelmoNormal->sounding());
    // The slot still holds the ended channel. Stopping it adds a trace line but must not deliver
    // the completion again.
    sound.soundKelmoV03.stopkelmoNormal->stop();
    EXPECT_EQ(lines.count("stop soundKelmoV03 kelmoNormal"), 1);
    EXPECT_EQ(done, 1);
}

TEST_F(SoundCatalogue, StoppingAllSoundSilencesBothCataloguesAndReleasesListeners)
{
    // Stands for a page that the listeners keep alive. Each listener gets a share of it, and the
    // weak pointer tells when the last share is gone.
    auto page = std::make_shared<int>(0);
    std::weak_ptr<int> pageGone = page;
    int calls = 0;
    sound.soundKelmoV03.playintro();
    sound.soundKelmoV03.stopintro->addCompleteListener(
        "ecoute", [&] { ++calls; }, page);
    sound.soundKelmo.playonglets();
    sound.soundKelmo.stoponglets->addCompleteListener(
        "ecoute", [&] { ++calls; }, page);
    // From here on only the listeners own the page, so it expires exactly when both have been
    // released.
    page.reset();
    EXPECT_FALSE(pageGone.expired());

    sound.stopAll();
    EXPECT_EQ(audio.stopAllCalls, 1);
    EXPECT_FALSE(sound.soundKelmoV03.stopintro->sounding());
    EXPECT_FALSE(sound.soundKelmo.stoponglets->sounding());
    EXPECT_TRUE(pageGone.expired());
    EXPECT_EQ(lines.count("stopall"), 1);
    // A stop of all sound is not a stop by name.
    EXPECT_EQ(lines.count("stop soundKelmoV03 intro"), 0);
    // Moves time well past the stop, so a completion still waiting in the scheduler would show up
    // in calls.
    scheduler.advanceTo(10000);
    EXPECT_EQ(calls, 0);
}

// The cut listeners run only when the stopping of all sound silences a channel that still
// plays, after every channel is silent, and once; every other end releases them unheard.
TEST_F(SoundCatalogue, CutListenersHearOnlyTheStoppingOfAllSound)
{
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the device and the
        // sound system are passed in as arguments.
        void (*end)(FakeAudio&, book::SoundSystem&);
        int completions, cuts;
    };
    const Case cases[] = {
        {"played to its end", [](FakeAudio& a, book::SoundSystem&) { a.end(a.lastVoice()); }, 1, 0},
        {"stopped by name", [](FakeAudio&, book::SoundSystem& s) { s.soundKelmoV03.stopintro->stop(); }, 0,
         0},
        {"all sound stopped", [](FakeAudio&, book::SoundSystem& s) { s.stopAll(); }, 0, 1},
        {"ended, then all sound stopped",
         [](FakeAudio& a, book::SoundSystem& s) {
             a.end(a.lastVoice());
             s.stopAll();
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto keep = std::make_shared<int>(0);
        std::weak_ptr<int> kept = keep;
        int completions = 0, cuts = 0;
        bool othersSilent = false;
        // A channel of the other catalogue sounds alongside, so the cut listener can see whether
        // it is already silent when it is called.
        sound.soundKelmo.playonglets();
        const book::ChannelPtr channel = sound.soundKelmoV03.playintro();
        // Both kinds of listener are registered under one name, and neither may displace the
        // other.
        channel->addCompleteListener("ecoute", [&] { ++completions; }, keep);
        channel->addCutListener(
            "ecoute",
            [&] {
                ++cuts;
                othersSilent = !sound.soundKelmo.stoponglets->sounding();
            },
            keep);
        keep.reset();
        c.end(audio, sound);
        // This second stop follows every case. It must not cut a channel that has already ended or
        // been stopped, nor cut one twice: after "all sound stopped" the count stays at 1.
        sound.stopAll();
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(cuts, c.cuts);
        // Only the cut listener sets othersSilent, so the flag means nothing in the cases without
        // a cut.
        if (cuts) {
            EXPECT_TRUE(othersSilent);
        }
        EXPECT_TRUE(kept.expired()) << "both kinds of listener are released";
        EXPECT_FALSE(channel->hasCutListener("ecoute"));
    }
}

TEST_F(SoundCatalogue, TheTwoCataloguesHaveIndependentSlotsForTheSameFile)
{
    sound.soundKelmo.playonglets();
    sound.soundKelmoV03.playonglets();
    ASSERT_NE(sound.soundKelmo.stoponglets, nullptr);
    ASSERT_NE(sound.soundKelmoV03.stoponglets, nullptr);
    EXPECT_NE(sound.soundKelmo.stoponglets, sound.soundKelmoV03.stoponglets);
    // Same file, two sounds: the second catalogue loaded first, then the main one in its order.
    ASSERT_EQ(audio.loaded.size(), 82u);
    EXPECT_EQ(audio.loaded[0], "AS/soundAS/MAIN/onglets.mp3");
    // The small catalogue takes indexes 0 and 1, so index 4 is the third sound of the large one.
    EXPECT_EQ(audio.loaded[2 + 2], audio.loaded[0]);
    sound.soundKelmo.stoponglets->stop();
    EXPECT_TRUE(sound.soundKelmoV03.stoponglets->sounding());
    EXPECT_EQ(lines.count("stop soundKelmo onglets"), 1);
}

TEST_F(SoundCatalogue, AMissingFileIsSilentButItsChannelCompletesAtTheNextTick)
{
    audio.missing.insert("AS/soundAS/MAIN/starWin.mp3");
    scheduler.advanceTo(1230);
    const size_t voicesBefore = audio.voices.size();
    sound.soundKelmoV03.playstarWin();
    ASSERT_NE(sound.soundKelmoV03.stopstarWin, nullptr);
    EXPECT_EQ(audio.voices.size(), voicesBefore);
    // The remaining files load, so the one missing file accounts for the single log line.
    EXPECT_EQ(lines.log.size(), 1u);
    int done = 0;
    // Adding the listener after the play is early enough, because the completion of a missing
    // sound is left to the scheduler: played at 1230, it is absent at 1239 and delivered at 1240.
    sound.soundKelmoV03.stopstarWin->addCompleteListener("ecoute", [&] { ++done; });
    scheduler.advanceTo(1239);
    EXPECT_EQ(done, 0);
    scheduler.advanceTo(1240);
    EXPECT_EQ(done, 1);

    // Stopped before that tick, it completes never.
    sound.soundKelmoV03.playstarWin();
    sound.soundKelmoV03.stopstarWin->addCompleteListener("ecoute", [&] { ++done; });
    sound.soundKelmoV03.stopstarWin->stop();
    scheduler.advanceTo(2000);
    EXPECT_EQ(done, 1);
}

TEST_F(SoundCatalogue, WithoutAnyAudioDeviceEveryPlayStillCompletes)
{
    book::SoundSystem silent({nullptr, &lines, &lines, &scheduler});
    int done = 0;
    silent.soundKelmoV03.playintro()->addCompleteListener("ecoute", [&] { ++done; });
    scheduler.advanceTo(20);
    EXPECT_EQ(done, 1);
}

// Two books in one process: each has its own slots and channels, and stopping one's sound or
// ending it leaves the other's playing.
TEST_F(SoundCatalogue, TwoSystemsKeepTheirOwnSlotsAndChannels)
{
    FakeAudio otherAudio;
    // Held by pointer so the test can destroy it midway. It shares only the scheduler with the
    // fixture's system; its null trace and log keep its plays out of lines.
    auto other = std::make_unique<book::SoundSystem>(
        book::SoundSystem::Output{&otherAudio, nullptr, nullptr, &scheduler});
    const book::ChannelPtr mine = sound.play(book::Cue::intro);
    const book::ChannelPtr theirs = other->play(book::Cue::intro);
    EXPECT_EQ(sound.soundKelmoV03.stopintro, mine);
    EXPECT_EQ(other->soundKelmoV03.stopintro, theirs);
    EXPECT_EQ(sound.soundingChannels(book::cueInfo(book::Cue::intro)), 1);

    other->stopAll();
    EXPECT_TRUE(mine->sounding());
    EXPECT_FALSE(theirs->sounding());

    // A channel held past its system's end is silent and reaches no device.
    const book::ChannelPtr held = other->play(book::Cue::starWin);
    other.reset();
    EXPECT_FALSE(held->sounding());
    held->stop();
    EXPECT_TRUE(mine->sounding());
    // The one voice left on the first device is the one behind mine.
    EXPECT_EQ(audio.voices.size(), 1u);
}

}  // namespace
