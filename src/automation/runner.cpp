/*
 * Plays script commands against a book and reports each one that fails with its line number. Both
 * run() overloads feed runOne(), which sends checks to expect() and everything else to execute();
 * these two and resolve() return the reason for a failure, or an empty string for success. Actions
 * drive the book and its stage directly, while checks read either the live stage and sound or the
 * trace recorded since the last mark. A failed command does not end the run; only the stop
 * condition does, and it is asked before and after each command as well as inside the loops that
 * tick.
 */
#include "automation/runner.h"

#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "automation/clip_path.h"
#include "shell/book.h"
#include "sound/sound_catalogue.h"

namespace automation {

namespace {

// The checks fail only when a difference is greater than its tolerance, so a clip exactly 0.5 away
// from the expected position still passes.
constexpr double kPositionTolerance = 0.5;
constexpr double kScaleTolerance = 0.001;
constexpr double kTintMultiplierTolerance = 0.01;
constexpr double kTintOffsetTolerance = 0.5;
// Measured on the real clock, because book time may stand still while a settle waits for the
// network.
constexpr auto kSettleLimit = std::chrono::seconds(5);

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

std::string noClip(const std::string& path, const PathLookup& l)
{
    return "no clip " + quoted(path) + " (not found: " + l.missing + ")";
}

// Used in messages only: the stream's default six significant digits turn 0.123456789 into
// 0.123457, while the comparisons use the full values.
std::string number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// A colour transform as the script writes one: the four multipliers, then the four offsets.
std::array<double, 8> tintValues(const rt::ColorTransform& c)
{
    // The order is relied on elsewhere: sameTint() and the tint check take indexes 0 to 3 as
    // multipliers and 4 to 7 as offsets when they choose a tolerance.
    return {c.rMul, c.gMul, c.bMul, c.aMul, c.rOff, c.gOff, c.bOff, c.aOff};
}

std::string describeTint(const rt::ColorTransform& c)
{
    std::string out;
    for (double v : tintValues(c)) out += (out.empty() ? "" : " ") + number(v);
    return out;
}

// Multipliers of 1 and 1.005 count as the same, 1 and 1.02 do not; offsets get the wider
// tolerance, so 10 and 10.4 are the same.
bool sameTint(const rt::ColorTransform& a, const rt::ColorTransform& b)
{
    const auto x = tintValues(a), y = tintValues(b);
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i] - y[i]) > (i < 4 ? kTintMultiplierTolerance : kTintOffsetTolerance))
            return false;
    return true;
}

}  // namespace

ScriptRunner::ScriptRunner(book::Book& book, TraceRecorder& trace, std::ostream& report)
    : m_book(book), m_trace(trace), m_report(report)
{
}

void ScriptRunner::run(const std::vector<Command>& commands)
{
    for (const Command& c : commands)
        if (!runOne(c)) return;
}

// Takes the next command only after the previous one has run, so the source need not be complete
// when the run begins.
void ScriptRunner::run(ScriptLines& lines)
{
    for (Command c; lines.next(c);)
        if (!runOne(c)) return;
}

// Returns false only when the run must stop; a command that failed still returns true, so the ones
// after it are carried out.
bool ScriptRunner::runOne(const Command& c)
{
    if (stopRequested()) {
        stop(c.line);
        return false;
    }
    // Comes before the test for an ended book, so a line that could not be parsed is reported even
    // after the exit.
    if (c.op == Op::Invalid) {
        fail(c.line, c.error);
        return true;
    }
    // Once the book has ended only the verdicts on what happened remain to be given.
    if (c.op != Op::Expect && m_book.exitRequested()) return true;
    const std::string why = c.op == Op::Expect ? expect(c) : execute(c);
    if (stopRequested()) {
        // The line was cut short: no verdict on it, only why the run stops.
        stop(c.line);
        return false;
    }
    if (!why.empty()) {
        fail(c.line, why);
    } else if (c.op == Op::Expect) {
        // Only checks count as passed; an action that succeeds leaves both counters alone.
        ++m_passed;
    }
    return true;
}

