#include "sound/sound_catalogue.h"

#include <memory>

#include "platform/device.h"
#include "runtime/stage.h"
#include "runtime/timer.h"

namespace book {

namespace {

constexpr const char* kSoundFolder = "AS/soundAS/";

}  // namespace

// One play of one cue, on a voice of the device or, when the cue has no sound, on the clock alone.
// It reaches the device through the sound system's output, which is emptied when the system goes.
class CueChannel : public SoundChannel, public std::enable_shared_from_this<CueChannel> {
public:
    CueChannel(const CueInfo& cue, std::shared_ptr<SoundSystem::Output> output)
        : m_cue(&cue), m_out(std::move(output))
    {
    }

    const CueInfo& cue() const { return *m_cue; }

    void start(platform::Audio::SoundId sound)
    {
        auto self = shared_from_this();
        if (m_out->audio && sound >= 0)
            m_voice = m_out->audio->play(sound, [self] { self->finish(); });
        if (m_voice == 0) completeAtNextTick();
    }

    // A stop by name, through the cue's slot.
    void stop() override
    {
        if (m_out->trace) m_out->trace->event(std::string("stop ") + m_cue->catalogue + " " + m_cue->id);
        halt();
    }

    bool sounding() const override { return m_state == State::Playing; }

    // Silenced without completion, its listeners dropped unheard.
    void halt()
    {
        if (silence()) dropListeners();
    }

    // Silenced without completion; true when it was still playing. Its listeners stay until
    // told why (halt, or cutOff).
    bool silence()
    {
        if (m_state != State::Playing) return false;
        m_state = State::Stopped;
        if (m_voice != 0 && m_out->audio) m_out->audio->stop(m_voice);
        if (m_timer != 0 && m_out->scheduler) m_out->scheduler->cancel(m_timer);
        return true;
    }

    // Silenced by the stopping of all sound: the cut listeners run, the completion ones go.
    void cutOff() { cut(); }

private:
    enum class State { Playing, Ended, Stopped };

    void finish()
    {
        if (m_state != State::Playing) return;
        m_state = State::Ended;
        m_timer = 0;
        if (m_out->trace) m_out->trace->event(std::string("end ") + m_cue->catalogue + " " + m_cue->id);
        complete();
    }

    // A silent play still ends, at the next frame tick, so that no listener waits forever.
    void completeAtNextTick()
    {
        rt::Scheduler* scheduler = m_out->scheduler;
        if (!scheduler) return;
        auto self = shared_from_this();
        m_timer = scheduler->after(
            rt::delayToNextTick(scheduler->now()), [self] { self->finish(); }, self);
    }

