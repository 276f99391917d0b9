/*
 * Computes an MP3's duration without decoding audio. It skips a leading tag, validates the first
 * frame header, locates the Xing/Info block behind the side information, then subtracts the LAME
 * trims from the total sample count. Each read is preceded by a bounds check, and a failed check
 * returns nothing.
 */
#include "platform/audio/mp3_length.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

uint32_t be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

std::optional<double> mp3LengthMs(std::string_view bytes, int outputRate)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t pos = 0;
    // An ID3v2 tag in front: ten bytes of header, a syncsafe size, and a footer when flagged.
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
        const size_t tag = (size_t(data[6] & 0x7f) << 21) | (size_t(data[7] & 0x7f) << 14) |
                           (size_t(data[8] & 0x7f) << 7) | size_t(data[9] & 0x7f);
        // Size bytes 0, 0, 2, 1 give 257, so the frame is sought at 267; a tag size running past
        // the data is caught by the next check.
        pos = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
    }
    if (pos + 4 > size) return std::nullopt;
    const unsigned char* h = data + pos;
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) return std::nullopt;
    const int version = (h[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (h[1] >> 1) & 3;    // 1: layer III
    if (version == 1 || layer != 1) return std::nullopt;
    static const int kRates[3] = {44100, 48000, 32000};
    const int rateIndex = (h[2] >> 2) & 3;
    if (rateIndex == 3) return std::nullopt;
    const int rate = kRates[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    if (rate != outputRate) return std::nullopt;
    const bool mono = (h[3] >> 6) == 3;
    const int samplesPerFrame = version == 3 ? 1152 : 576;
    // The side information's size depends on version and channels; for MPEG-1 stereo the Xing
    // block starts 36 bytes into the frame.
    const size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);

    const size_t xing = pos + 4 + side;
    if (xing + 8 > size) return std::nullopt;
    if (std::memcmp(data + xing, "Xing", 4) != 0 && std::memcmp(data + xing, "Info", 4) != 0)
        return std::nullopt;
    const uint32_t flags = be32(data + xing + 4);
    if (!(flags & 1)) return std::nullopt;
    size_t at = xing + 8;
    if (at + 4 > size) return std::nullopt;
    const uint32_t frames = be32(data + at);
    at += 4;
    // Optional fields are present only when flagged, so the LAME offset must be accumulated in
    // this order.
    if (flags & 2) at += 4;
    if (flags & 4) at += 100;
    if (flags & 8) at += 4;
    // The LAME tag: nine bytes of encoder name, then its fields; delay and padding are twelve
    // bits each, 21 bytes in.
    if (at + 24 > size || std::memcmp(data + at, "LAME", 4) != 0) return std::nullopt;
    const unsigned char* d = data + at + 21;
    // Bytes 0x24, 0x04, 0x80 unpack to delay 576 and padding 1152; 100 MPEG-1 frames then leave
    // 113472 samples, about 2573 ms at 44100 Hz.
    const int delay = (d[0] << 4) | (d[1] >> 4);
    const int padding = ((d[1] & 0x0f) << 8) | d[2];
    const long samples = long(frames) * samplesPerFrame - delay - padding;
    if (frames == 0 || samples <= 0) return std::nullopt;
    return 1000.0 * double(samples) / rate;
}

}  // namespace platform
