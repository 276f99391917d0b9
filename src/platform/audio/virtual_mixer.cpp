/*
 * Keeps playback as a table of end times: load() learns a file's length and gives it an index,
 * play() stores now() plus that length, and pump() delivers the ends that are due and forgets
 * those voices. While a recording is open, play(), stop(), stopAll() and duck() first render the
 * mix up to now() and only then change it, so that a change falls on its own frame. The recording
 * has no say in when a voice ends. Decoding opens the silent mixer at its first need, and the
 * destructor finishes the recording before it closes that mixer.
 */
#include "platform/audio/virtual_mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/mixer.h"
#include "platform/audio/mp3_length.h"
#include "platform/audio/sound_decode.h"
#include "platform/audio/wav_writer.h"

namespace platform {

struct VirtualMixer::Recording {
    Mixer mix;
    WavWriter wav;
    std::vector<Mix_Chunk*> chunks;  // by sound, decoded at the first play
    // Needed beside chunks, where null means either not decoded yet or failed to decode.
    std::vector<bool> tried;
    // Frames put into the mix; the limiter's delay is cut from the file's start, so that its
    // frame 0 is book time 0.
    uint64_t rendered = 0;
    std::vector<int16_t> block;
    std::vector<Mixer::VoiceId> ended;

    void renderTo(uint64_t frame)
    {
        const uint64_t latency = Limiter::latencyFrames();
        while (rendered < frame) {
            const size_t n = size_t(std::min<uint64_t>(frame - rendered, 4096));
            block.resize(2 * n);
            mix.render(block.data(), n, ended);
            // Ends are decided by book time in pump(), so those the mix reports are dropped.
            ended.clear();
            // With a delay of 5000 frames, the first block of 4096 is dropped whole and the second
            // loses its first 904.
            const size_t skip =
                rendered < latency ? size_t(std::min<uint64_t>(latency - rendered, n)) : 0;
            wav.write(block.data() + 2 * skip, n - skip);
            rendered += n;
        }
    }
    ~Recording()
    {
        for (Mix_Chunk* c : chunks)
            if (c) Mix_FreeChunk(c);
    }
};

VirtualMixer::VirtualMixer(const Assets& assets, Log& log, std::function<double()> clock)
    : m_assets(assets), m_log(log), m_clock(std::move(clock))
{
}

// finishMix() comes first, so that the recording's chunks are freed while the decoder is still
// open. It asks now(), so the clock must still be callable here.
VirtualMixer::~VirtualMixer()
{
    if (m_out) {
        std::string error;
        finishMix(now(), error);
    }
    if (m_decoder) closeSilentMixer();
}

// Sounds already playing are not added to the mix, only later plays are. When the file cannot be
// opened, m_out stays as it was.
bool VirtualMixer::mixInto(const std::string& wavFile, std::string& error)
{
    auto out = std::make_unique<Recording>();
    if (!out->wav.open(wavFile, error)) return false;
    m_out = std::move(out);
    return true;
}

bool VirtualMixer::finishMix(double nowMs, std::string& error)
{
    if (!m_out) return true;
    mixUpTo(nowMs);
    // Ended there as a stop would end it, and the limiter's delay let out.
    m_out->mix.fadeOutAll();
    m_out->renderTo(m_out->rendered + Mixer::kFadeFrames + Limiter::latencyFrames());
    const bool ok = m_out->wav.close(error);
    m_out.reset();
    return ok;
}

// A time before what is already rendered adds nothing: the mix only moves forward. At 44100 frames
// a second, 500 ms is frame 22050.
void VirtualMixer::mixUpTo(double ms)
{
    if (!m_out) return;
    const auto frame = uint64_t(std::llround(std::max(0.0, ms) * Limiter::kRate / 1000));
    m_out->renderTo(frame);
}

// Needs an open recording and a valid id, which play() has checked by the sound's length. The
// tables grow here because sounds may be loaded after the recording began.
const Mix_Chunk* VirtualMixer::samplesOf(SoundId sound)
{
    Recording& out = *m_out;
    if (size_t(sound) >= out.chunks.size()) {
        out.chunks.resize(m_paths.size(), nullptr);
        out.tried.resize(m_paths.size(), false);
    }
    if (!out.tried[sound] && openDecoder()) {
        out.tried[sound] = true;
        std::string error;
        out.chunks[sound] = decodeSound(m_assets, m_paths[sound], error);
        if (!out.chunks[sound])
            m_log.line("audio: cannot decode " + m_paths[sound] + " (" + error +
                       "), left out of the mix");
    }
    return out.chunks[sound];
}

// Both outcomes are remembered: the mixer is opened once, to match the single close in the
// destructor, and a failure is not tried again.
bool VirtualMixer::openDecoder()
{
    if (m_decoder || m_noDecoder) return m_decoder;
    std::string error;
    m_decoder = openSilentMixer(error);
    if (!m_decoder) {
        m_noDecoder = true;
        m_log.line("audio: no sound decoder (" + error + "), sounds that need one are left out");
    }
    return m_decoder;
}

// Goes from cheap to dear: the size and length limits, then the MP3 headers, and a full decode
// only when the headers give no length. The decoded chunk is freed at once, as only its length is
// wanted.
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
    std::string error, damage;
    Mix_Chunk* chunk = decodeSound(m_assets, assetPath, error, &damage);
    if (!chunk) {
        m_log.line("audio: cannot decode " + assetPath + " (" + error + ")");
        return std::nullopt;
    }
    if (!damage.empty())
        m_log.line("audio: " + assetPath + " is damaged, it plays as far as it decodes (" + damage +
                   ")");
    const double ms = chunkLengthMs(*chunk);
    Mix_FreeChunk(chunk);
    return ms;
}

