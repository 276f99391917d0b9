/*
 * Drives a story page from set-up to its closing stars. Set-up stops the playhead, shows the
 * texts, makes the completion timer and narrates frame 1; the tables given to the add functions
 * become touch handlers. Zone watches and goals are polled at each frame, and a met goal starts
 * the completion timer, whose end plays the stars. The hint reads the same zone watches to find a
 * task still open, so ending a watch also changes what the hint shows.
 */
#include "stories/framework/page.h"

#include <algorithm>

#include "book/language.h"

namespace stories {

// The first name carries no number and the later ones are padded to two digits: 1 gives
// enterFrameCollision, 2 gives enterFrameCollision02, 12 gives enterFrameCollision12.
std::string collisionListener(int index)
{
    if (index <= 1) return "enterFrameCollision";
    return std::string("enterFrameCollision") + (index < 10 ? "0" : "") + std::to_string(index);
}

Page::Page(std::string_view texts, Completion completion) : m_texts(texts), m_completion(completion)
{
}

void Page::setUpPage()
{
    stop();
    useTouchPointMode();
    showLanguage(m_texts);
    log(langueCourante);
    // Until this runs there is no timer, and startCompletionTimer does nothing.
    timerStarWin = makeTimer(m_completion.delayMs);
    narrate(1);
}

// Names the recording for a text frame by language, story number, page and frame. It yields
// nothing when the parent is not a story clip, and narrate then leaves the banner and the sound
// alone.
std::optional<book::TextFrame> Page::textFrame(int frame) const
{
    // The story clip of the root timeline ("histoire002Clip") shows its pages as its frames.
    const rt::Clip* story = parent();
    if (!story) return std::nullopt;
    const std::string& name = story->name();
    constexpr std::string_view kPrefix = "histoire00", kSuffix = "Clip";
    // The length leaves room for exactly one character between prefix and suffix: histoire002Clip
    // has 10 + 1 + 4 = 15, and its character 2 becomes story 2. Zero and non-digits fail the range
    // test below.
    if (name.size() != kPrefix.size() + 1 + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    const int number = name[kPrefix.size()] - '0';
    if (number < 1 || number > 9) return std::nullopt;
    return book::TextFrame{std::string(book::languageSuffix(ctx().systemLanguage())), number,
                           story->currentFrame(), frame};
}

void Page::narrate(int frame)
{
    const auto text = textFrame(frame);
    if (!text) return;
    book::Recordings& recordings = ctx().recordings();
    const bool spoken =
        recordings.readToMe() && recordings.state(*text) == book::Recordings::State::Kept;
    // The banner takes a tap only while it has something to say again.
    if (auto banner = findChild(m_texts + text->language)) {
        // Clears the rectangle of the frame before, so that a text without a recording keeps no
        // touch area from an earlier one.
        banner->graphics().clear();
        const rt::SymbolDef* def = banner->symbol();
        if (spoken && def && def->art.text) {
            const rt::Rect& box = def->art.text->box;
            banner->graphics().fillRect(box.x, box.y, box.w, box.h, 0xffffff, 0);
            // The handler holds its own copy of the text frame, so a later tap repeats this
            // frame's recording.
            on(*banner, rt::EventType::TouchTap, "onTouchTapTexte",
               [this, t = *text](const rt::Event&) { ctx().recordings().narrate(t); });
        } else {
            // Without this removal a frame that has no recording would still replay the text of an
            // earlier frame.
            off(*banner, rt::EventType::TouchTap, "onTouchTapTexte");
        }
    }
    if (spoken) recordings.narrate(*text);
}

void Page::hide(std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names) at(n).setVisible(false);
}

void Page::show(std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names) at(n).setVisible(true);
}

void Page::gotoAndStopAll(std::initializer_list<std::string_view> names, int frame)
{
    for (std::string_view n : names) at(n).gotoAndStop(frame);
}

void Page::textsGotoAndStop(int frame)
{
    book::variantsGotoAndStop(*this, m_texts, frame);
    narrate(frame);
}

// The listener is named after the area, as onTouchTap plus its name; removeTouchBegin needs that
// full name to take it off again.
void Page::onTouchBegin(std::string_view area, std::function<void(const rt::Event&)> fn)
{
    onTouchBegin(area, "onTouchTap" + std::string(area), std::move(fn));
}

void Page::onTouchBegin(std::string_view area, const std::string& listener,
                        std::function<void(const rt::Event&)> fn)
{
    on(area, rt::EventType::TouchBegin, listener, std::move(fn));
}

void Page::removeTouchBegin(std::string_view area, const std::string& listener)
{
    off(area, rt::EventType::TouchBegin, listener);
}

