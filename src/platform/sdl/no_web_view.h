#pragma once

#include "platform/device.h"

namespace platform {

// Where the desktop has no embedded web view. The store's address carries its access key, and
// handing it to another program would put the key on that program's command line, where any
// user of the machine can read it: the store stays closed instead.
class NoWebView : public WebView {
public:
    explicit NoWebView(Log& log) : m_log(log) {}
    void show(const std::string&, const Viewport&) override
    {
        m_log.line(
            "webview: this build has no embedded web view; the store is not handed to another "
            "program, as its address holds the access key");
    }
    void hide() override {}

private:
    Log& m_log;
};

}  // namespace platform
