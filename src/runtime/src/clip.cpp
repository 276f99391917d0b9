/*
 * Moves clips through their timelines and keeps their child lists, path look-ups, transforms, hit
 * tests and listeners. A move of the playhead goes through jump to enterFrame, which brings the
 * placed children in line with the frame, applies the symbol's stops and then runs the frame
 * script. A look-up that misses in at() yields a sink, a spare clip outside the tree that takes
 * writes without touching anything shown. Detaching a clip clears m_stage but leaves m_home, so
 * tick listeners, misses and new children still have a stage to go to.
 */
#include "runtime/clip.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "runtime/stage.h"

namespace rt {

namespace {

// Clips alive in the process: a diagnostic of the lifetime tests and benchmarks only.
std::atomic<long> liveClips{0};
// Atomic, so that clips made on different threads still get distinct serials; numbering starts at
// 1.
std::atomic<uint64_t> nextSerial{1};

// Gives symbolName() something that outlives the call to refer to when a clip has no symbol.
const std::string& emptyString()
{
    static const std::string s;
    return s;
}

}  // namespace

// A std::map keeps its entries in place, so a handler that adds a listener of another type does
// not disturb the list being dispatched.
struct Clip::Listeners {
    std::map<EventType, NamedList<Handler>> byType;
    // Frame-tick listeners attached before the clip met a stage; handed over when it does.
    struct PendingTick {
        std::string name;
        Handler fn;
        std::weak_ptr<void> owner;
    };
    std::vector<PendingTick> pendingTicks;
};

void Clip::Internal::makeSink(Clip& c)
{
    // The constructor counted this clip as live. The count is taken back here, and the destructor
    // skips its own decrement for a sink, so the two stay balanced.
    c.m_sink = true;
    c.m_playing = false;
    --liveClips;
}

// Wipes what earlier callers wrote to the sink. The display setters do not refuse a sink, so
// without this one missed look-up would read back values left by another.
void Clip::Internal::resetSink(Clip& c)
{
    c.m_frame = 1;
    c.m_playing = false;
    c.m_visible = true;
    c.m_x = c.m_y = c.m_rotation = 0;
    c.m_scaleX = c.m_scaleY = c.m_alpha = 1;
    c.m_color = {};
    c.m_graphics.clear();
    c.m_mask.reset();  // never set: a sink masks nothing
    c.m_textOverride.reset();
    c.m_hitEnabled = true;
}

void Clip::Internal::bindSymbol(Clip& c, std::shared_ptr<const SymbolDef> def,
                                const SymbolLibrary* lib, std::shared_ptr<const SymbolLibrary> hold)
{
    // The raw pointer is taken before def is moved from; m_symbolHold then keeps the definition
    // alive, and with it the Placement addresses that children point to.
    c.m_symbol = def.get();
    c.m_symbolHold = std::move(def);
    c.m_lib = lib;
    c.m_libHold = std::move(hold);
}

void Clip::Internal::setHome(Clip& c, Stage* home)
{
    c.m_home = home;
}

// Empties the lists but keeps the Listeners object and its map entries, because dispatch may be in
// the middle of one of those lists.
void Clip::Internal::releaseListeners(Clip& c)
{
    if (!c.m_listeners) return;
    for (auto& [type, list] : c.m_listeners->byType) list.clear();
    c.m_listeners->pendingTicks.clear();
}

Clip::Clip() : m_serial(nextSerial++)
{
    ++liveClips;
}

Clip::~Clip()
{
    if (!m_sink) --liveClips;
    // m_maskOf counts the clips that use a clip as their mask, so a dying user has to give its
    // count back.
    if (m_mask) --m_mask->m_maskOf;
    // A child someone still holds must not point at its freed parent.
    for (const ClipPtr& c : m_children) c->m_parent = nullptr;
}

long Clip::Internal::liveCount()
{
    return liveClips.load();
}

const std::string& Clip::symbolName() const
{
    return m_symbol ? m_symbol->name : emptyString();
}

// --- timeline

int Clip::totalFrames() const
{
    // At least 1 even when the definition says 0, so that clamping to 1..totalFrames() has a valid
    // range.
    return m_symbol ? std::max(1, m_symbol->frameCount) : 1;
}

void Clip::stop()
{
    m_playing = false;
}

void Clip::play()
{
    if (!m_sink) m_playing = true;
}

void Clip::gotoAndStop(int frame)
{
    if (m_sink) return;
    // Set before the jump, so that a frame script which calls play() on arrival has the last word.
    m_playing = false;
    jump(frame);
}

void Clip::gotoAndPlay(int frame)
{
    if (m_sink) return;
    // Set before the jump: a stop on the target frame, or its script, can then still halt the clip
    // there.
    m_playing = true;
    jump(frame);
}

void Clip::gotoAndStop(std::string_view label)
{
    // Frames count from 1, so 0 means an unknown label. The playhead then stays put, the playing
    // state is unchanged, and the miss is recorded with a leading # to tell it from a child path.
    const int f = frameOfLabel(label);
    if (f > 0)
        gotoAndStop(f);
    else
        markMissing("#" + std::string(label));
}

void Clip::gotoAndPlay(std::string_view label)
{
    const int f = frameOfLabel(label);
    if (f > 0)
        gotoAndPlay(f);
    else
        markMissing("#" + std::string(label));
}

void Clip::nextFrame()
{
    if (m_sink) return;
    // Stops the clip even when it is already on the last frame and cannot move.
    m_playing = false;
    if (m_frame < totalFrames()) jump(m_frame + 1);
}

void Clip::prevFrame()
{
    if (m_sink) return;
    m_playing = false;
    if (m_frame > 1) jump(m_frame - 1);
}

std::string Clip::currentLabel() const
{
    if (!m_symbol) return {};
    std::string label;
    // Labels come in frame order, so the last one at or before the playhead wins: with labels on
    // frames 1 and 10, frame 7 gives the one from frame 1, and a frame before the first label
    // gives an empty string.
    for (const auto& [frame, name] : m_symbol->labels) {
        if (frame > m_frame) break;
        label = name;
    }
    return label;
}

int Clip::frameOfLabel(std::string_view label) const
{
    return m_symbol ? m_symbol->frameOfLabel(std::string(label)) : 0;
}

void Clip::frameScript(int frame)
{
    // Runs on each entry to frame 1, so a timeline that loops calls setup() again.
    if (frame == 1) setup();
}

void Clip::jump(int frame)
{
    frame = std::clamp(frame, 1, totalFrames());
    ClipPtr keep = weak_from_this().lock();  // a script may remove this clip
    // Clips created on the way are collected and handed to the stage only after this clip's own
    // frame script has run.
    std::vector<ClipPtr> created;
    enterFrame(frame, &created);
    Stage::runCreatedClips(created);
}

void Clip::advance()
{
    // A one-frame timeline has nowhere to go: its frame script ran when it was shown.
    if (totalFrames() <= 1) return;
    // Wraps from the last frame to the first. The playing state is not checked here; that is left
    // to the caller.
    jump(m_frame >= totalFrames() ? 1 : m_frame + 1);
}

// The order matters: children are synced first so that the script finds those of the new frame,
// and the symbol's stop comes before the script so that the script can override it with play().
void Clip::enterFrame(int frame, std::vector<ClipPtr>* created)
{
    m_frame = frame;
    syncChildren(frame, created);
    if (m_symbol && m_symbol->stopsOn(frame)) m_playing = false;
    frameScript(frame);
}

void Clip::syncChildren(int frame, std::vector<ClipPtr>* created)
{
    if (!m_symbol || m_symbol->children.empty()) return;
    const std::vector<Placement>& placements = m_symbol->children;
    // A placement is identified by its address in the symbol's children array, which also gives
    // its stacking index. Children added by code have no placement and count as -1.
    auto placementIndex = [&](const Clip& c) -> long {
        return c.m_placement ? c.m_placement - placements.data() : -1;
    };
    auto covers = [frame](const Placement& p) {
        return frame >= p.firstFrame && frame <= p.lastFrame;
    };

    // Collected first, because removeChild erases from m_children and would break a loop over it.
    // A child leaves with its range even if a script has moved it.
    std::vector<ClipPtr> leaving;
    for (const ClipPtr& c : m_children)
        if (c->m_placement && !covers(*c->m_placement)) leaving.push_back(c);
    for (const ClipPtr& c : leaving) removeChild(c);

    for (const Placement& p : placements) {
        if (!covers(p)) continue;
        ClipPtr existing;
        for (const ClipPtr& c : m_children)
            if (c->m_placement == &p) {
                existing = c;
                break;
            }
        if (existing) {
            // Once a script has set a transform or alpha value, the timeline no longer moves this
            // child.
            if (!existing->m_scripted) applyPlacement(*existing, p, frame);
            continue;
        }
        // Without a stage or a library nothing can be created. The placement stays unfilled and is
        // tried again on the next frame entered within its range.
        if (!m_home || !m_lib) continue;
        ClipPtr child = m_home->instantiate(m_lib, m_libHold, p.symbol, created);
        if (!child) continue;
        child->m_name = p.name;
        child->m_visible = p.visible;
        applyPlacement(*child, p, frame);
        // Keep the placements' stacking order: below the first child placed above this one.
        const long idx = &p - placements.data();
        // For children with placement indices 0, -1 and 2, a new child of placement 1 goes to
        // position 2: above the child added by code and below placement 2.
        int at = numChildren();
        for (int i = 0; i < numChildren(); ++i)
            if (placementIndex(*m_children[i]) > idx) {
                at = i;
                break;
            }
        addChildAt(child, at);
        // This link is what lets the next sync find the child instead of creating a second one.
        child->m_placement = &p;
    }
}

void Clip::applyPlacement(Clip& child, const Placement& p, int frame)
{
    // Without keyframes at() would return default values and reset the child's position and scale,
    // so the child is left alone. The fields are written directly, since the setters would mark
    // the child as scripted.
    if (p.keyframes.empty()) return;
    const Keyframe v = p.at(frame);
    child.m_x = v.x;
    child.m_y = v.y;
    child.m_scaleX = v.scaleX;
    child.m_scaleY = v.scaleY;
    child.m_rotation = v.rotation;
    child.m_alpha = v.alpha;
}

// --- children

ClipPtr Clip::findChild(std::string_view name) const
{
    // With duplicate names the child lowest in the stacking order wins.
    for (const ClipPtr& c : m_children)
        if (c->m_name == name) return c;
    return nullptr;
}

Clip* Clip::sinkClip() const
{
    if (m_home && m_home->m_sink) return m_home->m_sink.get();
    // Look-ups on a clip that no stage has seen yet still need somewhere harmless to land: a sink
    // of its own, made at the first miss.
    if (!m_ownSink) {
        m_ownSink = std::make_shared<Clip>();
        Internal::makeSink(*m_ownSink);
    }
    return m_ownSink.get();
}

// Never fails: a miss returns the sink, and at() on the sink returns itself, so chained calls keep
// working. The next miss resets the same sink, so don't keep the reference to read values back
// later.
Clip& Clip::at(std::string_view path)
{
    if (m_sink) return *this;
    ClipPtr c = get(path);
    if (c) return *c;
    Clip* sink = sinkClip();
    Internal::resetSink(*sink);
    return *sink;
}

ClipPtr Clip::get(std::string_view path)
{
    if (m_sink) return nullptr;
    const Clip* cur = this;
    ClipPtr found;
    size_t start = 0;
    // For "a/b" the first pass looks up "a" and moves start to 2, and the second looks up "b" and
    // ends. An empty path or a trailing slash still looks up an empty name, which matches only a
    // child without a name.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view step = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        found = cur->findChild(step);
        if (!found) {
            // Records the whole path, not just the step that failed, against the clip the search
            // began on.
            markMissing(path);
            return nullptr;
        }
        cur = found.get();
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return found;
}

void Clip::markMissing(std::string_view name)
{
    if (!m_home || m_sink) return;
    // A clip made by code has no symbol: its instance name stands in, so that the miss still
    // names where it happened in one word.
    const std::string& where = !symbolName().empty() ? symbolName() : m_name;
    m_home->recordMiss(where.empty() ? "<clip>" : where, std::string(name));
}

void Clip::addChild(ClipPtr child)
{
    addChildAt(std::move(child), numChildren());
}

void Clip::addChildAt(ClipPtr child, int index)
{
    if (!child || m_sink || child->m_sink || child.get() == this) return;
    for (const Clip* a = m_parent; a; a = a->m_parent)
        if (a == child.get()) return;  // a clip cannot hold its own ancestor
    if (Clip* old = child->m_parent) {
        auto& sib = old->m_children;
        auto it = std::find(sib.begin(), sib.end(), child);
        // The index refers to the list before the child is taken out. Moving A to 2 in A, B, C
        // removes A, lowers the index to 1 and gives B, A, C.
        if (old == this && it - sib.begin() < index) --index;
        sib.erase(it);
        // The placement belongs to the old parent's symbol and means nothing under another parent.
        // A move within the same parent keeps it, so the timeline still drives the child.
        if (old != this) child->m_placement = nullptr;
    }
    index = std::clamp(index, 0, numChildren());
    m_children.insert(m_children.begin() + index, child);
    child->m_parent = this;
    // The child follows its new parent's state: discarded along with it, attached to its stage, or
    // taken off the stage it was on.
    if (m_discarded) {
        Stage::discardTree(*child);
    } else if (m_stage) {
        child->attachTo(m_stage);
    } else {
        if (m_home && !child->m_home) child->m_home = m_home;
        if (child->m_stage) child->detachFromStage();
    }
}

void Clip::removeChild(const ClipPtr& child)
{
    if (!child) return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    // The argument may refer to the very element erased below, so a copy keeps the child alive and
    // reachable.
    ClipPtr keep = child;
    m_children.erase(it);
    keep->m_parent = nullptr;
    keep->m_placement = nullptr;
    Stage::discardTree(*keep);
}

int Clip::getChildIndex(const Clip& child) const
{
    for (int i = 0; i < numChildren(); ++i)
        if (m_children[i].get() == &child) return i;
    return -1;
}

// Unlike addChildAt, index is the final position: moving A to 2 in A, B, C gives B, C, A.
void Clip::setChildIndex(const Clip& child, int index)
{
    const int from = getChildIndex(child);
    if (from < 0) return;
    index = std::clamp(index, 0, numChildren() - 1);
    if (index == from) return;
    ClipPtr c = m_children[from];
    m_children.erase(m_children.begin() + from);
    m_children.insert(m_children.begin() + index, std::move(c));
}

void Clip::attachTo(Stage* stage)
{
    m_stage = stage;
    // Set before the pending ticks are flushed, since they are registered with m_home.
    m_home = stage;
    m_discarded = false;
    flushPendingTicks();
    for (const ClipPtr& c : m_children) c->attachTo(stage);
}

void Clip::detachFromStage()
{
    m_stage = nullptr;
    for (const ClipPtr& c : m_children) c->detachFromStage();
}

void Clip::flushPendingTicks()
{
    if (!m_listeners || m_listeners->pendingTicks.empty() || !m_home) return;
    // Moved out first, so that the clip's own list is already empty while the stage registers the
    // ticks.
    auto pending = std::move(m_listeners->pendingTicks);
    m_listeners->pendingTicks.clear();
    for (auto& p : pending) m_home->registerTick(*this, p.name, std::move(p.fn), p.owner);
}

// --- display properties

void Clip::setMask(ClipPtr mask)
{
    if (m_sink) return;
    // The count is given back before the assignment, which may free the old mask. Setting the same
    // mask again leaves its count unchanged.
    if (m_mask) --m_mask->m_maskOf;
    m_mask = std::move(mask);
    if (m_mask) ++m_mask->m_maskOf;
}

void Clip::setX(double v)
{
    m_x = v;
    // One flag covers position, scale, rotation and alpha: setting any of them stops syncChildren
    // from applying all of them, so a tween under way ends for this clip.
    m_scripted = true;
}

void Clip::setY(double v)
{
    m_y = v;
    m_scripted = true;
}

void Clip::setPosition(double x, double y)
{
    m_x = x;
    m_y = y;
    m_scripted = true;
}

void Clip::setScaleX(double v)
{
    m_scaleX = v;
    m_scripted = true;
}

void Clip::setScaleY(double v)
{
    m_scaleY = v;
    m_scripted = true;
}

void Clip::setScale(double sx, double sy)
{
    m_scaleX = sx;
    m_scaleY = sy;
    m_scripted = true;
}

void Clip::setRotation(double deg)
{
    m_rotation = deg;
    m_scripted = true;
}

void Clip::setAlpha(double a)
{
    m_alpha = a;
    m_scripted = true;
}

std::string Clip::text() const
{
    if (m_textOverride) return *m_textOverride;
    if (!m_symbol || !m_symbol->art.text || m_symbol->art.text->frames.empty()) return {};
    const auto& frames = m_symbol->art.text->frames;
    // Frames past the end keep the last string: with 3 strings, frame 5 reads index 2.
    return frames[std::min<size_t>(m_frame, frames.size()) - 1];
}

ColorTransform Clip::stageColorTransform() const
{
    ColorTransform own = m_color;
    // The clip's alpha is folded into its colour multiplier, so it reaches the children through
    // the parent chain.
    own.aMul *= m_alpha;
    return m_parent ? own.concat(m_parent->stageColorTransform()) : own;
}

// --- geometry

Matrix Clip::localMatrix() const
{
    return Matrix::fromTransform(m_x, m_y, m_scaleX, m_scaleY, m_rotation);
}

Matrix Clip::stageMatrix() const
{
    Matrix m = localMatrix();
    // Each parent's matrix goes on the left, so a point passes through the clip's own transform
    // first and the root's last.
    for (const Clip* p = m_parent; p; p = p->m_parent) m = p->localMatrix() * m;
    return m;
}

Point Clip::localToGlobal(Point p) const
{
    return stageMatrix().apply(p);
}

Point Clip::globalToLocal(Point p) const
{
    return stageMatrix().inverted().apply(p);
}

// Takes in the hit shape as well as the art, and uses the layout boxes of SVG and text rather than
// their actual ink.
Rect Clip::ownBounds() const
{
    Rect r = m_graphics.bounds();
    if (m_symbol) {
        const Art& art = m_symbol->art;
        if (!art.svg.empty()) r = r.united(art.svgBox);
        if (art.text) r = r.united(art.text->box);
        r = r.united(art.shape.bounds());
        r = r.united(m_symbol->hit.bounds());
    }
    return r;
}

namespace {

// Each clip's box is mapped to the stage on its own and then united. Visibility and masks are not
// looked at, so hidden children count too.
Rect subtreeBounds(const Clip& c, const Matrix& m)
{
    Rect r = m.mapRect(c.ownBounds());
    for (const ClipPtr& ch : c.children()) r = r.united(subtreeBounds(*ch, m * ch->localMatrix()));
    return r;
}

bool subtreeContains(const Clip& c, const Matrix& m, Point stagePoint)
{
    // A clip scaled to zero has no inverse matrix, so its own shape cannot be hit.
    if (m.invertible() && c.ownShapeContains(m.inverted().apply(stagePoint))) return true;
    for (const ClipPtr& ch : c.children())
        if (subtreeContains(*ch, m * ch->localMatrix(), stagePoint)) return true;
    return false;
}

}  // namespace

Rect Clip::bounds() const
{
    return subtreeBounds(*this, stageMatrix());
}

bool Clip::hitTestObject(const Clip& other) const
{
    // Compares boxes, not shapes: circles of radius 10 centred on (0, 0) and (18, 18) hit although
    // they don't touch.
    return bounds().intersects(other.bounds());
}

bool Clip::hitTestPoint(double stageX, double stageY) const
{
    return subtreeContains(*this, stageMatrix(), {stageX, stageY});
}

// Only the symbol's hit shape and the graphics drawn at run time count; SVG, text and the symbol's
// filled shape do not.
bool Clip::ownShapeContains(Point local) const
{
    if (m_symbol && !m_symbol->hit.empty() && m_symbol->hit.contains(local)) return true;
    return m_graphics.contains(local);
}

bool Clip::visibleOnStage() const
{
    if (!m_stage) return false;
    // One hidden ancestor hides the clip. Alpha plays no part, so a fully transparent clip still
    // counts as visible.
    for (const Clip* c = this; c; c = c->m_parent)
        if (!c->m_visible) return false;
    return true;
}

// --- events

void Clip::addEventListener(EventType type, const std::string& name, Handler fn,
                            std::weak_ptr<void> owner)
{
    if (m_sink || m_discarded) return;
    if (type == EventType::EnterFrame) {
        if (m_home) {
            m_home->registerTick(*this, name, std::move(fn), std::move(owner));
            return;
        }
        if (!m_listeners) m_listeners = std::make_unique<Listeners>();
        // A name already waiting keeps its first handler, and the new one is dropped.
        for (const auto& p : m_listeners->pendingTicks)
            if (p.name == name) return;
        m_listeners->pendingTicks.push_back({name, std::move(fn), std::move(owner)});
        return;
    }
    if (!m_listeners) m_listeners = std::make_unique<Listeners>();
    m_listeners->byType[type].add(name, std::move(fn), std::move(owner));
}

void Clip::removeEventListener(EventType type, const std::string& name)
{
    // Tick listeners may sit with the stage or still be pending, as a home can be set without
    // flushing them, so both places are cleared.
    if (type == EventType::EnterFrame) {
        if (m_home) m_home->unregisterTick(*this, name);
        if (m_listeners)
            std::erase_if(m_listeners->pendingTicks,
                          [&](const Listeners::PendingTick& p) { return p.name == name; });
        return;
    }
    if (!m_listeners) return;
    auto it = m_listeners->byType.find(type);
    if (it != m_listeners->byType.end()) it->second.remove(name);
}

bool Clip::hasEventListener(EventType type, const std::string& name) const
{
    if (type == EventType::EnterFrame) {
        if (m_listeners)
            for (const auto& p : m_listeners->pendingTicks)
                if (p.name == name) return true;
        return m_home && m_home->m_tickListeners.has(name, this);
    }
    if (!m_listeners) return false;
    auto it = m_listeners->byType.find(type);
    return it != m_listeners->byType.end() && it->second.has(name);
}

size_t Clip::listenerCount() const
{
    size_t n = 0;
    if (m_listeners) {
        for (const auto& [type, list] : m_listeners->byType) n += list.size();
        n += m_listeners->pendingTicks.size();
    }
    // Tick listeners handed to the stage are kept there, so they are counted by owner.
    if (m_home) n += m_home->m_tickListeners.count(this);
    return n;
}

void Clip::dispatch(Event& e)
{
    if (m_sink || m_discarded || !m_listeners) return;
    auto it = m_listeners->byType.find(e.type);
    if (it == m_listeners->byType.end()) return;
    ClipPtr keep = weak_from_this().lock();  // a handler may remove this clip
    it->second.dispatch(e);
}

}  // namespace rt
