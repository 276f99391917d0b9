#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "automation/trace.h"
#include "platform/device.h"

namespace book {
class Book;
}
namespace platform {
class HttpClock;
}

namespace app {

class BookHost;

// The book on a headless device: virtual clock, virtual mixer, scripted input, traced browser
// and log. The runner, the record/replay check and the benchmarks all start the book this way.
class HeadlessSession {
public:
    // The network's limits are measured on httpClock when one is given, else in real time.
    HeadlessSession(const Options& options, const std::string& assetDir,
                    const platform::HttpClock* httpClock = nullptr);
    ~HeadlessSession();

    // Loads the content and schedules the root timeline; false when there is none.
    bool start();
    book::Book& book();
    automation::TraceRecorder& trace() { return m_trace; }
    platform::Device& device();
    // Where the sounds' faults are said as well as in the trace (standard error, as the content's).
    void setFaultLog(platform::Log* log) { m_soundLog.faults = log; }
    // Writes the stage as it shows now into a PNG of the options' size, stretched exactly.
    bool screenshot(const std::string& file, std::string& error);
    // With --audio-out: starts the mix's file (before start()) / finishes it at the book's
    // time now. False with the reason when it cannot be written; true without the option.
    bool openAudioOut(std::string& error);
    bool closeAudioOut(std::string& error);

private:
    // The book's time, in milliseconds (0 without a book).
    double now() const;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    int m_width = 1024, m_height = 768;
    std::string m_audioOut;  // the mix's file, or none
    automation::TraceRecorder m_trace;
    // The mixer's log: the trace, and the fault log when there is one.
    struct SoundLog : platform::Log {
        platform::Log* trace = nullptr;
        platform::Log* faults = nullptr;
        void line(const std::string& text) override
        {
            if (trace) trace->line(text);
            if (faults) faults->line(text);
        }
    } m_soundLog;
    std::unique_ptr<BookHost> m_host;
};

}  // namespace app
