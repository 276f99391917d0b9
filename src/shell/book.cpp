#include "shell/book.h"

#include <algorithm>
#include <limits>

#include "bonus/bonus.h"
#include "sound/sound_cue_clip.h"
#include "menus/menus.h"
#include "runtime/scene_file.h"
#include "shell/main_timeline.h"
#include "shell/quit_dialog.h"
#include "stories/stories.h"

namespace book {

namespace {

constexpr const char* kScenesDir = "scenes";
constexpr const char* kRootSymbol = "kelmoBook3";
// Loaded on demand by the Back key, never at start.
constexpr const char* kQuitFile = "quit-50fps.json";

void registerShell(rt::Stage& stage)
{
    stage.bind<MainTimeline>(kRootSymbol);
    stage.bind<quit_1>("quit_1");
}

}  // namespace

Book::Book(platform::Device& device)
    : m_device(device),
      m_sound(std::make_unique<SoundSystem>(SoundSystem::Output{
          m_device.audio, m_device.trace, m_device.log, &m_stage.scheduler()})),
      m_context(
          std::make_unique<Context>(m_device, m_stage, *m_sound, [this] { requestExit(); }))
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
    auto log = [this](const std::string& text) {
        if (m_device.log) m_device.log->line(text);
    };
    if (!m_device.assets) {
        log("book: no asset folder");
        return false;
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& name : m_device.assets->list(kScenesDir)) {
        if (name == kQuitFile || !name.ends_with(".json")) continue;
        if (auto text = m_device.assets->read(std::string(kScenesDir) + "/" + name))
            files.emplace_back(name, std::move(*text));
        else
            log("book: cannot read scenes/" + name);
    }
    const rt::AssetReader reader = [this](const std::string& path) {
        return m_device.assets->read(path);
    };
    rt::SceneSet set = rt::loadSceneSet(files, reader);
    for (const auto& err : set.errors) log("scene file left out: " + err.describe());
    m_stage.library().merge(set.library);
    if (!m_stage.library().contains(kRootSymbol)) {
        log(std::string("book: no root timeline symbol ") + kRootSymbol);
        return false;
    }

    m_stage.setAccelerometerSupported(m_device.hasAccelerometer);
    registerShell(m_stage);
    registerSoundClips(m_stage);
    registerMenus(m_stage);
    registerStories(m_stage);
    registerBonus(m_stage);
    // Decoded now, at launch, so that the end of the logo never waits for a file.
    m_sound->preload();
    m_started = true;
    return true;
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
    }
}

}  // namespace book
