/*
 * Keeps a tree of clips under one root, moves it on frame by frame and routes touches and
 * accelerometer readings to it. A new clip is built with its children first, and only then do the
 * first-frame scripts run. A tick advances the playing clips and afterwards calls the EnterFrame
 * listeners. A touch goes to the topmost clip under the finger and bubbles up to the root, while a
 * drag moves its clip before the pointer event goes out. Listeners and drags refer to clips
 * weakly, and discarding a clip drops those of its whole subtree.
 */
#include "runtime/stage.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace rt {

namespace {

void collectSubtree(Clip& c, std::vector<Clip*>& out)
{
    out.push_back(&c);
    for (const ClipPtr& ch : c.children()) collectSubtree(*ch, out);
}

void collectPlaying(const ClipPtr& c, std::vector<ClipPtr>& out)
{
    // A parent is added before its children, so it advances first. One-frame clips are left out,
    // as they have no other frame to go to, but their children are still searched.
    if (c->isPlaying() && c->totalFrames() > 1) out.push_back(c);
    for (const ClipPtr& ch : c->children()) collectPlaying(ch, out);
}

}  // namespace

Stage::Stage() : m_root(std::make_shared<Clip>()), m_sink(std::make_shared<Clip>())
{
    m_root->setName("root");
    m_root->m_playing = false;
    m_root->attachTo(this);
    // The sink has this stage as its home but is not added under the root, so ticks and hit tests,
    // which start at the root, do not reach it.
    Clip::Internal::makeSink(*m_sink);
    Clip::Internal::setHome(*m_sink, this);
}

Stage::~Stage()
{
    m_drags.clear();
    m_tickListeners.clear();
    m_accel.clear();
    // A clip someone still holds (a sound's completion) must not point at the stage once it has
    // gone, so the whole tree forgets it before it is discarded.
    std::vector<Clip*> tree;
    collectSubtree(*m_root, tree);
    std::vector<ClipPtr> held;
    // held keeps each clip alive until its m_stage is cleared below, even if the tree had the last
    // reference. With m_home null, discardTree takes the branch that does not call into this
    // stage.
    for (Clip* c : tree) {
        held.push_back(c->shared_from_this());
        c->m_home = nullptr;
    }
    // Handlers may hold their clips: clearing them with the tree breaks any cycle.
    std::vector<ClipPtr> children = m_root->children();
    for (const ClipPtr& c : children) m_root->removeChild(c);
    for (const ClipPtr& c : held) c->m_stage = nullptr;
    m_sink->m_home = nullptr;
}

// --- content and behaviour

void Stage::bind(const std::string& symbolName, Factory factory)
{
    m_factories[symbolName] = std::move(factory);
}

ClipPtr Stage::create(const std::string& symbolName)
{
    return createFrom(&m_library, nullptr, symbolName);
}

ClipPtr Stage::create(const SymbolLibrary& lib, const std::string& symbolName)
{
    // The clips keep creating children from it on later frames, so they hold a copy.
    auto hold = std::make_shared<const SymbolLibrary>(lib);
    return createFrom(hold.get(), hold, symbolName);
}

ClipPtr Stage::createFrom(const SymbolLibrary* lib, std::shared_ptr<const SymbolLibrary> hold,
                          const std::string& symbolName)
{
    std::vector<ClipPtr> created;
    ClipPtr clip = instantiate(lib, std::move(hold), symbolName, &created);
    if (clip) runCreatedClips(created);
    return clip;
}

