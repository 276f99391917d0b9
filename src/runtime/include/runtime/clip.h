#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event.h"
#include "geometry.h"
#include "graphics.h"
#include "symbol.h"

namespace rt {

class Stage;
class Clip;
using ClipPtr = std::shared_ptr<Clip>;

// A timeline clip of the display list. Frames count from 1. A behaviour class derives from Clip,
// is bound to a symbol name on the Stage, and overrides setup() (its frame-1 script) and, where
// it needs them, frameScript() for other frames.
class Clip : public std::enable_shared_from_this<Clip> {
public:
    Clip();
    virtual ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // --- identity
    const std::string& name() const { return m_name; }
    void setName(std::string n) { m_name = std::move(n); }
    const SymbolDef* symbol() const { return m_symbol; }
    const std::string& symbolName() const;
    Stage* stage() const { return m_stage; }
    // The stage that made this clip or last showed it: set before setup() runs, and kept while
    // the clip is off the display list (timers, sounds); null for a clip no stage has seen.
    Stage* home() const { return m_home; }
    bool onStage() const { return m_stage != nullptr; }
    // A number no other clip of the process has had or will have: the key for a cache of clips,
    // which a freed clip's reused address cannot alias.
    uint64_t serial() const { return m_serial; }
    // The placeholder that child look-ups return when a name is missing (see at()).
    bool isSink() const { return m_sink; }

    // --- timeline
    int currentFrame() const { return m_frame; }
    int totalFrames() const;
    bool isPlaying() const { return m_playing; }
    void stop();
    void play();
    // A jump re-enters its frame (children, content stop, script), even the current one. Frames
    // are clamped to the timeline; a label the content lacks is recorded as a miss "#label".
    void gotoAndStop(int frame);
    void gotoAndStop(std::string_view label);
    void gotoAndPlay(int frame);
    void gotoAndPlay(std::string_view label);
    void nextFrame();  // stops; stays on the last frame
    void prevFrame();  // stops; stays on frame 1
    // Label of the current frame, or of the nearest labelled frame before it; "" when none.
    std::string currentLabel() const;
    // Frame carrying the label, or 0.
    int frameOfLabel(std::string_view label) const;

    // --- children (index 0 at the bottom)
    Clip* parent() const { return m_parent; }
    const std::vector<ClipPtr>& children() const { return m_children; }
    int numChildren() const { return static_cast<int>(m_children.size()); }
    // First direct child with this instance name, or null. Records nothing.
    ClipPtr findChild(std::string_view name) const;
    // A child by instance name, or a path "a/b/c" of them. A name the content lacks is recorded
    // on the stage (this clip's symbol, the name) and a sink clip is returned, on which every
    // operation is harmless and no listener ever fires: the effect is left out.
    Clip& at(std::string_view path);
    // As at(), as a pointer; null when missing (and recorded).
    ClipPtr get(std::string_view path);
    void addChild(ClipPtr child);
    void addChildAt(ClipPtr child, int index);
    // Removes and discards the child: its subtree's tick, input and accelerometer listeners go.
    void removeChild(const ClipPtr& child);
    int getChildIndex(const Clip& child) const;
    // Moves a child to index (clamped to the top).
    void setChildIndex(const Clip& child, int index);

    // --- display properties (own, in the parent's coordinates)
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    double rotation() const { return m_rotation; }
    double alpha() const { return m_alpha; }
    // Setting a transform property by code takes the clip out of its timeline's tweens.
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    void setScaleX(double v);
    void setScaleY(double v);
    void setScale(double sx, double sy);
    void setRotation(double deg);
    void setAlpha(double a);
    const ColorTransform& colorTransform() const { return m_color; }
    void setColorTransform(const ColorTransform& c) { m_color = c; }
    // Colour transform with alpha folded into aMul, concatenated from the stage down to here.
    ColorTransform stageColorTransform() const;

    // --- drawing
    Graphics& graphics() { return m_graphics; }  // drawn above the symbol's art, hit-tested
    const Graphics& graphics() const { return m_graphics; }
    // A mask clip: only where its graphics paint does this clip show. Null for none.
    void setMask(ClipPtr mask);
    const ClipPtr& mask() const { return m_mask; }
    // Masking some clip: never drawn itself, and never the target of a touch, so that its paint
    // does not cover what lies under it.
    bool isMask() const { return m_maskOf > 0; }
    // Text symbols show the string of their current frame unless behaviour set one.
    std::string text() const;
    void setText(std::string t) { m_textOverride = std::move(t); }
    bool hitEnabled() const { return m_hitEnabled; }
    void setHitEnabled(bool v) { m_hitEnabled = v; }  // false: never the target of a touch

