/*
 * Writes a mono sound as a 16-bit WAV file, and reads one back by walking its chunks until the
 * sound data. Numbers are put together byte by byte, low byte first, so the result does not depend
 * on the machine's own byte order.
 */
#include "platform/audio/pcm_wav.h"

#include <cstring>

namespace platform {

namespace {

void put32(std::string& out, uint32_t v)
{
    // 44100, or 0xAC44, goes out as the bytes 44 AC 00 00.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}

void put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// The caller makes sure that four bytes are there. The cast to uint8_t keeps a byte above 0x7f
// from being sign-extended.
uint32_t get32(std::string_view b, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
    return v;
}

uint16_t get16(std::string_view b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}

}  // namespace

std::string encodeWav(const PcmSound& sound)
{
    const auto dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data header, then the samples. One second at 44100 gives 88236.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // one channel
    put32(out, static_cast<uint32_t>(sound.rate));
    put32(out, static_cast<uint32_t>(sound.rate) * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (int16_t s : sound.samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

std::optional<PcmSound> decodeWav(std::string_view b, std::string& why)
{
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
        why = "not a WAV file";
        return std::nullopt;
    }
    int channels = 0, bits = 0;
    PcmSound out;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const uint32_t size = get32(b, at + 4);
        const size_t body = at + 8;
        // Subtracting cannot wrap, as the loop has made sure of the 8 header bytes, whereas adding
        // a huge size to body could.
        if (size > b.size() - body) {
            why = "chunk '" + std::string(id) + "' cut short";
            return std::nullopt;
        }
        if (id == "fmt ") {
            if (size < 16 || get16(b, body) != 1) {
                why = "not PCM";
                return std::nullopt;
            }
            channels = get16(b, body + 2);
            out.rate = static_cast<int>(get32(b, body + 4));
            bits = get16(b, body + 14);
        } else if (id == "data") {
            // Also refuses a data chunk that comes before any format chunk, since channels and
            // bits are then still 0.
            if (bits != 16 || (channels != 1 && channels != 2) || out.rate <= 0) {
                why = "not 16-bit PCM of one or two channels";
                return std::nullopt;
            }
            const size_t frames = size / (2u * channels);
            out.samples.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                // An int holds both channels: 30000 and 20000 add up to 50000 and give 25000.
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += static_cast<int16_t>(get16(b, body + 2 * (f * channels + c)));
                out.samples[f] = static_cast<int16_t>(sum / channels);
            }
            return out;
        }
        // Chunks start at even offsets, so one of 5 bytes is followed by a padding byte and takes
        // 6.
        at = body + size + (size & 1);
    }
    why = "no sound data";
    return std::nullopt;
}

}  // namespace platform
