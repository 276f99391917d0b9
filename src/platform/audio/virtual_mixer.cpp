/*
 * Simulates playback as a table of end times. Loading turns a path into an index into the measured
 * lengths, playing records the current time plus that length, and pumping delivers the ends that
 * have come due. Time is the later of the clock and the last pump, except during an end callback,
 * when it is that end's own time.
 */
#include "platform/audio/virtual_mixer.h"

#include <algorithm>
#include <limits>

#include "platform/audio/mp3_length.h"
#include "platform/audio/sound_decode.h"

namespace platform {

VirtualMixer::VirtualMixer(const Assets& assets, Log& log, std::function<double()> clock)
    : m_assets(assets), m_log(log), m_clock(std::move(clock))
{
}

VirtualMixer::~VirtualMixer()
{
    // Only a successful open took a reference on the shared silent mixer, so only then is one
    // given back.
    if (m_decoder) closeSilentMixer();
}

bool VirtualMixer::openDecoder()
{
    // Both outcomes are remembered, so a failed open is neither retried nor logged again.
    if (m_decoder || m_noDecoder) return m_decoder;
    std::string error;
    m_decoder = openSilentMixer(error);
    if (!m_decoder) {
        m_noDecoder = true;
        m_log.line("audio: no sound decoder (" + error + "), sounds that need one are left out");
    }
    return m_decoder;
}

std::optional<double> VirtualMixer::measure(const std::string& assetPath)
{
    const auto bytes = m_assets.read(assetPath);
    if (!bytes) {
        m_log.line("audio: cannot decode " + assetPath + " (cannot read the file)");
        return std::nullopt;
    }
    if (const std::string fault = cueFault(*bytes, kOutputRate); !fault.empty()) {
        m_log.line("audio: cannot decode " + assetPath + " (" + fault + ")");
        return std::nullopt;
    }
    // An MP3 file's headers tell its length without decoding it (a cold start decodes nothing).
    if (auto ms = mp3LengthMs(*bytes, kOutputRate)) return ms;
    if (!openDecoder()) return std::nullopt;
    std::string error;
    Mix_Chunk* chunk = decodeSound(m_assets, assetPath, error);
    if (!chunk) {
        m_log.line("audio: cannot decode " + assetPath + " (" + error + ")");
        return std::nullopt;
    }
    const double ms = chunkLengthMs(*chunk);
    Mix_FreeChunk(chunk);
    return ms;
}

Audio::SoundId VirtualMixer::load(const std::string& assetPath)
{
    if (auto it = m_byPath.find(assetPath); it != m_byPath.end()) return it->second;
    const auto ms = measure(assetPath);
    // Failures are not cached: loading the same path again measures and logs again.
    if (!ms) return -1;
    m_lengths.push_back(*ms);
    const auto id = static_cast<SoundId>(m_lengths.size() - 1);
    m_byPath[assetPath] = id;
    return id;
}

double VirtualMixer::lengthMs(SoundId sound) const
{
    return sound >= 0 && sound < static_cast<SoundId>(m_lengths.size()) ? m_lengths[sound] : 0;
}

double VirtualMixer::now() const
{
    // A sound started by an end starts when that end fell, however far the pump has gone.
    if (m_endingAt) return *m_endingAt;
    return m_clock ? std::max(m_clock(), m_pumped) : m_pumped;
}

Audio::VoiceId VirtualMixer::play(SoundId sound, std::function<void()> onEnd)
{
    const double length = lengthMs(sound);
    // An invalid sound gets voice 0 and its onEnd is dropped, never called.
    if (length <= 0) return 0;
    const VoiceId id = m_nextVoice++;
    m_voices[id] = {now() + length, std::move(onEnd)};
    return id;
}

void VirtualMixer::stop(VoiceId voice)
{
    m_voices.erase(voice);
}

void VirtualMixer::stopAll()
{
    m_voices.clear();
}

bool VirtualMixer::playing(VoiceId voice) const
{
    return m_voices.count(voice) > 0;
}

void VirtualMixer::pump(double nowMs)
{
    m_pumped = std::max(m_pumped, nowMs);
    // Ends in time order, the earlier play first on a tie; an end may start or stop others.
    while (true) {
        // The map iterates in voice id order and the comparison is strict, so the lower id wins a
        // tie. The scan restarts after each end because the callback may have changed the map.
        auto due = m_voices.end();
        for (auto it = m_voices.begin(); it != m_voices.end(); ++it)
            if (it->second.endsAt <= m_pumped &&
                (due == m_voices.end() || it->second.endsAt < due->second.endsAt))
                due = it;
        if (due == m_voices.end()) return;
        // The callback is moved out and the voice erased before the call, so it may play or stop
        // voices freely, and its own voice no longer counts as playing.
        auto onEnd = std::move(due->second.onEnd);
        // With ends at 1000 and a pump to 1600, a 200 ms sound started by the callback ends at
        // 1200 and is delivered in this same pump.
        m_endingAt = due->second.endsAt;
        m_voices.erase(due);
        if (onEnd) onEnd();
        m_endingAt.reset();
    }
}

double VirtualMixer::nextDue() const
{
    // Stays infinite when no voice is playing.
    double next = std::numeric_limits<double>::infinity();
    for (const auto& [id, v] : m_voices) next = std::min(next, v.endsAt);
    return next;
}

}  // namespace platform
