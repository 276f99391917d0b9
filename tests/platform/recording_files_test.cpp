// The recordings' files: the WAV form they are kept in, the data folder's atomic writes, and the
// headless microphone that hears a file on the book's clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/pcm_wav.h"
#include "platform/data_folder.h"
#include "platform/headless/file_microphone.h"

namespace {

namespace fs = std::filesystem;

// Low byte first, as WAV files keep their numbers. Negative samples come out in two's complement:
// -100 is 0xff9c, written as 9c ff.
std::string le16(int v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

std::string le32(uint32_t v)
{
    return le16(static_cast<int>(v & 0xffff)) + le16(static_cast<int>(v >> 16));
}

// A WAV file as another program writes it: a chunk before "fmt ", any format and channel count.
std::string wavOf(int format, int channels, int bits, const std::string& data, bool extra = false)
{
    // Sixteen bytes, the size given for the chunk below. Bytes per second and bytes per frame
    // follow from the other values: 16-bit stereo at 16000 gives 64000 and 4.
    std::string fmt = le16(format) + le16(channels) + le32(16000) +
                      le32(16000u * channels * bits / 8) + le16(channels * bits / 8) + le16(bits);
    std::string body = "WAVE";
    // A chunk of odd size is followed by a padding byte that its size does not count. A reader
    // that skips just the 3 bytes would look for the next chunk one byte too early.
    if (extra) body += "LIST" + le32(3) + "abc" + std::string(1, '\0');
    body += "fmt " + le32(16) + fmt + "data" + le32(static_cast<uint32_t>(data.size())) + data;
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// Clears what an earlier run left under the same name, so each test passes a name of its own.
fs::path freshFolder(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("kelmo-recording-files-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(PcmWav, WhatIsWrittenReadsBackSampleForSample)
{
    // Both ends of the 16-bit range are among the samples, where a wrong sign or a clamp would
    // show.
    const platform::PcmSound sound{22050, {0, 1, -1, 32767, -32768, 1234}};
    std::string why;
    const auto back = platform::decodeWav(platform::encodeWav(sound), why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->rate, 22050);
    EXPECT_EQ(back->samples, sound.samples);
}

TEST(PcmWav, FilesOfOtherFormsAreReadOrRefusedWithAReason)
{
    // Eight bytes that read as four mono samples or as two stereo frames, whose means are (100 +
    // 300) / 2 = 200 and -200.
    const std::string twoFrames = le16(100) + le16(300) + le16(-100) + le16(-300);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int16_t> samples;  // empty: refused
    };
    // The headers before the samples take 44 bytes, so the file cut at 50 holds 6 of the 8 data
    // bytes it announces.
    const Case cases[] = {
        {"mono, after a chunk of its own",
         wavOf(1, 1, 16, twoFrames, true),
         {100, 300, -100, -300}},
        {"stereo mixed down", wavOf(1, 2, 16, twoFrames), {200, -200}},
        {"8-bit", wavOf(1, 1, 8, twoFrames), {}},
        {"floating point", wavOf(3, 1, 32, twoFrames), {}},
        {"cut short inside its data", wavOf(1, 1, 16, twoFrames).substr(0, 50), {}},
        {"not a WAV file", "ID3 an mp3 perhaps", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a reason left by an earlier refusal cannot pass for this
        // one's.
        std::string why;
        const auto sound = platform::decodeWav(c.bytes, why);
        if (c.samples.empty()) {
            EXPECT_FALSE(sound) << c.what;
            EXPECT_FALSE(why.empty()) << c.what;
        } else {
            ASSERT_TRUE(sound) << c.what << ": " << why;
            EXPECT_EQ(sound->samples, c.samples) << c.what;
        }
    }
}

TEST(DataFolder, AWriteReplacesTheFileWholeAndARefusedOneKeepsTheOld)
{
    const fs::path dir = freshFolder("atomic");
    platform::FileDataFolder folder(dir.string());
    std::string why;
    // Only the top folder exists so far; the write has to make recordings/EN itself.
    ASSERT_TRUE(folder.write("recordings/EN/a.wav", "first", why)) << why;
    EXPECT_EQ(folder.read("recordings/EN/a.wav"), "first");
    EXPECT_FALSE(fs::exists(dir / "recordings/EN/a.wav.part"));

    // Where the new file would be written stands something that cannot be one.
    fs::create_directories(dir / "recordings/EN/a.wav.part");
    EXPECT_FALSE(folder.write("recordings/EN/a.wav", "second", why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(folder.read("recordings/EN/a.wav"), "first");
}

TEST(DataFolder, NamesOutsideTheFolderAndAMissingFolderAreRefused)
{
    const fs::path dir = freshFolder("outside");
    // The root is one level below the test's folder, so that "../escape.wav" would land in a place
    // the test can look at afterwards.
    platform::FileDataFolder folder((dir / "inner").string());
    std::string why;
    for (const char* name : {"../escape.wav", "/etc/escape.wav", ""}) {
        EXPECT_FALSE(folder.write(name, "x", why)) << name;
        EXPECT_FALSE(folder.read(name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "escape.wav"));
    platform::FileDataFolder none("");
    EXPECT_FALSE(none.write("a.wav", "x", why));
    EXPECT_FALSE(none.read("a.wav"));
}

TEST(FileMicrophone, HearsTheFileAsTheClockGoesThenSilence)
{
    const fs::path dir = freshFolder("microphone");
    // At 1000 samples a second one sample lasts a millisecond, so the 300 samples are 300 ms of
    // sound and clock steps equal sample counts.
    const platform::PcmSound voice{1000, std::vector<int16_t>(300, 7)};
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the microphone opens it.
    std::ofstream(dir / "voice.wav", std::ios::binary) << platform::encodeWav(voice);
    // The clock does not begin at zero: sound must be counted from the start call, not from the
    // clock's own value.
    double now = 40;
    platform::FileMicrophone microphone((dir / "voice.wav").string(), [&] { return now; });
    std::string why;
    ASSERT_TRUE(microphone.start(why)) << why;
    EXPECT_EQ(microphone.rate(), 1000);
    EXPECT_TRUE(microphone.take().empty());
    now += 200;
    EXPECT_EQ(microphone.take(), std::vector<int16_t>(200, 7));
    now += 200;
    // 200 of the 300 samples were taken before, so this step gives the last 100 and then 100 zeros
    // for the time past the file's end.
    std::vector<int16_t> tail(100, 7);
    tail.resize(200, 0);
    EXPECT_EQ(microphone.take(), tail);
    microphone.stop();
    now += 200;
    EXPECT_TRUE(microphone.take().empty());
    // Each start hears the file from its beginning.
    ASSERT_TRUE(microphone.start(why));
    // Only the 50 ms since the second start count, not the 200 that went by while stopped.
    now += 50;
    EXPECT_EQ(microphone.take(), std::vector<int16_t>(50, 7));
}

TEST(FileMicrophone, AFileThatIsNoSoundGivesAReasonAndNoCapture)
{
    const fs::path dir = freshFolder("bad-microphone");
    std::ofstream(dir / "noise.wav", std::ios::binary) << "not a sound";
    // One file exists but is no WAV, the other does not exist; both must fail at start, with
    // nothing to take afterwards.
    for (const fs::path& file : {dir / "noise.wav", dir / "absent.wav"}) {
        platform::FileMicrophone microphone(file.string(), [] { return 0.0; });
        std::string why;
        EXPECT_FALSE(microphone.start(why)) << file;
        EXPECT_FALSE(why.empty()) << file;
        EXPECT_TRUE(microphone.take().empty()) << file;
    }
}

}  // namespace