bool ScriptRunner::stopRequested() const
{
    // The callback gives the reason to stop, and an empty reason means carry on. Without a
    // callback the run is never stopped early.
    return m_stopWhen && !m_stopWhen().empty();
}

void ScriptRunner::stop(int line)
{
    // The reason is kept in m_stopped and also counted as a failure of the line the run had
    // reached, so a stopped run never ends with zero failures.
    m_stopped = m_stopWhen();
    fail(line, m_stopped);
}

void ScriptRunner::fail(int line, const std::string& why)
{
    ++m_failed;
    // Flushed at once, so that the failures so far can be read while a later command is still
    // running.
    m_report << "FAIL line " << line << ": " << printable(why) << '\n' << std::flush;
}

void ScriptRunner::tick()
{
    m_book.runUntil(m_book.nextTickAt());
}

// Turns a target into stage coordinates: a point is taken as it is, a path goes through findClip()
// and reachablePoint(). With mustReach, which the callers set where a touch begins, a clip that no
// touch can land on is an error; otherwise the centre of its bounds will do. On an error x and y
// are left as they were.
std::string ScriptRunner::resolve(const TouchTarget& t, bool mustReach, double& x, double& y)
{
    if (t.isPoint()) {
        x = t.x;
        y = t.y;
        return {};
    }
    const PathLookup l = findClip(m_book.stage(), t.path);
    if (!l.clip) return noClip(t.path, l);
    if (auto p = reachablePoint(m_book.stage(), *l.clip)) {
        x = p->x;
        y = p->y;
        return {};
    }
    if (mustReach) return "no point of " + quoted(t.path) + " is reached by a touch";
    const rt::Rect b = l.clip->bounds();
    // Bounds that start at 100 and are 40 wide give 120.
    x = b.x + b.w / 2;
    y = b.y + b.h / 2;
    return {};
}