// Builds the clip and its first-frame children but runs no scripts; the caller does that through
// created. A clip joins created before its children are built, so an outer clip's script runs
// before those inside it.
ClipPtr Stage::instantiate(const SymbolLibrary* lib, std::shared_ptr<const SymbolLibrary> hold,
                           const std::string& symbolName, std::vector<ClipPtr>* created)
{
    const SymbolLibrary::DefPtr* def = lib->share(symbolName);
    if (!def && lib != &m_library) {
        // A scene file loaded later may place symbols of the book's own files.
        lib = &m_library;
        // The definition now comes from the stage's own library, so the clip no longer needs to
        // keep the other one alive.
        hold.reset();
        def = lib->share(symbolName);
    }
    if (!def) {
        recordMiss("<create>", symbolName);
        return nullptr;
    }
    ClipPtr clip;
    // A factory may return null, in which case a plain Clip stands in, just as for a symbol with
    // no factory.
    if (auto f = m_factories.find(symbolName); f != m_factories.end()) clip = f->second();
    if (!clip) clip = std::make_shared<Clip>();
    Clip::Internal::bindSymbol(*clip, *def, lib, std::move(hold));
    clip->m_home = this;
    clip->m_frame = 1;
    clip->m_playing = true;
    created->push_back(clip);
    clip->syncChildren(1, created);
    return clip;
}

void Stage::runCreatedClips(std::vector<ClipPtr>& created)
{
    for (const ClipPtr& c : created) {
        // An earlier script in this loop may have discarded a later clip. The vector still owns
        // it, so the flag can be read, but its script must not run.
        if (c->m_discarded) continue;
        // The stop is applied before the script, so a script that starts the clip again has the
        // last word.
        if (c->m_symbol && c->m_symbol->stopsOn(1)) c->m_playing = false;
        c->frameScript(1);
    }
}

// --- lifetime

void Stage::discardTree(Clip& clip)
{
    // Only the home stage can drop the tick listeners, accelerometer listeners and drags it holds
    // for the subtree. A clip without a home has just its own listeners to release.
    if (clip.m_home) {
        clip.m_home->discard(clip);
        return;
    }
    std::vector<Clip*> subtree;
    collectSubtree(clip, subtree);
    for (Clip* c : subtree) {
        c->m_discarded = true;
        Clip::Internal::releaseListeners(*c);
    }
}

void Stage::discard(Clip& clip)
{
    std::vector<Clip*> subtree;
    collectSubtree(clip, subtree);
    for (Clip* c : subtree) {
        c->m_discarded = true;
        c->m_stage = nullptr;
        Clip::Internal::releaseListeners(*c);
    }
    // Scopes are the clip addresses given at registration, so they are only compared here, never
    // dereferenced. One pass over each list then serves the whole subtree.
    const std::unordered_set<const Clip*> gone(subtree.begin(), subtree.end());
    const auto inGone = [&gone](const void* scope) {
        return gone.count(static_cast<const Clip*>(scope)) > 0;
    };
    m_tickListeners.removeScopes(inGone);
    m_accel.removeScopes(inGone);
    std::erase_if(m_drags, [&](const auto& d) {
        ClipPtr c = d.second.clip.lock();
        return !c || gone.count(c.get());
    });
}

// --- time

void Stage::tick()
{
    ++m_ticks;
    // Advancing can add, remove or stop clips, so the tick works from a list taken beforehand.
    // Clips created during it wait for the next tick, and those stopped or discarded by an earlier
    // clip are skipped by the test in the loop.
    std::vector<ClipPtr> playing;
    collectPlaying(m_root, playing);
    for (const ClipPtr& c : playing)
        if (c->onStage() && c->isPlaying() && !c->m_discarded) c->advance();

    m_tickListeners.each([](const std::shared_ptr<void>& anchor, const Handler& fn) {
        Clip& target = *static_cast<Clip*>(anchor.get());
        // A clip made but not yet shown hears its first tick once it is on the stage.
        if (!target.onStage()) return;
        Event e;
        e.type = EventType::EnterFrame;
        e.target = e.currentTarget = &target;
        fn(e);
    });
}

void Stage::registerTick(Clip& target, const std::string& name, Handler fn,
                         std::weak_ptr<void> owner)
{
    // The address is the scope used for removal, and the weak pointer is the anchor that tick()
    // casts back to Clip. Neither keeps the target alive.
    m_tickListeners.add(&target, target.weak_from_this(), name, std::move(fn), std::move(owner));
}

void Stage::unregisterTick(const Clip& target, const std::string& name)
{
    m_tickListeners.remove(name, &target);
}

size_t Stage::tickListenerCount() const
{
    return m_tickListeners.size();
}

