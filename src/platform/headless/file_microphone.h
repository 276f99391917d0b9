#pragma once

#include <functional>
#include <string>

#include "platform/audio/pcm_wav.h"
#include "platform/device.h"

namespace platform {

// The headless microphone: a WAV file heard from its start each time capture starts, as fast as
// the book's clock goes; silence once the file has run out.
class FileMicrophone : public Microphone {
public:
    FileMicrophone(std::string file, std::function<double()> clock);

    bool start(std::string& why) override;
    std::vector<int16_t> take() override;
    void stop() override { m_on = false; }
    int rate() const override { return m_sound.rate > 0 ? m_sound.rate : 16000; }

private:
    std::string m_file;
    std::function<double()> m_clock;
    PcmSound m_sound;
    bool m_on = false;
    double m_startMs = 0;
    size_t m_given = 0;
};

}  // namespace platform
