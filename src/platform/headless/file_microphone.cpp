/*
 * Plays a WAV file as if it were being spoken: start() decodes it whole and notes the time, and
 * take() hands out the samples the clock says have passed since.
 */
#include "platform/headless/file_microphone.h"

#include <fstream>
#include <sstream>

namespace platform {

FileMicrophone::FileMicrophone(std::string file, std::function<double()> clock)
    : m_file(std::move(file)), m_clock(std::move(clock))
{
}

bool FileMicrophone::start(std::string& why)
{
    std::ifstream in(m_file, std::ios::binary);
    if (!in) {
        why = "cannot read " + m_file;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string fault;
    auto sound = decodeWav(bytes.str(), fault);
    if (!sound) {
        why = m_file + ": " + fault;
        return false;
    }
    m_sound = std::move(*sound);
    m_on = true;
    m_startMs = m_clock();
    m_given = 0;
    return true;
}

std::vector<int16_t> FileMicrophone::take()
{
    if (!m_on) return {};
    const double heardMs = m_clock() - m_startMs;
    // Counted from the start, not from the last call, so rounding does not add up. At 16000 Hz,
    // 4000 samples are due after 250 ms and 4800 after 300 ms: the second call gives 800.
    const auto due = static_cast<size_t>(heardMs * rate() / 1000.0);
    std::vector<int16_t> out;
    if (due <= m_given) return out;
    out.reserve(due - m_given);
    // Past the file's end the microphone goes on with silence.
    for (size_t k = m_given; k < due; ++k)
        out.push_back(k < m_sound.samples.size() ? m_sound.samples[k] : int16_t{0});
    m_given = due;
    return out;
}

}  // namespace platform
