#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/web_view_module.h"

namespace platform {

// The embedded web view of the desktop: a WebKitGTK view in a borderless window of its own, kept
// over the viewport's part of the book's window (the stage stretched to it, as the book draws).
// GTK runs on the book thread, a few events at each frame (pump()).
class GtkWebView : public EmbeddedWebView {
public:
    GtkWebView(SDL_Window* window, Log& log);
    ~GtkWebView() override;
    GtkWebView(const GtkWebView&) = delete;
    GtkWebView& operator=(const GtkWebView&) = delete;

    bool ok() const override;
    void show(const std::string& url, const Viewport& viewport) override;
    void hide() override;
    void pump() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
