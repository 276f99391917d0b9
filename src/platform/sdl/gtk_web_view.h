#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/device.h"

namespace platform {

// The embedded web view of the desktop: a WebKitGTK view in a borderless window of its own, kept
// over the viewport's part of the book's window (the stage stretched to it, as the book draws).
// GTK runs on the book thread, a few events at each frame (pump()).
class GtkWebView : public WebView {
public:
    GtkWebView(SDL_Window* window, Log& log);
    ~GtkWebView() override;
    GtkWebView(const GtkWebView&) = delete;
    GtkWebView& operator=(const GtkWebView&) = delete;

    // False when GTK cannot reach the display: the view then opens nothing.
    bool ok() const;
    void show(const std::string& url, const Viewport& viewport) override;
    void hide() override;
    // Follows the book's window and lets GTK handle what is due; called once per frame.
    void pump();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
