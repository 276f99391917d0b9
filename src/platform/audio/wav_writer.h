#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace platform {

// Writes a 44.1 kHz 16-bit stereo WAV file as its frames come; the header's sizes are filled in
// by close().
class WavWriter {
public:
    bool open(const std::string& file, std::string& error);
    void write(const int16_t* frames, size_t count);
    // False with the reason when any write failed.
    bool close(std::string& error);
    bool isOpen() const { return m_out.is_open(); }

private:
    std::ofstream m_out;
    std::string m_file;
    uint64_t m_frames = 0;
};

}  // namespace platform
