/*
 * Writes the samples straight to disk behind a header that first claims no data. open() puts that
 * header down, write() appends and counts frames, and close() goes back to write it again with the
 * real count.
 */
#include "platform/audio/wav_writer.h"

#include <algorithm>

namespace platform {

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBytesPerFrame = 2 * kChannels;
constexpr uint32_t kHeaderBytes = 44;

// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in two bytes gives 44 AC.
void putLe(std::string& to, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) to.push_back(char((v >> (8 * i)) & 0xff));
}

std::string header(uint64_t frames)
{
    // A RIFF size holds 32 bits: a longer mix says as much as it can.
    const uint32_t data = uint32_t(std::min<uint64_t>(frames * kBytesPerFrame, 0xffffffffu - 36));
    std::string h = "RIFF";
    // This size leaves out the first 8 of the 44 header bytes, hence 36. The cap on data keeps the
    // sum within 32 bits.
    putLe(h, 36 + data, 4);
    h += "WAVEfmt ";
    putLe(h, 16, 4);
    putLe(h, 1, 2);  // PCM
    putLe(h, kChannels, 2);
    putLe(h, kRate, 4);
    putLe(h, kRate * kBytesPerFrame, 4);
    putLe(h, kBytesPerFrame, 2);
    putLe(h, 16, 2);
    h += "data";
    putLe(h, data, 4);
    return h;
}

}  // namespace

bool WavWriter::open(const std::string& file, std::string& error)
{
    m_file = file;
    m_frames = 0;
    m_out.open(file, std::ios::binary | std::ios::trunc);
    // Holds the place: the final header has the same 44 bytes, so close() overwrites it without
    // touching the samples.
    if (m_out) m_out.write(header(0).data(), kHeaderBytes);
    if (!m_out) {
        error = "cannot write '" + file + "'";
        m_out.close();
        return false;
    }
    return true;
}

void WavWriter::write(const int16_t* frames, size_t count)
{
    if (!m_out.is_open()) return;
    std::string bytes;
    bytes.reserve(count * kBytesPerFrame);
    for (size_t i = 0; i < count * kChannels; ++i) putLe(bytes, uint16_t(frames[i]), 2);
    m_out.write(bytes.data(), std::streamsize(bytes.size()));
    m_frames += count;
}

bool WavWriter::close(std::string& error)
{
    if (!m_out.is_open()) return true;
    m_out.seekp(0);
    m_out.write(header(m_frames).data(), kHeaderBytes);
    // A stream keeps its failed state, so an earlier write that failed shows here too.
    const bool ok = bool(m_out);
    m_out.close();
    if (!ok) error = "cannot write '" + m_file + "'";
    return ok;
}

}  // namespace platform
