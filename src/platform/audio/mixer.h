#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The master output's limiter: a sum louder than the ceiling is turned down smoothly, ahead of
// its peak, so that nothing reaches the 16-bit clamp; below the ceiling it passes unchanged.
// Every channel shares one gain, so a mix keeps its place between the speakers.
class Limiter {
public:
    static constexpr int kRate = 44100;
    // About 3 ms: the gain falls over this many frames before a peak, and the output comes
    // this many frames less one after its input.
    static constexpr int kLookahead = 128;
    static constexpr double kCeilingDb = -1.2;

    explicit Limiter(int channels = 2);
    // In place, interleaved frames, in 16-bit units (32767 is full scale).
    void process(float* frames, size_t count);
    static int latencyFrames() { return kLookahead - 1; }
    static float ceiling();

private:
    int m_channels;
    std::vector<float> m_delay;
    std::array<float, kLookahead> m_wanted{};  // the gain each input frame asks for
    std::array<float, kLookahead> m_held{};    // the gain after release, averaged to smooth it
    int m_below = 0;                           // frames of m_wanted under 1
    int m_heldBelow = 0;                       // frames of m_held under 1
    double m_heldSum = kLookahead;
    float m_release = 1;
    size_t m_at = 0;
};

// Sums voices of 16-bit frames at 44.1 kHz (stereo unless the device has other channels) into
// the output through the limiter. A voice faded out goes silent over kFadeFrames rather than
// stopping mid-wave.
class Mixer {
public:
    using VoiceId = uint64_t;
    static constexpr int kFadeFrames = Limiter::kRate * 15 / 1000;

    explicit Mixer(int channels = 2) : m_channels(channels), m_limiter(channels) {}

    // The frames are the caller's and must outlive the voice (until it ends or has faded).
    void start(VoiceId id, const int16_t* frames, size_t count);
    // The voice fades out and reports no end; nothing when it is not sounding.
    void fadeOut(VoiceId id);
    void fadeOutAll();
    // Every voice but keep sounds at gain from now on (1 lifts it; so does fadeOutAll).
    void duck(VoiceId keep, float gain);
    bool sounding() const { return !m_voices.empty(); }
    // The next count frames of the mix into out (interleaved); the voices that played
    // to their end, not faded, are added to ended.
    void render(int16_t* out, size_t count, std::vector<VoiceId>& ended);

private:
    struct Voice {
        VoiceId id;
        const int16_t* frames;
        size_t count;
        size_t at = 0;
        int fadeLeft = -1;  // frames of fade to go, -1 while not fading
    };
    int m_channels;
    std::vector<Voice> m_voices;
    std::vector<float> m_sum;
    VoiceId m_duckKeep = 0;
    float m_duckGain = 1;
    Limiter m_limiter;
};

}  // namespace platform
