#pragma once

// The book's two sound catalogues. Any scene reaches them by class name:
//   soundKelmoV03::playkelmoNormal();                 // plays, fills the slot
//   soundKelmoV03::stopkelmoNormal->stop();          // the channel of the latest play
//   soundKelmoV03::stopkelmoNormal->addCompleteListener("ecoutestopkelmoNormal", fn, keep);
// A slot is null until its cue's first play; after a play it always holds a channel, also when
// the file is missing (that channel completes at the next tick).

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

namespace book {

// The device the catalogues play through; set once by the book at start-up.
struct SoundSystem {
    static void init(platform::Audio* audio, platform::Trace* trace, platform::Log* log,
                     rt::Scheduler* scheduler);
    static void shutdown();
    // Silences every channel of both catalogues; no completion is delivered for any.
    static void stopAll();
    // Starts decoding both catalogues now (launch), so that their first use never stalls.
    static void preload();
};

// What the automation and the tests need to know of a cue.
struct CueInfo {
    const char* catalogue;  // "soundKelmoV03" or "soundKelmo"
    const char* id;         // the cue's identifier
    const char* file;       // below AS/soundAS/
    void (*play)();
    ChannelPtr* slot;
};

#define KELMO_DECLARE_CUE(id, member, file) \
    static void play##member();             \
    static ChannelPtr stop##member;

class soundKelmoV03 {
public:
    KELMO_V03_CUES(KELMO_DECLARE_CUE)
    static const std::vector<CueInfo>& cues();
};

class soundKelmo {
public:
    KELMO_DECLARE_CUE(onglets, onglets, "MAIN/onglets.mp3")
    KELMO_DECLARE_CUE(quit, quit, "MAIN/quit.mp3")
    static const std::vector<CueInfo>& cues();
};

#undef KELMO_DECLARE_CUE

// Every cue of both catalogues; a cue is named "starWin" (main) or "soundKelmo.onglets".
const std::vector<CueInfo>& allCues();
const CueInfo* findCue(const std::string& qualifiedName);
// How many channels of a cue sound now (the slot's and earlier, overlapping plays).
int soundingChannels(const CueInfo& cue);

}  // namespace book
