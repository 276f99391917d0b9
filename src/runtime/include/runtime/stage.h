#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "clip.h"
#include "symbol.h"
#include "timer.h"

namespace rt {

struct AccelReading {
    double x = 0, y = 0, z = 0;  // in g
};

// What the application hangs on its stage for the clips to find through it (the runtime never
// looks inside): the services of one application, so that two can run in one process.
class StageContext {
public:
    virtual ~StageContext() = default;
};

// The display list's owner: its root clip (the outermost container, no symbol), book time, input
// routing, dragging and the behaviour registry. Width and height are the authored stage size.
class Stage {
public:
    using Factory = std::function<ClipPtr()>;
    static constexpr double kWidth = 1024;
    static constexpr double kHeight = 768;
    static constexpr double kTickMs = 20;

    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Clip& root() { return *m_root; }
    const ClipPtr& rootPtr() const { return m_root; }

    // --- content and behaviour
    SymbolLibrary& library() { return m_library; }
    const SymbolLibrary& library() const { return m_library; }
    // Binds a behaviour class to a symbol name: clips of that symbol are made by the factory.
    void bind(const std::string& symbolName, Factory factory);
    template <class T>
    void bind(const std::string& symbolName)
    {
        bind(symbolName, [] { return std::make_shared<T>(); });
    }
    // Creates a clip of a library symbol with its frame-1 children, then runs the frame-1
    // scripts (parent before children, bottom to top). Null (and recorded) for an unknown symbol.
    ClipPtr create(const std::string& symbolName);
    // As create, from another library (a scene file loaded at run time), which the clips keep a
    // copy of; symbols it lacks are taken from the stage's own library.
    ClipPtr create(const SymbolLibrary& lib, const std::string& symbolName);

    // --- time
    Scheduler& scheduler() { return m_scheduler; }
    const Scheduler& scheduler() const { return m_scheduler; }
    double now() const { return m_scheduler.now(); }
    // One frame tick: playing clips advance one frame, then EnterFrame listeners run. A one-frame
    // clip does not re-enter its frame. Book time is moved separately, by scheduler().advanceTo.
    void tick();
    uint64_t tickCount() const { return m_ticks; }

    // --- input, in stage coordinates. The first finger down (or the mouse) is the primary point.
    void touchDown(int id, double x, double y);
    void touchMove(int id, double x, double y);
    void touchUp(int id, double x, double y);
    Point pointer() const { return m_pointer; }
    std::optional<Point> touchPosition(int id) const;
    // Topmost visible clip whose own drawn shape holds the stage point, or null.
    ClipPtr hitTest(double x, double y) const;

    // --- dragging: the clip follows the touch point keeping its offset from the finger; the
    // optional rectangle (parent coordinates) confines its position. A drag ends with stopDrag,
    // with its touch point going up (after touch end has been dispatched), or with its clip.
    void startDrag(const ClipPtr& clip, int touchId, std::optional<Rect> bounds = std::nullopt);
    void stopDrag(int touchId);
    void stopDrag(const Clip& clip);
    bool dragging(const Clip& clip) const;

    // --- accelerometer
    void setAccelerometerSupported(bool s) { m_accelSupported = s; }
    bool accelerometerSupported() const { return m_accelSupported; }
    // Listeners belong to an owner clip and go when it is discarded.
    void addAccelListener(const Clip& owner, const std::string& name,
                          std::function<void(const AccelReading&)> fn);
    void removeAccelListener(const Clip& owner, const std::string& name);
    void accelerometer(const AccelReading& r);
    size_t accelListenerCount() const;

    // --- diagnostics
    struct Miss {
        std::string symbol;
        std::string name;
        bool operator<(const Miss& o) const
        {
            return std::tie(symbol, name) < std::tie(o.symbol, o.name);
        }
    };
    const std::set<Miss>& misses() const { return m_misses; }
    void clearMisses() { m_misses.clear(); }
    // Called once per new miss (the trace's "missing" line).
    void setMissHandler(std::function<void(const Miss&)> fn) { m_onMiss = std::move(fn); }
    void recordMiss(const std::string& symbol, const std::string& name);
    size_t tickListenerCount() const;

    // --- content that may come on screen soon (a dialog loaded when it is asked for), for a
    // renderer to prepare ahead of time; symbols the library (null: the stage's own) lacks come
    // from the stage's own
    struct Upcoming {
        std::shared_ptr<const SymbolLibrary> library;
        std::string symbol;
    };
    void addUpcoming(std::shared_ptr<const SymbolLibrary> library, std::string symbol)
    {
        m_upcoming.push_back({std::move(library), std::move(symbol)});
    }
    const std::vector<Upcoming>& upcoming() const { return m_upcoming; }

    // --- the application's services (not owned; null until set)
    void setContext(StageContext* context) { m_context = context; }
    StageContext* context() const { return m_context; }

    friend class Clip;

private:
    void registerTick(Clip& target, const std::string& name, Handler fn, std::weak_ptr<void> owner);
    void unregisterTick(const Clip& target, const std::string& name);
    void discard(Clip& clip);
    // Discards through the clip's stage when it has one, else on the clip alone.
    static void discardTree(Clip& clip);
    // Frame-1 scripts of freshly created clips, in creation (pre-)order.
    static void runCreatedClips(std::vector<ClipPtr>& created);
    ClipPtr instantiate(const SymbolLibrary* lib, std::shared_ptr<const SymbolLibrary> hold,
                        const std::string& symbolName, std::vector<ClipPtr>* created);
    ClipPtr createFrom(const SymbolLibrary* lib, std::shared_ptr<const SymbolLibrary> hold,
                       const std::string& symbolName);
    void dispatchBubbling(const ClipPtr& target, EventType type, int touchId, double x, double y);

    ClipPtr m_root;
    ClipPtr m_sink;  // what at() hands out for a missing name; never on the display list
    SymbolLibrary m_library;
    std::vector<Upcoming> m_upcoming;
    std::unordered_map<std::string, Factory> m_factories;
    Scheduler m_scheduler;
    uint64_t m_ticks = 0;

    // Frame-tick listeners of every clip, scoped and anchored by their clip, in attach order.
    NamedList<Handler> m_tickListeners;

    struct Touch {
        Point pos;
        std::weak_ptr<Clip> beganOn;
        bool primary = false;
    };
    std::map<int, Touch> m_touches;
    std::optional<int> m_primaryId;
    Point m_pointer;

    struct Drag {
        std::weak_ptr<Clip> clip;
        Point offset;  // clip position minus finger, in parent coordinates
        std::optional<Rect> bounds;
    };
    std::map<int, Drag> m_drags;

    bool m_accelSupported = false;
    NamedList<std::function<void(const AccelReading&)>> m_accel;

    std::set<Miss> m_misses;
    std::function<void(const Miss&)> m_onMiss;
    StageContext* m_context = nullptr;
};

// Book time from nowMs to the next frame tick (ticks fall on multiples of kTickMs): what a load
// or a silent sound waits so that it completes as an event of its own, at that tick.
double delayToNextTick(double nowMs);

}  // namespace rt
