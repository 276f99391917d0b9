#include "sound/sound_catalogue.h"

#include <memory>

#include "platform/device.h"
#include "runtime/stage.h"
#include "runtime/timer.h"
#include "shell/env.h"

namespace book {

namespace {

constexpr const char* kSoundFolder = "AS/soundAS/";

// Where the catalogues play: the device and the book clock, set by SoundSystem::init.
struct Device {
    platform::Audio* audio = nullptr;
    platform::Trace* trace = nullptr;
    platform::Log* log = nullptr;
    rt::Scheduler* scheduler = nullptr;
};
Device g_device;

void trace(const std::string& text)
{
    if (g_device.trace) g_device.trace->event(text);
}

void log(const std::string& text)
{
    if (g_device.log) g_device.log->line(text);
}

// One play of one cue, on a voice of the device or, when the cue has no sound, on the clock alone.
class CueChannel : public SoundChannel, public std::enable_shared_from_this<CueChannel> {
public:
    CueChannel(const CueInfo& cue) : m_cue(&cue) {}

    const CueInfo& cue() const { return *m_cue; }

    void start(platform::Audio::SoundId sound)
    {
        auto self = shared_from_this();
        if (g_device.audio && sound >= 0)
            m_voice = g_device.audio->play(sound, [self] { self->finish(); });
        if (m_voice == 0) completeAtNextTick();
    }

    // A stop by name, through the cue's slot.
    void stop() override
    {
        trace(std::string("stop ") + m_cue->catalogue + " " + m_cue->id);
        halt();
    }

    bool sounding() const override { return m_state == State::Playing; }

    // Silenced without completion.
    void halt()
    {
        if (m_state != State::Playing) return;
        m_state = State::Stopped;
        if (m_voice != 0 && g_device.audio) g_device.audio->stop(m_voice);
        if (m_timer != 0 && g_device.scheduler) g_device.scheduler->cancel(m_timer);
        dropListeners();
    }

private:
    enum class State { Playing, Ended, Stopped };

    void finish()
    {
        if (m_state != State::Playing) return;
        m_state = State::Ended;
        m_timer = 0;
        trace(std::string("end ") + m_cue->catalogue + " " + m_cue->id);
        complete();
    }

    // A silent play still ends, at the next frame tick, so that no listener waits forever.
    void completeAtNextTick()
    {
        if (!g_device.scheduler) return;
        auto self = shared_from_this();
        m_timer = g_device.scheduler->after(
            delayToNextTick(g_device.scheduler->now()), [self] { self->finish(); }, self);
    }

    const CueInfo* m_cue;
    State m_state = State::Playing;
    platform::Audio::VoiceId m_voice = 0;
    rt::Scheduler::Id m_timer = 0;
};

// A catalogue's sounds, created together at its first use, and the channels it has started.
struct Catalogue {
    using List = const std::vector<CueInfo>& (*)();
    explicit Catalogue(List l) : list(l) {}

    List list;
    std::vector<platform::Audio::SoundId> sounds;
    bool created = false;

