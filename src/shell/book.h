#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "book/context.h"
#include "platform/device.h"
#include "runtime/stage.h"
#include "sound/sound_catalogue.h"

namespace book {

class MainTimeline;
class ContentLoad;
struct Content;

// The whole book on one stage: content, behaviour, sound and the root timeline. The window and
// the headless runner drive it the same way: input and Back/deactivation as they happen, and
// runUntil() for the passing of book time.
class Book {
public:
    // The channel is the build's unless the host names another.
    explicit Book(platform::Device& device, RefsANDROID channel = {});
    ~Book();

    // Loads the scene files, binds every behaviour class and shows the root timeline's frame 1
    // at the first tick. A fault of the content is one line of the log each and leaves that one
    // thing out (shell/content.h). False (with a log line) when there is no root timeline.
    bool start();
    // The same start a piece at a time, for a host whose every task must be short (a page's):
    // each call does one piece (a scene file, then the rest); true once the book has started or
    // could not (then started() is false and the log says why). start() afterwards does nothing.
    bool startStep();
    bool started() const { return m_started; }
    // Where the content's faults also go (standard error), besides the device's log.
    void setFaultLog(platform::Log* log) { m_faultLog = log; }

    rt::Stage& stage() { return m_stage; }
    // The book's context: its sound, shared flags and the device its scenes reach.
    Context& context() { return *m_context; }
    SoundSystem& sound() { return *m_sound; }
    // The root timeline (null before start()).
    rt::Clip* rootTimeline() const;

    // Device events.
    void back();
    void deactivate();
    // Regaining the foreground resumes nothing: what deactivation silenced stays silent.
    void activate() {}
    void accelerometer(double x, double y, double z);

    // Book time: runs, in order, every timer, sound completion, load completion and frame tick
    // due up to and including bookMs (ticks fall on multiples of 20 ms, the first at 20).
    void runUntil(double bookMs);
    // Asked at each step of runUntil: true makes it return at once, wherever book time is (the
    // run is being ended from outside, by a signal say).
    void setInterrupt(std::function<bool()> fn) { m_interrupt = std::move(fn); }
    double now() const { return m_stage.now(); }
    double nextTickAt() const { return m_nextTick; }
    // Whether a scene load or network answer is still on its way.
    bool busy() const;
    // Book time of the next timer or foreseen sound end (+inf: none); now while a sound plays or
    // the book is busy or not started (see platform::App::quietUntil).
    double quietUntil() const;

    // A shared flag by its qualified name ("RefsX.shakeIt04", "RefsANDROID.isKURIO"); nothing
    // for a name the book has no flag of.
    std::optional<bool> sharedFlag(std::string_view name) const
    {
        return m_context->sharedFlag(name);
    }

    bool exitRequested() const { return m_exit; }
    void requestExit();

private:
    void stepTo(double t);
    void fault(const std::string& text);
    // The start once the content is loaded; false when there is no root timeline.
    bool finishStart(Content content);
    MainTimeline* mainTimeline() const;

    platform::Device& m_device;
    rt::Stage m_stage;
    std::unique_ptr<SoundSystem> m_sound;
    std::unique_ptr<Context> m_context;
    rt::ClipPtr m_root;
    platform::Log* m_faultLog = nullptr;
    std::function<bool()> m_interrupt;
    std::string m_quitFault;  // the quit dialog's fault found at start, if any
    double m_nextTick = rt::Stage::kTickMs;
    std::unique_ptr<ContentLoad> m_load;  // while startStep() loads the content
    std::unique_ptr<Content> m_loaded;    // the content linked, for startStep()'s last piece
    bool m_started = false;
    bool m_startFailed = false;
    bool m_exit = false;
};

}  // namespace book
