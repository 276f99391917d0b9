/*
 * Plays sounds through a hook on SDL_mixer's output, with three threads involved. load queues a
 * file's bytes, a worker (or the book thread, if it needs the sound first) decodes them into a
 * chunk, and play hands the chunk's samples to the mix that the audio thread renders.
 * m_decodeMutex guards the decoding state, m_mutex the mix and the list of finished voices. The
 * voices and their callbacks belong to the book thread, so pump must be called there for ends to
 * be delivered.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <limits>

#include "platform/audio/sound_decode.h"
#include "platform/audio/virtual_mixer.h"

namespace platform {

namespace {
// SDL_mixer has one device: the one open instance.
SdlAudio* g_audio = nullptr;
// Enough for the decoders SDL_mixer calls, a fraction of the system's default.
[[maybe_unused]] constexpr size_t kDecoderStack = 1024 * 1024;
}  // namespace

SdlAudio::SdlAudio(const Assets& assets, Log& log, std::function<double()> clock)
    : m_assets(assets), m_log(log), m_clock(std::move(clock))
{
}

// The order matters: the worker writes into the sounds and the audio thread reads chunk samples,
// so the worker is joined and the hook removed before any chunk is freed.
SdlAudio::~SdlAudio()
{
    stopDecoder();
    if (!m_open) return;
    Mix_HookMusic(nullptr, nullptr);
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
    // The device may have other channels than asked for (never another sample format): the
    // chunks are decoded to its channels, and the mix follows.
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    // Kept at 1 or more because mixInto and play divide by the frame size derived from it.
    m_channels = std::max(1, channels);
    m_mix = Mixer(m_channels);
    m_open = true;
    g_audio = this;
    // The music hook is handed the device's whole buffer: SDL_mixer's channels, which clamp
    // each sum and halt mid-wave, stay unused.
    Mix_HookMusic(&SdlAudio::mixInto, this);
    return true;
}

void SdlAudio::mixInto(void* self, Uint8* stream, int bytes)
{
    auto& audio = *static_cast<SdlAudio*>(self);
    std::lock_guard lock(audio.m_mutex);
    const size_t frameBytes = size_t(audio.m_channels) * sizeof(int16_t);
    // render counts in frames: with two channels a frame is 4 bytes, so a 4096-byte buffer holds
    // 1024. Voices that play out are added to m_finished for pump() to collect.
    audio.m_mix.render(reinterpret_cast<int16_t*>(stream), size_t(bytes) / frameBytes,
                       audio.m_finished);
}

void SdlAudio::stopDecoder()
{
    {
        // The flag is set under the mutex so that the worker cannot miss it between testing its
        // condition and going to sleep. Sounds still queued are dropped, but one already being
        // decoded is finished before the join returns.
        std::lock_guard lock(m_decodeMutex);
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
        // Set before decode() lets go of the lock, so that ensureDecoded() on another thread sees
        // the sound is taken and waits instead of decoding it a second time.
        m_decoding = id;
        decode(*m_sounds[id], lock);
        m_decoding = -1;
        m_decodeSignal.notify_all();
    }
}

void SdlAudio::ensureDecoded(SoundId sound) const
{
    std::unique_lock lock(m_decodeMutex);
    Sound& s = *m_sounds[sound];
    // Returns at once unless the worker has this very sound. Afterwards it is either decoded or
    // still untouched, as the worker marks and finishes a sound under the lock.
    m_decodeSignal.wait(lock, [&] { return m_decoding != sound; });
    if (s.decoded) return;
    // Not reached yet: decoded here rather than after those before it.
    std::erase(m_decodeQueue, sound);
    decode(s, lock);
}

void SdlAudio::decode(Sound& s, std::unique_lock<std::mutex>& lock)
{
    // The bytes are moved out while the lock is held, so the slow decoding below touches nothing
    // shared. s stays valid even if load() grows the vector meanwhile, since each Sound is
    // allocated on its own.
    const std::string bytes = std::move(s.bytes);
    lock.unlock();
    std::string error, damage;
    Mix_Chunk* chunk = decodeSoundBytes(bytes, error, &damage);
    lock.lock();
    s.chunk = chunk;
    s.error = std::move(error);
    s.damage = std::move(damage);
    s.lengthMs = chunk ? chunkLengthMs(*chunk) : 0;
    // Set on failure too: a null chunk with decoded true means the sound was tried and is not
    // tried again.
    s.decoded = true;
}

Audio::SoundId SdlAudio::load(const std::string& assetPath)
{
    if (auto it = m_byPath.find(assetPath); it != m_byPath.end()) return it->second;
    // Nothing is remembered for the path here, so a load repeated after open() succeeds reads the
    // file.
    if (!m_open) return -1;
    auto bytes = m_assets.read(assetPath);
    if (!bytes) {
        m_log.line("audio: cannot decode " + assetPath + " (cannot read the file)");
        // Said once, however many catalogues name it.
        return m_byPath[assetPath] = -1;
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
        if (!m_decoderFailed) {
            m_decodeQueue.push_back(id);
            // The thread is started by the first load that needs it. It blocks on m_decodeMutex,
            // held here, until the sound is fully queued.
            if (!m_decoder.joinable() &&
                !m_decoder.start("book-decode", kDecoderStack, [this] { decodeLoop(); })) {
                m_decoderFailed = true;
                m_decodeQueue.clear();
                m_log.line(
                    "audio: no thread for decoding; each sound is decoded when first played");
            }
        }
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

Audio::VoiceId SdlAudio::play(SoundId sound, std::function<void()> onEnd)
{
    // Voice ids start at 1, so 0 tells the caller that nothing plays and onEnd will not be called.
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
        if (chunk && !s.damage.empty()) {
            m_log.line("audio: " + s.path + " is damaged, it plays as far as it decodes (" +
                       s.damage + ")");
            s.damage.clear();
        }
    }
    if (!chunk) return 0;
    if (m_voices.size() >= kMaxVoices) {
        m_log.line("audio: no free voice");
        return 0;
    }
    if (m_asleep) sleep(false);
    const VoiceId id = m_nextVoice++;
    {
        std::lock_guard lock(m_mutex);
        // The mix gets a pointer into the chunk, which stays allocated until the destructor. The
        // length is in frames: 176400 bytes of two-channel sound are 44100.
        m_mix.start(id, reinterpret_cast<const int16_t*>(chunk->abuf),
                    chunk->alen / (size_t(m_channels) * sizeof(int16_t)));
    }
    const double start = m_clock ? m_clock() : 0;
    // The end in book time: started at 2000 with a length of 750 ms, the voice is due at 2750.
    m_voices[id] = {start + length, std::move(onEnd)};
    return id;
}

void SdlAudio::stop(VoiceId voice)
{
    auto it = m_voices.find(voice);
    if (it == m_voices.end()) return;
    {
        std::lock_guard lock(m_mutex);
        m_mix.fadeOut(voice);
    }
    // Erasing the voice drops its callback. If the mix later reports the id as finished, pump()
    // finds no entry and skips it.
    m_voices.erase(it);
}

void SdlAudio::stopAll()
{
    if (!m_open) return;
    {
        std::lock_guard lock(m_mutex);
        m_mix.fadeOutAll();
        m_finished.clear();
    }
    m_voices.clear();
}

void SdlAudio::duck(VoiceId keep, double gain)
{
    std::lock_guard lock(m_mutex);
    m_mix.duck(keep, static_cast<float>(gain));
}

bool SdlAudio::playing(VoiceId voice) const
{
    return m_voices.count(voice) > 0;
}

void SdlAudio::sleep(bool asleep)
{
    m_asleep = asleep;
#ifdef __EMSCRIPTEN__
    // What is still in the mix then is silence: the last voice ended or faded out a while ago.
    // clang-format off
    EM_ASM({
        const context = Module.SDL2 && Module.SDL2.audioContext;
        if (!context) return;
        if ($0 && context.state === 'running') context.suspend();
        if (!$0 && context.state === 'suspended') context.resume();
    }, asleep);
    // clang-format on
#endif
}

void SdlAudio::pump(double nowMs)
{
    // Restarts the silence count while a voice plays, and also when book time has gone backwards,
    // which would otherwise delay the sleep.
    if (!m_voices.empty() || nowMs < m_silentSince) m_silentSince = nowMs;
#ifdef __EMSCRIPTEN__
    // A microphone open (the studio's) hears through the same audio context: it stays awake.
    const bool hearing = EM_ASM_INT({ return Module.SDL2 && Module.SDL2.capture ? 1 : 0; });
    if (hearing) m_silentSince = nowMs;
    if (m_open && m_asleep && hearing) sleep(false);
    if (m_open && !m_asleep && nowMs - m_silentSince >= kSleepAfterMs) sleep(true);
#endif
    std::vector<VoiceId> finished;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock and handled after it is released, because a callback may call
        // play() or stop(), which lock the same mutex.
        finished.swap(m_finished);
    }
    if (m_bookTimeEnds) {
        // The device's own ends only free channels; book time decides, in time order.
        while (true) {
            // The earliest due voice is searched afresh for each delivery, since the callback
            // before it may have started or stopped voices. On equal times the lower id goes
            // first, as the map is ordered by id and the comparison is strict.
            auto due = m_voices.end();
            for (auto it = m_voices.begin(); it != m_voices.end(); ++it)
                if (it->second.endsAt <= nowMs &&
                    (due == m_voices.end() || it->second.endsAt < due->second.endsAt))
                    due = it;
            if (due == m_voices.end()) return;
            // The callback is moved out and its entry erased before it runs, so it sees the voice
            // as no longer playing and may change m_voices freely.
            auto onEnd = std::move(due->second.onEnd);
            m_voices.erase(due);
            if (onEnd) onEnd();
        }
    }
    for (VoiceId v : finished) {
        auto it = m_voices.find(v);
        if (it == m_voices.end()) continue;  // stopped meanwhile
        auto onEnd = std::move(it->second.onEnd);
        m_voices.erase(it);
        if (onEnd) onEnd();
    }
}

double SdlAudio::nextDue() const
{
    // Infinity means no end is known in advance: either no voice plays, or ends come from the
    // device.
    double next = std::numeric_limits<double>::infinity();
    if (m_bookTimeEnds)
        for (const auto& [id, v] : m_voices) next = std::min(next, v.endsAt);
    return next;
}

std::unique_ptr<Audio> openDeviceAudio(const Assets& assets, Log& log,
                                       std::function<double()> clock, bool bookTimeEnds)
{
    // The clock is copied here, not moved, because the silent mixer below needs it when the device
    // does not open.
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
