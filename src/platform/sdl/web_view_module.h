#pragma once

#include <SDL.h>

#include <memory>

#include "platform/device.h"

namespace platform {

// The desktop's embedded web view, as the window drives it.
class EmbeddedWebView : public WebView {
public:
    // False when GTK cannot reach the display: the view then opens nothing.
    virtual bool ok() const = 0;
    // Follows the book's window and lets GTK handle what is due; called once per frame.
    virtual void pump() = 0;
};

// The web view lives in a module of its own beside the program, loaded only when the store may
// be shown: WebKit's libraries, once loaded, reserve gigabytes of address space and would cost
// every run of the book (headless ones too) their start-up and that reservation. Null, with one
// log line, when the module cannot be loaded.
std::unique_ptr<EmbeddedWebView> openEmbeddedWebView(SDL_Window* window, Log& log);

}  // namespace platform

// The module's one entry point, found by name.
extern "C" platform::EmbeddedWebView* kelmo_open_web_view(SDL_Window* window, platform::Log* log);
