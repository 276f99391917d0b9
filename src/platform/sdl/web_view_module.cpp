#include "platform/sdl/web_view_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace platform {

namespace {

// Beside the program, wherever it was started from.
std::string moduleFile()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "libkelmo_webview.so";
    std::string dir(self, static_cast<size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    return dir + "libkelmo_webview.so";
}

}  // namespace

std::unique_ptr<EmbeddedWebView> openEmbeddedWebView(SDL_Window* window, Log& log)
{
    // Kept loaded for the rest of the run: the view's code lives there.
    void* module = ::dlopen(moduleFile().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        log.line(std::string("webview: cannot load the web view (") + ::dlerror() +
                 "); the store view opens nothing");
        return nullptr;
    }
    using Open = EmbeddedWebView* (*)(SDL_Window*, Log*);
    const auto open = reinterpret_cast<Open>(::dlsym(module, "kelmo_open_web_view"));
    if (!open) {
        log.line("webview: the web view module has no entry point; the store view opens nothing");
        return nullptr;
    }
    return std::unique_ptr<EmbeddedWebView>(open(window, &log));
}

}  // namespace platform