// --- input

namespace {

// Finds the topmost clip at stage point p, where m maps c's own space to the stage. Later children
// lie on top, so they are tried last to first, and before c's own shape. An invisible clip or a
// mask hides its whole subtree from hits.
ClipPtr hitIn(const ClipPtr& c, const Matrix& m, Point p)
{
    if (!c->visible() || c->isMask()) return nullptr;
    const auto& kids = c->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (ClipPtr h = hitIn(*it, m * (*it)->localMatrix(), p)) return h;
    // With c shifted by 110 in total, stage x 115 is tested as local x 5. A clip scaled to zero
    // has no inverse and cannot be hit.
    if (c->hitEnabled() && m.invertible() && c->ownShapeContains(m.inverted().apply(p))) return c;
    return nullptr;
}

}  // namespace

ClipPtr Stage::hitTest(double x, double y) const
{
    return hitIn(m_root, m_root->localMatrix(), {x, y});
}

std::optional<Point> Stage::touchPosition(int id) const
{
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return std::nullopt;
    return it->second.pos;
}

void Stage::dispatchBubbling(const ClipPtr& target, EventType type, int touchId, double x, double y)
{
    // The path is fixed and owned before the first handler runs, so handlers that reparent or
    // remove clips do not change who hears the event. Local coordinates are worked out per clip
    // just before its dispatch.
    std::vector<ClipPtr> path;
    for (Clip* c = target.get(); c; c = c->parent()) path.push_back(c->shared_from_this());
    for (const ClipPtr& c : path) {
        Event e;
        e.type = type;
        e.target = target.get();
        e.currentTarget = c.get();
        e.touchId = touchId;
        e.stageX = x;
        e.stageY = y;
        const Point local = c->globalToLocal({x, y});
        e.localX = local.x;
        e.localY = local.y;
        c->dispatch(e);
    }
}

void Stage::touchDown(int id, double x, double y)
{
    if (m_touches.count(id)) touchUp(id, x, y);  // a lost release: close the old touch first
    ClipPtr hit = hitTest(x, y);
    if (!hit) hit = m_root;
    // A touch is primary only if no other is down. With fingers 1 and 2 down, lifting 1 and
    // putting down 3 leaves 3 secondary, because 2 is still there.
    const bool primary = m_touches.empty();
    // Stored before any dispatch, so a TouchBegin handler that calls startDrag finds this finger's
    // position.
    m_touches[id] = Touch{{x, y}, hit, primary};
    if (primary) {
        m_primaryId = id;
        m_pointer = {x, y};
    }
    dispatchBubbling(hit, EventType::TouchBegin, id, x, y);
    if (primary) dispatchBubbling(hit, EventType::PointerPress, id, x, y);
}

void Stage::touchMove(int id, double x, double y)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    it->second.pos = {x, y};
    const bool primary = it->second.primary;

    if (auto d = m_drags.find(id); d != m_drags.end()) {
        ClipPtr c = d->second.clip.lock();
        if (!c || c->m_discarded || !c->onStage()) {
            m_drags.erase(d);
        } else {
            Point p = c->parent() ? c->parent()->globalToLocal({x, y}) : Point{x, y};
            p.x += d->second.offset.x;
            p.y += d->second.offset.y;
            if (const auto& b = d->second.bounds) {
                // std::clamp needs its lower limit not to exceed the upper, so a negative width
                // counts as zero. With x 0 and width 100, a wanted position of 115 becomes 100.
                p.x = std::clamp(p.x, b->x, b->x + std::max(0.0, b->w));
                p.y = std::clamp(p.y, b->y, b->y + std::max(0.0, b->h));
            }
            c->m_x = p.x;
            c->m_y = p.y;
        }
    }

    if (primary) {
        m_pointer = {x, y};
        ClipPtr hit = hitTest(x, y);
        dispatchBubbling(hit ? hit : m_root, EventType::PointerMove, id, x, y);
    }
}

