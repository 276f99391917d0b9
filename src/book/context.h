#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/refs.h"
#include "platform/device.h"
#include "runtime/stage.h"

namespace book {

class SoundSystem;
class Recordings;

// What every scene of one book reaches: the device's services, the stage, the sound catalogues,
// the shared flags and the exit request. The book makes one and hangs it on its stage; a clip
// finds it through the stage that made it (or last showed it), so nothing of it is process-wide
// and two books can run side by side.
class Context : public rt::StageContext {
public:
    // The sound system is the book's (it plays on the same device and the stage's clock).
    Context(platform::Device& device, rt::Stage& stage, SoundSystem& sound,
            RefsANDROID channel = {}, std::function<void()> exit = {});
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The context of the book a clip belongs to; null for a clip no book's stage has seen.
    static Context* of(const rt::Clip& clip);

    platform::Device& device;
    rt::Stage& stage;
    SoundSystem& sound;
    RefsX refsX;
    RefsANDROID refsANDROID;

    // The book's debug log (free text, no levels).
    void log(const std::string& text) const;
    // System language code, read afresh at each call ("fr", "zh-CN"); "en" without a device's.
    std::string systemLanguage() const;
    std::vector<std::string> preferredLanguages() const;
    // Ends the application after the current handler (the quit dialog's yes, a second Back).
    void exitApplication() const;
    // A shared flag by its qualified name ("RefsX.shakeIt04", "RefsANDROID.isKURIO"); nothing for
    // a name the book has no flag of.
    std::optional<bool> sharedFlag(std::string_view name) const;

    // The grown-up's recordings and the "read to me" switch.
    Recordings& recordings();

private:
    std::function<void()> m_exit;
    std::unique_ptr<Recordings> m_recordings;
};

}  // namespace book
