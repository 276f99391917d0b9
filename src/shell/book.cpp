#include "shell/book.h"

#include <algorithm>
#include <limits>

#include "bonus/bonus.h"
#include "menus/menus.h"
#include "shell/content.h"
#include "shell/main_timeline.h"
#include "shell/quit_dialog.h"
#include "sound/sound_cue_clip.h"
#include "stories/stories.h"

namespace book {

namespace {

constexpr const char* kRootSymbol = "kelmoBook3";
// Loaded on demand by the Back key; at start it is only checked.
constexpr const char* kQuitFileName = "quit-50fps.json";
// The scene files the start leaves out.
const std::vector<std::string> kLoadedLater{kQuitFileName};

void registerShell(rt::Stage& stage)
{
    stage.bind<MainTimeline>(kRootSymbol);
    stage.bind<quit_1>("quit_1");
}

}  // namespace

Book::Book(platform::Device& device, RefsANDROID channel)
    : m_device(device),
      m_sound(std::make_unique<SoundSystem>(
          SoundSystem::Output{m_device.audio, m_device.trace, m_device.log, &m_stage.scheduler()})),
      m_context(std::make_unique<Context>(m_device, m_stage, *m_sound, channel,
                                          [this] { requestExit(); }))
{
}

Book::~Book()
{
    // The sound goes first: its channels' listeners may hold scenes, which go with the stage.
    m_root.reset();
    m_context.reset();
    m_sound.reset();
}

bool Book::start()
{
    if (m_started) return true;
    m_startFailed = false;
    if (!m_device.assets) {
        fault("book: no asset folder");
        m_startFailed = true;
        return false;
    }
    if (!m_load) m_load = std::make_unique<ContentLoad>(*m_device.assets, kLoadedLater);
    m_load->loadAll();
    return finishStart(m_load->finish());
}

bool Book::startStep()
{
    if (m_started || m_startFailed) return true;
    if (!m_device.assets) {
        start();  // no asset folder: said as one start says it
        return true;
    }
    if (!m_load) {
        m_load = std::make_unique<ContentLoad>(*m_device.assets, kLoadedLater);
        return false;
    }
    if (m_load->loadNext()) return false;
    // The files linked in a piece of their own, then the rest of the start.
    if (!m_loaded) {
        m_loaded = std::make_unique<Content>(m_load->finish());
        return false;
    }
    const std::unique_ptr<Content> content = std::move(m_loaded);
    finishStart(std::move(*content));
    return true;
}

bool Book::finishStart(Content content)
{
    m_load.reset();
    for (const auto& line : content.faults) fault(line);
    if (!content.standIns.empty()) {
        std::string names;
        for (const auto& s : content.standIns) names += (names.empty() ? "" : ", ") + s;
        fault("shown empty for want of their content: " + names);
    }
    // The quit dialog is loaded at each Back; a fault of its file is said now, once.
    auto quit = loadSceneFile(*m_device.assets, kQuitFile, kQuitSymbol, m_quitFault);
    if (!quit) fault("quit dialog: " + m_quitFault);
    m_stage.library().merge(content.library);
    // What a renderer may prepare ahead: the root timeline's first frame (the logo) and the quit
    // dialog that Back can open on any screen.
    m_stage.addUpcoming(nullptr, kRootSymbol);
    if (quit)
        m_stage.addUpcoming(std::make_shared<rt::SymbolLibrary>(std::move(*quit)), kQuitSymbol);
    if (!m_stage.library().contains(kRootSymbol)) {
        fault(std::string("book: no root timeline symbol ") + kRootSymbol);
        m_startFailed = true;
        return false;
    }

    m_stage.setAccelerometerSupported(m_device.hasAccelerometer);
    registerShell(m_stage);
    registerSoundClips(m_stage);
    registerMenus(m_stage);
    registerStories(m_stage);
    registerBonus(m_stage);
    // A stand-in is a plain clip: the behaviour of the symbol it stands for has nothing to act on.
    for (const auto& s : content.standIns)
        m_stage.bind(s, [] { return std::make_shared<rt::Clip>(); });
    // Decoded now, at launch, so that the end of the logo never waits for a file.
    m_sound->preload();
    m_started = true;
    return true;
}

void Book::fault(const std::string& text)
{
    if (m_device.log) m_device.log->line(text);
    if (m_faultLog && m_faultLog != m_device.log) m_faultLog->line(text);
}

rt::Clip* Book::rootTimeline() const
{
    return m_root.get();
}

MainTimeline* Book::mainTimeline() const
{
    return dynamic_cast<MainTimeline*>(m_root.get());
}

void Book::back()
{
    if (auto* main = mainTimeline()) main->handleKeys();
}

void Book::deactivate()
{
    if (auto* main = mainTimeline()) main->handleDeactivate();
}

void Book::accelerometer(double x, double y, double z)
{
    m_stage.accelerometer({x, y, z});
}

bool Book::busy() const
{
    if (auto* main = mainTimeline(); main && main->quitLoading()) return true;
    return m_device.http && m_device.http->pending();
}

double Book::quietUntil() const
{
    const platform::Audio* audio = m_device.audio;
    if (!m_started || busy() || (audio && audio->sounding())) return now();
    return std::min(m_stage.scheduler().nextDue(),
                    audio ? audio->nextDue() : std::numeric_limits<double>::infinity());
}

void Book::requestExit()
{
    if (m_exit) return;
    m_exit = true;
    if (m_device.trace) m_device.trace->event("exit");
    if (m_device.exit) m_device.exit();
}

void Book::runUntil(double bookMs)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    rt::Scheduler& scheduler = m_stage.scheduler();
    platform::Audio* audio = m_device.audio;
    double pumpedAt = -inf;
    while (!m_exit) {
        if (m_interrupt && m_interrupt()) return;
        const double timerAt = scheduler.nextDue();
        double soundAt = audio ? audio->nextDue() : inf;
        // An end the device still reports after a pump at its time is left to the next tick's
        // pump rather than spun on.
        if (soundAt <= pumpedAt) soundAt = inf;
        const double tickAt = m_started ? m_nextTick : inf;
        const double t = std::min({timerAt, soundAt, tickAt});
        if (t > bookMs) break;
        // Ties: timers, then sound completions, then the frame tick.
        if (timerAt <= t) {
            scheduler.advanceTo(t);
        } else if (soundAt <= t) {
            scheduler.advanceTo(t);
            audio->pump(t);
            pumpedAt = t;
        } else {
            stepTo(t);
        }
    }
    if (m_exit) return;
    scheduler.advanceTo(std::max(bookMs, scheduler.now()));
    if (audio) audio->pump(scheduler.now());
    if (m_device.http) m_device.http->pump();
}

void Book::stepTo(double t)
{
    m_stage.scheduler().advanceTo(t);
    if (m_device.audio) m_device.audio->pump(t);
    if (m_device.http) m_device.http->pump();
    m_nextTick = t + rt::Stage::kTickMs;
    m_stage.tick();
    if (!m_root) {
        // The first tick shows the root timeline's frame 1.
        m_root = m_stage.create(kRootSymbol);
        if (!m_root) return;
        m_stage.root().addChildAt(m_root, 0);
        if (auto* main = mainTimeline()) main->setQuitFaultSaid(m_quitFault);
    }
}

}  // namespace book
