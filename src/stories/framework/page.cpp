#include "stories/framework/page.h"

#include <algorithm>

#include "shell/env.h"
#include "shell/language.h"
#include "sound/sound_catalogue.h"

namespace stories {

namespace {

const book::CueInfo* cueInfo(std::string_view cue)
{
    const book::CueInfo* info = book::findCue(std::string(cue));
    if (!info) book::Env::log("no such cue: " + std::string(cue));
    return info;
}

}  // namespace

std::string collisionListener(int index)
{
    if (index <= 1) return "enterFrameCollision";
    return std::string("enterFrameCollision") + (index < 10 ? "0" : "") + std::to_string(index);
}

Page::Page(std::string_view texts, Completion completion) : m_texts(texts), m_completion(completion)
{
}

void Page::playCue(std::string_view cue)
{
    if (const book::CueInfo* info = cueInfo(cue)) info->play();
}

void Page::setUpPage()
{
    stop();
    book::Env::useTouchPointMode();
    langueCourante = book::Env::systemLanguage();
    book::Env::log(langueCourante);
    book::selectLanguageVariant(*this, m_texts, langueCourante);
    timerStarWin =
        std::make_shared<rt::Timer>(book::Env::stage().scheduler(), m_completion.delayMs);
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
}

void Page::onTouchBegin(std::string_view area, std::function<void(const rt::Event&)> fn)
{
    onTouchBegin(area, "onTouchTap" + std::string(area), std::move(fn));
}

void Page::onTouchBegin(std::string_view area, const std::string& listener,
                        std::function<void(const rt::Event&)> fn)
{
    at(area).addEventListener(rt::EventType::TouchBegin, listener, std::move(fn), weakSelf());
}

void Page::removeTouchBegin(std::string_view area, const std::string& listener)
{
    at(area).removeEventListener(rt::EventType::TouchBegin, listener);
}

void Page::addSoundHotspots(std::span<const SoundHotspot> table)
{
    for (const SoundHotspot& h : table) {
        const book::CueInfo* info = cueInfo(h.cue);
        if (!info) continue;
        const std::string completion =
            h.completion.empty() ? "ecoutestop" + std::string(h.cue) : std::string(h.completion);
        rt::Clip* area = &at(h.area);
        onTouchBegin(h.area, [this, area, info, completion](const rt::Event&) {
            area->setVisible(false);
            info->play();
            const book::ChannelPtr channel = *info->slot;
            // Without a channel there is no end to wait for: the area must not stay hidden.
            if (!channel) {
                area->setVisible(true);
                return;
            }
            // A play silenced with all sound never completes: the area then stays hidden until
            // the page is shown again.
            channel->addCompleteListener(
                completion, [area] { area->setVisible(true); }, shared_from_this());
        });
    }
}

void Page::addCueAreas(std::span<const CueArea> table)
{
    for (const CueArea& c : table) {
        const book::CueInfo* info = cueInfo(c.cue);
        if (!info) continue;
        onTouchBegin(c.area, [info](const rt::Event&) { info->play(); });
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
                         if (free) setChildIndex(*p, std::min(style.stackAt, numChildren() - 1));
                         if (!style.grabCue.empty()) playCue(style.grabCue);
                         book::Env::stage().startDrag(p, e.touchId, style.confine);
                         if (free && e.target) e.target->setScale(1.2, 1.2);
                     });
        piece->addEventListener(
            rt::EventType::TouchEnd, "drop" + std::string(name),
            [free](const rt::Event& e) {
                book::Env::stage().stopDrag(e.touchId);
                if (free && e.target) e.target->setScale(1, 1);
            },
            weakSelf());
    }
}

void Page::removeDragGrabs(std::span<const std::string_view> pieces)
{
    for (std::string_view name : pieces) removeTouchBegin(name, "drag" + std::string(name));
}

void Page::watchZone(std::string_view piece, std::string_view zone, const std::string& listener,
                     ZoneTest form, std::function<void(rt::Clip& piece)> onHit)
{
    rt::Clip* p = &at(piece);
    rt::Clip* z = &at(zone);
    if (p->isSink() || z->isSink()) return;
    addEventListener(
        rt::EventType::EnterFrame, listener,
        [this, p, z, form, listener, onHit = std::move(onHit)](const rt::Event&) {
            if (p->hitTestObject(*z) != (form == ZoneTest::Enter)) return;
            removeEventListener(rt::EventType::EnterFrame, listener);
            onHit(*p);
        },
        weakSelf());
}

void Page::unwatchZone(const std::string& listener)
{
    removeEventListener(rt::EventType::EnterFrame, listener);
}

void Page::watchGoal(const std::string& listener, std::function<bool()> goal,
                     std::function<void()> changes)
{
    addEventListener(
        rt::EventType::EnterFrame, listener,
        [this, listener, goal = std::move(goal), changes = std::move(changes)](const rt::Event&) {
            if (!goal()) return;
            removeEventListener(rt::EventType::EnterFrame, listener);
            startCompletionTimer();
            if (changes) changes();
        },
        weakSelf());
}

void Page::startCompletionTimer()
{
    if (!timerStarWin || timerStarWin->running() || timerStarWin->fireCount() > 0) return;
    timerStarWin->addListener(
        "timerStarWinComplete", [this] { timerStarWinComplete(); }, weakSelf());
    timerStarWin->start(shared_from_this());
}

void Page::timerStarWinComplete()
{
    playStars();
    playCue(m_completion.cue);
    book::Env::log("fleche blanche");
    if (m_completion.hintWithStars) playHint();
}

void Page::playStars()
{
    at("starWin").gotoAndPlay(2);
    at("starWin2").gotoAndPlay(2);
}

void Page::playHint()
{
    at("next_arrow_indication").gotoAndPlay("arrow_indication");
}

std::shared_ptr<rt::Timer> Page::startTimer(double delayMs, const std::string& listener,
                                            std::function<void()> fn)
{
    auto timer = std::make_shared<rt::Timer>(book::Env::stage().scheduler(), delayMs);
    timer->addListener(listener, std::move(fn), weakSelf());
    timer->start(shared_from_this());
    return timer;
}

void Page::listenToTilt(const bool& flag, std::function<void(const rt::AccelReading&)> reading,
                        std::function<void()> onStop)
{
    book::Env::stage().addAccelListener(*this, "accelerometer", std::move(reading));
    addEventListener(
        rt::EventType::EnterFrame, "accStop",
        [this, &flag, onStop = std::move(onStop)](const rt::Event&) {
            if (!flag) return;
            stopAcc();
            if (onStop) onStop();
        },
        weakSelf());
}

void Page::stopAcc()
{
    book::Env::stage().removeAccelListener(*this, "accelerometer");
    removeEventListener(rt::EventType::EnterFrame, "accStop");
}

}  // namespace stories
