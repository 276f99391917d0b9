#pragma once

// The book's two sound catalogues, one pair per book, reached through its sound system:
//   sound.soundKelmoV03.playkelmoNormal();          // plays, fills the slot, returns the channel
//   sound.soundKelmoV03.stopkelmoNormal->stop();    // the channel of the latest play
//   sound.play(Cue::kelmoNormal)->addCompleteListener("ecoutestopkelmoNormal", fn, keep);
// A slot is null until its cue's first play; after a play it always holds a channel, also when
// the file is missing (that channel completes at the next tick). Tables name cues of the main
// catalogue by `Cue`, so a cue that does not exist does not compile; scripts name them by string.

#include <memory>
#include <string>
#include <vector>

#include "sound/channel.h"
#include "sound/cues_v03.def"

namespace platform {
class Audio;
class Trace;
class Log;
}  // namespace platform
namespace rt {
class Scheduler;
}

// The second catalogue: the interface sounds the menus and the shell play.
#define KELMO_SECOND_CUES(KELMO_DECLARE_CUE)                \
    KELMO_DECLARE_CUE(onglets, onglets, "MAIN/onglets.mp3") \
    KELMO_DECLARE_CUE(quit, quit, "MAIN/quit.mp3")

namespace book {

// A cue of the main catalogue.
enum class Cue {
#define KELMO_CUE_ENUM(id, member, file) id,
    KELMO_V03_CUES(KELMO_CUE_ENUM)
#undef KELMO_CUE_ENUM
};

// What the automation and the tests need to know of a cue.
struct CueInfo {
    const char* catalogue;  // "soundKelmoV03" or "soundKelmo"
    const char* id;         // the cue's identifier
    const char* file;       // below AS/soundAS/
    int index;              // position in its catalogue
    bool second;            // of the second catalogue
};

class SoundSystem;
class CueChannel;

#define KELMO_DECLARE_MEMBERS(id, member, file) \
    ChannelPtr play##member();                  \
    ChannelPtr stop##member;

// The main catalogue: a play operation and the slot of its latest channel per cue.
class soundKelmoV03 {
public:
    KELMO_V03_CUES(KELMO_DECLARE_MEMBERS)
    static const std::vector<CueInfo>& cues();
    ChannelPtr& slot(int index);

private:
    friend class SoundSystem;
    explicit soundKelmoV03(SoundSystem& sound) : m_sound(&sound) {}
    SoundSystem* m_sound;
};

// The second catalogue.
class soundKelmo {
public:
    KELMO_SECOND_CUES(KELMO_DECLARE_MEMBERS)
    static const std::vector<CueInfo>& cues();
    ChannelPtr& slot(int index);

private:
    friend class SoundSystem;
    explicit soundKelmo(SoundSystem& sound) : m_sound(&sound) {}
    SoundSystem* m_sound;
};

#undef KELMO_DECLARE_MEMBERS

// One book's sound: both catalogues, the device they play through and the channels that may
// still sound. Made with the book; when it goes, every channel is silenced unheard.
class SoundSystem {
public:
    // Where the catalogues play; any of them may be null (no audio: plays complete silently).
    struct Output {
        platform::Audio* audio = nullptr;
        platform::Trace* trace = nullptr;
        platform::Log* log = nullptr;
        rt::Scheduler* scheduler = nullptr;
    };

    explicit SoundSystem(Output output);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    book::soundKelmoV03 soundKelmoV03{*this};
    book::soundKelmo soundKelmo{*this};

    // Plays a cue: fills its slot and returns the new channel.
    ChannelPtr play(Cue cue);
    ChannelPtr play(const CueInfo& cue);
    // The slot of a cue's latest channel.
    ChannelPtr& slot(const CueInfo& cue);
    // Silences every channel of both catalogues; no completion is delivered for any, but the
    // cut listeners of every channel it silenced run, once all are silent.
    void stopAll();
    // Starts decoding both catalogues now (launch), so that their first use never stalls.
    void preload();
    // How many channels of a cue sound now (the slot's and earlier, overlapping plays).
    int soundingChannels(const CueInfo& cue) const;

private:
    struct Catalogue {
        const std::vector<CueInfo>* cues;
        std::vector<int> sounds;
        bool created = false;
    };
    void create(Catalogue& catalogue);
    void pruneLive();

    std::shared_ptr<Output> m_output;  // shared with the channels, emptied when this goes
    Catalogue m_main;
    Catalogue m_second;
    std::vector<std::weak_ptr<CueChannel>> m_live;
};

// Every cue of both catalogues; a cue is named "starWin" (main) or "soundKelmo.onglets".
const std::vector<CueInfo>& allCues();
const CueInfo* findCue(const std::string& qualifiedName);
const CueInfo& cueInfo(Cue cue);

}  // namespace book
