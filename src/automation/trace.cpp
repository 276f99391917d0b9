/*
 * Records what the book does as timestamped entries. Log lines pass through event(), which keeps
 * each entry in memory and also writes it when a stream is set. The HTTP and browser wrappers add
 * their own entries and forward the real URL, masking only the recorded copy.
 */
#include "automation/trace.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/secrets.h"

namespace automation {

TraceRecorder::TraceRecorder(std::function<double()> clock) : m_clock(std::move(clock)) {}

void TraceRecorder::event(const std::string& text)
{
    // Book time is whole milliseconds of ticks, timers and sound ends; round, never truncate
    // a 19.999999 to 19.
    const auto ms = static_cast<long long>(std::llround(m_clock ? m_clock() : 0.0));
    m_entries.push_back({ms, text});
    // The entry is already kept, so recording goes on in memory without a stream or after a failed
    // write.
    if (!m_out || !m_writeError.empty()) return;
    // Cleared so that a failure is not explained by an older error.
    errno = 0;
    *m_out << format(m_entries.back()) << '\n' << std::flush;
    if (!*m_out) m_writeError = errno != 0 ? std::strerror(errno) : "write failed";
}

void TraceRecorder::line(const std::string& text)
{
    std::string oneLine = text;
    // A log text with a line break would forge a second trace line.
    for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
    event("log " + oneLine);
}

std::string TraceRecorder::format(const Entry& e)
{
    // An entry of 1500 ms with text "log hit" becomes "1500 log hit".
    return std::to_string(e.ms) + " " + e.text;
}

std::string maskSecrets(const std::string& url)
{
    return platform::hideAccessKey(url);
}

void TracedHttp::get(const std::string& url,
                     std::function<void(const platform::HttpResponse&)> done)
{
    get(url, Prepare{}, std::move(done));
}

void TracedHttp::get(const std::string& url, Prepare prepare,
                     std::function<void(const platform::HttpResponse&)> done)
{
    // The callback captures the recorder and a copy of the URL, not this wrapper; the recorder
    // must outlive pending requests.
    TraceRecorder* trace = &m_trace;
    trace->noteRequest(maskSecrets(url));
    m_inner.get(url, std::move(prepare),
                [trace, url, done = std::move(done)](const platform::HttpResponse& r) {
                    // Recorded before done runs, so whatever done causes appears after the answer.
                    trace->event("http GET " + maskSecrets(url) + " -> " +
                                 std::to_string(r.status) +
                                 " redirected=" + (r.redirected ? "1" : "0"));
                    if (done) done(r);
                });
}

void TracedBrowser::open(const std::string& url)
{
    m_trace.event("browser " + maskSecrets(url));
    m_browser.open(url);
}

void TracedBrowser::show(const std::string& url, const platform::Viewport& v)
{
    m_trace.event("webview " + maskSecrets(url) + " " + std::to_string(v.x) + "," +
                  std::to_string(v.y) + " " + std::to_string(v.width) + "x" +
                  std::to_string(v.height));
    m_view.show(url, v);
}

}  // namespace automation
