/*
 * Plays decoded sounds on SDL_mixer channels across three threads: the caller's, a decoding worker
 * and the mixer's audio thread. load() gives out an id and queues the bytes; play() makes sure
 * they are decoded, claims a channel and records a voice; pump() later removes the voice and calls
 * its onEnd. m_decodeMutex guards the sounds and their queue, m_mutex the channel table and the
 * finished voices. m_voices has no lock, so it must stay on the caller's thread. open() must
 * succeed before load() or play() can do anything.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <limits>

#include "platform/audio/sound_decode.h"
#include "platform/audio/virtual_mixer.h"

namespace platform {

namespace {
// SDL_mixer's finish callback carries no user data: the one open instance.
SdlAudio* g_audio = nullptr;
}  // namespace

SdlAudio::SdlAudio(const Assets& assets, Log& log, std::function<double()> clock)
    : m_assets(assets), m_log(log), m_clock(std::move(clock))
{
}

SdlAudio::~SdlAudio()
{
    // The worker goes first, as it writes to the sounds freed below. The callback is unhooked
    // before the halt, so halting reports no ends, and chunks are freed only once no channel plays
    // them.
    stopDecoder();
    if (!m_open) return;
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    for (auto& s : m_sounds)
        if (s->chunk) Mix_FreeChunk(s->chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_audio = nullptr;
}

bool SdlAudio::open(std::string& error)
{
    if (g_audio) {
        error = "another mixer is open";
        return false;
    }
    if (!openMixerDevice(error)) return false;
    Mix_AllocateChannels(kChannels);
    m_onChannel.assign(kChannels, 0);
    m_open = true;
    g_audio = this;
    Mix_ChannelFinished(&SdlAudio::channelFinished);
    return true;
}

// Only notes the end for pump(), as SDL_mixer forbids calling it from this callback. An entry of
// 0, as silence() and stopAll() leave it, queues nothing.
void SdlAudio::channelFinished(int channel)
{
    SdlAudio* self = g_audio;
    if (!self) return;
    std::lock_guard lock(self->m_mutex);
    if (channel < 0 || channel >= static_cast<int>(self->m_onChannel.size())) return;
    if (VoiceId v = self->m_onChannel[channel]) {
        self->m_finished.push_back(v);
        self->m_onChannel[channel] = 0;
    }
}

void SdlAudio::stopDecoder()
{
    {
        std::lock_guard lock(m_decodeMutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep. A decode in progress still finishes before the join.
        m_decodeQuit = true;
        m_decodeQueue.clear();
    }
    m_decodeSignal.notify_all();
    if (m_decoder.joinable()) m_decoder.join();
}

void SdlAudio::decodeLoop()
{
    std::unique_lock lock(m_decodeMutex);
    while (true) {
        m_decodeSignal.wait(lock, [this] { return m_decodeQuit || !m_decodeQueue.empty(); });
        if (m_decodeQuit) return;
        const SoundId id = m_decodeQueue.front();
        m_decodeQueue.pop_front();
        // decode() lets go of the lock, so this mark makes ensureDecoded() wait instead of
        // decoding the same sound twice.
        m_decoding = id;
        // m_sounds holds pointers, so the reference stays good if load() grows the vector
        // meanwhile.
        decode(*m_sounds[id], lock);
        m_decoding = -1;
        m_decodeSignal.notify_all();
    }
}

void SdlAudio::ensureDecoded(SoundId sound) const
{
    std::unique_lock lock(m_decodeMutex);
    Sound& s = *m_sounds[sound];
    m_decodeSignal.wait(lock, [&] { return m_decoding != sound; });
    if (s.decoded) return;
    // Not reached yet: decoded here rather than after those before it.
    std::erase(m_decodeQueue, sound);
    // Already off the queue, so the worker cannot pick up the same sound while decode() has the
    // lock released.
    decode(s, lock);
}

void SdlAudio::decode(Sound& s, std::unique_lock<std::mutex>& lock)
{
    const std::string bytes = std::move(s.bytes);
    lock.unlock();
    std::string error;
    Mix_Chunk* chunk = decodeSoundBytes(bytes, error);
    lock.lock();
    s.chunk = chunk;
    s.error = std::move(error);
    s.lengthMs = chunk ? chunkLengthMs(*chunk) : 0;
    // Set on failure too, with a null chunk and length 0, so a bad file is not decoded again.
    s.decoded = true;
}

// A path loaded before gets its old id. An unreadable file gives -1 and is not remembered, so the
// next load tries again; one that reads but cannot be decoded still gets an id, and the failure is
// logged at play().
Audio::SoundId SdlAudio::load(const std::string& assetPath)
{
    if (auto it = m_byPath.find(assetPath); it != m_byPath.end()) return it->second;
    if (!m_open) return -1;
    auto bytes = m_assets.read(assetPath);
    if (!bytes) {
        m_log.line("audio: cannot decode " + assetPath + " (cannot read the file)");
        return -1;
    }
    auto sound = std::make_unique<Sound>();
    sound->path = assetPath;
    sound->bytes = std::move(*bytes);
    SoundId id = 0;
    {
        std::lock_guard lock(m_decodeMutex);
        m_sounds.push_back(std::move(sound));
        id = static_cast<SoundId>(m_sounds.size() - 1);
#ifndef __EMSCRIPTEN__
        // Under Emscripten nothing is queued and no worker starts: ensureDecoded() does the work
        // at the first play or length request.
        m_decodeQueue.push_back(id);
        if (!m_decoder.joinable()) m_decoder = std::thread([this] { decodeLoop(); });
#endif
    }
    m_decodeSignal.notify_all();
    m_byPath[assetPath] = id;
    return id;
}

double SdlAudio::lengthMs(SoundId sound) const
{
    if (sound < 0 || sound >= static_cast<SoundId>(m_sounds.size())) return 0;
    ensureDecoded(sound);
    std::lock_guard lock(m_decodeMutex);
    return m_sounds[sound]->lengthMs;
}

int SdlAudio::freeChannel()
{
    std::vector<VoiceId> onChannel;
    {
        std::lock_guard lock(m_mutex);
        onChannel = m_onChannel;
    }
    // Asked outside the lock: SDL_mixer may take its audio lock, under which our callback runs.
    for (int ch = 0; ch < static_cast<int>(onChannel.size()); ++ch)
        if (onChannel[ch] == 0 && !Mix_Playing(ch)) return ch;
    // With 32 channels taken, the mixer grows to 48 and channel 32, the first new one, is
    // returned; at 128 the answer is -1.
    const int now = static_cast<int>(m_onChannel.size());
    if (now >= kMaxChannels) return -1;
    // More voices at once than channels: grow rather than cut a sound short.
    Mix_AllocateChannels(now + 16);
    std::lock_guard lock(m_mutex);
    m_onChannel.resize(now + 16, 0);
    return now;
}

// Returns 0 when nothing plays, and onEnd is then never called; voice ids start at 1.
Audio::VoiceId SdlAudio::play(SoundId sound, std::function<void()> onEnd)
{
    if (!m_open || sound < 0 || sound >= static_cast<SoundId>(m_sounds.size())) return 0;
    ensureDecoded(sound);
    Mix_Chunk* chunk = nullptr;
    double length = 0;
    {
        std::lock_guard lock(m_decodeMutex);
        Sound& s = *m_sounds[sound];
        chunk = s.chunk;
        length = s.lengthMs;
        if (!chunk && !s.error.empty()) {
            m_log.line("audio: cannot decode " + s.path + " (" + s.error + ")");
            s.error.clear();
        }
    }
    if (!chunk) return 0;
    const int ch = freeChannel();
    if (ch < 0) {
        m_log.line("audio: no free channel");
        return 0;
    }
    const VoiceId id = m_nextVoice++;
    {
        // The channel is this voice's before it starts, so its end can only be this voice's.
        std::lock_guard lock(m_mutex);
        m_onChannel[ch] = id;
    }
    if (Mix_PlayChannel(ch, chunk, 0) < 0) {
        std::lock_guard lock(m_mutex);
        m_onChannel[ch] = 0;
        m_log.line(std::string("audio: cannot play (") + Mix_GetError() + ")");
        return 0;
    }
    const double start = m_clock ? m_clock() : 0;
    // The sound may have ended already, but that only queues its id, and pump() on this same
    // thread will find the voice recorded. A start of 1000 and a length of 250 give an end at
    // 1250.
    m_voices[id] = {ch, start + length, std::move(onEnd)};
    return id;
}

void SdlAudio::silence(int channel)
{
    {
        // Marked first: the halt calls the finish callback, which must find no voice.
        std::lock_guard lock(m_mutex);
        if (channel >= 0 && channel < static_cast<int>(m_onChannel.size()))
            m_onChannel[channel] = 0;
    }
    // Outside the lock, because the callback runs within this call and takes m_mutex itself.
    Mix_HaltChannel(channel);
}

void SdlAudio::stop(VoiceId voice)
{
    auto it = m_voices.find(voice);
    if (it == m_voices.end()) return;
    bool stillOurs = false;
    {
        std::lock_guard lock(m_mutex);
        // The voice may have finished and its channel gone to a newer one before pump() ran.
        // Halting would then cut the newer sound, so only the entry is erased.
        stillOurs = m_onChannel[it->second.channel] == voice;
    }
    if (stillOurs) silence(it->second.channel);
    m_voices.erase(it);
}

void SdlAudio::stopAll()
{
    if (!m_open) return;
    {
        std::lock_guard lock(m_mutex);
        std::fill(m_onChannel.begin(), m_onChannel.end(), 0);
        m_finished.clear();
    }
    Mix_HaltChannel(-1);
    m_voices.clear();
}

// Stays true after the device has finished, until pump() delivers the end or the voice is stopped.
bool SdlAudio::playing(VoiceId voice) const
{
    return m_voices.count(voice) > 0;
}

void SdlAudio::pump(double nowMs)
{
    std::vector<VoiceId> finished;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out so that no lock is held while onEnd runs, as it may call play() or stop().
        // With book-time ends the list is simply dropped.
        finished.swap(m_finished);
    }
    if (m_bookTimeEnds) {
        // The device's own ends only free channels; book time decides, in time order.
        while (true) {
            // Searched afresh each turn, since onEnd may add or remove voices. At nowMs 500, ends
            // at 450 and 300 are delivered as 300, then 450, and one at 600 stays; equal ends go
            // by lower id.
            auto due = m_voices.end();
            for (auto it = m_voices.begin(); it != m_voices.end(); ++it)
                if (it->second.endsAt <= nowMs &&
                    (due == m_voices.end() || it->second.endsAt < due->second.endsAt))
                    due = it;
            if (due == m_voices.end()) return;
            auto onEnd = std::move(due->second.onEnd);
            m_voices.erase(due);
            if (onEnd) onEnd();
        }
    }
    for (VoiceId v : finished) {
        auto it = m_voices.find(v);
        if (it == m_voices.end()) continue;  // stopped meanwhile
        auto onEnd = std::move(it->second.onEnd);
        // Erased before the call, so playing() is already false inside onEnd.
        m_voices.erase(it);
        if (onEnd) onEnd();
    }
}

// Infinity when no voice is left or when the device decides the ends, as no time can then be
// foretold.
double SdlAudio::nextDue() const
{
    double next = std::numeric_limits<double>::infinity();
    if (m_bookTimeEnds)
        for (const auto& [id, v] : m_voices) next = std::min(next, v.endsAt);
    return next;
}

std::unique_ptr<Audio> openDeviceAudio(const Assets& assets, Log& log,
                                       std::function<double()> clock, bool bookTimeEnds)
{
    // The clock is copied here, not moved, because the silent mixer below needs it if open()
    // fails.
    auto audio = std::make_unique<SdlAudio>(assets, log, clock);
    std::string error;
    if (audio->open(error)) {
        audio->setBookTimeEnds(bookTimeEnds);
        return audio;
    }
    log.line("audio: no sound device (" + error + "), the book runs silent");
    return std::make_unique<VirtualMixer>(assets, log, std::move(clock));
}

}  // namespace platform
