#pragma once

#include <functional>
#include <string>

#include "platform/device.h"

namespace platform {

// Opens nothing: each browser or web-view call is handed to the callback as one line
// ("browser URL", "webview URL X,Y WxH"). Given the book's HTTP, the web view also requests its
// page, as a real one would, so that a test's server sees what the book asked for.
class RecordingBrowser : public Browser, public WebView {
public:
    explicit RecordingBrowser(std::function<void(const std::string&)> record, Http* http = nullptr)
        : m_record(std::move(record)), m_http(http)
    {
    }
    void open(const std::string& url) override { emit("browser " + url); }
    void show(const std::string& url, const Viewport& v) override
    {
        emit("webview " + url + " " + std::to_string(v.x) + "," + std::to_string(v.y) + " " +
             std::to_string(v.width) + "x" + std::to_string(v.height));
        if (m_http) m_http->get(url, {});
    }
    void hide() override {}

private:
    void emit(const std::string& line)
    {
        if (m_record) m_record(line);
    }
    std::function<void(const std::string&)> m_record;
    Http* m_http;
};

}  // namespace platform