    void create()
    {
        if (created) return;
        created = true;
        const auto& cues = list();
        sounds.assign(cues.size(), -1);
        if (!g_device.audio) return;
        for (size_t i = 0; i < cues.size(); ++i) {
            sounds[i] = g_device.audio->load(std::string(kSoundFolder) + cues[i].file);
            if (sounds[i] < 0) log(std::string("sound missing: ") + kSoundFolder + cues[i].file);
        }
    }
};

Catalogue g_v03(&soundKelmoV03::cues);
Catalogue g_kelmo(&soundKelmo::cues);

// Channels that may still sound, for the stopping of all sound and the automation's queries.
std::vector<std::weak_ptr<CueChannel>> g_live;

void pruneLive()
{
    std::erase_if(g_live, [](const std::weak_ptr<CueChannel>& w) {
        auto c = w.lock();
        return !c || !c->sounding();
    });
}

void play(Catalogue& catalogue, size_t index)
{
    catalogue.create();
    const CueInfo& cue = catalogue.list()[index];
    trace(std::string("play ") + cue.catalogue + " " + cue.id);
    auto channel = std::make_shared<CueChannel>(cue);
    pruneLive();
    g_live.push_back(channel);
    *cue.slot = channel;
    channel->start(catalogue.sounds[index]);
}

enum V03Index {
#define KELMO_INDEX(id, member, file) kV03_##member,
    KELMO_V03_CUES(KELMO_INDEX)
#undef KELMO_INDEX
};

}  // namespace

#define KELMO_DEFINE_V03(id, member, file)  \
    ChannelPtr soundKelmoV03::stop##member; \
    void soundKelmoV03::play##member()      \
    {                                       \
        play(g_v03, kV03_##member);         \
    }
KELMO_V03_CUES(KELMO_DEFINE_V03)
#undef KELMO_DEFINE_V03

const std::vector<CueInfo>& soundKelmoV03::cues()
{
#define KELMO_INFO(id, member, file) {"soundKelmoV03", #id, file, &play##member, &stop##member},
    static const std::vector<CueInfo> list{KELMO_V03_CUES(KELMO_INFO)};
#undef KELMO_INFO
    return list;
}

ChannelPtr soundKelmo::stoponglets;
ChannelPtr soundKelmo::stopquit;
void soundKelmo::playonglets()
{
    play(g_kelmo, 0);
}
void soundKelmo::playquit()
{
    play(g_kelmo, 1);
}

const std::vector<CueInfo>& soundKelmo::cues()
{
    static const std::vector<CueInfo> list{
        {"soundKelmo", "onglets", "MAIN/onglets.mp3", &playonglets, &stoponglets},
        {"soundKelmo", "quit", "MAIN/quit.mp3", &playquit, &stopquit},
    };
    return list;
}

void SoundSystem::init(platform::Audio* audio, platform::Trace* trace, platform::Log* log,
                       rt::Scheduler* scheduler)
{
    shutdown();
    g_device = {audio, trace, log, scheduler};
}

void SoundSystem::shutdown()
{
    for (auto& w : g_live)
        if (auto c = w.lock()) c->halt();
    g_live.clear();
    for (const auto& cue : allCues()) cue.slot->reset();
    g_v03 = Catalogue(&soundKelmoV03::cues);
    g_kelmo = Catalogue(&soundKelmo::cues);
    g_device = {};
}

void SoundSystem::stopAll()
{
    if (g_device.audio) g_device.audio->stopAll();
    // Halting releases each channel's listeners, and with them whatever they kept alive.
    auto live = std::move(g_live);
    g_live.clear();
    for (auto& w : live)
        if (auto c = w.lock()) c->halt();
    trace("stopall");
}

void SoundSystem::preload()
{
    g_v03.create();
    g_kelmo.create();
}

const std::vector<CueInfo>& allCues()
{
    static const std::vector<CueInfo> all = [] {
        std::vector<CueInfo> v = soundKelmoV03::cues();
        const auto& second = soundKelmo::cues();
        v.insert(v.end(), second.begin(), second.end());
        return v;
    }();
    return all;
}

const CueInfo* findCue(const std::string& qualifiedName)
{
    std::string catalogue = "soundKelmoV03";
    std::string id = qualifiedName;
    if (auto dot = qualifiedName.find('.'); dot != std::string::npos) {
        catalogue = qualifiedName.substr(0, dot);
        id = qualifiedName.substr(dot + 1);
    }
    for (const auto& cue : allCues())
        if (catalogue == cue.catalogue && id == cue.id) return &cue;
    return nullptr;
}

int soundingChannels(const CueInfo& cue)
{
    int n = 0;
    for (auto& w : g_live)
        if (auto c = w.lock(); c && c->sounding() && c->cue().slot == cue.slot) ++n;
    return n;
}

}  // namespace book
