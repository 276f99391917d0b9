#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// A gain let go of the limit climbs back with this time constant: fast enough to be unheard
// after a peak, slow enough not to ride on the wave of the sound it turned down.
constexpr double kReleaseSeconds = 0.08;
}  // namespace

float Limiter::ceiling()
{
    return float(32767.0 * std::pow(10.0, kCeilingDb / 20));
}

Limiter::Limiter(int channels) : m_channels(channels), m_delay(size_t(kLookahead * channels), 0.0f)
{
    m_wanted.fill(1);
    m_held.fill(1);
}

void Limiter::process(float* frames, size_t count)
{
    static const float kCeiling = ceiling();
    static const float kReleaseStep = float(1 - std::exp(-1.0 / (kReleaseSeconds * kRate)));
    for (size_t i = 0; i < count; ++i) {
        float* f = frames + size_t(m_channels) * i;
        const size_t slot = m_at % kLookahead;
        float peak = 0;
        for (int c = 0; c < m_channels; ++c) peak = std::max(peak, std::fabs(f[c]));
        const float wanted = peak > kCeiling ? kCeiling / peak : 1.0f;
        m_below += int(wanted < 1) - int(m_wanted[slot] < 1);
        m_wanted[slot] = wanted;
        // The lowest gain any frame of the lookahead asks for; then at most that, released
        // slowly; then averaged over the lookahead, which still reaches each frame's own ask
        // by the time that frame comes out.
        float lowest = 1;
        if (m_below > 0) lowest = *std::min_element(m_wanted.begin(), m_wanted.end());
        m_release = std::min(lowest, m_release + (1 - m_release) * kReleaseStep);
        // Within a ten-thousandth of unity the release is done (a float would never get there).
        if (m_release > 0.9999f) m_release = std::min(lowest, 1.0f);
        m_heldBelow += int(m_release < 1) - int(m_held[slot] < 1);
        m_heldSum += double(m_release) - m_held[slot];
        m_held[slot] = m_release;
        float gain = 1;
        if (m_heldBelow > 0)
            gain = float(std::min(1.0, m_heldSum / kLookahead));
        else
            m_heldSum = kLookahead;
        float* in = &m_delay[slot * size_t(m_channels)];
        const float* out = &m_delay[(m_at + 1) % kLookahead * size_t(m_channels)];
        for (int c = 0; c < m_channels; ++c) {
            in[c] = f[c];
            f[c] = out[c] * gain;
        }
        ++m_at;
    }
}

void Mixer::start(VoiceId id, const int16_t* frames, size_t count)
{
    if (count > 0) m_voices.push_back({id, frames, count});
}

void Mixer::fadeOut(VoiceId id)
{
    for (Voice& v : m_voices)
        if (v.id == id && v.fadeLeft < 0) v.fadeLeft = kFadeFrames;
}

void Mixer::fadeOutAll()
{
    // With every voice going, no voice is left to be heard over the others.
    duck(0, 1);
    for (Voice& v : m_voices)
        if (v.fadeLeft < 0) v.fadeLeft = kFadeFrames;
}

void Mixer::duck(VoiceId keep, float gain)
{
    m_duckKeep = keep;
    m_duckGain = gain;
}

void Mixer::render(int16_t* out, size_t count, std::vector<VoiceId>& ended)
{
    const size_t ch = size_t(m_channels);
    m_sum.assign(ch * count, 0.0f);
    for (Voice& v : m_voices) {
        const size_t n = std::min(count, v.count - v.at);
        const int16_t* in = v.frames + ch * v.at;
        const float level = v.id == m_duckKeep ? 1.0f : m_duckGain;
        if (v.fadeLeft < 0 && level == 1.0f) {
            for (size_t i = 0; i < ch * n; ++i) m_sum[i] += in[i];
        } else if (v.fadeLeft < 0) {
            for (size_t i = 0; i < ch * n; ++i) m_sum[i] += in[i] * level;
        } else {
            for (size_t i = 0; i < n && v.fadeLeft > 0; ++i, --v.fadeLeft) {
                const float g = level * float(v.fadeLeft) / kFadeFrames;
                for (size_t c = 0; c < ch; ++c) m_sum[ch * i + c] += in[ch * i + c] * g;
            }
            if (v.fadeLeft == 0) v.at = v.count;
        }
        v.at = std::min(v.count, v.at + n);
        if (v.at == v.count && v.fadeLeft < 0) ended.push_back(v.id);
    }
    std::erase_if(m_voices, [](const Voice& v) { return v.at == v.count; });
    m_limiter.process(m_sum.data(), count);
    for (size_t i = 0; i < ch * count; ++i)
        out[i] = int16_t(std::lrint(std::clamp(m_sum[i], -32768.0f, 32767.0f)));
}

}  // namespace platform
