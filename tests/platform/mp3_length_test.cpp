#include "platform/audio/mp3_length.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/audio/sound_decode.h"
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
