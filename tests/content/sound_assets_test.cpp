// The sound cue files as the book ships them: every cue of both catalogues has its file, the file
// decodes through the same mixer the book uses, and lengths, peaks and loudness follow the house
// rules that tools/make_sounds.sh produces: each cue sounds at once and fades at its end, the five
// characters keep their pitch order, and laughs sound like laughter. Nothing else lives in the
// sound folder.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSoundDir = fs::path(KELMO_ASSET_DIR) / "AS" / "soundAS";
const fs::path kSourceDir = KELMO_SOURCE_DIR;

struct Cue {
    std::string catalogue;
    std::string id;
    std::string file;  // below AS/soundAS/
};

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every match of `entry` in the file: (identifier, member suffix, "file").
std::vector<Cue> parseCues(const fs::path& path, const std::string& catalogue,
                           const std::regex& entry)
{
    std::vector<Cue> cues;
    const std::string text = readText(path);
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
        cues.push_back({catalogue, (*it)[1], (*it)[3]});
    }
    return cues;
}

// Both catalogues, read from the sources the book is compiled from.
const std::vector<Cue>& allCues()
{
    static const std::vector<Cue> cues = [] {
        auto main = parseCues(kSourceDir / "src/sound/cues_v03.def", "soundKelmoV03",
                              std::regex(R"re(X\((\w+),\s*(\w+),\s*"([^"]+)"\))re"));
        // The second catalogue's declarations in the header; the macro's own definition has no
        // quoted file and does not match.
        auto second =
            parseCues(kSourceDir / "src/sound/sound_catalogue.h", "soundKelmo",
                      std::regex(R"re(KELMO_DECLARE_CUE\((\w+),\s*(\w+),\s*"([^"]+)"\))re"));
        main.insert(main.end(), second.begin(), second.end());
        return main;
    }();
    return cues;
}

std::set<std::string> cueFiles()
{
    std::set<std::string> files;
    for (const Cue& cue : allCues()) files.insert(cue.file);
    return files;
}

// The loudness classes of tools/make_sounds.sh, with the lengths each allows.
struct LoudnessClass {
    const char* name;
    double minSeconds;
    double maxSeconds;
};
const LoudnessClass kVoices{"voices", 0.3, 3.0};
const LoudnessClass kNoises{"noises", 0.3, 3.0};
const LoudnessClass kInterface{"interface", 0.3, 3.0};
const LoudnessClass kJingle{"jingle", 5.0, 10.0};

const LoudnessClass& classOf(const std::string& file)
{
    if (file == "MAIN/intro.mp3") return kJingle;
    if (file.starts_with("MAIN/")) return kInterface;
    if (file.starts_with("PERSO/")) return kVoices;
    return kNoises;
}

constexpr double kPeakCeilingDb = -1.0;

struct Decoded {
    bool ok = false;
    std::string error;
    std::vector<float> samples;  // mono, full scale = 1
    double seconds = 0;
    double peakDb = -200;
    double rmsDb = -200;
};

double toDb(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-10));
}

// Decodes every cue file once, through SDL_mixer opened as the book opens it (mono 16-bit).
class SoundAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The CMake test environment sets the dummy driver; a hand run gets the same.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 512), 0) << Mix_GetError();
        int channels = 0;
        ASSERT_NE(Mix_QuerySpec(&s_rate, &s_format, &channels), 0) << Mix_GetError();
        ASSERT_EQ(s_format, AUDIO_S16SYS);
        ASSERT_EQ(channels, 1);
        for (const std::string& file : cueFiles()) s_decoded[file] = decode(kSoundDir / file);
    }

    static void TearDownTestSuite()
    {
        Mix_CloseAudio();
        SDL_Quit();
        s_decoded.clear();
    }

    static Decoded decode(const fs::path& path)
    {
        Decoded d;
        if (!fs::is_regular_file(path)) {
            d.error = "missing";
            return d;
        }
        Mix_Chunk* chunk = Mix_LoadWAV(path.string().c_str());
        if (chunk == nullptr) {
            d.error = Mix_GetError();
            return d;
        }
        const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
        const size_t count = chunk->alen / sizeof(int16_t);
        d.samples.reserve(count);
        double peak = 0, energy = 0;
        for (size_t i = 0; i < count; ++i) {
            const float v = static_cast<float>(pcm[i]) / 32768.0f;
            d.samples.push_back(v);
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
            energy += static_cast<double>(v) * v;
        }
        Mix_FreeChunk(chunk);
        d.ok = count > 0;
        if (!d.ok) d.error = "no samples";
        d.seconds = static_cast<double>(count) / s_rate;
        d.peakDb = toDb(peak);
        d.rmsDb = count > 0 ? toDb(std::sqrt(energy / count)) : -200;
        return d;
    }

    static const Decoded& decoded(const std::string& file) { return s_decoded.at(file); }

    static inline int s_rate = 0;
    static inline Uint16 s_format = 0;
    static inline std::map<std::string, Decoded> s_decoded;
};

