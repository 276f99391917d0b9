#include "automation/session.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell/book.h"

namespace automation {

namespace {

namespace fs = std::filesystem;

// The asset folder on disk; paths stay inside it.
class FolderAssets : public platform::Assets {
public:
    explicit FolderAssets(std::string root) : m_root(std::move(root)) {}

    std::optional<std::string> read(const std::string& relPath) const override
    {
        // A refused path gives the same empty result as a file that cannot be opened.
        if (!safe(relPath)) return std::nullopt;
        std::ifstream in(fs::path(m_root) / relPath, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> list(const std::string& relDir) const override
    {
        std::vector<std::string> out;
        // With an error code, a folder that cannot be opened gives an empty list instead of an
        // exception.
        std::error_code ec;
        if (!safe(relDir)) return out;
        for (const auto& e : fs::directory_iterator(fs::path(m_root) / relDir, ec))
            if (e.is_regular_file(ec)) out.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting gives the same list on each machine.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string root() const override { return m_root; }

private:
    // Compares whole path components without touching the disk: "a/../b" is refused although it
    // would stay inside, while "a..b" is accepted.
    static bool safe(const std::string& rel)
    {
        const fs::path p(rel);
        if (p.is_absolute()) return false;
        for (const auto& part : p)
            if (part == "..") return false;
        return true;
    }
    std::string m_root;
};

// Answers with the values given at construction, so the machine's locale has no influence on a
// run.
class FixedLanguages : public platform::Languages {
public:
    FixedLanguages(std::string system, std::vector<std::string> preferred)
        : m_system(std::move(system)), m_preferred(std::move(preferred))
    {
    }
    std::string systemLanguage() const override { return m_system; }
    std::vector<std::string> preferredLanguages() const override { return m_preferred; }

private:
    std::string m_system;
    std::vector<std::string> m_preferred;
};

// Sounds decoded once for their real length; a play ends at its start plus that length, in book
// time. No sound card is opened.
class VirtualMixer : public platform::Audio {
public:
    VirtualMixer(const platform::Assets& assets, platform::Log& log) : m_assets(assets), m_log(log)
    {
        // Must come before the audio subsystem starts, since SDL picks its driver then; the 1
        // replaces a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_open = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                 Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) == 0;
        if (m_open) {
            // The opened format may differ from the requested one, and load() measures chunks in
            // the opened format.
            Mix_QuerySpec(&m_freq, &m_format, &m_channels);
        } else {
            m_log.line(std::string("audio: no decoder: ") + SDL_GetError());
        }
    }
    ~VirtualMixer() override
    {
        if (m_open) Mix_CloseAudio();
    }

    SoundId load(const std::string& assetPath) override
    {
        double ms = 0;
        if (m_open) {
            const std::string file = (fs::path(m_assets.root()) / assetPath).string();
            if (Mix_Chunk* chunk = Mix_LoadWAV(file.c_str())) {
                // A frame is one sample for each channel. With 16-bit stereo that is 4 bytes, so
                // 176400 bytes at 44100 Hz last 1000 ms.
                const int frameBytes = (SDL_AUDIO_BITSIZE(m_format) / 8) * m_channels;
                ms = 1000.0 * chunk->alen / frameBytes / m_freq;
                Mix_FreeChunk(chunk);
            }
        }
        // The catalogue logs the missing sound; a second line here would say it twice.
        if (ms <= 0) return -1;
        // The id is the index of the length, so entries must not be removed or reordered.
        m_lengths.push_back(ms);
        return static_cast<SoundId>(m_lengths.size() - 1);
    }
    double lengthMs(SoundId sound) const override
    {
        // An id out of range, such as the -1 of a failed load, has length 0, and play() then
        // starts nothing.
        return sound >= 0 && sound < static_cast<SoundId>(m_lengths.size()) ? m_lengths[sound] : 0;
    }
    VoiceId play(SoundId sound, std::function<void()> onEnd) override
    {
        const double length = lengthMs(sound);
        // Voice ids start at 1, so 0 can stand for no voice; onEnd is dropped uncalled.
        if (length <= 0) return 0;
        const VoiceId id = m_nextVoice++;
        // The start is the time of the latest pump: a 500 ms sound played after pump(1200) ends at
        // 1700.
        m_voices[id] = {m_now + length, std::move(onEnd)};
        return id;
    }
    // Stopping drops the callback uncalled; an unknown or finished voice is ignored.
    void stop(VoiceId voice) override { m_voices.erase(voice); }
    void stopAll() override { m_voices.clear(); }
    bool playing(VoiceId voice) const override { return m_voices.count(voice) > 0; }
    void pump(double nowMs) override
    {
        // Time never runs backwards, even if an earlier time is passed in.
        m_now = std::max(m_now, nowMs);
        // Ends in time order, earlier plays first on a tie; an end may start or stop others.
        while (true) {
            // Searched afresh after each end, because a callback may have changed the map. The
            // strict comparison keeps the lowest id on a tie.
            auto due = m_voices.end();
            for (auto it = m_voices.begin(); it != m_voices.end(); ++it)
                if (it->second.endsAt <= m_now &&
                    (due == m_voices.end() || it->second.endsAt < due->second.endsAt))
                    due = it;
            if (due == m_voices.end()) return;
            // The callback is moved out and the voice erased before the call, so the callback sees
            // the voice as ended and may stop or start voices without invalidating anything in use
            // here.
            auto onEnd = std::move(due->second.onEnd);
            m_voices.erase(due);
            if (onEnd) onEnd();
        }
    }
    double nextDue() const override
    {
        // Infinity when nothing plays, so the result can go straight into a minimum with other
        // times.
        double next = std::numeric_limits<double>::infinity();
        for (const auto& [id, v] : m_voices) next = std::min(next, v.endsAt);
        return next;
    }

private:
    struct Voice {
        double endsAt;
        std::function<void()> onEnd;
    };
    const platform::Assets& m_assets;
    platform::Log& m_log;
    bool m_open = false;
    int m_freq = 44100, m_channels = 2;
    Uint16 m_format = AUDIO_S16SYS;
    std::vector<double> m_lengths;
    std::map<VoiceId, Voice> m_voices;
    VoiceId m_nextVoice = 1;
    double m_now = 0;
};

}  // namespace

// Members are destroyed in reverse order, so the mixer goes before the assets it holds a reference
// to.
struct HeadlessSession::Parts {
    std::unique_ptr<FolderAssets> assets;
    std::unique_ptr<FixedLanguages> languages;
    std::unique_ptr<VirtualMixer> audio;
};

// The clock gives 0 until m_book is assigned, so entries made while the devices and the book are
// being built are stamped 0.
HeadlessSession::HeadlessSession(const Options& options, const std::string& assetDir)
    : m_parts(std::make_unique<Parts>()), m_trace([this] { return m_book ? m_book->now() : 0.0; })
{
    m_parts->assets = std::make_unique<FolderAssets>(assetDir);
    m_parts->languages = std::make_unique<FixedLanguages>(options.lang, options.languages);
    m_parts->audio = std::make_unique<VirtualMixer>(*m_parts->assets, m_trace);
    m_browser = std::make_unique<TracedBrowser>(m_trace);

    // These are plain pointers; m_parts, m_browser and the session itself keep ownership.
    m_device.log = &m_trace;
    m_device.trace = &m_trace;
    m_device.audio = m_parts->audio.get();
    m_device.languages = m_parts->languages.get();
    m_device.assets = m_parts->assets.get();
    m_device.browser = m_browser.get();
    m_device.webView = m_browser.get();
    // Scripts tilt and shake the book, so it has an accelerometer.
    m_device.hasAccelerometer = true;
    // A request to exit does nothing here, so it cannot end the process that runs the script.
    m_device.exit = [] {};

    m_book = std::make_unique<book::Book>(m_device);
    m_book->stage().setMissHandler([this](const rt::Stage::Miss& miss) {
        m_trace.event("missing " + miss.symbol + " " + miss.name);
    });
}

HeadlessSession::~HeadlessSession()
{
    // The book goes before the devices it plays through.
    m_book.reset();
}

bool HeadlessSession::start()
{
    return m_book->start();
}

bool HeadlessSession::screenshot(const std::string& file, std::string& error)
{
    error = "this build has no stage renderer";
    return false;
}

}  // namespace automation
