/*
 * Drives the book's root timeline: which screen shows, what its buttons do, and how the Back key
 * leads to the quit dialog. frameScript() runs the set-up for the frame it is given, and the
 * set-ups register named handlers that later move the timeline on: logo to main menu, story page
 * to story page or back to the menu. Two constant tables describe the stories and their tilt
 * pages, while the page counters they point to live in the timeline object. Back and deactivation
 * arrive from Book through handleKeys() and handleDeactivate(). The quit dialog is loaded afresh
 * at a Back and appears through the scheduler, with quitClick remembering between presses that it
 * was asked for.
 */
#include "shell/main_timeline.h"

#include <array>
#include <string>

#include "book/recordings.h"
#include "book/refs.h"
#include "platform/device.h"
#include "shell/content.h"
#include "runtime/stage.h"
#include "sound/sound_catalogue.h"

namespace book {

namespace {

constexpr double kOptionHiddenY = -657;
constexpr double kOptionShownY = 266;

}  // namespace

// One story frame of the root timeline: its story clip, page counter and button handlers.
struct StoryFrame {
    int frame;
    const char* clip;
    // A pointer to member, so the constant table can name a counter while its value stays in the
    // timeline.
    int MainTimeline::*counter;
    // The handler names are also the keys for off(), so they must differ between stories.
    const char* onNext;
    const char* onPrev;
};

namespace {

const std::array<StoryFrame, 5> kStories{{
    {21, "histoire001Clip", &MainTimeline::i, "onTouchTapNextBtn", "onTouchTapprevBtn"},
    {31, "histoire002Clip", &MainTimeline::i02, "onTouchTapNextBtn02", "onTouchTapprevBtn02"},
    {41, "histoire003Clip", &MainTimeline::i03, "onTouchTapNextBtn03", "onTouchTapprevBtn03"},
    {51, "histoire004Clip", &MainTimeline::i04, "onTouchTapNextBtn04", "onTouchTapprevBtn04"},
    {61, "histoire005Clip", &MainTimeline::i05, "onTouchTapNextBtn05", "onTouchTapprevBtn05"},
}};

// Paging arms a tilt page on arrival (flag false) and disarms it on leaving (flag true).
struct TiltRule {
    int frame;  // story frame
    int step;   // +1 next, -1 previous
    // The page counter after the step has been added, not the page being left.
    int counter;
    bool RefsX::*flag;
    bool value;
};

// In story 21, going next from page 2 to 3 sets shakeIt04 false, and going on to 4 sets it true;
// going back from 4 to 3 sets it false again, and on to 2 true.
const std::array<TiltRule, 8> kTiltRules{{
    {21, +1, 3, &RefsX::shakeIt04, false},
    {21, +1, 4, &RefsX::shakeIt04, true},
    {21, -1, 3, &RefsX::shakeIt04, false},
    {21, -1, 2, &RefsX::shakeIt04, true},
    {51, +1, 2, &RefsX::shakeIt03, false},
    {51, +1, 3, &RefsX::shakeIt03, true},
    {51, -1, 2, &RefsX::shakeIt03, false},
    {51, -1, 1, &RefsX::shakeIt03, true},
}};

}  // namespace

// A frame that matches no case and no story is traced and nothing more.
void MainTimeline::frameScript(int frame)
{
    std::string line = "screen " + std::to_string(frame);
    if (symbol())
        if (auto it = symbol()->labels.find(frame); it != symbol()->labels.end())
            line += " " + it->second;
    if (platform::Trace* trace = ctx().device.trace) trace->event(line);

    if (frame == 1) {
        startUp();
    } else if (frame == 11) {
        mainMenuSetup();
    } else if (frame == 71) {
        setBannerVisible(false);
    } else {
        for (const auto& story : kStories)
            if (story.frame == frame) storySetup(story);
    }
}

void MainTimeline::startUp()
{
    // Frame 1 is shown once per run; nothing ever jumps back to the logo.
    if (m_startedUp) return;
    m_startedUp = true;
    // Exact-fit scaling of the stage is the window's own: it stretches 1024 x 768 to the screen.
    stop();
    on("", rt::EventType::EnterFrame, "onLogoEnterFrame",
       [this](const rt::Event&) { onLogoEnterFrame(); });
    useTouchPointMode();
    quitClick = false;
    quitClip.reset();
    curPt = {0, 0};
    touchUtilise = false;
    mouseUtilise = false;
    on("", rt::EventType::TouchTap, "onBeginTouchPad",
       [this](const rt::Event& e) { onBeginTouchPad(e); });
    on("", rt::EventType::Click, "onClickTouchPad", [this](const rt::Event&) { onClickTouchPad(); });
}

// Polls the logo at each frame until it reaches its stop label. The handler is removed before the
// jump, under the name startUp() gave it, so the menu and its intro sound start once.
void MainTimeline::onLogoEnterFrame()
{
    if (at("logoClip").currentLabel() != "stop_logo") return;
    off("", rt::EventType::EnterFrame, "onLogoEnterFrame");
    gotoAndStop("mainMenu");
    sound().soundKelmoV03.playintro();
}

void MainTimeline::mainMenuSetup()
{
    stop();
    at("optionClip").setY(kOptionHiddenY);
    // The promotion decides later whether the more-apps button shows; until then it stays hidden.
    at("moreApps").setVisible(false);
    m_promotion.mainMenuSetup();
    on("option", rt::EventType::Click, "onClickOption2",
       [this](const rt::Event&) { onClickOption2(); });
    // Both clips are optional here: without either, the menu works but has no way into the studio.
    if (auto menu = findChild("mainMenuClip"))
        if (auto micro = menu->findChild("micro"))
            on(*micro, rt::EventType::Click, "onClickMicro",
               [this](const rt::Event&) { m_promotion.openGate([this] { openStudio(); }); });
}

// The grown-ups' corner lies over the whole stage, above the menu it was opened from.
void MainTimeline::openStudio()
{
    if (!ctx().stage.library().contains("studio")) return;
    if (auto shown = ctx().stage.root().findChild("studio")) return;
    rt::ClipPtr room = ctx().stage.create("studio");
    if (!room) return;
    // The microphone would hear the book's own sound over the grown-up's voice.
    ctx().sound.stopAll();
    // The name is what the check above finds, so a second opening while the studio is on the stage
    // does nothing.
    room->setName("studio");
    ctx().stage.root().addChild(room);
}

void MainTimeline::onClickOption2()
{
    showOptionPanel(true);
}

void MainTimeline::onClickBtn_Close()
{
    showOptionPanel(false);
}

// The panel shows or hides by its height alone; the banner never covers it.
void MainTimeline::showOptionPanel(bool shown)
{
    // The whole panel is the close button, and it listens only while shown.
    rt::Clip& panel = at("optionClip");
    panel.setY(shown ? kOptionShownY : kOptionHiddenY);
    setBannerVisible(!shown);
    if (shown)
        on(panel, rt::EventType::Click, "onClickBtn_Close",
           [this](const rt::Event&) { onClickBtn_Close(); });
    else
        off(panel, rt::EventType::Click, "onClickBtn_Close");
    sound().soundKelmo.playonglets();
}

void MainTimeline::setBannerVisible(bool visible)
{
    // The banner is added by the promotion, when the channel has one.
    m_promotion.setBannerVisible(visible);
}

// The story must be an element of kStories, since its index is taken from its address: frame 41
// gives 2.
void MainTimeline::storySetup(const StoryFrame& story)
{
    this->*story.counter = 1;
    rt::Clip& next = at("nextBtn");
    rt::Clip& prev = at("prevBtn");
    // Handlers of all five stories are taken off first, so one tap can't turn pages for a story
    // visited earlier.
    for (const auto& other : kStories) {
        off(next, rt::EventType::Click, other.onNext);
        off(prev, rt::EventType::Click, other.onPrev);
    }
    const size_t k = static_cast<size_t>(&story - kStories.data());
    on(next, rt::EventType::Click, story.onNext,
       [this, k](const rt::Event&) { turnPage(kStories[k], +1); });
    on(prev, rt::EventType::Click, story.onPrev,
       [this, k](const rt::Event&) { turnPage(kStories[k], -1); });
    setBannerVisible(false);
}

void MainTimeline::turnPage(const StoryFrame& story, int step)
{
    ctx().recordings().stopNarration();
    sound().soundKelmoV03.playonglets();
    rt::Clip& clip = at(story.clip);
    if (step > 0)
        clip.nextFrame();
    else
        clip.prevFrame();
    int& counter = this->*story.counter;
    counter += step;
    // A story has pages 1 to 4: next from 4 gives 5 and previous from 1 gives 0, and both return
    // to the menu. No tilt rule has counter 0 or 5, so the loop below then changes nothing.
    if (counter > 4 || counter < 1) gotoAndStop("mainMenu");
    for (const auto& rule : kTiltRules)
        if (rule.frame == story.frame && rule.step == step && rule.counter == counter)
            ctx().refsX.*rule.flag = rule.value;
}

void MainTimeline::handleDeactivate()
{
    ctx().sound.stopAll();
}

void MainTimeline::handleKeys()
{
    ctx().recordings().stopNarration();
    // A second Back exits even if the dialog is still loading or could not be loaded, because the
    // flag is set below whatever the load gave.
    if (quitClick) {
        ctx().exitApplication();
        return;
    }
    // Everything is silenced before the quit sound starts; the other way round would cut that
    // sound off too.
    ctx().sound.stopAll();
    sound().soundKelmo.playquit();
    loadQuitDialog();
    quitClick = true;
}

void MainTimeline::loadQuitDialog()
{
    platform::Device& device = ctx().device;
    std::string fault = "no asset folder";
    auto lib = device.assets ? loadSceneFile(*device.assets, kQuitFile, kQuitSymbol, fault)
                             : std::nullopt;
    if (!lib) {
        // A fault is logged only when it differs from the last one said, which Book first sets to
        // the fault found at start. A successful load clears it, so the same fault coming back
        // later is logged again.
        if (fault != m_quitFaultSaid) log("quit dialog: " + fault);
        m_quitFaultSaid = fault;
        return;
    }
    m_quitFaultSaid.clear();
    // Like any load, it completes as an event of its own: at the next frame tick at the earliest.
    auto library = std::make_shared<rt::SymbolLibrary>(std::move(*lib));
    // Keeps Book::busy() true until onquitLoader() runs.
    m_quitLoading = true;
    rt::Scheduler& scheduler = bookStage().scheduler();
    auto self = sharedScene<MainTimeline>();
    // The callback owns the timeline and the library, so both live until it runs. Asked at 47 ms,
    // it waits 13 ms and runs at 60.
    scheduler.after(
        rt::delayToNextTick(scheduler.now()), [self, library] { self->onquitLoader(library); },
        self);
}

void MainTimeline::onquitLoader(std::shared_ptr<rt::SymbolLibrary> library)
{
    // Cleared before anything can return early, or the book would stay busy.
    m_quitLoading = false;
    rt::Stage& stage = bookStage();
    auto content = stage.create(*library, kQuitSymbol);
    if (!content) return;
    quitClip = content;
    stage.root().addChild(content);
    rt::Clip& quit = content->at("quit");
    on(quit.at("ACToui"), rt::EventType::TouchBegin, "onTouchBeginACToui",
       [this](const rt::Event&) { onTouchBeginACToui(); });
    on(quit.at("ACTnon"), rt::EventType::TouchBegin, "onTouchBeginACTnon",
       [this](const rt::Event&) { onTouchBeginACTnon(); });
}

void MainTimeline::onTouchBeginACToui()
{
    ctx().exitApplication();
}

// Clearing quitClick makes the next Back open a new dialog instead of exiting.
void MainTimeline::onTouchBeginACTnon()
{
    if (quitClip && quitClip->parent()) quitClip->parent()->removeChild(quitClip);
    ctx().sound.stopAll();
    quitClip.reset();
    quitClick = false;
}

void MainTimeline::onBeginTouchPad(const rt::Event& e)
{
    curPt = {e.stageX, e.stageY};
    touchUtilise = true;
    onClickBeginTouchPad();
}

void MainTimeline::onClickTouchPad()
{
    mouseUtilise = true;
    onClickBeginTouchPad();
}

void MainTimeline::onClickBeginTouchPad()
{
    rt::Clip& pad = at("touchPad");
    // Touch wins over mouse when both flags are set. Both are cleared at the end, so an old touch
    // point is not used for a later click.
    if (touchUtilise) {
        pad.setPosition(curPt.x, curPt.y);
    } else if (mouseUtilise) {
        const rt::Point p = globalToLocal(bookStage().pointer());
        pad.setPosition(p.x, p.y);
    }
    startFrom2("touchPad");
    touchUtilise = false;
    mouseUtilise = false;
}

}  // namespace book