void Stage::touchUp(int id, double x, double y)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    it->second.pos = {x, y};
    // Copied because handlers called below may change m_touches and invalidate the iterator.
    const Touch touch = it->second;
    ClipPtr hit = hitTest(x, y);
    if (!hit) hit = m_root;

    dispatchBubbling(hit, EventType::TouchEnd, id, x, y);
    if (touch.primary) {
        m_pointer = {x, y};
        dispatchBubbling(hit, EventType::PointerRelease, id, x, y);
    }
    ClipPtr began = touch.beganOn.lock();
    // A tap needs the finger to lift over the clip it went down on. This is tested after the end
    // and release events, so a handler that removes the clip there also cancels the tap and the
    // click.
    const bool same = began && began == hit && began->onStage() && !began->m_discarded;
    if (same) dispatchBubbling(hit, EventType::TouchTap, id, x, y);
    if (same && touch.primary) dispatchBubbling(hit, EventType::Click, id, x, y);

    // A drag whose finger has gone can never move again; left over, it would wake on the next
    // touch that reuses the id.
    m_drags.erase(id);
    // Erased after the dispatches, so during them touchPosition() still gives the point where the
    // finger lifted.
    m_touches.erase(id);
    if (touch.primary) m_primaryId.reset();
}

// --- dragging

void Stage::startDrag(const ClipPtr& clip, int touchId, std::optional<Rect> bounds)
{
    if (!clip || clip->isSink() || clip->m_discarded) return;
    // A clip follows one finger at a time, so its earlier drag ends here. A different clip already
    // dragged by touchId is replaced by the assignment below.
    stopDrag(*clip);
    const Point finger = touchPosition(touchId).value_or(m_pointer);
    const Point f = clip->parent() ? clip->parent()->globalToLocal(finger) : finger;
    clip->m_scripted = true;
    // The offset keeps the grabbed point under the finger. A clip at x 50 grabbed at 60 stores
    // -10, so a finger at 80 puts it at 70.
    m_drags[touchId] = Drag{clip, {clip->x() - f.x, clip->y() - f.y}, bounds};
}

void Stage::stopDrag(int touchId)
{
    m_drags.erase(touchId);
}

void Stage::stopDrag(const Clip& clip)
{
    std::erase_if(m_drags, [&](const auto& d) {
        ClipPtr c = d.second.clip.lock();
        return !c || c.get() == &clip;
    });
}

bool Stage::dragging(const Clip& clip) const
{
    for (const auto& [id, d] : m_drags)
        if (ClipPtr c = d.clip.lock(); c && c.get() == &clip) return true;
    return false;
}

// --- accelerometer

void Stage::addAccelListener(const Clip& owner, const std::string& name,
                             std::function<void(const AccelReading&)> fn)
{
    // shared_from_this() throws for a clip that no shared_ptr owns, for instance inside its
    // constructor, so that case is turned away first.
    if (owner.weak_from_this().expired() || owner.isSink() || owner.m_discarded) return;
    std::weak_ptr<void> anchor = std::const_pointer_cast<Clip>(owner.shared_from_this());
    m_accel.add(&owner, std::move(anchor), name, std::move(fn));
}

void Stage::removeAccelListener(const Clip& owner, const std::string& name)
{
    m_accel.remove(name, &owner);
}

void Stage::accelerometer(const AccelReading& r)
{
    m_accel.dispatch(r);
}

size_t Stage::accelListenerCount() const
{
    return m_accel.size();
}

// --- diagnostics

void Stage::recordMiss(const std::string& symbol, const std::string& name)
{
    Miss m{symbol, name};
    // insert succeeds only for a pair not seen before, so the callback hears of each miss once,
    // even if it recurs every frame.
    if (m_misses.insert(m).second && m_onMiss) m_onMiss(m);
}

double delayToNextTick(double nowMs)
{
    // At 2.5 ticks the result is half a tick, and exactly on tick 3 it is a whole one. The small
    // term counts a time that rounding left a hair below a boundary as having reached it, which
    // avoids a near-zero delay.
    return (std::floor(nowMs / Stage::kTickMs + 1e-9) + 1) * Stage::kTickMs - nowMs;
}

}  // namespace rt