TEST_F(SoundAssets, CataloguesNameEightyCuesAndTheSecondSharesTheFirstsFiles)
{
    std::set<std::string> mainIds, mainFiles, secondIds;
    for (const Cue& cue : allCues()) {
        if (cue.catalogue == "soundKelmoV03") {
            EXPECT_TRUE(mainIds.insert(cue.id).second) << "duplicate cue " << cue.id;
            EXPECT_TRUE(mainFiles.insert(cue.file).second) << "two cues share " << cue.file;
        } else {
            secondIds.insert(cue.id);
        }
    }
    EXPECT_EQ(mainIds.size(), 80u);
    EXPECT_EQ(secondIds, (std::set<std::string>{"onglets", "quit"}));
    for (const Cue& cue : allCues()) {
        if (cue.catalogue == "soundKelmo") {
            EXPECT_TRUE(mainFiles.count(cue.file)) << cue.file;
        }
        EXPECT_TRUE(cue.file.ends_with(".mp3")) << cue.file;
    }
}

TEST_F(SoundAssets, EveryCueFileExistsAndDecodes)
{
    for (const Cue& cue : allCues()) {
        const Decoded& d = decoded(cue.file);
        EXPECT_TRUE(d.ok) << cue.catalogue << "." << cue.id << " " << cue.file << ": " << d.error;
    }
}

TEST_F(SoundAssets, LengthsAndPeaksFollowTheRules)
{
    for (const std::string& file : cueFiles()) {
        const Decoded& d = decoded(file);
        if (!d.ok) continue;  // reported by EveryCueFileExistsAndDecodes
        const LoudnessClass& cls = classOf(file);
        EXPECT_GE(d.seconds, cls.minSeconds) << file << " (" << cls.name << ")";
        EXPECT_LE(d.seconds, cls.maxSeconds) << file << " (" << cls.name << ")";
        EXPECT_LE(d.peakDb, kPeakCeilingDb) << file;
        // A cue that is nearly silent is as broken as a missing one.
        EXPECT_GT(d.rmsDb, -40.0) << file;
    }
}

