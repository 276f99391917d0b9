#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/device.h"

namespace testing_platform {

// A mono 16-bit WAV of a tone, lengthMs long.
inline void writeWav(const std::filesystem::path& file, int lengthMs, int rate = 22050)
{
    // Multiplied in 64 bits before the division; 60 ms at 22050 Hz gives 1323 samples.
    const uint32_t samples = uint32_t(int64_t(rate) * lengthMs / 1000);
    std::ofstream out(file, std::ios::binary);
    // Bytes go out in the host's order, which matches WAV on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The size leaves out the first 8 bytes: 36 bytes of remaining header plus two per sample,
    // 2682 for 1323 samples.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
        u16(uint16_t(int16_t(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
}

// A 16-bit PCM WAV as written by the book's mix: its format and its interleaved samples
// (empty when the file is no such WAV).
struct Wav {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

inline Wav readWav(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav wav;
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
        return v;
    };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 8, "WAVEfmt ") != 0 || le(20, 2) != 1 || le(34, 2) != 16 ||
        bytes.compare(36, 4, "data") != 0 || le(4, 4) != bytes.size() - 8 ||
        le(40, 4) != bytes.size() - 44)
        return wav;
    wav.rate = int(le(24, 4));
    wav.channels = int(le(22, 2));
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) wav.samples.push_back(int16_t(le(at, 2)));
    return wav;
}

// The largest absolute sample in frames [from, to) of every channel.
inline int peakOf(const Wav& wav, size_t from = 0, size_t to = SIZE_MAX)
{
    int peak = 0;
    const size_t c = size_t(wav.channels);
    for (size_t i = from * c; i < std::min(to * c, wav.samples.size()); ++i)
        peak = std::max(peak, std::abs(int(wav.samples[i])));
    return peak;
}

struct LogLines : platform::Log {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
};

// A fresh temporary folder of this process: tests may run in parallel.
inline std::filesystem::path uniqueTempDir(const std::string& name)
{
    return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
}

// A folder of sound files for one test.
struct SoundFolder {
    std::filesystem::path root;
    explicit SoundFolder(const std::string& name) : root(uniqueTempDir(name))
    {
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "AS");
        writeWav(root / "AS/short.wav", 60);
        writeWav(root / "AS/half.wav", 500);
        writeWav(root / "AS/long.wav", 1500);
        std::ofstream(root / "AS/broken.mp3") << "this is no sound";
    }
    ~SoundFolder() { std::filesystem::remove_all(root); }
};

}  // namespace testing_platform
