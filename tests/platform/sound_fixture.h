/*
 * Builds the sound files and the log that the audio tests share. SoundFolder writes tones of known
 * length and one undecodable file into a folder named after the process, and deletes that folder
 * when the test ends. LogLines keeps logged text for tests to count and search.
 */
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
