/*
 * Passes the window loop's calls on to the book and, in the recording variant, also turns them
 * into lines of a replay script. Inputs funnel through line(), which first writes a wait for the
 * book time gone by since the last written line, then the input itself. Each input is written
 * before the book receives it, and those that come after an exit request, or do not fit the
 * touches now down, reach neither. Passing time stays unwritten, as the gap between m_written and
 * the book's clock, until the next line or finish().
 */
#include "automation/recorder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/book.h"

namespace automation {

std::string exactNumber(double v)
{
    char buf[64];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
#else
    // A standard library without floating-point to_chars (the web build's): the shortest
    // precision that reads back as the same number.
    for (int precision = 1; precision < 17; ++precision) {
        // 0.1 already reads back at precision 1, while 0.1 + 0.2 fails at every precision up to 16
        // and takes the 17 digits below, which are enough for any double.
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) return buf;
    }
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
#endif
}

rt::Stage& BookApp::stage()
{
    return m_book.stage();
}
void BookApp::runUntil(double bookMs)
{
    m_book.runUntil(bookMs);
}
void BookApp::back()
{
    m_book.back();
}
void BookApp::activate()
{
    m_book.activate();
}

void BookApp::deactivate()
{
    m_book.deactivate();
}
void BookApp::accelerometer(double x, double y, double z)
{
    m_book.accelerometer(x, y, z);
}
bool BookApp::exitRequested() const
{
    return m_book.exitRequested() || (m_stopWhen && m_stopWhen());
}

double BookApp::quietUntil() const
{
    return m_book.quietUntil();
}

RecordingBook::RecordingBook(book::Book& book, std::ostream& script) : BookApp(book), m_out(script)
{
    // The script's clock starts at the book's present time, so time the book ran before recording
    // is not written as a wait.
    m_written = m_book.now();
}

void RecordingBook::runUntil(double bookMs)
{
    // Whole milliseconds: the replay's "wait" then lands on exactly the same book times.
    const double t = std::floor(bookMs);
    // Calls that floor to a time already reached do nothing: after 16.7 has run the book to 16,
    // 16.9 is skipped and 17.1 runs it to 17.
    if (t > m_book.now()) m_book.runUntil(t);
}

void RecordingBook::line(const std::string& text)
{
    const double now = m_book.now();
    // Inputs at one book time share a single wait: at 1200 with m_written at 1000, the first
    // writes "wait 200" and the next writes none.
    if (now > m_written) {
        m_out << "wait " << exactNumber(now - m_written) << '\n';
        m_written = now;
    }
    m_out << text << '\n' << std::flush;
}

void RecordingBook::touchDown(int id, double x, double y)
{
    if (m_book.exitRequested() || m_book.stage().touchPosition(id)) return;
    line("down " + std::to_string(id) + " " + exactNumber(x) + "," + exactNumber(y));
    m_book.stage().touchDown(id, x, y);
}

void RecordingBook::touchMove(int id, double x, double y)
{
    if (m_book.exitRequested() || !m_book.stage().touchPosition(id)) return;
    line("move " + std::to_string(id) + " " + exactNumber(x) + "," + exactNumber(y));
    m_book.stage().touchMove(id, x, y);
}

void RecordingBook::touchUp(int id, double x, double y)
{
    if (m_book.exitRequested()) return;
    const auto at = m_book.stage().touchPosition(id);
    if (!at) return;
    if (at->x != x || at->y != y) touchMove(id, x, y);
    line("up " + std::to_string(id));
    m_book.stage().touchUp(id, x, y);
}

void RecordingBook::accelerometer(double x, double y, double z)
{
    if (m_book.exitRequested()) return;
    line("accel " + exactNumber(x) + " " + exactNumber(y) + " " + exactNumber(z));
    m_book.accelerometer(x, y, z);
}

void RecordingBook::back()
{
    if (m_book.exitRequested()) return;
    line("back");
    m_book.back();
}

void RecordingBook::deactivate()
{
    if (m_book.exitRequested()) return;
    line("deactivate");
    m_book.deactivate();
}

void RecordingBook::activate()
{
    if (m_book.exitRequested()) return;
    line("activate");
    m_book.activate();
}

void RecordingBook::finish()
{
    if (m_book.now() > m_written) {
        m_out << "wait " << exactNumber(m_book.now() - m_written) << '\n' << std::flush;
        m_written = m_book.now();
    }
}

}  // namespace automation