void Page::addSoundHotspots(std::span<const SoundHotspot> table)
{
    for (const SoundHotspot& h : table) {
        rt::ClipPtr clip = get(h.area);
        if (!clip) continue;
        // A row without a completion name gets one from its cue: kelmoNormal gives
        // ecoutestopkelmoNormal.
        const std::string completion = h.completion.empty()
                                           ? "ecoutestop" + std::string(book::cueInfo(h.cue).id)
                                           : std::string(h.completion);
        std::weak_ptr<rt::Clip> weakArea = clip;
        const Cue cue = h.cue;
        onTouchBegin(h.area, [this, weakArea, cue, completion](const rt::Event&) {
            rt::ClipPtr area = weakArea.lock();
            if (!area) return;
            // Hidden before the play starts, so the area cannot be touched again while its cue
            // sounds.
            area->setVisible(false);
            const book::ChannelPtr channel = play(cue);
            // The area shows again when the play ends, and at once when the stopping of all
            // sound cuts it (Back, losing the foreground), so that it never stays dead. A stop
            // by name leaves it hidden until the page is shown again. The page is kept until
            // then, to show its area.
            const auto showArea = [weakArea] {
                if (rt::ClipPtr a = weakArea.lock()) a->setVisible(true);
            };
            // Only one of the two listeners ever runs, since a channel either completes or is cut;
            // it then releases both, and with them its hold on the page.
            channel->addCompleteListener(completion, showArea, shared_from_this());
            channel->addCutListener(completion, showArea, shared_from_this());
        });
    }
}

// Unlike a sound hotspot, the area stays shown, so it can be touched again before its cue has
// ended.
void Page::addCueAreas(std::span<const CueArea> table)
{
    for (const CueArea& c : table) {
        const Cue cue = c.cue;
        onTouchBegin(c.area, [this, cue](const rt::Event&) { play(cue); });
    }
}

void Page::addDragPieces(std::span<const std::string_view> pieces, const DragStyle& style)
{
    for (std::string_view name : pieces) {
        rt::ClipPtr piece = get(name);
        if (!piece) continue;
        std::weak_ptr<rt::Clip> weakPiece = piece;
        const bool free = !style.confine;
        onTouchBegin(name, "drag" + std::string(name),
                     [this, weakPiece, style, free](const rt::Event& e) {
                         rt::ClipPtr p = weakPiece.lock();
                         if (!p) return;
                         // The stacking position is capped at the top child: with stackAt 50 and
                         // 12 children the piece goes to index 11. A confined piece keeps its
                         // depth and its scale.
                         if (free) setChildIndex(*p, std::min(style.stackAt, numChildren() - 1));
                         if (style.grabCue) play(*style.grabCue);
                         bookStage().startDrag(p, e.touchId, style.confine);
                         if (free && e.target) e.target->setScale(1.2, 1.2);
                         if (!style.grabLog.empty()) log(std::string(style.grabLog));
                     });
        on(*piece, rt::EventType::TouchEnd, "drop" + std::string(name),
           [this, free, dropLog = style.dropLog](const rt::Event& e) {
               bookStage().stopDrag(e.touchId);
               if (!dropLog.empty()) log(std::string(dropLog));
               if (free && e.target) e.target->setScale(1, 1);
           });
    }
}

// The drop handlers stay, so a piece held at this moment can still be let go and regain its scale.
void Page::removeDragGrabs(std::span<const std::string_view> pieces)
{
    for (std::string_view name : pieces) removeTouchBegin(name, "drag" + std::string(name));
}

// Calls onHit once, at the first frame where the piece overlaps the zone (Enter) or no longer does
// (the other form). A piece already clear of the zone therefore fires a leaving watch at the first
// test. When either clip is not found nothing is recorded, and zonePending does not count the
// pair.
void Page::watchZone(std::string_view piece, std::string_view zone, const std::string& listener,
                     ZoneTest form, std::function<void(rt::Clip& piece)> onHit)
{
    rt::ClipPtr p = get(piece);
    rt::ClipPtr z = get(zone);
    if (!p || !z) return;
    std::weak_ptr<rt::Clip> weakPiece = p, weakZone = z;
    m_zoneTests.push_back({std::string(piece), std::string(zone), listener});
    on("", rt::EventType::EnterFrame, listener,
       [this, weakPiece, weakZone, form, listener, onHit = std::move(onHit)](const rt::Event&) {
           rt::ClipPtr p = weakPiece.lock();
           rt::ClipPtr z = weakZone.lock();
           if (!p || !z) return;
           if (p->hitTestObject(*z) != (form == ZoneTest::Enter)) return;
           // Ended before onHit runs, so that onHit may start a new watch under the same listener
           // name without losing it here.
           unwatchZone(listener);
           onHit(*p);
       });
}

void Page::unwatchZone(const std::string& listener)
{
    off("", rt::EventType::EnterFrame, listener);
    // Records are marked, not erased: zonePending skips them, and a later watch of the same name
    // adds a fresh one.
    for (ZoneWatch& w : m_zoneTests)
        if (w.listener == listener) w.done = true;
}

// An empty zone asks whether the piece has any watch left, whichever zone it is for.
bool Page::zonePending(std::string_view piece, std::string_view zone) const
{
    return std::any_of(m_zoneTests.begin(), m_zoneTests.end(), [&](const ZoneWatch& w) {
        return !w.done && w.piece == piece && (zone.empty() || w.zone == zone);
    });
}

