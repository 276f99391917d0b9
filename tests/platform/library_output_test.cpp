#include "platform/library_output.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "platform/audio/sound_decode.h"
#include "platform/net/net_images.h"
#include "platform/stderr_log.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Standard error into a file for the test's span: what reached it is what a terminal would show.
class StandardErrorFile {
public:
    StandardErrorFile()
        : m_file(fs::path(testing::TempDir()) / ("stderr-" + std::to_string(getpid())))
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        FILE* f = std::fopen(m_file.c_str(), "w");
        dup2(fileno(f), STDERR_FILENO);
        std::fclose(f);
    }
    ~StandardErrorFile()
    {
        restore();
        fs::remove(m_file);
    }
    std::string text()
    {
        restore();
        return slurp(m_file);
    }

private:
    void restore()
    {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    fs::path m_file;
    int m_saved = -1;
};

// A cue with a quarter of its bytes overwritten: the decoder complains at length, and decodes
// what it can.
std::string damagedCue()
{
    std::string bytes = slurp(fs::path(KELMO_ASSET_DIR) / "AS/soundAS/MAIN/intro.mp3");
    uint32_t x = 12345;
    for (size_t i = bytes.size() / 4; i < bytes.size(); i += 7) {
        x = x * 1103515245 + 12345;
        bytes[i] = static_cast<char>(x >> 16);
    }
    return bytes;
}

// A small PNG whose image data is broken.
std::string brokenPng()
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xff336699);
    const fs::path file = fs::path(testing::TempDir()) / ("broken-" + std::to_string(getpid()));
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    std::string bytes = slurp(file);
    fs::remove(file);
    const size_t idat = bytes.find("IDAT");
    if (idat != std::string::npos) bytes[idat + 6] ^= 0x55;
    return bytes;
}

// What a library writes about a broken file stays off standard error, and comes back as the one
// line the book says, with the library's words in it.
TEST(LibraryOutput, ADecodersComplaintsBecomeItsFilesOneLine)
{
    std::string error;
    ASSERT_TRUE(platform::openSilentMixer(error)) << error;
    {
        StandardErrorFile terminal;
        std::string damage;
        Mix_Chunk* chunk = platform::decodeSoundBytes(damagedCue(), error, &damage);
        ASSERT_NE(chunk, nullptr) << error;
        Mix_FreeChunk(chunk);
        EXPECT_EQ(terminal.text(), "");
        EXPECT_NE(damage.find("lines more)"), std::string::npos) << damage;
        EXPECT_EQ(damage.find('\n'), std::string::npos) << damage;
        EXPECT_FALSE(damage.starts_with("[")) << damage;
    }
    {
        StandardErrorFile terminal;
        const std::string png = brokenPng();
        ASSERT_NE(png.find("IDAT"), std::string::npos);
        EXPECT_FALSE(platform::pictureToArt(png, error));
        EXPECT_EQ(terminal.text(), "");
        EXPECT_NE(error.find("(libpng error: "), std::string::npos) << error;
    }
    platform::closeSilentMixer();
}

// The book's own lines are never taken for a library's: one said on another thread while a
// library's output is taken aside waits for it, and reaches standard error.
TEST(LibraryOutput, TheBooksOwnLinesAreNeverTakenAside)
{
    platform::guardStandardError();
    StandardErrorFile terminal;
    std::string said;
    std::atomic<bool> taking{false};
    std::thread library([&] {
        platform::LibraryOutput output;
        taking = true;
        std::fprintf(stderr, "[lib.c:f():1] error: noise\nmore noise\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        said = output.finish();
    });
    while (!taking) std::this_thread::yield();
    platform::StderrLog log;
    log.line("audio: the book's line");
    std::cerr << "kelmo-book: the book's message\n";
    library.join();
    EXPECT_EQ(said, "error: noise (and 1 line more)");
    EXPECT_EQ(terminal.text(), "audio: the book's line\nkelmo-book: the book's message\n");
}

}  // namespace