std::string ScriptRunner::execute(const Command& c)
{
    rt::Stage& stage = m_book.stage();
    double x = 0, y = 0;
    switch (c.op) {
        case Op::Tick:
            // An exit or a stop can come from any single tick, so both are asked before each one
            // rather than letting a long count run out.
            for (int i = 0; i < c.count && !m_book.exitRequested() && !stopRequested(); ++i)
                tick();
            return {};
        case Op::Wait:
            m_book.runUntil(m_book.now() + c.ms);
            return {};
        case Op::Settle: {
            // Loads complete at a frame tick, network answers whenever they arrive: tick until
            // nothing is on its way.
            const auto start = std::chrono::steady_clock::now();
            // May be null, in which case settling relies on ticks alone.
            platform::Http* http = m_book.context().device.http;
            while (m_book.busy() && !m_book.exitRequested() && !stopRequested()) {
                // Looked at once a round, so a single long tick can overrun the limit before it is
                // noticed.
                if (std::chrono::steady_clock::now() - start > kSettleLimit)
                    return "still waiting for a load or a network answer after 5 s";
                if (http && http->pending()) {
                    // Book time stands still while the network answers: the answers arrive as
                    // events at this moment, as they would between two frames.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    m_book.runUntil(m_book.now());
                } else {
                    tick();
                }
            }
            return {};
        }
        case Op::Tap:
            // A tap always uses touch 0, so it cannot be mixed with a held drag or an earlier
            // "down 0". Down and up fall at the same book time, with no tick between them.
            if (stage.touchPosition(0)) return "touch 0 is already down";
            if (auto why = resolve(c.target, true, x, y); !why.empty()) return why;
            stage.touchDown(0, x, y);
            stage.touchUp(0, x, y);
            return {};
        case Op::Down:
            if (stage.touchPosition(c.touchId))
                return "touch " + std::to_string(c.touchId) + " is already down";
            if (auto why = resolve(c.target, true, x, y); !why.empty()) return why;
            stage.touchDown(c.touchId, x, y);
            return {};
        case Op::Move:
            if (!stage.touchPosition(c.touchId))
                return "touch " + std::to_string(c.touchId) + " is not down";
            // A touch already down may be moved anywhere, so the target need not be reachable
            // here.
            if (auto why = resolve(c.target, false, x, y); !why.empty()) return why;
            stage.touchMove(c.touchId, x, y);
            return {};
        case Op::Up: {
            const auto at = stage.touchPosition(c.touchId);
            if (!at) return "touch " + std::to_string(c.touchId) + " is not down";
            // The script gives no place for a release, so it happens where the touch last was,
            // which is what RecordingBook prepares for by writing a move first.
            stage.touchUp(c.touchId, at->x, at->y);
            return {};
        }
        case Op::Drag: {
            if (stage.touchPosition(0)) return "touch 0 is already down";
            double tx = 0, ty = 0;
            // Both ends are resolved before the touch goes down: a bad path then leaves no touch
            // behind, and the end point stays fixed even if its clip moves during the drag.
            if (auto why = resolve(c.target, true, x, y); !why.empty()) return why;
            if (auto why = resolve(c.to, false, tx, ty); !why.empty()) return why;
            stage.touchDown(0, x, y);
            // Equal steps with a tick after each: from 100 to 200 with a count of 4 the touch
            // visits 125, 150, 175 and 200. A count of 0 makes no moves and never divides by it.
            for (int i = 1; i <= c.count; ++i) {
                const double f = static_cast<double>(i) / c.count;
                stage.touchMove(0, x + (tx - x) * f, y + (ty - y) * f);
                tick();
                if (m_book.exitRequested() || stopRequested()) return {};
            }
            // With hold, touch 0 stays down at the end point, and a later tap or drag is refused
            // until an "up" releases it.
            if (!c.hold) stage.touchUp(0, tx, ty);
            return {};
        }
        case Op::Accel:
            // A device without an accelerometer sends no readings at all.
            if (stage.accelerometerSupported())
                m_book.accelerometer(c.values[0], c.values[1], c.values[2]);
            return {};
        case Op::Back:
            m_book.back();
            return {};
        case Op::Deactivate:
            m_book.deactivate();
            return {};
        case Op::Activate:
            m_book.activate();
            return {};
        case Op::Mark:
            // The mark is a position in the trace, not a time: with 12 entries recorded it becomes
            // 12, and the next entry, at index 12, is the first to count. Marks after the book has
            // ended are skipped by runOne(), so the closing checks still look back to the last one
            // before the exit.
            m_markIndex = m_trace.entries().size();
            return {};
        case Op::Screenshot: {
            if (!m_screenshot) return "screenshots are not available";
            std::string error;
            if (!m_screenshot(c.text, error)) return "screenshot " + quoted(c.text) + ": " + error;
            return {};
        }
        // runOne() handles both of these itself, so neither gets here.
        case Op::Invalid:
        case Op::Expect:
            break;
    }
    return {};
}

