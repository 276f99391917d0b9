#pragma once

#include <functional>
#include <string>

#include "platform/device.h"

namespace platform {

// Opens nothing: each browser or web-view call is handed to the callback as one line
// ("browser URL", "webview URL").
class RecordingBrowser : public Browser, public WebView {
public:
    explicit RecordingBrowser(std::function<void(const std::string&)> record)
        : m_record(std::move(record))
    {
    }
    void open(const std::string& url) override { emit("browser " + url); }
    void show(const std::string& url, const Viewport&) override { emit("webview " + url); }
    void hide() override {}

private:
    void emit(const std::string& line)
    {
        if (m_record) m_record(line);
    }
    std::function<void(const std::string&)> m_record;
};

}  // namespace platform
