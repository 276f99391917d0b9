/*
 * Keeps spoken recordings as WAV files in the device's data folder and plays them one at a time.
 * m_entries caches what was found for a text frame, and save(), remove() and removeAll() renew the
 * entry once the file has changed. narrate() and listen() share play(), which lowers the other
 * cues while its voice runs; m_voice is 0 when there is none.
 */
#include "book/recordings.h"

#include <array>

namespace book {

namespace {

// The page's other cues, 6 dB down while a grown-up reads.
constexpr double kDuckGain = 0.5012;
constexpr const char* kSwitchFile = "recordings/read-to-me";
constexpr std::array<const char*, 8> kLanguages{"FR", "EN", "DE", "ES", "IT", "JA", "KO", "ZH"};
// The book's largest page has fewer text frames than this.
constexpr int kMostFrames = 8;

}  // namespace

std::string TextFrame::traceArgs() const
{
    return std::to_string(story) + " " + std::to_string(page) + " " + std::to_string(frame);
}

Recordings::Recordings(platform::Device& device) : m_device(device) {}

std::string Recordings::fileName(const TextFrame& t)
{
    // Language "FR", story 2, page 3, frame 1 gives "recordings/FR/story2-page3-text1.wav".
    return "recordings/" + t.language + "/story" + std::to_string(t.story) + "-page" +
           std::to_string(t.page) + "-text" + std::to_string(t.frame) + ".wav";
}

// A missing or damaged file is cached like a good one, so it is read and logged once, not at every
// question.
Recordings::Entry& Recordings::entry(const TextFrame& text)
{
    if (auto it = m_entries.find(text); it != m_entries.end()) return it->second;
    Entry e;
    const std::string name = fileName(text);
    if (auto bytes = m_device.data ? m_device.data->read(name) : std::nullopt) {
        std::string why;
        if (auto pcm = platform::decodeWav(*bytes, why); pcm && pcm->lengthMs() >= kShortestMs) {
            e.state = State::Kept;
            e.lengthMs = pcm->lengthMs();
        } else {
            e.state = State::Damaged;
            // No reason from the decoder is taken to mean that the length test failed.
            if (why.empty()) why = "too short";
            if (m_device.log) m_device.log->line("recordings: " + name + " left out (" + why + ")");
        }
    }
    return m_entries[text] = e;
}

Recordings::State Recordings::state(const TextFrame& text)
{
    return entry(text).state;
}

std::optional<platform::PcmSound> Recordings::sound(const TextFrame& text)
{
    if (entry(text).state != State::Kept || !m_device.data) return std::nullopt;
    // The entry holds no samples, so the file is read again and may have gone since; that gives
    // nothing.
    auto bytes = m_device.data->read(fileName(text));
    std::string why;
    return bytes ? platform::decodeWav(*bytes, why) : std::nullopt;
}

bool Recordings::save(const TextFrame& text, const platform::PcmSound& sound, std::string& why)
{
    if (!m_device.data) {
        why = "no data folder";
        return false;
    }
    // The cache changes after a successful write, so a failed save leaves the old entry in force.
    if (!m_device.data->write(fileName(text), platform::encodeWav(sound), why)) return false;
    m_device.data->saved();
    // The empty asset makes the next play() register the new bytes instead of reusing the old
    // sound.
    m_entries[text] = {State::Kept, {}, sound.lengthMs()};
    return true;
}

bool Recordings::remove(const TextFrame& text, std::string& why)
{
    if (m_device.data && !m_device.data->remove(fileName(text), why)) return false;
    if (m_device.data) m_device.data->saved();
    m_entries[text] = {};
    return true;
}

bool Recordings::removeAll(std::string& why)
{
    stopNarration();
    bool all = true;
    // Tries the possible names rather than the cached entries, so files not looked up yet go too:
    // 8 * 5 * 4 * 8 = 1280 names. A failure does not end the loop; why keeps the last one.
    for (const char* language : kLanguages)
        for (int story = 1; story <= 5; ++story)
            for (int page = 1; page <= 4; ++page)
                for (int frame = 1; frame <= kMostFrames; ++frame) {
                    std::string fault;
                    const TextFrame text{language, story, page, frame};
                    if (m_device.data && !m_device.data->remove(fileName(text), fault)) {
                        all = false;
                        why = fault;
                        continue;
                    }
                    m_entries[text] = {};
                }
    if (m_device.data) m_device.data->saved();
    return all;
}

bool Recordings::readToMe()
{
    if (!m_readToMe) {
        const auto saved = m_device.data ? m_device.data->read(kSwitchFile) : std::nullopt;
        // A missing file means on; just the exact text "off" turns it off.
        m_readToMe = !saved || *saved != "off";
    }
    return *m_readToMe;
}

bool Recordings::setReadToMe(bool on, std::string& why)
{
    // Written first, so a failed write leaves the switch as it was. Without a data folder the
    // choice lasts as long as this object.
    if (m_device.data && !m_device.data->write(kSwitchFile, on ? "on" : "off", why)) return false;
    if (m_device.data) m_device.data->saved();
    m_readToMe = on;
    return true;
}

bool Recordings::narrate(const TextFrame& text)
{
    // With the switch off play() is not reached, so a sound started by listen() goes on.
    return readToMe() && play(text);
}

bool Recordings::listen(const TextFrame& text)
{
    return play(text);
}

bool Recordings::play(const TextFrame& text)
{
    // Comes before the checks, so asking for a text without a recording still silences the one
    // running.
    stopNarration();
    Entry& e = entry(text);
    platform::Audio* audio = m_device.audio;
    if (e.state != State::Kept || !audio || !m_device.madeSounds) return false;
    // Registered at the first play and reused by later ones.
    if (e.asset.empty()) {
        auto bytes = m_device.data ? m_device.data->read(fileName(text)) : std::nullopt;
        if (!bytes) return false;
        e.asset = m_device.madeSounds->add(std::move(*bytes));
    }
    const platform::Audio::SoundId id = audio->load(e.asset);
    if (id < 0) return false;
    // The callback runs after this call has returned, so it holds its own copy of text.
    m_voice = audio->play(id, [this, text] {
        m_voice = 0;
        m_device.audio->duck(0, 1);
        if (m_device.trace) m_device.trace->event("narration-end " + text.traceArgs());
    });
    if (m_voice == 0) return false;
    // Needs the voice number, so it follows play(); the callback and stopNarration() both undo it.
    audio->duck(m_voice, kDuckGain);
    m_speaking = text;
    if (m_device.trace) m_device.trace->event("narration " + text.traceArgs());
    return true;
}

void Recordings::stopNarration()
{
    if (narrating()) {
        m_device.audio->stop(m_voice);
        m_device.audio->duck(0, 1);
        if (m_device.trace) m_device.trace->event("narration-stop " + m_speaking.traceArgs());
    }
    m_voice = 0;
}

bool Recordings::narrating() const
{
    // Asks the device too, so a voice number left over from a sound no longer playing does not
    // count.
    return m_voice != 0 && m_device.audio && m_device.audio->playing(m_voice);
}

}  // namespace book