// Loudness by ITU-R BS.1770: K-weighted (a high shelf for the head, a high-pass below the
// bass), gated over 400 ms blocks, in LUFS. A cue is measured over its sounding part (its first
// to its last 10 ms frame within 40 dB of its loudest), a part shorter than a block back to back
// until it fills three; tools/sounds/loudness.py measures the same way with libebur128.
std::vector<double> kWeighted(const std::vector<float>& x, int rate)
{
    struct Biquad {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double run(double v)
        {
            const double y = b0 * v + z1;
            z1 = b1 * v - a1 * y + z2;
            z2 = b2 * v - a2 * y;
            return y;
        }
    };
    double k = std::tan(M_PI * 1681.974450955533 / rate), q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
                 (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad high{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    std::vector<double> out;
    out.reserve(x.size());
    for (float v : x) out.push_back(high.run(shelf.run(v)));
    return out;
}

std::vector<float> soundingPart(const std::vector<float>& x, int rate)
{
    const size_t frame = size_t(rate / 100);
    std::vector<double> level;
    for (size_t at = 0; at + frame <= x.size(); at += frame) {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i) e += double(x[i]) * x[i];
        level.push_back(10 * std::log10(e / frame + 1e-20));
    }
    if (level.empty()) return x;
    const double floor = *std::max_element(level.begin(), level.end()) - 40;
    size_t first = 0, last = level.size() - 1;
    while (level[first] < floor) ++first;
    while (level[last] < floor) --last;
    std::vector<float> part(x.begin() + long(first * frame), x.begin() + long((last + 1) * frame));
    const size_t block = size_t(rate * 4 / 10);
    if (part.size() < block) {
        const std::vector<float> once = part;
        while (part.size() < 3 * block) part.insert(part.end(), once.begin(), once.end());
    }
    return part;
}

double lufs(double meanSquare)
{
    return -0.691 + 10 * std::log10(std::max(meanSquare, 1e-20));
}

struct Loudness {
    double integrated = -200;  // LUFS
    double momentaryMax = -200;
};

Loudness loudnessOf(const std::vector<float>& samples, int rate)
{
    const std::vector<double> y = kWeighted(soundingPart(samples, rate), rate);
    const size_t block = size_t(rate * 4 / 10), hop = block / 4;
    std::vector<double> blocks;
    Loudness out;
    for (size_t at = 0; at + block <= y.size(); at += hop) {
        double e = 0;
        for (size_t i = at; i < at + block; ++i) e += y[i] * y[i];
        blocks.push_back(e / block);
    }
    // The loudest 400 ms, on a finer hop than the gating blocks.
    for (size_t at = 0; at + block <= y.size(); at += size_t(rate / 100)) {
        double e = 0;
        for (size_t i = at; i < at + block; ++i) e += y[i] * y[i];
        out.momentaryMax = std::max(out.momentaryMax, lufs(e / block));
    }
    // Gated: blocks under -70 LUFS, then those 10 LU under the mean of the rest, left out.
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t n = 0;
        for (double b : blocks)
            if (lufs(b) > gate) sum += b, ++n;
        return n ? sum / double(n) : 0.0;
    };
    out.integrated = lufs(gatedMean(lufs(gatedMean(-70)) - 10));
    return out;
}

// The loudness a 400 Hz two-pole high-pass (a tablet's small speaker) takes from a sound.
double speakerLossLu(const std::vector<float>& samples, int rate)
{
    const double w = std::tan(M_PI * 400.0 / rate), r2 = std::sqrt(2.0);
    const double a0 = 1 + r2 * w + w * w;
    const double b0 = 1 / a0, a1 = 2 * (w * w - 1) / a0, a2 = (1 - r2 * w + w * w) / a0;
    std::vector<float> high(samples.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double y = b0 * (samples[i] - 2 * x1 + x2) - a1 * y1 - a2 * y2;
        x2 = x1, x1 = samples[i], y2 = y1, y1 = y;
        high[i] = float(y);
    }
    return loudnessOf(samples, rate).integrated - loudnessOf(high, rate).integrated;
}

// The targets of tools/make_sounds.sh's classes, read from the script that sets them.
std::map<std::string, double> classTargets()
{
    std::map<std::string, double> targets;
    const std::string lib = readText(kSourceDir / "tools/sounds/lib.sh");
    const std::regex entry(R"re(\[(\w+)\]=(-?[0-9.]+))re");
    const size_t at = lib.find("CLASS_LUFS=(");
    if (at == std::string::npos) return targets;
    const std::string line = lib.substr(at, lib.find('\n', at) - at);
    for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it)
        targets[(*it)[1]] = std::stod((*it)[2]);
    return targets;
}

constexpr double kLoudnessToleranceLu = 1.5;
constexpr double kLaughOverVoicesLu = 3.0;
constexpr double kMaxSpeakerLossLu = 6.0;

