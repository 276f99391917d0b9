#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"

namespace platform {

// A mixer without a sound card: each file is decoded once to learn its real length, and a play
// ends at its start plus that length, in book time. Used headless, and by the window when no
// audio device opens.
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
    void pump(double nowMs) override;
    double nextDue() const override;

private:
    double now() const;

    struct Voice {
        double endsAt;
        std::function<void()> onEnd;
    };
    const Assets& m_assets;
    Log& m_log;
    std::function<double()> m_clock;
    bool m_decoder = false;
    std::vector<double> m_lengths;
    std::map<std::string, SoundId> m_byPath;
    std::map<VoiceId, Voice> m_voices;
    VoiceId m_nextVoice = 1;
    double m_pumped = 0;
    std::optional<double> m_endingAt;  // while an end is being delivered
};

}  // namespace platform
