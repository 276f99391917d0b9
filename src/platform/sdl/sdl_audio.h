#pragma once

#include <SDL_mixer.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/device.h"
#include "platform/named_thread.h"

namespace platform {

// Real sound through SDL_mixer's device, mixed by the book's own mixer (its limiter and its
// fades) on the audio thread; SDL_mixer decodes. A voice that plays out is queued there and
// delivered by pump() on the book thread; a stopped voice fades out and reports nothing.
//
// A load reads the file and hands its decoding to a worker thread, in the order of the loads, so
// that a start-up that loads every cue does not wait for them; a play or a length asked for
// before its sound is decoded decodes it at once (or waits for the worker that has it in hand).
class SdlAudio : public Audio {
public:
    // clock gives book time (for ends delivered in book time).
    SdlAudio(const Assets& assets, Log& log, std::function<double()> clock);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the audio device; false (with the reason) when there is none.
    bool open(std::string& error);
    // Ends at start + decoded length in book time instead of when the device finishes, the
    // sound still playing: a recorded session replays to the same trace.
    void setBookTimeEnds(bool on) { m_bookTimeEnds = on; }

    SoundId load(const std::string& assetPath) override;
    double lengthMs(SoundId sound) const override;
    VoiceId play(SoundId sound, std::function<void()> onEnd) override;
    void stop(VoiceId voice) override;
    void stopAll() override;
    bool playing(VoiceId voice) const override;
    void duck(VoiceId keep, double gain) override;
    void pump(double nowMs) override;
    double nextDue() const override;
    bool sounding() const override { return !m_voices.empty(); }

    // A page's audio sleeps once nothing has played, and no microphone has been open, for this
    // long (book time), and wakes with the next sound or microphone: while it sleeps the browser
    // runs no audio callback on the page's thread.
    static constexpr double kSleepAfterMs = 500;

    // More voices at once than this and a play is left out (a log line says so).
    static constexpr size_t kMaxVoices = 128;

private:
    static void mixInto(void* self, Uint8* stream, int bytes);
    void decodeLoop();
    // The sound decoded, on this thread when the worker has not started on it.
    void ensureDecoded(SoundId sound) const;
    void stopDecoder();

    struct Sound {
        std::string path;
        std::string bytes;  // until decoded
        Mix_Chunk* chunk = nullptr;
        double lengthMs = 0;
        bool decoded = false;
        std::string error;   // why it could not be decoded, said once
        std::string damage;  // what the decoder said of a file it decoded in part, said once
    };
    // Decodes the sound's bytes with the lock let go meanwhile; held again on return.
    static void decode(Sound& s, std::unique_lock<std::mutex>& lock);
    struct Voice {
        double endsAt;  // book time, for book-time ends
        std::function<void()> onEnd;
    };

    const Assets& m_assets;
    Log& m_log;
    std::function<double()> m_clock;
    bool m_open = false;
    bool m_bookTimeEnds = false;
    // Shared with the decoding worker, under m_decodeMutex: the decode queue and each sound's
    // chunk, bytes and state (the vector itself only grows on the book thread, under the lock).
    mutable std::vector<std::unique_ptr<Sound>> m_sounds;
    mutable std::mutex m_decodeMutex;
    mutable std::condition_variable m_decodeSignal;
    mutable std::deque<SoundId> m_decodeQueue;
    mutable SoundId m_decoding = -1;  // in the worker's hands
    bool m_decodeQuit = false;
    NamedThread m_decoder;
    // No thread could start: sounds decode when first played (a page has no thread at all).
    [[maybe_unused]] bool m_decoderFailed = false;
    std::map<std::string, SoundId> m_byPath;
    std::map<VoiceId, Voice> m_voices;
    VoiceId m_nextVoice = 1;
    // Where the device can sleep (a page's audio context): since when nothing plays, and
    // whether it sleeps.
    void sleep(bool asleep);
    double m_silentSince = 0;
    bool m_asleep = false;

    // Shared with the audio thread.
    mutable std::mutex m_mutex;
    int m_channels = 2;
    Mixer m_mix;
    std::vector<VoiceId> m_finished;
};

// The device's audio: SDL_mixer on the sound card, or, when none opens, a silent mixer whose
// ends still arrive at each sound's length (one log line says so).
std::unique_ptr<Audio> openDeviceAudio(const Assets& assets, Log& log,
                                       std::function<double()> clock, bool bookTimeEnds);

}  // namespace platform
