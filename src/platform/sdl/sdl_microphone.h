#pragma once

#include <SDL.h>

#include "platform/device.h"

namespace platform {

// SDL's audio capture (in a browser, getUserMedia, asked for at the first start), queued by SDL
// and taken on the book thread.
class SdlMicrophone : public Microphone {
public:
    ~SdlMicrophone() override;

    bool start(std::string& why) override;
    std::vector<int16_t> take() override;
    void stop() override;
    int rate() const override { return kRate; }

private:
    static constexpr int kRate = 22050;
    SDL_AudioDeviceID m_device = 0;
};

}  // namespace platform