Audio::SoundId VirtualMixer::load(const std::string& assetPath)
{
    if (auto it = m_byPath.find(assetPath); it != m_byPath.end()) return it->second;
    const auto ms = measure(assetPath);
    // A file is said once, however many catalogues name it.
    if (!ms) return m_byPath[assetPath] = -1;
    // The id is the index into both m_lengths and m_paths, so the two must grow together.
    m_lengths.push_back(*ms);
    m_paths.push_back(assetPath);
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
    // The clock may lag behind the last pump: with 990 on the clock after pump(1000), a play
    // starts at 1000.
    return m_clock ? std::max(m_clock(), m_pumped) : m_pumped;
}

// A sound without length gets voice 0, and its onEnd is dropped uncalled. One that cannot be
// decoded for the mix still gets its voice and ends on time.
Audio::VoiceId VirtualMixer::play(SoundId sound, std::function<void()> onEnd)
{
    const double length = lengthMs(sound);
    if (length <= 0) return 0;
    const VoiceId id = m_nextVoice++;
    m_voices[id] = {now() + length, std::move(onEnd)};
    if (m_out) {
        mixUpTo(now());
        if (const Mix_Chunk* chunk = samplesOf(sound))
            m_out->mix.start(id, reinterpret_cast<const int16_t*>(chunk->abuf),
                             chunk->alen / (2 * sizeof(int16_t)));
    }
    return id;
}

void VirtualMixer::stop(VoiceId voice)
{
    // Only a voice not yet ended is faded. Erasing it below also drops its onEnd, so a stopped
    // voice reports nothing.
    if (m_out && m_voices.count(voice)) {
        mixUpTo(now());
        m_out->mix.fadeOut(voice);
    }
    m_voices.erase(voice);
}

void VirtualMixer::stopAll()
{
    if (m_out) {
        mixUpTo(now());
        m_out->mix.fadeOutAll();
    }
    m_voices.clear();
}

void VirtualMixer::duck(VoiceId keep, double gain)
{
    // Loudness changes no end time, so without a recording there is nothing to do.
    if (!m_out) return;
    mixUpTo(now());
    m_out->mix.duck(keep, static_cast<float>(gain));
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
        auto due = m_voices.end();
        // The map runs in order of voice id, and the strict comparison keeps the first of equal
        // ends.
        for (auto it = m_voices.begin(); it != m_voices.end(); ++it)
            if (it->second.endsAt <= m_pumped &&
                (due == m_voices.end() || it->second.endsAt < due->second.endsAt))
                due = it;
        if (due == m_voices.end()) break;
        // The voice is taken out before its onEnd runs, since the callback may change m_voices;
        // the search then starts afresh. If a voice ends at 100 and its onEnd plays a 50 ms sound,
        // pump(200) also delivers that one, at 150.
        auto onEnd = std::move(due->second.onEnd);
        m_endingAt = due->second.endsAt;
        m_voices.erase(due);
        if (onEnd) onEnd();
        m_endingAt.reset();
    }
    // Rendered only after the ends: done earlier, the mix would already be past the frame where a
    // sound started by an end belongs.
    mixUpTo(m_pumped);
}

double VirtualMixer::nextDue() const
{
    double next = std::numeric_limits<double>::infinity();
    for (const auto& [id, v] : m_voices) next = std::min(next, v.endsAt);
    return next;
}

}  // namespace platform
