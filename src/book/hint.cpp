/*
 * Runs a timed hint: attach() arms a timer, start() asks the scene what to show, and an EnterFrame
 * handler passes the elapsed stage time to pose() until the showing ends. m_shown is set while a
 * showing runs, and end() clears it. A touch on the root cancels both showing and timer, and the
 * last release arms the timer again. The clips are built at the first showing and afterwards just
 * hidden and shown.
 */
#include "book/hint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "book/context.h"
#include "runtime/stage.h"
#include "runtime/symbol.h"

namespace book {

namespace {

// Also the length of the hand's glide to a tap point, in pose().
constexpr double kFadeMs = 300;
constexpr double kTapMs = 1600;  // per point: glide there, then two taps
constexpr double kDragMs = 2300;
constexpr double kScratchMs = 2600;
constexpr double kTiltMs = 3000;
constexpr double kShakeMs = 2600;
constexpr double kPressedScale = 0.88;
constexpr double kPressDepth = 6;
constexpr double kTiltDegrees = -25;  // the device leaning to the left
constexpr double kShakeReach = 14;
constexpr double kShakePeriodMs = 200;

constexpr HintArt kHand{"hintHand", "art/hint/hand.svg", {-44, -12, 124, 176}};
constexpr HintArt kTablet{"hintTablet", "art/hint/tablet.svg", {-92, -70, 184, 140}};
constexpr HintArt kTiltArrows{"hintTiltArrows", "art/hint/tilt_arrows.svg", {-120, -110, 240, 220}};
constexpr HintArt kShakeLines{"hintShakeLines", "art/hint/shake_lines.svg", {-140, -80, 280, 160}};
// Bottom to top.
constexpr std::array<HintArt, 4> kArt{kTiltArrows, kShakeLines, kTablet, kHand};

// Clamping lets pose() pass times before a move starts or after it ends: the result then rests at
// 0 or 1. The slope is zero at both ends; u = 0.25 gives 0.0625 * 2.5 = 0.15625.
double ease(double u)
{
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

rt::Point lerp(rt::Point a, rt::Point b, double u)
{
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

rt::ClipPtr makeArt(rt::Stage& stage, const HintArt& art)
{
    rt::SymbolDef def;
    def.name = art.symbol;
    def.art.svg = art.svg;
    def.art.svgBox = art.box;
    rt::SymbolLibrary lib;
    lib.add(std::move(def));
    rt::ClipPtr clip = stage.create(lib, art.symbol);
    if (!clip) return nullptr;
    clip->setName(art.symbol);
    clip->setHitEnabled(false);
    return clip;
}

// Whether a shown clip stands on the stage's root above the branch that holds the scene: a
// dialog over the whole screen, under which a hint would only move in the dark.
bool covered(const rt::Clip& scene)
{
    // Climbs to the root's direct child, the one whose parent has no parent. A scene without a
    // parent has no root to look at and counts as uncovered.
    const rt::Clip* branch = &scene;
    while (branch->parent() && branch->parent()->parent()) branch = branch->parent();
    const rt::Clip* root = branch->parent();
    if (!root) return false;
    bool above = false;
    for (const rt::ClipPtr& c : root->children()) {
        if (above && c->visible()) return true;
        above = above || c.get() == branch;
    }
    return false;
}

void trace(Scene& scene, const std::string& text)
{
    if (Context* c = Context::of(scene); c && c->device.trace) c->device.trace->event(text);
}

}  // namespace

std::span<const HintArt> hintArt()
{
    return kArt;
}

double Hint::durationMs(const HintShow& show)
{
    switch (show.gesture) {
        case HintGesture::Tap:
            // Two points last 1600 * 2 + 300 = 3500 ms; the extra 300 is the fade after the last
            // tap. An empty list counts as one point.
            return kTapMs * static_cast<double>(std::max<size_t>(1, show.points.size())) + kFadeMs;
        case HintGesture::Drag:
            return kDragMs;
        case HintGesture::Scratch:
            return kScratchMs;
        case HintGesture::Tilt:
            return kTiltMs;
        case HintGesture::Shake:
            return kShakeMs;
    }
    return 0;
}

void Hint::attach(Scene& scene, std::function<std::optional<HintShow>()> choose)
{
    m_scene = &scene;
    m_choose = std::move(choose);
    m_finished = false;
    Context* c = Context::of(scene);
    if (!c) return;
    // Every touch reaches the stage's root at last, whatever it lands on.
    rt::Clip& root = c->stage.root();
    // Scenes share the root, so the serial keeps the handler names of one apart from those of
    // another.
    const std::string id = std::to_string(scene.serial());
    scene.on(root, rt::EventType::TouchBegin, "onTouchBeginHint" + id,
             [this](const rt::Event& e) { touchBegan(e.touchId); });
    scene.on(root, rt::EventType::TouchEnd, "onTouchEndHint" + id,
             [this](const rt::Event& e) { touchEnded(e.touchId); });
    wait(kFirstMs);
}

void Hint::finish()
{
    // Until another attach() clears it, this flag also stops touchEnded() and start() from arming
    // a new timer.
    m_finished = true;
    end();
    if (m_timer) m_timer->stop();
}

void Hint::touchBegan(int id)
{
    // Also the touch that takes the scene away ends the hint it shows.
    end();
    if (m_timer) m_timer->stop();
    if (!m_finished && m_scene->onStage()) m_fingers.insert(id);
}

void Hint::touchEnded(int id)
{
    // Erased before the tests, so a release that comes after finish() or off stage leaves no stale
    // id behind.
    m_fingers.erase(id);
    if (m_finished || !m_scene->onStage()) return;
    // With two fingers down, lifting the first arms nothing; the wait counts from the last
    // release.
    if (m_fingers.empty()) wait(kFirstMs);
}

void Hint::wait(double ms)
{
    Context* c = Context::of(*m_scene);
    if (!c) return;
    // The old timer must stop before it is replaced, or both could fire and start a showing.
    if (m_timer) m_timer->stop();
    // Not kept alive by its timer: a scene that has gone shows nothing, so it may go at once.
    m_timer = std::make_shared<rt::Timer>(c->stage.scheduler(), ms);
    m_timer->addListener(
        "timerHint", [this] { start(); }, m_scene->weak_from_this());
    m_timer->start();
}

void Hint::build()
{
    if (m_layer) return;
    rt::Stage& stage = Context::of(*m_scene)->stage;
    m_layer = std::make_shared<rt::Clip>();
    m_layer->setName("hint");
    m_layer->setHitEnabled(false);
    m_scene->addChild(m_layer);
    // Same order as kArt, entry for entry. Reordering one without the other would put drawings
    // into the wrong members.
    rt::ClipPtr* const clips[] = {&m_tiltArrows, &m_shakeLines, &m_tablet, &m_hand};
    for (size_t k = 0; k < kArt.size(); ++k) {
        *clips[k] = makeArt(stage, kArt[k]);
        // A drawing that could not be made leaves its member null, which is why later uses test
        // each clip.
        if (*clips[k]) m_layer->addChild(*clips[k]);
    }
}

void Hint::start()
{
    if (m_finished || !m_scene->onStage()) return;
    Context* c = Context::of(*m_scene);
    // A finger lost without its release no longer holds the hint back.
    std::erase_if(m_fingers, [c](int id) { return !c->stage.touchPosition(id); });
    // No timer is armed on this path; touchEnded() does that when the last finger lifts.
    if (!m_fingers.empty()) return;
    // Armed before the checks below, so a covered scene or an empty choice is tried again after
    // kAgainMs.
    wait(kAgainMs);
    if (covered(*m_scene)) return;
    std::optional<HintShow> show = m_choose ? m_choose() : std::nullopt;
    if (!show || show->points.empty()) return;
    build();
    m_shown = std::move(show);
    m_startMs = c->stage.now();
    // The scene may have gained children since the layer was built, so it is raised at each
    // showing.
    m_scene->setChildIndex(*m_layer, m_scene->numChildren() - 1);
    const bool hand = m_shown->gesture == HintGesture::Tap ||
                      m_shown->gesture == HintGesture::Drag ||
                      m_shown->gesture == HintGesture::Scratch;
    if (m_hand) m_hand->setVisible(hand);
    if (m_tablet) m_tablet->setVisible(!hand);
    if (m_tiltArrows) m_tiltArrows->setVisible(m_shown->gesture == HintGesture::Tilt);
    if (m_shakeLines) m_shakeLines->setVisible(m_shown->gesture == HintGesture::Shake);
    m_layer->setVisible(true);
    // Places the clips at alpha 0 at once, so the layer does not appear in the last showing's
    // pose.
    pose(0);
    trace(*m_scene, "hint " + m_shown->target);
    m_scene->on(*m_scene, rt::EventType::EnterFrame, "enterFrameHint", [this](const rt::Event&) {
        const double t = Context::of(*m_scene)->stage.now() - m_startMs;
        // end() empties m_shown, which pose() dereferences, so the handler has to return right
        // after it.
        if (!m_shown || t >= durationMs(*m_shown) || covered(*m_scene)) {
            end();
            return;
        }
        pose(t);
    });
}

void Hint::end()
{
    // Lets touchBegan() and finish() call this at any time: with nothing showing, no second
    // "hint-end" is traced.
    if (!m_shown) return;
    // Copied because reset() destroys the string that the trace line still needs.
    const std::string target = m_shown->target;
    m_shown.reset();
    if (m_layer) m_layer->setVisible(false);
    m_scene->off(*m_scene, rt::EventType::EnterFrame, "enterFrameHint");
    trace(*m_scene, "hint-end " + target);
}

// The gesture t ms into its showing: where the hand or the tablet is, and how it moves.
void Hint::pose(double t)
{
    // Needs m_shown set, at least one point and a built layer; start() sees to all three before
    // the first call.
    const HintShow& s = *m_shown;
    const double duration = durationMs(s);
    // Fades in over the first 300 ms and out over the last 300: a drag at t = 2150 has 150 ms
    // left, so alpha is 0.5.
    m_layer->setAlpha(std::min({1.0, t / kFadeMs, (duration - t) / kFadeMs}));
    const std::vector<rt::Point>& p = s.points;
    const rt::Point last = p.back();
    rt::Point at = p.front();
    bool pressed = false;
    switch (s.gesture) {
        case HintGesture::Tap: {
            const size_t n = p.size();
            // With two points, t = 2000 gives k = 1 and u = 400: the glide is over and the first
            // press begins. The min keeps k on the last point during the closing fade, where t /
            // kTapMs reaches n.
            const size_t k = std::min(n - 1, static_cast<size_t>(t / kTapMs));
            const double u = t - static_cast<double>(k) * kTapMs;
            // The first point is reached from below and to the right, each next from the last.
            const rt::Point from = k == 0 ? rt::Point{p[0].x + 30, p[0].y + 40} : p[k - 1];
            at = lerp(from, p[k], ease(u / kFadeMs));
            pressed = t < kTapMs * static_cast<double>(n) &&
                      ((u >= 400 && u < 600) || (u >= 1000 && u < 1200));
            break;
        }
        case HintGesture::Drag:
            // The hand presses at 300 ms, moves from 500 to 1700 and lifts at 1900, so it holds
            // still at both ends.
            at = lerp(p.front(), last, ease((t - 500) / 1200));
            pressed = t >= 300 && t < 1900;
            break;
        case HintGesture::Scratch: {
            // Three strokes, there, back and there again.
            const double u = std::clamp((t - 450) / 600, 0.0, 3.0);
            // At t = 1350, u is 1.5: stroke 1, halfway back. From t = 2250, u stays 3; the min
            // keeps stroke 2, so f is 1 and the hand rests on the last point.
            const int stroke = std::min(2, static_cast<int>(u));
            const double f = ease(u - stroke);
            at = stroke % 2 == 0 ? lerp(p.front(), last, f) : lerp(last, p.front(), f);
            pressed = t >= 300 && t < 2250;
            break;
        }
        case HintGesture::Tilt: {
            // Two leans of 1200 ms, each half a sine wave, so the tablet never swings to the other
            // side. At t = 900, u = 600 gives the full -25 degrees; it is level again at 2700,
            // when the fade out starts.
            const double u = std::clamp(t - kFadeMs, 0.0, 2400.0);
            if (m_tablet)
                m_tablet->setRotation(kTiltDegrees *
                                      std::sin(std::numbers::pi * std::fmod(u, 1200) / 1200));
            break;
        }
        case HintGesture::Shake: {
            // Ten periods of 200 ms, ending back at the middle as the fade out starts at 2300. At
            // t = 350, u = 50 is a quarter period, so x is 14 to the right.
            const double u = std::clamp(t - kFadeMs, 0.0, 2000.0);
            at.x += kShakeReach * std::sin(2 * std::numbers::pi * u / kShakePeriodMs);
            break;
        }
    }
    if (s.gesture == HintGesture::Tilt || s.gesture == HintGesture::Shake) {
        if (m_tablet) m_tablet->setPosition(at.x, at.y);
        // Arrows and lines stay on the target point while the tablet moves.
        for (const rt::ClipPtr& c : {m_tiltArrows, m_shakeLines})
            if (c) c->setPosition(p.front().x, p.front().y);
        return;
    }
    if (!m_hand) return;
    const double scale = pressed ? kPressedScale : 1;
    m_hand->setScale(scale, scale);
    m_hand->setPosition(at.x, at.y + (pressed ? kPressDepth : 0));
}

}  // namespace book
