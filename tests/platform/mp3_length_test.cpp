#include "platform/audio/mp3_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "memory_files.h"
#include "platform/audio/sound_decode.h"
#include "platform/audio/virtual_mixer.h"
#include "platform/file_assets.h"

namespace {

namespace fs = std::filesystem;

// The length read from the headers is the length the book's decoder gives, to the sample, for
// every cue file of the book.
TEST(Mp3Length, HeadersGiveTheDecodedLengthOfEveryCue)
{
    std::string error;
    ASSERT_TRUE(platform::openSilentMixer(error)) << error;
    platform::FileAssets assets(KELMO_ASSET_DIR);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELMO_ASSET_DIR) / "AS")) {
        if (entry.path().extension() != ".mp3") continue;
        const std::string rel = fs::relative(entry.path(), KELMO_ASSET_DIR).generic_string();
        SCOPED_TRACE(rel);
        const auto bytes = assets.read(rel);
        ASSERT_TRUE(bytes);
        const auto fromHeaders = platform::mp3LengthMs(*bytes, 44100);
        ASSERT_TRUE(fromHeaders) << "no Xing and LAME tags";
        Mix_Chunk* chunk = platform::decodeSound(assets, rel, error);
        ASSERT_NE(chunk, nullptr) << error;
        EXPECT_NEAR(*fromHeaders, platform::chunkLengthMs(*chunk), 1000.0 / 44100);
        Mix_FreeChunk(chunk);
        ++files;
    }
    platform::closeSilentMixer();
    EXPECT_GT(files, 50);
}

// What the headers cannot vouch for is left to the decoder.
TEST(Mp3Length, NothingForWhatTheHeadersCannotTell)
{
    platform::FileAssets assets(KELMO_ASSET_DIR);
    const std::string intro = assets.read("AS/soundAS/MAIN/intro.mp3").value_or("");
    ASSERT_FALSE(intro.empty());
    const struct {
        const char* what;
        std::string bytes;
        int rate;
    } cases[] = {
        {"empty", "", 44100},
        {"not MP3", "RIFF....WAVEfmt ", 44100},
        {"another output rate", intro, 48000},
        {"cut inside the first frame", intro.substr(0, 40), 44100},
        {"a lone ID3 header", std::string("ID3\x03\x00\x00\x00\x00\x00\x7f", 10), 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(platform::mp3LengthMs(c.bytes, c.rate));
    }
}

}  // namespace

namespace {

using Files = testing_files::MemoryFiles;

class Lines : public platform::Log {
public:
    std::vector<std::string> lines;
    void line(const std::string& t) override { lines.push_back(t); }
};

// A cue's own Xing tag says how many frames it has: this one says a ten-minute file.
std::string claimingMinutes(std::string mp3, double minutes)
{
    const size_t xing = mp3.find("Info") != std::string::npos ? mp3.find("Info") : mp3.find("Xing");
    const uint32_t frames = static_cast<uint32_t>(minutes * 60 * 44100 / 1152);
    for (int k = 0; k < 4; ++k) mp3[xing + 8 + k] = char((frames >> (24 - 8 * k)) & 0xff);
    return mp3;
}

// A file far longer or larger than a cue is refused with one line, before anything is decoded;
// the cues around it still load.
TEST(CueBounds, AFileFarLongerOrLargerThanACueIsRefusedUndecoded)
{
    platform::FileAssets shipped(KELMO_ASSET_DIR);
    const std::string cue = shipped.read("AS/soundAS/MAIN/starWin.mp3").value_or("");
    ASSERT_FALSE(cue.empty());
    Files files;
    files.files["long.mp3"] = claimingMinutes(cue, 10);
    files.files["large.mp3"] = cue + std::string(platform::kMaxCueBytes, '\0');
    files.files["cue.mp3"] = cue;
    EXPECT_NE(platform::cueFault(files.files["long.mp3"]).find("longer than a cue ("),
              std::string::npos);
    EXPECT_NE(platform::cueFault(files.files["large.mp3"]).find("larger than a cue"),
              std::string::npos);
    EXPECT_EQ(platform::cueFault(cue), "");

    Lines log;
    platform::VirtualMixer mixer(files, log);
    EXPECT_EQ(mixer.load("long.mp3"), -1);
    EXPECT_EQ(mixer.load("large.mp3"), -1);
    EXPECT_GE(mixer.load("cue.mp3"), 0);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("long.mp3 (longer than a cue"), std::string::npos);

    std::string error;
    EXPECT_EQ(platform::decodeSound(files, "long.mp3", error), nullptr);
    EXPECT_NE(error.find("longer than a cue"), std::string::npos);
}

}  // namespace