TEST(SoundAssetsMeasures, LoudnessFollowsTheStandardAndTheSoundingPart)
{
    const int rate = 44100;
    auto tone = [&](double hz, double dbfs, double seconds, double silence) {
        std::vector<float> s(size_t(rate * (seconds + 2 * silence)), 0.0f);
        const size_t from = size_t(rate * silence);
        for (size_t i = 0; i < size_t(rate * seconds); ++i)
            s[from + i] = float(std::pow(10.0, dbfs / 20) * std::sin(2 * M_PI * hz * i / rate));
        return s;
    };
    struct Case {
        const char* name;
        std::vector<float> sound;
        double lufs;
    };
    const Case cases[] = {
        // The standard's own reference: 1 kHz at -20 dBFS in one channel.
        {"1 kHz at -20 dBFS", tone(1000, -20, 2, 0), -23.0},
        {"the same between two seconds of silence", tone(1000, -20, 1, 2), -23.0},
        {"a 150 ms blip is as loud as the tone it is", tone(1000, -20, 0.15, 0.5), -23.0},
        // K-weighting, as libebur128 measures it: the head lifts the highs, the bass counts less.
        {"4 kHz", tone(4000, -20, 2, 0), -19.73},
        {"30 Hz", tone(30, -20, 2, 0), -32.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(loudnessOf(c.sound, rate).integrated, c.lufs, 0.1) << c.name;
    EXPECT_NEAR(speakerLossLu(tone(1000, -20, 1, 0), rate), 0.1, 0.2);
    EXPECT_GT(speakerLossLu(tone(150, -20, 1, 0), rate), 14.0);
}

TEST_F(SoundAssets, LoudnessMeetsEachClassTarget)
{
    const auto targets = classTargets();
    ASSERT_EQ(targets.size(), 4u) << "CLASS_LUFS in tools/sounds/lib.sh";
    // The voices carry the story: on top of every other class.
    for (const auto& [cls, target] : targets) {
        if (cls == "voices") continue;
        EXPECT_GT(targets.at("voices"), target) << cls;
    }
    for (const std::string& file : cueFiles()) {
        const Decoded& d = decoded(file);
        if (!d.ok) continue;
        const Loudness l = loudnessOf(d.samples, s_rate);
        EXPECT_NEAR(l.integrated, targets.at(classOf(file).name), kLoudnessToleranceLu)
            << file << " (" << classOf(file).name << ")";
        if (file.ends_with("Rire.mp3")) {
            EXPECT_LE(l.momentaryMax, targets.at("voices") + kLaughOverVoicesLu)
                << file << ": a laugh's loudest 400 ms";
        }
    }
}

TEST_F(SoundAssets, EveryCueKeepsItsCharacterOnASmallSpeaker)
{
    for (const std::string& file : cueFiles()) {
        const Decoded& d = decoded(file);
        if (!d.ok) continue;
        EXPECT_LE(speakerLossLu(d.samples, s_rate), kMaxSpeakerLossLu) << file;
    }
}

TEST_F(SoundAssets, NoFileOutsideTheCueTable)
{
    const std::set<std::string> known = cueFiles();
    uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSoundDir)) {
        if (entry.is_directory()) continue;
        const std::string rel = fs::relative(entry.path(), kSoundDir).generic_string();
        EXPECT_TRUE(known.count(rel)) << "stray file " << rel;
        if (entry.is_regular_file()) bytes += entry.file_size();
    }
    // The book downloads with its sounds: a few MB, not tens.
    EXPECT_LT(bytes, 4u * 1024 * 1024);
}

// The first MPEG audio frame header of a file, after any ID3v2 tag.
struct Mp3Format {
    bool layer3 = false;
    bool mono = false;
    int rate = 0;
};