    // --- geometry
    Matrix localMatrix() const;
    Matrix stageMatrix() const;  // local -> stage
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;
    // Own drawn extent (art, shape, hit shape, graphics) in local coordinates.
    Rect ownBounds() const;
    // This clip and its whole subtree, visible or not, in stage coordinates.
    Rect bounds() const;
    // Bounding-box overlap in stage coordinates; hidden clips count.
    bool hitTestObject(const Clip& other) const;
    // Whether a stage point falls on the drawn shape of this clip or a descendant.
    bool hitTestPoint(double stageX, double stageY) const;
    // Whether the point falls on this clip's own drawn shape (hit shape or graphics).
    bool ownShapeContains(Point local) const;
    // Visible all the way up to the stage.
    bool visibleOnStage() const;

    // --- events. The same name twice on one event adds nothing. With an owner, the handler is
    // dropped once the owner is gone. EnterFrame listeners run on every tick, in attach order.
    void addEventListener(EventType type, const std::string& name, Handler fn,
                          std::weak_ptr<void> owner = {});
    void removeEventListener(EventType type, const std::string& name);
    bool hasEventListener(EventType type, const std::string& name) const;
    size_t listenerCount() const;

    // --- behaviour hooks
    // Frame-1 script of a behaviour class (runs each time the clip enters frame 1).
    virtual void setup() {}
    // Script of a frame; the default runs setup() on frame 1. Content stops come first.
    virtual void frameScript(int frame);

    // --- runtime internals (used by Stage, the loader and renderers)
    void dispatch(Event& e);
    struct Internal;
    friend struct Internal;

protected:
    // A weak handle on this clip: the owner to give the listeners a behaviour attaches.
    std::weak_ptr<Clip> weakSelf() { return weak_from_this(); }

private:
    friend class Stage;
    void enterFrame(int frame, std::vector<ClipPtr>* created);
    void syncChildren(int frame, std::vector<ClipPtr>* created);
    void applyPlacement(Clip& child, const Placement& p, int frame);
    void attachTo(Stage* stage);
    void detachFromStage();
    void markMissing(std::string_view name);
    void jump(int frame);
    void advance();
    void flushPendingTicks();
    Clip* sinkClip() const;

    uint64_t m_serial;
    std::string m_name;
    const SymbolDef* m_symbol = nullptr;
    std::shared_ptr<const SymbolDef> m_symbolHold;
    // Library the timeline creates children from; held when it is not the stage's own.
    const SymbolLibrary* m_lib = nullptr;
    std::shared_ptr<const SymbolLibrary> m_libHold;
    Stage* m_stage = nullptr;
    Stage* m_home = nullptr;   // the stage that made it or last showed it: misses, ticks, sink
    bool m_discarded = false;  // removed from the display list: listeners refused
    Clip* m_parent = nullptr;
    std::vector<ClipPtr> m_children;
    const Placement* m_placement = nullptr;  // null: added by code
    bool m_scripted = false;                 // transform set by code: tweens no longer apply

    int m_frame = 1;
    bool m_playing = true;
    bool m_visible = true;
    double m_x = 0, m_y = 0, m_scaleX = 1, m_scaleY = 1, m_rotation = 0, m_alpha = 1;
    ColorTransform m_color;
    Graphics m_graphics;
    ClipPtr m_mask;
    int m_maskOf = 0;  // how many clips this one masks
    std::optional<std::string> m_textOverride;
    bool m_hitEnabled = true;
    bool m_sink = false;
    mutable ClipPtr m_ownSink;  // what at() hands out before any stage has seen this clip

    struct Listeners;
    std::unique_ptr<Listeners> m_listeners;
};

// Hooks for the stage, the loader and renderers: what behaviour code must not reach.
struct Clip::Internal {
    static void makeSink(Clip& c);
    static void resetSink(Clip& c);
    static void bindSymbol(Clip& c, std::shared_ptr<const SymbolDef> def, const SymbolLibrary* lib,
                           std::shared_ptr<const SymbolLibrary> hold);
    static void setHome(Clip& c, Stage* home);
    // Drops the clip's own input and pending frame-tick listeners (safe mid-dispatch).
    static void releaseListeners(Clip& c);
    // Clips alive in the whole process, sinks left out: for lifetime tests and benchmarks.
    static long liveCount();
};

}  // namespace rt