std::string ScriptRunner::expect(const Command& c)
{
    const auto& entries = m_trace.entries();
    // Counts matching trace entries from the mark onwards; the checks on plays, logs, trace lines,
    // browser and exit all rest on it, so a mark hides whatever happened earlier from them.
    auto countSinceMark = [&](auto&& match) {
        int n = 0;
        for (size_t i = m_markIndex; i < entries.size(); ++i)
            if (match(entries[i].text)) ++n;
        return n;
    };
    auto cue = [&](const std::string& name, std::string& why) -> const book::CueInfo* {
        const book::CueInfo* info = book::findCue(name);
        if (!info) why = "unknown cue " + quoted(name);
        return info;
    };

    switch (c.expect) {
        // Passes only if the path leads to no clip at all. A clip that is hidden but still on the
        // display list fails this check; Expect::Hidden is the one for that.
        case Expect::Missing: {
            const PathLookup l = findClip(m_book.stage(), c.path);
            if (l.clip) return quoted(c.path) + " is on the display list";
            return {};
        }
        case Expect::Index: {
            const PathLookup l = findClip(m_book.stage(), c.path);
            if (!l.clip) return noClip(c.path, l);
            const rt::Clip* parent = l.clip->parent();
            if (!parent) return quoted(c.path) + " has no parent";
            const int index = parent->getChildIndex(*l.clip);
            if (index == c.count) return {};
            return quoted(c.path) + " is at index " + std::to_string(index) + ", not " +
                   std::to_string(c.count);
        }
        // These checks share one lookup, so a path that finds nothing fails them all, Hidden
        // included.
        case Expect::Visible:
        case Expect::Hidden:
        case Expect::Frame:
        case Expect::Label:
        case Expect::Scale:
        case Expect::Position: {
            const PathLookup l = findClip(m_book.stage(), c.path);
            if (!l.clip) return noClip(c.path, l);
            const rt::Clip& clip = *l.clip;
            const std::string name = quoted(c.path);
            switch (c.expect) {
                case Expect::Visible:
                    return clip.visibleOnStage() ? "" : name + " is not seen";
                case Expect::Hidden:
                    return clip.visibleOnStage() ? name + " is seen" : "";
                case Expect::Frame:
                    return clip.currentFrame() == c.count
                               ? ""
                               : name + " is on frame " + std::to_string(clip.currentFrame()) +
                                     ", not " + std::to_string(c.count);
                case Expect::Label:
                    return clip.currentLabel() == c.text
                               ? ""
                               : name + " has label " + quoted(clip.currentLabel()) + ", not " +
                                     quoted(c.text);
                // Scale and position differ only in the pair of values read and the tolerance.
                default: {
                    const bool scale = c.expect == Expect::Scale;
                    const double actual[2] = {scale ? clip.scaleX() : clip.x(),
                                              scale ? clip.scaleY() : clip.y()};
                    const double tolerance = scale ? kScaleTolerance : kPositionTolerance;
                    // An axis the script left unchecked is passed over, but the message shows both
                    // values.
                    for (int i = 0; i < 2; ++i)
                        if (c.checked[i] && std::fabs(actual[i] - c.values[i]) > tolerance)
                            return name + (scale ? " has scale " : " is at ") + number(actual[0]) +
                                   " " + number(actual[1]);
                    return {};
                }
            }
        }
        case Expect::Played:
        case Expect::NotPlayed: {
            std::string why;
            const book::CueInfo* info = cue(c.text, why);
            if (!info) return why;
            // Must match the text of the trace's play entries exactly, since whole lines are
            // compared.
            const std::string line = std::string("play ") + info->catalogue + " " + info->id;
            const int n = countSinceMark([&](const std::string& t) { return t == line; });
            if (c.expect == Expect::NotPlayed)
                return n == 0 ? "" : c.text + " played " + std::to_string(n) + " times";
            // Without an exact count one play is enough. With a count of 2, three plays fail as
            // "played 3 times, not 2".
            if (c.exactCount ? n == c.count : n >= 1) return {};
            return c.text + " played " + std::to_string(n) + " times" +
                   (c.exactCount ? ", not " + std::to_string(c.count) : "");
        }
        case Expect::Sounding:
        case Expect::NotSounding: {
            std::string why;
            const book::CueInfo* info = cue(c.text, why);
            if (!info) return why;
            // Asks the sound as it is now, not the trace, so the mark has no bearing on this
            // check.
            const int channels = m_book.sound().soundingChannels(*info);
            if (c.expect == Expect::NotSounding)
                return channels == 0 ? ""
                                     : c.text + " is sounding on " + std::to_string(channels) +
                                           (channels == 1 ? " channel" : " channels");
            return channels > 0 ? "" : c.text + " is not sounding";
        }
        case Expect::Screen: {
            const rt::Clip* root = m_book.rootTimeline();
            if (!root) return "there is no root timeline";
            // A frame number wins over a label. Zero stands for "no number given" in the command
            // and for "no such label" in the result, so it is never compared with the current
            // frame.
            const int want = c.screenFrame ? c.screenFrame : root->frameOfLabel(c.text);
            if (want == 0) return "the root timeline has no label " + quoted(c.text);
            if (root->currentFrame() == want) return {};
            const std::string label = root->currentLabel();
            return "the root timeline shows frame " + std::to_string(root->currentFrame()) +
                   (label.empty() ? "" : " (" + label + ")");
        }
        case Expect::Logged: {
            const std::string line = "log " + c.text;
            return countSinceMark([&](const std::string& t) { return t == line; }) > 0
                       ? ""
                       : "nothing logged " + quoted(c.text);
        }
        case Expect::Traced:
        case Expect::NotTraced: {
            const bool seen = countSinceMark([&](const std::string& t) { return t == c.text; }) > 0;
            if (c.expect == Expect::Traced) return seen ? "" : "no trace line " + quoted(c.text);
            return seen ? "the trace had " + quoted(c.text) : "";
        }
        case Expect::Exited:
            return countSinceMark([](const std::string& t) { return t == "exit"; }) > 0
                       ? ""
                       : "the book did not exit";
        case Expect::Browser: {
            // A web view's line goes on with its viewport: "webview URL X,Y WxH".
            const std::string browser = "browser " + c.text, webview = "webview " + c.text;
            // Text containing a space is taken to include the viewport and must match the whole
            // line. Otherwise "shop" matches "webview shop" and "webview shop 0,0 800x600", but
            // not "webview shop2", because the prefix ends in a space.
            const bool withViewport = c.text.find(' ') != std::string::npos;
            return countSinceMark([&](const std::string& t) {
                       return t == browser || t == webview ||
                              (!withViewport && t.starts_with(webview + " "));
                   }) > 0
                       ? ""
                       : "no browser or web view opened " + c.text;
        }
        case Expect::Tint: {
            const PathLookup l = findClip(m_book.stage(), c.path);
            if (!l.clip) return noClip(c.path, l);
            const auto actual = tintValues(l.clip->colorTransform());
            for (size_t i = 0; i < actual.size(); ++i) {
                const double tolerance = i < 4 ? kTintMultiplierTolerance : kTintOffsetTolerance;
                // Only the components the script named are compared, though the message lists all
                // eight.
                if (c.tintChecked[i] && std::fabs(actual[i] - c.tint[i]) > tolerance)
                    return quoted(c.path) + " has tint " + describeTint(l.clip->colorTransform());
            }
            return {};
        }
        case Expect::SameTint: {
            const PathLookup a = findClip(m_book.stage(), c.path);
            if (!a.clip) return noClip(c.path, a);
            const PathLookup b = findClip(m_book.stage(), c.other);
            if (!b.clip) return noClip(c.other, b);
            if (sameTint(a.clip->colorTransform(), b.clip->colorTransform())) return {};
            return quoted(c.path) + " has tint " + describeTint(a.clip->colorTransform()) + ", " +
                   quoted(c.other) + " has tint " + describeTint(b.clip->colorTransform());
        }
        case Expect::Http: {
            int n = 0;
            // Requests are kept apart from the entries, and atEntry ties each to a place in the
            // trace so that the same mark applies to both.
            for (const auto& r : m_trace.requests())
                if (r.atEntry >= m_markIndex && r.url == c.text) ++n;
            // An exact count of 0 checks that no such request was sent since the mark.
            if (c.exactCount ? n == c.count : n > 0) return {};
            return "a request to " + c.text + " was sent " + std::to_string(n) + " times" +
                   (c.exactCount ? ", not " + std::to_string(c.count) : "");
        }
        case Expect::Text: {
            const PathLookup l = findClip(m_book.stage(), c.path);
            if (!l.clip) return noClip(c.path, l);
            // A clip may have no symbol, so that is tested before the symbol's art is looked at.
            if (!l.clip->symbol() || !l.clip->symbol()->art.text)
                return quoted(c.path) + " is not a text field";
            const std::string shown = l.clip->text();
            if (shown == c.text) return {};
            return quoted(c.path) + " shows " + quoted(shown);
        }
        case Expect::Flag: {
            const std::optional<bool> value = m_book.sharedFlag(c.text);
            // An empty optional means that no flag has this name, which is reported differently
            // from a flag that is false.
            if (!value)
                return "no shared flag " + quoted(c.text) +
                       " (flags are named like RefsX.shakeIt04 or RefsANDROID.isKURIO)";
            if (*value == c.flagValue) return {};
            return c.text + " is " + (*value ? "true" : "false");
        }
    }
    return {};
}

}  // namespace automation
