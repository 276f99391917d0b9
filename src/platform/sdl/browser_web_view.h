#pragma once

#include "platform/device.h"

namespace platform {

// Where the desktop has no embedded web view: the store's page goes to the system browser.
class BrowserWebView : public WebView {
public:
    BrowserWebView(Browser& browser, Log& log) : m_browser(browser), m_log(log) {}
    void show(const std::string& url, const Viewport&) override
    {
        m_log.line("webview: this build has no embedded web view, the store opens in the browser");
        m_browser.open(url);
    }
    void hide() override {}

private:
    Browser& m_browser;
    Log& m_log;
};

}  // namespace platform
