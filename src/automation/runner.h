#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "automation/script.h"
#include "automation/trace.h"

namespace book {
class Book;
}

namespace automation {

// Plays a parsed script against a started book on the virtual clock, checking each expectation
// against the book's state and the trace.
class ScriptRunner {
public:
    // Writes what the screen shows as a PNG; false with a reason in `error`.
    using Screenshot = std::function<bool(const std::string& file, std::string& error)>;

    ScriptRunner(book::Book& book, TraceRecorder& trace, std::ostream& report);
    void setScreenshot(Screenshot fn) { m_screenshot = std::move(fn); }

    // Says why the run must stop now (a signal, a trace that cannot be written), or "" to go
    // on. Asked before and after each line and at each tick; the book's own clock is to be
    // stopped with it (Book::setInterrupt) so that a long wait ends too.
    using StopWhen = std::function<std::string()>;
    void setStopWhen(StopWhen fn) { m_stopWhen = std::move(fn); }

    // Runs every command in order; a failed line is reported and the script goes on, until the
    // script ends or a stop is asked for (reported as a failure of the line it cut).
    void run(const std::vector<Command>& commands);
    void run(ScriptLines& lines);

    // Why the run stopped before the end of the script; empty when it did not.
    const std::string& stopped() const { return m_stopped; }

    int passed() const { return m_passed; }
    int failed() const { return m_failed; }

private:
    // Each returns an empty string on success, or why the line failed.
    std::string execute(const Command& c);
    std::string expect(const Command& c);
    std::string resolve(const TouchTarget& t, bool mustReach, double& x, double& y);
    void tick();
    void fail(int line, const std::string& why);
    bool runOne(const Command& c);
    bool stopRequested() const;
    void stop(int line);

    book::Book& m_book;
    TraceRecorder& m_trace;
    std::ostream& m_report;
    Screenshot m_screenshot;
    StopWhen m_stopWhen;
    std::string m_stopped;
    size_t m_markIndex = 0;  // first trace entry of the current `mark` window
    int m_passed = 0;
    int m_failed = 0;
};

}  // namespace automation
