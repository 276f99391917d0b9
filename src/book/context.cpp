/*
 * Ties one book's services to its stage: the constructor registers the object there, and of()
 * finds it again through a clip's home stage. Device services may be absent, so logging then does
 * nothing and the language calls give "en" or an empty list.
 */
#include "book/context.h"

#include "book/recordings.h"

namespace book {

Context::Context(platform::Device& dev, rt::Stage& st, SoundSystem& snd, RefsANDROID channel,
                 std::function<void()> exit)
    : device(dev), stage(st), sound(snd), refsANDROID(channel), m_exit(std::move(exit))
{
    stage.setContext(this);
}

Context::~Context()
{
    // Another context may have been set on the stage since; its registration must survive this
    // one's end.
    if (stage.context() == this) stage.setContext(nullptr);
}

Context* Context::of(const rt::Clip& clip)
{
    rt::Stage* home = clip.home();
    // A stage carrying some other kind of StageContext gives null too, so callers have one test
    // for both cases.
    return home ? dynamic_cast<Context*>(home->context()) : nullptr;
}

void Context::log(const std::string& text) const
{
    if (device.log) device.log->line(text);
}

std::string Context::systemLanguage() const
{
    return device.languages ? device.languages->systemLanguage() : "en";
}

std::vector<std::string> Context::preferredLanguages() const
{
    if (device.languages) return device.languages->preferredLanguages();
    return {};
}

void Context::exitApplication() const
{
    if (m_exit) m_exit();
}

std::optional<bool> Context::sharedFlag(std::string_view name) const
{
    struct Flag {
        std::string_view name;
        const bool* value;
    };
    const Flag flags[] = {
        {"RefsX.shakeIt04", &refsX.shakeIt04},
        {"RefsX.shakeIt03", &refsX.shakeIt03},
        {"RefsANDROID.isANDROID", &refsANDROID.isANDROID},
        {"RefsANDROID.isAMAZON", &refsANDROID.isAMAZON},
        {"RefsANDROID.isSAMSUNG", &refsANDROID.isSAMSUNG},
        {"RefsANDROID.isTSTORE", &refsANDROID.isTSTORE},
        {"RefsANDROID.isMEEP", &refsANDROID.isMEEP},
        {"RefsANDROID.isKURIO", &refsANDROID.isKURIO},
        {"RefsANDROID.isVTECH", &refsANDROID.isVTECH},
    };
    // Names match whole and with case: "shakeIt04" without "RefsX." finds nothing.
    for (const Flag& f : flags)
        if (f.name == name) return *f.value;
    return std::nullopt;
}

}  // namespace book

namespace book {

Recordings& Context::recordings()
{
    if (!m_recordings) m_recordings = std::make_unique<Recordings>(device);
    return *m_recordings;
}

}  // namespace book
