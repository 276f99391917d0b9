#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "book/hint.h"
#include "book/recordings.h"
#include "book/refs.h"
#include "book/scene.h"
#include "runtime/stage.h"
#include "runtime/timer.h"
#include "sound/sound_catalogue.h"
#include "stories/framework/hint_step.h"
#include "stories/framework/task_touch.h"
#include "stories/framework/toggle.h"

namespace stories {

using book::Cue;

// A touch area that hides, sounds its cue and shows again when the channel of that play ends
// or is cut by the stopping of all sound.
struct SoundHotspot {
    std::string_view area;
    Cue cue;
    // Completion listener; empty means "ecoutestop" + the cue's name. A second hotspot waiting on
    // the same cue gives its own name (the book's trailing 2).
    std::string_view completion = {};
};

// A touch area that only starts its cue: it stays shown, so quick touches overlap their plays.
struct CueArea {
    std::string_view area;
    Cue cue;
};

// How a page's drag pieces are picked up.
struct DragStyle {
    int stackAt = 25;                 // stacking position on pick-up (clamped to the top)
    std::optional<Cue> grabCue = {};  // cue on pick-up, if any
    std::optional<rt::Rect> confine;  // page coordinates; confined pieces neither rise nor grow
    std::string_view grabLog = {};    // debug log line on pick-up and on release, if any
    std::string_view dropLog = {};
};

// The normal zone test counts a piece when it first overlaps its zone; the inverse one when it
// first leaves it.
enum class ZoneTest { Enter, Leave };

// What a page does once its goal is met.
struct Completion {
    double delayMs = 700;
    Cue cue = Cue::starWin;     // Cue::finChapitre on a story's fourth page
    bool hintWithStars = true;  // false: the page plays the hint itself
};

// What every story page shares: the set-up steps, the sound hotspots, the drag pieces with
// their target-zone tests, the goal check, the completion sequence and the tilt protocol. A
// page class gives its tables and its own steps; every handler is named as the book names it
// and owned by the page, so nothing of it runs once the page has gone.
class Page : public book::Scene {
public:
    int i = 0;
    std::shared_ptr<rt::Timer> timerStarWin;

protected:
    Page(std::string_view texts, Completion completion);

    // Stops on frame 1, asks for touch-point input, shows the text of the system language and
    // creates the completion timer; the first step of every page's set-up.
    void setUpPage();

    // Plays a cue of the main catalogue and returns its channel.
    book::ChannelPtr play(Cue cue) { return sound().play(cue); }

    void hide(std::initializer_list<std::string_view> names);
    void show(std::initializer_list<std::string_view> names);
    void gotoAndStopAll(std::initializer_list<std::string_view> names, int frame);
    // All eight variants of the page text show the frame (the language shown stays).
    void textsGotoAndStop(int frame);

    // Touch begin on an area, as "onTouchTap" + area unless named.
    void onTouchBegin(std::string_view area, std::function<void(const rt::Event&)> fn);
    void onTouchBegin(std::string_view area, const std::string& listener,
                      std::function<void(const rt::Event&)> fn);
    void removeTouchBegin(std::string_view area, const std::string& listener);

    void addSoundHotspots(std::span<const SoundHotspot> table);
    void addCueAreas(std::span<const CueArea> table);
    // Touch areas that replay an animation, and touch areas of a task (framework/task_touch.h).
    // A task area tells the page it was done (the page sets its own flag).
    void addAnimationAreas(std::span<const AnimationArea> table);
    void addTaskTouch(const TaskTouch& touch, std::function<void()> done);
    // Touch begin on one side of a toggle pair: the page's own step, then the swap (toggle.cpp).
    void addToggleSide(const ToggleSide& side, std::function<void()> step);

    // Touch begin "drag" + piece and touch end "drop" + piece on each piece.
    void addDragPieces(std::span<const std::string_view> pieces, const DragStyle& style);
    void removeDragGrabs(std::span<const std::string_view> pieces);

    // Tests the piece against its zone on every tick until the first success, then runs onHit
    // once and detaches the test. Hidden pieces and zones count.
    void watchZone(std::string_view piece, std::string_view zone, const std::string& listener,
                   ZoneTest form, std::function<void(rt::Clip& piece)> onHit);
    void unwatchZone(const std::string& listener);

    // On the first tick where goal() holds: starts the completion timer, runs the page's
    // changes and detaches itself.
    void watchGoal(const std::string& listener, std::function<bool()> goal,
                   std::function<void()> changes);

    // Starts the completion timer; its firing runs timerStarWinComplete() once.
    void startCompletionTimer();
    // The reward: stars, the end cue, "fleche blanche" and (unless the page plays it) the hint.
    virtual void timerStarWinComplete();
    void playStars();
    void playHint();

    // Tilt pages: hears the accelerometer from now on, and stops hearing it (running onStop) at
    // the first tick on which the book's tilt flag (RefsX::shakeIt04 or shakeIt03) is true.
    void listenToTilt(bool book::RefsX::*flag, std::function<void(const rt::AccelReading&)> reading,
                      std::function<void()> onStop = {});
    // Stops hearing the accelerometer at once; the flag watcher stays until it sees the flag.
    void stopAccelerometer();

    // The hint for a child who cannot read yet (book/hint.h), by the page's table of steps,
    // which must outlive the page. It ends for good when the goal check sees the goal met.
    void addHint(std::span<const HintStep> steps);
    // A page whose task is not seen by its goal check says so itself.
    void hintDone() { m_hint.finish(); }

private:
    void stopAcc();
    // The text frame of this page in the book's language; none off a story's clip.
    std::optional<book::TextFrame> textFrame(int frame) const;
    // Plays the grown-up's recording of the text frame, when "read to me" has one.
    void narrate(int frame);
    std::optional<book::HintShow> chooseHint();
    // Whether the zone test of the piece (against the zone; any zone when empty) has yet to
    // succeed.
    bool zonePending(std::string_view piece, std::string_view zone) const;
    // The middle of a clip's stage bounds, in page coordinates.
    rt::Point middleOf(const rt::Clip& clip) const;

    struct ZoneWatch {
        std::string piece, zone, listener;
        bool done = false;
    };
    std::vector<ZoneWatch> m_zoneTests;
    std::span<const HintStep> m_hintSteps;
    book::Hint m_hint;

    std::string m_texts;
    Completion m_completion;
};

// "enterFrameCollision" for the first piece, then "enterFrameCollision02", "...03" and so on.
std::string collisionListener(int index);

}  // namespace stories
