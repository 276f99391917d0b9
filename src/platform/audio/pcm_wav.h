#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// 16-bit PCM sound, one channel: what the microphone gives and what a recording keeps.
struct PcmSound {
    int rate = 0;
    std::vector<int16_t> samples;
    double lengthMs() const { return rate > 0 ? 1000.0 * double(samples.size()) / rate : 0; }
};

// A WAV file of the sound (16-bit mono PCM), which every mixer of the book plays as it stands.
std::string encodeWav(const PcmSound& sound);
// A 16-bit PCM WAV file of one or two channels (two are mixed down to one); nothing, with why,
// for anything else or a file cut short.
std::optional<PcmSound> decodeWav(std::string_view bytes, std::string& why);

}  // namespace platform