    const CueInfo* m_cue;
    std::shared_ptr<SoundSystem::Output> m_out;
    State m_state = State::Playing;
    platform::Audio::VoiceId m_voice = 0;
    rt::Scheduler::Id m_timer = 0;
};

namespace {

enum MainIndex {
#define KELMO_INDEX(id, member, file) kMain_##member,
    KELMO_V03_CUES(KELMO_INDEX)
#undef KELMO_INDEX
};

enum SecondIndex {
#define KELMO_INDEX(id, member, file) kSecond_##member,
    KELMO_SECOND_CUES(KELMO_INDEX)
#undef KELMO_INDEX
};

}  // namespace

// --- the catalogues' named operations and slots

#define KELMO_DEFINE_MAIN(id, member, file)                     \
    ChannelPtr soundKelmoV03::play##member()                    \
    {                                                           \
        return m_sound->play(cues()[kMain_##member]);           \
    }
KELMO_V03_CUES(KELMO_DEFINE_MAIN)
#undef KELMO_DEFINE_MAIN

#define KELMO_DEFINE_SECOND(id, member, file)                   \
    ChannelPtr soundKelmo::play##member()                       \
    {                                                           \
        return m_sound->play(cues()[kSecond_##member]);         \
    }
KELMO_SECOND_CUES(KELMO_DEFINE_SECOND)
#undef KELMO_DEFINE_SECOND

ChannelPtr& soundKelmoV03::slot(int index)
{
    static constexpr ChannelPtr soundKelmoV03::*slots[] = {
#define KELMO_SLOT(id, member, file) &soundKelmoV03::stop##member,
        KELMO_V03_CUES(KELMO_SLOT)
#undef KELMO_SLOT
    };
    return this->*slots[index];
}

ChannelPtr& soundKelmo::slot(int index)
{
    static constexpr ChannelPtr soundKelmo::*slots[] = {
#define KELMO_SLOT(id, member, file) &soundKelmo::stop##member,
        KELMO_SECOND_CUES(KELMO_SLOT)
#undef KELMO_SLOT
    };
    return this->*slots[index];
}

const std::vector<CueInfo>& soundKelmoV03::cues()
{
    static const std::vector<CueInfo> list{
#define KELMO_INFO(id, member, file) {"soundKelmoV03", #id, file, kMain_##member, false},
        KELMO_V03_CUES(KELMO_INFO)
#undef KELMO_INFO
    };
    return list;
}

const std::vector<CueInfo>& soundKelmo::cues()
{
    static const std::vector<CueInfo> list{
#define KELMO_INFO(id, member, file) {"soundKelmo", #id, file, kSecond_##member, true},
        KELMO_SECOND_CUES(KELMO_INFO)
#undef KELMO_INFO
    };
    return list;
}

// --- the sound system

SoundSystem::SoundSystem(Output output)
    : m_output(std::make_shared<Output>(output)),
      m_main{&book::soundKelmoV03::cues(), {}},
      m_second{&book::soundKelmo::cues(), {}}
{
}

SoundSystem::~SoundSystem()
{
    for (auto& w : m_live)
        if (auto c = w.lock()) c->halt();
    // A channel someone still holds must not reach the device after the book has gone.
    *m_output = {};
}

void SoundSystem::create(Catalogue& catalogue)
{
    if (catalogue.created) return;
    catalogue.created = true;
    const auto& cues = *catalogue.cues;
    catalogue.sounds.assign(cues.size(), -1);
    if (!m_output->audio) return;
    for (size_t i = 0; i < cues.size(); ++i) {
        catalogue.sounds[i] = m_output->audio->load(std::string(kSoundFolder) + cues[i].file);
        if (catalogue.sounds[i] < 0 && m_output->log)
            m_output->log->line(std::string("sound missing: ") + kSoundFolder + cues[i].file);
    }
}

void SoundSystem::pruneLive()
{
    std::erase_if(m_live, [](const std::weak_ptr<CueChannel>& w) {
        auto c = w.lock();
        return !c || !c->sounding();
    });
}

ChannelPtr& SoundSystem::slot(const CueInfo& cue)
{
    return cue.second ? soundKelmo.slot(cue.index) : soundKelmoV03.slot(cue.index);
}

ChannelPtr SoundSystem::play(Cue cue)
{
    return play(cueInfo(cue));
}

ChannelPtr SoundSystem::play(const CueInfo& cue)
{
    Catalogue& catalogue = cue.second ? m_second : m_main;
    create(catalogue);
    if (m_output->trace) m_output->trace->event(std::string("play ") + cue.catalogue + " " + cue.id);
    auto channel = std::make_shared<CueChannel>(cue, m_output);
    pruneLive();
    m_live.push_back(channel);
    slot(cue) = channel;
    channel->start(catalogue.sounds[cue.index]);
    return channel;
}

void SoundSystem::stopAll()
{
    if (m_output->audio) m_output->audio->stopAll();
    // Halting releases each channel's listeners, and with them whatever they kept alive.
    auto live = std::move(m_live);
    m_live.clear();
    std::vector<std::shared_ptr<CueChannel>> cut;
    for (auto& w : live)
        if (auto c = w.lock(); c && c->silence()) cut.push_back(std::move(c));
    if (m_output->trace) m_output->trace->event("stopall");
    // Every channel is silent before any listener hears of it.
    for (auto& c : cut) c->cutOff();
}

void SoundSystem::preload()
{
    create(m_main);
    create(m_second);
}

int SoundSystem::soundingChannels(const CueInfo& cue) const
{
    int n = 0;
    for (auto& w : m_live)
        if (auto c = w.lock();
            c && c->sounding() && c->cue().second == cue.second && c->cue().index == cue.index)
            ++n;
    return n;
}

// --- look-ups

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

const CueInfo& cueInfo(Cue cue)
{
    return soundKelmoV03::cues()[static_cast<size_t>(cue)];
}

}  // namespace book