void Page::watchGoal(const std::string& listener, std::function<bool()> goal,
                     std::function<void()> changes)
{
    on("", rt::EventType::EnterFrame, listener,
       [this, listener, goal = std::move(goal), changes = std::move(changes)](const rt::Event&) {
           if (!goal()) return;
           // Removed first, so the goal is met only once even if it stays true in the following
           // frames.
           off("", rt::EventType::EnterFrame, listener);
           hintDone();
           startCompletionTimer();
           if (changes) changes();
       });
}

void Page::startCompletionTimer()
{
    // The stars are earned once per set-up: a second goal neither restarts a running timer nor
    // starts one that has fired.
    if (!timerStarWin || timerStarWin->running() || timerStarWin->fireCount() > 0) return;
    startTimer(*timerStarWin, "timerStarWinComplete", [this] { timerStarWinComplete(); });
}

void Page::timerStarWinComplete()
{
    playStars();
    play(m_completion.cue);
    log("fleche blanche");
    if (m_completion.hintWithStars) playHint();
}

void Page::playStars()
{
    startFrom2("starWin");
    startFrom2("starWin2");
}

void Page::playHint()
{
    at("next_arrow_indication").gotoAndPlay("arrow_indication");
}

void Page::addHint(std::span<const HintStep> steps)
{
    // The steps are viewed, not copied, so the table must outlive the page's use of its hint.
    m_hintSteps = steps;
    m_hint.attach(*this, [this] { return chooseHint(); });
}

rt::Point Page::middleOf(const rt::Clip& clip) const
{
    const rt::Rect r = clip.bounds();
    // Bounds are in stage coordinates while the hint works in the page's, hence the conversion.
    return globalToLocal({r.x + r.w / 2, r.y + r.h / 2});
}

// Walks the steps in order and returns the first gesture that can still be done, judged from what
// is shown and which zone watches are open at the time of the call. Nothing is returned when no
// step qualifies.
std::optional<book::HintShow> Page::chooseHint()
{
    const auto shown = [this](std::string_view name) -> rt::ClipPtr {
        rt::ClipPtr c = get(name);
        return c && c->visibleOnStage() ? c : nullptr;
    };
    for (const HintStep& step : m_hintSteps) {
        for (size_t k = 0; k < step.targets.size(); ++k) {
            const std::string_view name = step.targets[k];
            if (step.gesture == HintGesture::Tilt || step.gesture == HintGesture::Shake) {
                // A device without an accelerometer cannot do the task: no hint asks for it.
                if (!bookStage().accelerometerSupported()) break;
                return book::HintShow{std::string(name), step.gesture, {step.at}};
            }
            rt::ClipPtr target = shown(name);
            if (!target) continue;
            const rt::Point from = middleOf(*target);
            if (step.gesture == HintGesture::Tap)
                return book::HintShow{std::string(name), step.gesture, {from}};
            if (step.gesture == HintGesture::Scratch) {
                const rt::Rect r = target->bounds();
                // The stroke runs at mid-height between 20% and 80% of the width: bounds with x
                // 100 and w 200 give 140 and 260, before conversion to page coordinates.
                const rt::Point a = globalToLocal({r.x + r.w * 0.2, r.y + r.h / 2});
                const rt::Point b = globalToLocal({r.x + r.w * 0.8, r.y + r.h / 2});
                return book::HintShow{std::string(name), step.gesture, {a, b}};
            }
            // The hand starts on the handle, but the zone watches know the piece it moves, so that
            // name is the one looked up.
            const std::string_view piece = k < step.moved.size() ? step.moved[k] : name;
            if (step.to.empty()) {
                if (zonePending(piece, {}))
                    return book::HintShow{std::string(name),
                                          step.gesture,
                                          {from, {from.x + step.by.x, from.y + step.by.y}}};
                continue;
            }
            for (std::string_view zone : step.to)
                if (zonePending(piece, zone))
                    if (rt::ClipPtr z = get(zone))
                        return book::HintShow{
                            std::string(name), step.gesture, {from, middleOf(*z)}};
        }
    }
    return std::nullopt;
}

// Readings arrive until the given flag of refsX is found set at a frame; both listeners then go
// before onStop runs.
void Page::listenToTilt(bool book::RefsX::*flag,
                        std::function<void(const rt::AccelReading&)> reading,
                        std::function<void()> onStop)
{
    bookStage().addAccelListener(*this, "accelerometer", std::move(reading));
    on("", rt::EventType::EnterFrame, "accStop",
       [this, flag, onStop = std::move(onStop)](const rt::Event&) {
           if (!(ctx().refsX.*flag)) return;
           stopAcc();
           if (onStop) onStop();
       });
}

// Ends the readings only. The accStop watch goes on, so onStop can still run later; stopAcc ends
// both without calling it.
void Page::stopAccelerometer()
{
    bookStage().removeAccelListener(*this, "accelerometer");
}

void Page::stopAcc()
{
    stopAccelerometer();
    off("", rt::EventType::EnterFrame, "accStop");
}

}  // namespace stories
