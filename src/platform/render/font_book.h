#pragma once

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/device.h"

namespace platform {

// The fonts of the texts by family ("sans", "ja", "ko", "zh") and pixel size: the bundled
// fonts/kelmo-<family>.* of the assets, else a Noto font of the system's standard font folders;
// a bundled font that cannot be opened (empty, cut short, corrupt) gives way to the system's too.
class FontBook {
public:
    FontBook(const Assets& assets, Log* log);
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    // Null when no font of the family can be opened (logged once).
    TTF_Font* font(const std::string& family, int pixelSize);

private:
    struct Source {
        std::string bytes;  // a bundled font, held for SDL_ttf's reads
        std::string path;   // or a system font file
        int index = 0;
        bool found = false;
    };
    Source& source(const std::string& family);
    // The system's font of the family, in place of a bundled one that cannot be opened.
    static void useSystemFont(const std::string& family, Source& s);

    const Assets& m_assets;
    Log* m_log;
    bool m_ttf = false;
    std::map<std::string, Source> m_sources;
    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;
};

}  // namespace platform
