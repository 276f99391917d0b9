#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"

struct Mix_Chunk;

namespace platform {

// A mixer without a sound card: each file's real length is learnt once (from an MP3's headers, or
// else by decoding it), and a play ends at its start plus that length, in book time. Used
// headless, and by the window when no audio device opens. Asked to, it also mixes what would be
// heard into a WAV file, on book time, as the device's mixer does.
class VirtualMixer : public Audio {
public:
    // clock gives book time for play(); without one, the time of the last pump() is used.
    VirtualMixer(const Assets& assets, Log& log, std::function<double()> clock = {});
    ~VirtualMixer() override;
    VirtualMixer(const VirtualMixer&) = delete;
    VirtualMixer& operator=(const VirtualMixer&) = delete;

    SoundId load(const std::string& assetPath) override;
    double lengthMs(SoundId sound) const override;
    VoiceId play(SoundId sound, std::function<void()> onEnd) override;
    void stop(VoiceId voice) override;
    void stopAll() override;
    bool playing(VoiceId voice) const override;
    bool sounding() const override { return !m_voices.empty(); }
    void duck(VoiceId keep, double gain) override;
    void pump(double nowMs) override;
    double nextDue() const override;

    // From now on the plays are also decoded and mixed into this file (book time 0 at its
    // start); false with the reason when it cannot be written.
    bool mixInto(const std::string& wavFile, std::string& error);
    // The mix up to book time nowMs, what still sounds faded out there, and the file closed.
    bool finishMix(double nowMs, std::string& error);

private:
    // The rate both mixers decode to; an MP3 of another rate is decoded to learn its length.
    static constexpr int kOutputRate = 44100;

    double now() const;
    std::optional<double> measure(const std::string& assetPath);
    // Opens the decoding mixer at its first need; false (said once) when there is none.
    bool openDecoder();
    struct Recording;
    // Renders the recording's mix up to book time ms.
    void mixUpTo(double ms);
    // A sound's decoded frames for the recording (decoded at its first play), null when none.
    const Mix_Chunk* samplesOf(SoundId sound);

    struct Voice {
        double endsAt;
        std::function<void()> onEnd;
    };
    const Assets& m_assets;
    Log& m_log;
    std::function<double()> m_clock;
    bool m_decoder = false;
    bool m_noDecoder = false;
    std::vector<double> m_lengths;
    std::vector<std::string> m_paths;
    std::unique_ptr<Recording> m_out;
    std::map<std::string, SoundId> m_byPath;
    std::map<VoiceId, Voice> m_voices;
    VoiceId m_nextVoice = 1;
    double m_pumped = 0;
    std::optional<double> m_endingAt;  // while an end is being delivered
};

}  // namespace platform
