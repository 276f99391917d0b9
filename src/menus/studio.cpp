/*
 * Fills a panel with small pictures of the book's pages, shows the chosen page with one text
 * frame, and records, plays and deletes a reading of that frame. A click on a page goes through
 * choosePage() to showText(), which ends in showButtons(). The page and frame held in the members
 * form the key that current() hands to the recordings, so a running take must be stopped before
 * they change. While recording, a frame tick moves samples from the microphone into the take, and
 * stopRecording() alone decides whether that take is saved or dropped.
 */
#include "menus/studio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "book/language.h"
#include "runtime/stage.h"
#include "sound/sound_catalogue.h"

namespace book {

namespace {

constexpr int kStories = 5, kPages = 4;
// Brings a picture 1024 units wide down to 80.
constexpr double kThumbScale = 80.0 / 1024;
// The length counted for one frame tick while recording: 25 ticks make 500 ms.
constexpr double kTickMs = 20;

// The page symbol on a story's frame: the story clip's placement of that page.
const rt::Placement* pagePlacement(const rt::SymbolLibrary& library, int story, int page)
{
    // Story 2 is looked up as "histoire002Clip". Its pages lie along the timeline, so the page
    // number is compared with each placement's frame span. The pointer returned belongs to the
    // library, and is null for an unknown story or page.
    const rt::SymbolDef* clip = library.find("histoire00" + std::to_string(story) + "Clip");
    if (!clip) return nullptr;
    for (const auto& p : clip->children)
        if (p.firstFrame <= page && page <= p.lastFrame) return &p;
    return nullptr;
}

// Names left out of the still picture. Texts are among them because choosePage() lets through only
// the set in the current language.
bool drawsOnlyForTouch(const std::string& name)
{
    return name.starts_with("ACT") || name.starts_with("zone") || name.starts_with("texte");
}

// Takes over the first keyframe only, which is enough for a clip that is shown without moving.
void place(rt::Clip& clip, const rt::Placement& p)
{
    const rt::Keyframe k = p.at(p.firstFrame);
    clip.setPosition(k.x, k.y);
    clip.setScale(k.scaleX, k.scaleY);
    clip.setRotation(k.rotation);
    clip.setAlpha(k.alpha);
    clip.setVisible(p.visible);
}

}  // namespace

TextFrame studio::current() const
{
    // Built afresh at each call from the members and the system language, so the answer changes as
    // soon as showText() or choosePage() sets them.
    return {std::string(languageSuffix(ctx().systemLanguage())), m_story, m_page, m_frame};
}

void studio::setup()
{
    stop();
    showLanguage("message");
    const auto click = rt::EventType::Click;
    // The names run from "page11" to "page54", story first. Each handler captures s and p by
    // value, since the loops are long over when a click comes.
    for (int s = 1; s <= kStories; ++s)
        for (int p = 1; p <= kPages; ++p)
            on("page" + std::to_string(s) + std::to_string(p), click,
               "onClickPage" + std::to_string(s) + std::to_string(p),
               [this, s, p](const rt::Event&) { choosePage(s, p); });
    on("record", click, "onClickRecord", [this](const rt::Event&) { toggleRecord(); });
    on("listen", click, "onClickListen", [this](const rt::Event&) { listen(); });
    on("again", click, "onClickAgain", [this](const rt::Event&) { again(); });
    on("delete", click, "onClickDelete", [this](const rt::Event&) { deleteOne(); });
    on("nextText", click, "onClickNextText", [this](const rt::Event&) { showText(m_frame + 1); });
    on("prevText", click, "onClickPrevText", [this](const rt::Event&) { showText(m_frame - 1); });
    on("readToMe", click, "onClickReadToMe", [this](const rt::Event&) { toggleReadToMe(); });
    on("deleteAll", click, "onClickDeleteAll", [this](const rt::Event&) { askDeleteAll(); });
    on("confirm", click, "onClickConfirm", [this](const rt::Event&) { confirmDeleteAll(); });
    on("home", click, "onClickHome", [this](const rt::Event&) { leave(); });
    at("readToMe").gotoAndStop(recordings().readToMe() ? 2 : 1);
    at("meter/level").setScaleX(0);
    showThumbnails();
    // Comes last because it also sets the text frame and the state of the buttons, through
    // showText().
    choosePage(1, 1);
}

// Each page's small picture is its background, drawn from the story's own content.
void studio::showThumbnails()
{
    const rt::SymbolLibrary& library = bookStage().library();
    for (int s = 1; s <= kStories; ++s)
        for (int p = 1; p <= kPages; ++p) {
            const rt::Placement* placement = pagePlacement(library, s, p);
            const rt::SymbolDef* def = placement ? library.find(placement->symbol) : nullptr;
            auto thumb = findChild("page" + std::to_string(s) + std::to_string(p));
            // A page with no art, or a panel with no clip of that name, just goes without its
            // small picture.
            if (!def || def->children.empty() || !thumb) continue;
            rt::ClipPtr background = bookStage().create(def->children.front().symbol);
            if (!background) continue;
            background->setScale(kThumbScale, kThumbScale);
            thumb->addChild(background);
        }
}

void studio::choosePage(int story, int page)
{
    // Must come before m_story and m_page change: stopRecording() saves the take under current(),
    // and would otherwise file it under the newly chosen page.
    if (m_recording) stopRecording();
    recordings().stopNarration();
    const rt::SymbolLibrary& library = bookStage().library();
    const rt::Placement* placement = pagePlacement(library, story, page);
    const rt::SymbolDef* def = placement ? library.find(placement->symbol) : nullptr;
    // An unknown page leaves the former choice and picture in place, though a running take has
    // already been ended.
    if (!def) {
        log("studio: no page " + std::to_string(story) + " " + std::to_string(page));
        return;
    }
    for (int s = 1; s <= kStories; ++s)
        for (int p = 1; p <= kPages; ++p)
            if (auto thumb = findChild("page" + std::to_string(s) + std::to_string(p)))
                thumb->at("frame").setVisible(s == story && p == page);
    m_story = story;
    m_page = page;

    // The page's art without its behaviour: what a child sees before touching anything.
    rt::Clip& picture = at("picture");
    while (picture.numChildren() > 0) picture.removeChild(picture.children().back());
    const std::string suffix(languageSuffix(ctx().systemLanguage()));
    // Until a matching text set is found the page counts as having one frame and no text, so
    // showText() has nothing to turn and both ways on are dimmed.
    m_texts.clear();
    m_frames = 1;
    for (const auto& p : def->children) {
        // Only what stands on the page's first frame belongs in the still picture.
        if (p.firstFrame > 1) continue;
        const bool text = p.name.starts_with("texte") && p.name.ends_with(suffix);
        if (drawsOnlyForTouch(p.name) && !text) continue;
        rt::ClipPtr clip = bookStage().create(p.symbol);
        if (!clip) continue;
        clip->setName(p.name);
        place(*clip, p);
        clip->stop();
        picture.addChild(clip);
        if (text) {
            // place() may have hidden the text, as its placement can start invisible; here it has
            // to be readable.
            clip->setVisible(true);
            m_texts = p.name;
            if (const rt::SymbolDef* t = library.find(p.symbol); t && t->art.text)
                m_frames = std::max<int>(1, static_cast<int>(t->art.text->frames.size()));
        }
    }
    showText(1);
}

void studio::showText(int frame)
{
    // The take belongs to the frame being left, so it is saved before m_frame moves.
    if (m_recording) stopRecording();
    recordings().stopNarration();
    // The buttons ask for one frame more or less without checking: on frame 3 of 3, a request for
    // 4 stays at 3. The clamp needs m_frames to be at least 1, which choosePage() sees to.
    m_frame = std::clamp(frame, 1, m_frames);
    if (!m_texts.empty())
        if (auto text = at("picture").findChild(m_texts)) text->gotoAndStop(m_frame);
    showButtons();
    if (recordings().state(current()) == Recordings::State::Damaged)
        say(Message::Damaged, "studio: the recording of this text is damaged, record it again");
}

// Listen and delete only where there is something to hear; the way on only where it goes.
void studio::showButtons()
{
    const bool kept = recordings().state(current()) == Recordings::State::Kept;
    // The lower alpha only dims a button, and its click handler stays bound. That is why again()
    // checks the state itself and showText() clamps.
    at("listen").setAlpha(kept ? 1 : 0.35);
    at("delete").setAlpha(kept ? 1 : 0.35);
    at("again").setAlpha(kept ? 1 : 0.35);
    at("prevText").setAlpha(m_frame > 1 ? 1 : 0.35);
    at("nextText").setAlpha(m_frame < m_frames ? 1 : 0.35);
    at("record").gotoAndStop(m_recording ? 2 : 1);
}

void studio::toggleRecord()
{
    if (m_recording)
        stopRecording();
    else
        startRecording();
}

void studio::startRecording()
{
    // Silenced first, so that the microphone does not pick up a reading being played.
    recordings().stopNarration();
    platform::Microphone* microphone = ctx().device.microphone;
    // This wording stands when there is no microphone at all, as start() is then not called.
    std::string why = "this device has none";
    if (!microphone || !microphone->start(why)) {
        say(Message::NoMicrophone, "studio: no microphone (" + why + ")");
        return;
    }
    m_take = {microphone->rate(), {}};
    m_recordingTicks = 0;
    m_recording = true;
    variantsGotoAndStop(*this, "message", static_cast<int>(Message::Start));
    if (platform::Trace* trace = ctx().device.trace)
        trace->event("record start " + current().traceArgs());
    // Bound only for the length of a take; stopRecording() takes it off by the same name.
    on("", rt::EventType::EnterFrame, "onRecordingTick",
       [this](const rt::Event&) { onRecordingTick(); });
    showButtons();
}

void studio::onRecordingTick()
{
    platform::Microphone* microphone = ctx().device.microphone;
    if (!m_recording || !microphone) return;
    ++m_recordingTicks;
    const std::vector<int16_t> heard = microphone->take();
    int peak = 0;
    // Widened to int before abs(), because 32768, the size of the lowest sample, does not fit in
    // 16 bits.
    for (int16_t s : heard) peak = std::max(peak, std::abs(int(s)));
    // The square root lifts quiet speech on the meter: a peak of 8192 is a quarter of full scale
    // but fills half the bar.
    at("meter/level").setScaleX(std::min(1.0, std::sqrt(peak / 32768.0)));
    m_take.samples.insert(m_take.samples.end(), heard.begin(), heard.end());
    if (m_take.lengthMs() >= Recordings::kLongestMs) {
        m_take.samples.resize(static_cast<size_t>(Recordings::kLongestMs * m_take.rate / 1000));
        stopRecording();
    }
}

void studio::stopRecording()
{
    platform::Microphone* microphone = ctx().device.microphone;
    if (microphone) {
        // Fetches what came in since the last tick, before the microphone stops, so that the last
        // words are part of the take.
        const std::vector<int16_t> rest = microphone->take();
        m_take.samples.insert(m_take.samples.end(), rest.begin(), rest.end());
        microphone->stop();
    }
    m_recording = false;
    off("", rt::EventType::EnterFrame, "onRecordingTick");
    at("meter/level").setScaleX(0);
    platform::Trace* trace = ctx().device.trace;
    const TextFrame text = current();
    const double ms = m_take.lengthMs();
    // Not one sound in half a second: a microphone refused (a browser's) or dead.
    const bool silent =
        std::all_of(m_take.samples.begin(), m_take.samples.end(), [](int16_t s) { return s == 0; });
    std::string why;
    // Tested ahead of the length, and by ticks instead of samples: a microphone that delivers
    // nothing leaves an empty take of 0 ms, which also counts as silent and would otherwise be
    // reported as too short.
    if (silent && m_recordingTicks * kTickMs >= Recordings::kShortestMs) {
        if (trace) trace->event("record discarded " + text.traceArgs() + " microphone");
        say(Message::NoMicrophone, "studio: the microphone gave no sound");
    } else if (ms < Recordings::kShortestMs) {
        if (trace) trace->event("record discarded " + text.traceArgs() + " short");
        say(Message::TooShort, "studio: too short to keep, press record and read the whole text");
    } else if (!recordings().save(text, m_take, why)) {
        if (trace) trace->event("record discarded " + text.traceArgs() + " write");
        say(Message::NotSaved,
            "studio: cannot save the recording (" + why + "), the one before is kept");
    } else if (trace) {
        trace->event("record saved " + text.traceArgs() + " " +
                     std::to_string(static_cast<long long>(std::lround(ms))));
    }
    m_take = {};
    showButtons();
}

void studio::listen()
{
    if (m_recording) stopRecording();
    recordings().listen(current());
}

void studio::again()
{
    // The kept recording is not deleted beforehand. A new take that turns out silent or too short
    // never reaches save(), so the old one stays.
    if (recordings().state(current()) != Recordings::State::Kept || m_recording) return;
    startRecording();
}

void studio::deleteOne()
{
    if (m_recording) return;
    recordings().stopNarration();
    std::string why;
    if (!recordings().remove(current(), why))
        say(Message::NotSaved, "studio: cannot delete the recording (" + why + ")");
    showButtons();
}

void studio::toggleReadToMe()
{
    const bool on = !recordings().readToMe();
    std::string why;
    if (!recordings().setReadToMe(on, why))
        say(Message::NotSaved, "studio: cannot keep the switch (" + why + ")");
    // Shows what the recordings now report, not the value asked for, since storing the switch may
    // have failed.
    at("readToMe").gotoAndStop(recordings().readToMe() ? 2 : 1);
}

void studio::askDeleteAll()
{
    // Nothing is deleted yet: that waits for a click on this button.
    at("confirm").setVisible(true);
    say(Message::ConfirmDeleteAll, "studio: delete every recording?");
}

void studio::confirmDeleteAll()
{
    // Ending the take first lets it be saved before the removal, so it goes with the rest instead
    // of turning up afterwards.
    if (m_recording) stopRecording();
    at("confirm").setVisible(false);
    std::string why;
    if (!recordings().removeAll(why))
        say(Message::NotSaved, "studio: cannot delete every recording (" + why + ")");
    else
        say(Message::AllDeleted, "studio: every recording deleted");
    showButtons();
}

void studio::leave()
{
    if (m_recording) stopRecording();
    recordings().stopNarration();
    sound().soundKelmo.playonglets();
    // The handler's dispatch keeps this scene alive until it returns.
    if (Clip* holder = parent()) holder->removeChild(sharedScene<rt::Clip>());
}

void studio::say(Message message, const std::string& logLine)
{
    // The enum's values are the frame numbers of the message clip, for example 5 for
    // ConfirmDeleteAll, so their order must follow the clip's.
    variantsGotoAndStop(*this, "message", static_cast<int>(message));
    log(logLine);
}

}  // namespace book