std::optional<Mp3Format> readMp3Format(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    size_t at = 0;
    if (bytes.size() >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        at = 10 + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7 |
                   (bytes[9] & 0x7f));
    }
    for (; at + 4 <= bytes.size(); ++at) {
        if (bytes[at] != 0xff || (bytes[at + 1] & 0xe0) != 0xe0) continue;
        const int version = (bytes[at + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int rateIndex = (bytes[at + 2] >> 2) & 3;
        if (version == 1 || rateIndex == 3) continue;  // reserved: not a header
        static const int kRates[4][3] = {
            {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
        Mp3Format f;
        f.layer3 = ((bytes[at + 1] >> 1) & 3) == 1;
        f.mono = ((bytes[at + 3] >> 6) & 3) == 3;
        f.rate = kRates[version][rateIndex];
        return f;
    }
    return std::nullopt;
}

TEST_F(SoundAssets, FilesAreMonoMp3At44Or22kHz)
{
    for (const std::string& file : cueFiles()) {
        if (!fs::is_regular_file(kSoundDir / file)) continue;  // reported as missing elsewhere
        const std::optional<Mp3Format> f = readMp3Format(kSoundDir / file);
        ASSERT_TRUE(f.has_value()) << file << ": no MPEG audio frame";
        EXPECT_TRUE(f->layer3) << file;
        EXPECT_TRUE(f->mono) << file;
        EXPECT_TRUE(f->rate == 44100 || f->rate == 22050) << file << ": " << f->rate << " Hz";
    }
}

TEST_F(SoundAssets, DistinctCuesAreDistinctSounds)
{
    // A recipe that writes one sound under two names would pass every other check.
    std::map<std::vector<float>, std::string> seen;
    for (const std::string& file : cueFiles()) {
        const Decoded& d = decoded(file);
        if (!d.ok) continue;
        auto [it, fresh] = seen.emplace(d.samples, file);
        EXPECT_TRUE(fresh) << file << " sounds exactly like " << it->second;
    }
}

// Median fundamental frequency of the voiced parts of some sounds, by normalised autocorrelation
// over 40 ms frames; frames without a clear period are left out.
double medianPitchHz(const std::vector<const Decoded*>& sounds, int fullRate)
{
    // Half the rate is plenty for voices and quarters the work.
    const int rate = fullRate / 2;
    const size_t frame = static_cast<size_t>(rate * 0.04), hop = frame / 2;
    const size_t minLag = static_cast<size_t>(rate / 1200.0),
                 maxLag = static_cast<size_t>(rate / 70.0);
    std::vector<double> pitches;
    for (const Decoded* d : sounds) {
        std::vector<float> s(d->samples.size() / 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.5f * (d->samples[2 * i] + d->samples[2 * i + 1]);
        for (size_t start = 0; start + frame + maxLag < s.size(); start += hop) {
            double e0 = 0;
            for (size_t i = 0; i < frame; ++i) e0 += s[start + i] * s[start + i];
            if (toDb(std::sqrt(e0 / frame)) < d->rmsDb - 6) continue;  // quiet: a pause
            double best = 0;
            size_t bestLag = 0;
            for (size_t lag = minLag; lag <= maxLag; ++lag) {
                double cross = 0, e1 = 0;
                for (size_t i = 0; i < frame; ++i) {
                    cross += s[start + i] * s[start + i + lag];
                    e1 += s[start + i + lag] * s[start + i + lag];
                }
                const double r = cross / std::sqrt(e0 * e1 + 1e-12);
                // The first lag that comes close to the best is the period, not a multiple.
                if (r > best * 1.08) {
                    best = r;
                    bestLag = lag;
                }
            }
            if (best > 0.7) pitches.push_back(static_cast<double>(rate) / bestLag);
        }
    }
    if (pitches.empty()) return 0;
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

TEST_F(SoundAssets, TheFiveCharactersSpeakAtDifferentPitchesInTheirOrder)
{
    // Highest first: the quick squirrel, the soft rabbit, Kelmo the small boy, the sly fox, the
    // gruff pig.
    const std::vector<std::string> characters{"ecureuil", "lapin", "kelmo", "renard", "cochon"};
    const std::vector<std::string> moods{"Normal",    "Etonne", "Content",
                                         "Mecontent", "Triste", "Rire"};
    std::map<std::string, double> pitch;
    for (const std::string& who : characters) {
        std::vector<const Decoded*> voice;
        for (const std::string& mood : moods) {
            const Decoded& d = decoded("PERSO/" + who + mood + ".mp3");
            if (d.ok) voice.push_back(&d);
        }
        pitch[who] = medianPitchHz(voice, s_rate);
        EXPECT_GT(pitch[who], 0) << who << " has no voiced sound";
    }
    // Two semitones apart at least, so that a child hears who is talking.
    for (size_t a = 0; a < characters.size(); ++a) {
        for (size_t b = a + 1; b < characters.size(); ++b) {
            const double pa = pitch[characters[a]], pb = pitch[characters[b]];
            if (pa <= 0 || pb <= 0) continue;
            EXPECT_GT(12.0 * std::log2(pa / pb), 2.0)
                << characters[a] << " " << pa << " Hz should be above " << characters[b] << " "
                << pb << " Hz";
        }
    }
}

// Where a cue starts sounding: its first sample at -40 dBFS or louder.
constexpr float kSoundingLevel = 0.01f;
constexpr double kMaxLeadInMs = 10.0;
// Its last millisecond is this quiet at most, so that the end fades instead of clicking.
constexpr double kMaxEndingDb = -36.0;

double leadInMs(const std::vector<float>& samples, int rate)
{
    size_t i = 0;
    while (i < samples.size() && std::fabs(samples[i]) < kSoundingLevel) ++i;
    return 1000.0 * static_cast<double>(i) / rate;
}

TEST_F(SoundAssets, EveryCueSoundsAtOnceAndFadesAtItsEnd)
{
    // A child touches and hears: a cue that starts late feels like the book lagging.
    for (const std::string& file : cueFiles()) {
        const Decoded& d = decoded(file);
        if (!d.ok) continue;
        EXPECT_LE(leadInMs(d.samples, s_rate), kMaxLeadInMs) << file;
        const size_t tail = std::min<size_t>(d.samples.size(), s_rate / 1000);
        float last = 0;
        for (size_t i = d.samples.size() - tail; i < d.samples.size(); ++i)
            last = std::max(last, std::fabs(d.samples[i]));
        EXPECT_LE(toDb(last), kMaxEndingDb) << file << " ends abruptly";
    }
}

// 10 ms RMS levels in dBFS, or frameMs long.
std::vector<double> envelopeDb(const std::vector<float>& samples, int rate, double frameMs = 10)
{
    const size_t frame = std::max<size_t>(1, size_t(rate * frameMs / 1000));
    std::vector<double> env;
    for (size_t at = 0; at + frame <= samples.size(); at += frame) {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i) e += static_cast<double>(samples[i]) * samples[i];
        env.push_back(toDb(std::sqrt(e / frame)));
    }
    return env;
}

// The syllables of a laugh: 10 ms RMS frames within 15 dB of the loudest belong to one; gaps
// under 30 ms are bridged and runs under 30 ms dropped. (tools/sounds/analyse.py measures the
// same way for the --stats table.)
struct Syllable {
    double onset;    // seconds
    double levelDb;  // its loudest frame
};

std::vector<Syllable> syllables(const std::vector<float>& samples, int rate)
{
    const size_t frame = static_cast<size_t>(rate / 100);
    const size_t bridge = 3, minFrames = 3;
    const std::vector<double> env = envelopeDb(samples, rate);
    if (env.empty()) return {};
    const double floor = *std::max_element(env.begin(), env.end()) - 15.0;
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < env.size();) {
        if (env[i] < floor) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < env.size() && env[j] >= floor) ++j;
        if (!runs.empty() && i - runs.back().second < bridge)
            runs.back().second = j;
        else
            runs.push_back({i, j});
        i = j;
    }
    std::vector<Syllable> out;
    for (const auto& [a, b] : runs) {
        if (b - a < minFrames) continue;
        out.push_back({static_cast<double>(a * frame) / rate,
                       *std::max_element(env.begin() + a, env.begin() + b)});
    }
    return out;
}

struct LaughShape {
    size_t count = 0;
    double spacingCv = 0;  // spread of the onset-to-onset intervals
    double dropDb = 0;     // first syllable's level minus the last's
    double riseMs = 0;     // from the first audible sample to within 3 dB of the first peak
    // The last sound after a silence (50 dB under the loudest 10 ms): its length, and how far
    // its loudest 10 ms stay under the laugh's.
    double endSeconds = 0;
    double endBelowDb = 0;
};

LaughShape laughShape(const std::vector<float>& samples, int rate)
{
    const std::vector<Syllable> syl = syllables(samples, rate);
    LaughShape shape;
    shape.count = syl.size();
    if (syl.size() < 2) return shape;
    std::vector<double> gaps;
    for (size_t i = 1; i < syl.size(); ++i) gaps.push_back(syl[i].onset - syl[i - 1].onset);
    double mean = 0, var = 0;
    for (double g : gaps) mean += g;
    mean /= static_cast<double>(gaps.size());
    for (double g : gaps) var += (g - mean) * (g - mean);
    shape.spacingCv = std::sqrt(var / static_cast<double>(gaps.size())) / mean;
    shape.dropDb = syl.front().levelDb - syl.back().levelDb;

    const std::vector<double> fine = envelopeDb(samples, rate, 1);
    size_t onset = 0;
    while (onset < fine.size() && fine[onset] < -40) ++onset;
    size_t peak = onset;
    while (peak < fine.size() && fine[peak] < syl.front().levelDb - 3) ++peak;
    shape.riseMs = static_cast<double>(peak - onset);

    const std::vector<double> env = envelopeDb(samples, rate);
    const double loudest = *std::max_element(env.begin(), env.end());
    size_t end = env.size();
    while (end > 0 && env[end - 1] < loudest - 50) --end;
    size_t start = end;
    while (start > 0 && env[start - 1] >= loudest - 50) --start;
    shape.endSeconds = static_cast<double>(end - start) / 100;
    shape.endBelowDb =
        loudest - *std::max_element(env.begin() + long(start), env.begin() + long(end));
    return shape;
}

constexpr size_t kMinLaughSyllables = 4;
constexpr double kMinSpacingCv = 0.15;
constexpr double kMinLevelDropDb = 3.0;
constexpr double kMinRiseMs = 10.0;
constexpr double kMaxBreathSeconds = 0.15;
constexpr double kMinBreathBelowDb = 10.0;

// A laugh made of tone bursts at given onsets, lengths and levels.
std::vector<float> burstLaugh(const std::vector<std::tuple<double, double, double>>& bursts,
                              int rate)
{
    std::vector<float> s(static_cast<size_t>(rate * 2.0), 0.0f);
    for (const auto& [onset, length, levelDb] : bursts) {
        const double amp = std::pow(10.0, levelDb / 20.0);
        const size_t from = static_cast<size_t>(onset * rate);
        const size_t n = static_cast<size_t>(length * rate);
        for (size_t i = 0; i < n && from + i < s.size(); ++i)
            s[from + i] = static_cast<float>(amp * std::sin(2 * M_PI * 300.0 * i / rate));
    }
    return s;
}

TEST(SoundAssetsMeasures, LaughShapeTellsMachineEvenLaughterFromALaugh)
{
    const int rate = 44100;
    // "ha. ha. ha. ha." of equal length, spacing and loudness: what the rules turn down.
    const LaughShape even = laughShape(
        burstLaugh({{0.0, 0.1, -6}, {0.25, 0.1, -6}, {0.5, 0.1, -6}, {0.75, 0.1, -6}}, rate), rate);
    EXPECT_EQ(even.count, 4u);
    EXPECT_LT(even.spacingCv, 0.01);
    EXPECT_NEAR(even.dropDb, 0.0, 0.1);
    // Quick at first, slowing down, loud to soft; the quietest burst is still a syllable.
    const LaughShape real = laughShape(burstLaugh({{0.0, 0.14, -6},
                                                   {0.2, 0.09, -8},
                                                   {0.36, 0.1, -10},
                                                   {0.6, 0.12, -13},
                                                   {0.95, 0.1, -17}},
                                                  rate),
                                       rate);
    EXPECT_EQ(real.count, 5u);
    EXPECT_GT(real.spacingCv, 0.25);
    EXPECT_NEAR(real.dropDb, 11.0, 0.5);
    // Tone bursts start at once; one that swells in over 30 ms takes more than 10 of them.
    EXPECT_LT(real.riseMs, 2.0);
    std::vector<float> swell = burstLaugh({{0.0, 0.2, -6}, {0.4, 0.1, -12}}, rate);
    for (size_t i = 0; i < size_t(rate * 0.03); ++i) swell[i] *= float(i) / float(rate * 0.03);
    EXPECT_GT(laughShape(swell, rate).riseMs, kMinRiseMs);
    EXPECT_LT(laughShape(swell, rate).riseMs, 30.0);
    // The last sound after a silence: the last syllable, or a breath after it.
    EXPECT_NEAR(real.endSeconds, 0.1, 0.015);
    EXPECT_NEAR(real.endBelowDb, 11.0, 0.5);
    const LaughShape breath =
        laughShape(burstLaugh({{0.0, 0.14, -6}, {0.3, 0.1, -9}, {0.5, 0.08, -24}}, rate), rate);
    EXPECT_NEAR(breath.endSeconds, 0.08, 0.015);
    EXPECT_NEAR(breath.endBelowDb, 18.0, 0.5);
    // A breath far below the laugh is not a syllable; two bursts 20 ms apart are one.
    EXPECT_EQ(laughShape(burstLaugh({{0.0, 0.1, -6}, {0.12, 0.1, -6}, {0.4, 0.1, -30}}, rate), rate)
                  .count,
              1u);
}

TEST(SoundAssetsMeasures, LeadInEndsAtTheFirstAudibleSample)
{
    const int rate = 44100;
    struct Case {
        const char* name;
        double silenceMs;  // before the tone
        double floorDb;    // what fills that silence
        double expectMs;
    };
    const Case cases[] = {
        {"starts at once", 0, -200, 0},
        {"encoder gap of 43 ms", 43, -200, 43},
        {"hiss at -50 dBFS is not yet the sound", 20, -50, 20},
        {"a breath at -35 dBFS already is", 20, -35, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> s(static_cast<size_t>(rate * 0.2), 0.0f);
        const size_t start = static_cast<size_t>(c.silenceMs * rate / 1000);
        const float floorAmp = static_cast<float>(std::pow(10.0, c.floorDb / 20.0));
        for (size_t i = 0; i < s.size(); ++i) {
            s[i] = i < start ? floorAmp * (i % 2 ? 1.0f : -1.0f)
                             : static_cast<float>(
                                   0.5 * std::sin(2 * M_PI * 440.0 * (i - start) / rate + 0.3));
        }
        EXPECT_NEAR(leadInMs(s, rate), c.expectMs, 0.1) << c.name;
    }
}

TEST_F(SoundAssets, LaughsHaveUnevenSyllablesThatFadeOut)
{
    for (const char* who : {"kelmo", "lapin", "ecureuil", "renard", "cochon"}) {
        const std::string file = std::string("PERSO/") + who + "Rire.mp3";
        const Decoded& d = decoded(file);
        if (!d.ok) continue;
        const LaughShape shape = laughShape(d.samples, s_rate);
        EXPECT_GE(shape.count, kMinLaughSyllables) << file;
        EXPECT_GE(shape.spacingCv, kMinSpacingCv) << file << ": evenly spaced";
        EXPECT_GE(shape.dropDb, kMinLevelDropDb) << file << ": no softer at its end";
        EXPECT_GE(shape.riseMs, kMinRiseMs) << file << ": starts like a click";
        EXPECT_LE(shape.endSeconds, kMaxBreathSeconds) << file << ": a long last breath";
        EXPECT_GE(shape.endBelowDb, kMinBreathBelowDb) << file << ": a loud last breath";
    }
}

}  // namespace
