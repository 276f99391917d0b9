#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/audio/pcm_wav.h"
#include "platform/device.h"

namespace book {

// One text frame of one page in one language ("EN" ... "ZH"): what a grown-up's recording reads.
struct TextFrame {
    std::string language;
    int story = 0, page = 0, frame = 0;
    bool operator<(const TextFrame& o) const
    {
        return std::tie(language, story, page, frame) <
               std::tie(o.language, o.story, o.page, o.frame);
    }
    // "2 1 1", as the trace names it.
    std::string traceArgs() const;
};

// The grown-up's recordings, kept on the device only, one file per text frame in the data
// folder, and the "read to me" switch. A damaged file is said once and counts as none.
class Recordings {
public:
    enum class State { None, Kept, Damaged };

    // The shortest recording kept, and the longest one made.
    static constexpr double kShortestMs = 500;
    static constexpr double kLongestMs = 60000;

    explicit Recordings(platform::Device& device);

    static std::string fileName(const TextFrame& text);

    State state(const TextFrame& text);
    // The recording, decoded; nothing for none or a damaged one.
    std::optional<platform::PcmSound> sound(const TextFrame& text);
    // Replaces the recording once the new one is whole; false, the old one kept, with why.
    bool save(const TextFrame& text, const platform::PcmSound& sound, std::string& why);
    bool remove(const TextFrame& text, std::string& why);
    // Every recording of every language; false with why when one could not go.
    bool removeAll(std::string& why);

    bool readToMe();
    bool setReadToMe(bool on, std::string& why);

    // Plays the frame's recording once when "read to me" is on and it has one; a recording
    // already playing stops first. The trace says "narration S P F", and "narration-end S P F"
    // when it has played to its end or "narration-stop S P F" when it was stopped.
    bool narrate(const TextFrame& text);
    // Plays the recording whatever the switch says (the studio's listen).
    bool listen(const TextFrame& text);
    void stopNarration();
    bool narrating() const;

private:
    struct Entry {
        State state = State::None;
        std::string asset;  // the decoded file's path for the audio, once played
        double lengthMs = 0;
    };
    Entry& entry(const TextFrame& text);
    bool play(const TextFrame& text);

    platform::Device& m_device;
    std::map<TextFrame, Entry> m_entries;
    std::optional<bool> m_readToMe;
    platform::Audio::VoiceId m_voice = 0;
    TextFrame m_speaking;
};

}  // namespace book
