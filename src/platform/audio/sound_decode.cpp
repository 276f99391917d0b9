#include "platform/audio/sound_decode.h"

#include <SDL.h>

#include "platform/audio/mp3_length.h"
#include "platform/library_output.h"

namespace platform {

std::string cueFault(std::string_view bytes, int outputRate)
{
    if (bytes.size() > kMaxCueBytes)
        return "larger than a cue (" + std::to_string(bytes.size() / 1024) + " KB, at most " +
               std::to_string(kMaxCueBytes / 1024) + " KB)";
    if (const auto ms = mp3LengthMs(bytes, outputRate); ms && *ms > kMaxCueMs)
        return "longer than a cue (" + std::to_string(int(*ms / 1000)) + " s, at most " +
               std::to_string(int(kMaxCueMs / 1000)) + " s)";
    return {};
}

Mix_Chunk* decodeSound(const Assets& assets, const std::string& assetPath, std::string& error,
                       std::string* damage)
{
    const auto bytes = assets.read(assetPath);
    if (!bytes) {
        error = "cannot read the file";
        return nullptr;
    }
    return decodeSoundBytes(*bytes, error, damage);
}

Mix_Chunk* decodeSoundBytes(const std::string& bytes, std::string& error, std::string* damage)
{
    if (error = cueFault(bytes); !error.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    LibraryOutput decoder;
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    const std::string said = decoder.finish();
    if (!chunk) {
        error = SDL_GetError();
        if (!said.empty()) error += "; the decoder said: " + said;
        return nullptr;
    }
    if (chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        error = said.empty() ? "no audio in the file"
                             : "no audio in the file; the decoder said: " + said;
        return nullptr;
    }
    if (damage) *damage = said;
    return chunk;
}

bool openMixerDevice(std::string& error)
{
    LibraryOutput soundSystem;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        if (const std::string said = soundSystem.finish(); !said.empty()) error += "; " + said;
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // 512 frames: a tap's sound starts within about 12 ms.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, kMixerBufferFrames) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (const std::string said = soundSystem.finish(); !said.empty()) error += "; " + said;
        return false;
    }
    // Drivers tried before the one that opened say so on the way: that is no fault.
    soundSystem.finish();
    // SDL picks its sample format converters at the first conversion, with nothing to stop two
    // threads picking at once, one of which then finds none ("No conversion from source format
    // to float available"): picked here, before the cues are decoded on a worker and, a cue
    // played before its turn, on the book thread at the same time.
    SDL_AudioCVT cvt;
    SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 22050, AUDIO_F32SYS, 2, 44100);
    return true;
}

double chunkLengthMs(const Mix_Chunk& chunk)
{
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
    const int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return 1000.0 * chunk.alen / frameBytes / freq;
}

bool openSilentMixer(std::string& error)
{
    // SDL_mixer and SDL count their openings: a mixer already open is shared, and closes with
    // its last user. Never a real sound card for a first one: this mixer only decodes.
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    return openMixerDevice(error);
}

void closeSilentMixer()
{
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
