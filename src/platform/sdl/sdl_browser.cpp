#include "platform/sdl/sdl_browser.h"

#include <SDL.h>

#include "platform/secrets.h"

namespace platform {

void SdlBrowser::open(const std::string& url)
{
    // Only web addresses leave the book; anything else could start a local program.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        m_log.line("browser: refused to open " + hideAccessKey(url));
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0)
        m_log.line("browser: cannot open " + hideAccessKey(url) + " (" + SDL_GetError() + ")");
}

}  // namespace platform
