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

    // Runs every command in order; a failed line is reported and the script goes on.
    void run(const std::vector<Command>& commands);

    int passed() const { return m_passed; }
    int failed() const { return m_failed; }

private:
    // Each returns an empty string on success, or why the line failed.
    std::string execute(const Command& c);
    std::string expect(const Command& c);
    std::string resolve(const TouchTarget& t, bool mustReach, double& x, double& y);
    void tick();
    void fail(int line, const std::string& why);

    book::Book& m_book;
    TraceRecorder& m_trace;
    std::ostream& m_report;
    Screenshot m_screenshot;
    size_t m_markIndex = 0;  // first trace entry of the current `mark` window
    int m_passed = 0;
    int m_failed = 0;
};

}  // namespace automation
