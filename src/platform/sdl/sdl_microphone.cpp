/*
 * Captures mono 16-bit sound from SDL's default recording device; start() opens it, take() drains
 * the queue, and a zero m_device means closed.
 */
#include "platform/sdl/sdl_microphone.h"

namespace platform {

SdlMicrophone::~SdlMicrophone()
{
    stop();
}

bool SdlMicrophone::start(std::string& why)
{
    // Closes any device left from an earlier start(), so its handle is not lost.
    stop();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // SDL returns -1 when it cannot list devices; only a certain 0 stops here.
    if (SDL_GetNumAudioDevices(1) == 0) {
        why = "no microphone";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No callback: SDL queues what it captures until take() dequeues it.
    m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (m_device == 0) {
        why = SDL_GetError();
        return false;
    }
    // SDL opens devices paused; nothing is captured before this.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

std::vector<int16_t> SdlMicrophone::take()
{
    std::vector<int16_t> out;
    if (m_device == 0) return out;
    const Uint32 bytes = SDL_GetQueuedAudioSize(m_device);
    // Two bytes a sample: 2048 queued bytes give 1024 samples.
    out.resize(bytes / 2);
    if (!out.empty()) {
        const Uint32 got =
            SDL_DequeueAudio(m_device, out.data(), static_cast<Uint32>(out.size() * 2));
        out.resize(got / 2);
    }
    return out;
}

void SdlMicrophone::stop()
{
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    // Zeroed so that a repeated stop(), as from the destructor, closes nothing twice.
    m_device = 0;
}

}  // namespace platform
