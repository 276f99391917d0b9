#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/device.h"

namespace automation {

// The automation trace: one "MS EVENT ARGS" line per book event, MS the whole book time in
// milliseconds. The book's events and its debug log ("log TEXT") arrive here, are kept for the
// script's expectations, and are written to a stream when one is given.
class TraceRecorder : public platform::Trace, public platform::Log {
public:
    struct Entry {
        long long ms;
        std::string text;  // "play soundKelmoV03 intro", "log hit"
    };

    explicit TraceRecorder(std::function<double()> clock);

    void event(const std::string& text) override;
    void line(const std::string& text) override;

    // Each line is also written (and flushed) here; null writes nothing.
    void setOutput(std::ostream* out) { m_out = out; }
    // Why a line could not be written ("No space left on device"); empty while all were. After
    // the first failure nothing more is written.
    const std::string& writeError() const { return m_writeError; }

    const std::vector<Entry>& entries() const { return m_entries; }

    // An HTTP request as it was sent (secrets masked), with the number of trace entries before
    // it, so that `mark` windows apply to requests too.
    struct Request {
        size_t atEntry;
        std::string url;
    };
    void noteRequest(const std::string& url) { m_requests.push_back({m_entries.size(), url}); }
    const std::vector<Request>& requests() const { return m_requests; }
    static std::string format(const Entry& e);

private:
    std::function<double()> m_clock;
    std::vector<Entry> m_entries;
    std::vector<Request> m_requests;
    std::ostream* m_out = nullptr;
    std::string m_writeError;
};

// The store's access key (a path segment of 32 hex digits) shown as ***: traces are shared.
std::string maskSecrets(const std::string& text);

// Wraps the device's HTTP so each request is noted as it is sent and each delivered answer leaves
// an "http GET URL -> STATUS redirected=0|1" line (status 0: no answer).
class TracedHttp : public platform::Http {
public:
    TracedHttp(platform::Http& inner, TraceRecorder& trace) : m_inner(inner), m_trace(trace) {}
    void get(const std::string& url,
             std::function<void(const platform::HttpResponse&)> done) override;
    void get(const std::string& url, Prepare prepare,
             std::function<void(const platform::HttpResponse&)> done) override;
    void pump() override { m_inner.pump(); }
    bool pending() const override { return m_inner.pending(); }

private:
    platform::Http& m_inner;
    TraceRecorder& m_trace;
};

// The window's browser and web view, each call also written to the trace as the headless
// device writes it ("browser URL", "webview URL X,Y WxH"), secrets masked.
class TracedBrowser : public platform::Browser, public platform::WebView {
public:
    TracedBrowser(platform::Browser& browser, platform::WebView& view, platform::Trace& trace)
        : m_browser(browser), m_view(view), m_trace(trace)
    {
    }
    void open(const std::string& url) override;
    void show(const std::string& url, const platform::Viewport& viewport) override;
    void hide() override { m_view.hide(); }

private:
    platform::Browser& m_browser;
    platform::WebView& m_view;
    platform::Trace& m_trace;
};

}  // namespace automation
