#include "platform/render/font_book.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

struct SystemFont {
    const char* file;
    int index;  // face in a collection
};

// Noto first (the bundled fonts are subsets of it), then common look-alikes.
std::vector<SystemFont> systemCandidates(const std::string& family)
{
    // One collection serves three families by face: "ja" takes 0, "ko" 1 and "zh" 2.
    if (family == "ja") return {{"NotoSansCJK-Regular.ttc", 0}, {"NotoSansCJKjp-Regular.otf", 0}};
    if (family == "ko") return {{"NotoSansCJK-Regular.ttc", 1}, {"NotoSansCJKkr-Regular.otf", 0}};
    if (family == "zh") return {{"NotoSansCJK-Regular.ttc", 2}, {"NotoSansCJKsc-Regular.otf", 0}};
    return {{"NotoSans-Regular.ttf", 0}, {"DejaVuSans.ttf", 0}, {"LiberationSans-Regular.ttf", 0}};
}

std::vector<fs::path> fontFolders()
{
    std::vector<fs::path> dirs{"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"))
        dirs.push_back(fs::path(home) / ".local/share/fonts");
    return dirs;
}

// The first file of that exact name at any depth, else empty. A folder that is missing or fails
// part way sets ec, which ends its walk without throwing, and the next folder is still tried.
std::string findSystemFont(const char* fileName)
{
    std::error_code ec;
    for (const auto& dir : fontFolders()) {
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().filename() == fileName) return it->path().string();
    }
    return {};
}

// The font engine opens and closes faces in one library for every thread: the books of
// several threads (the workers' and the drawing thread's) do so one at a time.
std::mutex& engineLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

FontBook::FontBook(const Assets& assets, Log* log) : m_assets(assets), m_log(log)
{
    // Counted: each book starts the font engine and stops it once, so that one going away
    // leaves the engine to the others (another renderer's fonts).
    std::lock_guard lock(engineLock());
    m_ttf = TTF_Init() == 0;
    if (!m_ttf && m_log) m_log->line(std::string("text: no font engine: ") + TTF_GetError());
}

FontBook::~FontBook()
{
    std::lock_guard lock(engineLock());
    for (auto& [key, font] : m_fonts)
        if (font) TTF_CloseFont(font);
    if (m_ttf) TTF_Quit();
}

void FontBook::useSystemFont(const std::string& family, Source& s)
{
    s.bytes.clear();
    s.found = false;
    for (const auto& candidate : systemCandidates(family)) {
        s.path = findSystemFont(candidate.file);
        if (!s.path.empty()) {
            s.index = candidate.index;
            s.found = true;
            break;
        }
    }
}

FontBook::Source& FontBook::source(const std::string& family)
{
    if (auto it = m_sources.find(family); it != m_sources.end()) return it->second;
    Source s;
    for (const char* ext : {".ttf", ".otf", ".ttc"}) {
        if (auto bytes = m_assets.read("fonts/kelmo-" + family + ext)) {
            s.bytes = std::move(*bytes);
            s.found = true;
            break;
        }
    }
    if (!s.found) useSystemFont(family, s);
    if (!s.found && m_log)
        m_log->line("text: no font for \"" + family + "\", its texts are left out");
    return m_sources.emplace(family, std::move(s)).first->second;
}

TTF_Font* FontBook::font(const std::string& family, int pixelSize)
{
    if (!m_ttf || pixelSize <= 0) return nullptr;
    const auto key = std::make_pair(family, pixelSize);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    Source& s = source(family);
    const bool bundled = s.path.empty() && s.found;
    TTF_Font* font = nullptr;
    std::string reason;
    std::unique_lock lock(engineLock());
    // SDL's error text is asked for only when a font fails: on a thread of the book's own (a
    // worker's), SDL's first use of that text makes a buffer it never frees.
    const auto open = [&] {
        if (!s.path.empty()) {
            font = TTF_OpenFontIndex(s.path.c_str(), pixelSize, s.index);
        } else if (!s.bytes.empty()) {
            SDL_RWops* rw = SDL_RWFromConstMem(s.bytes.data(), static_cast<int>(s.bytes.size()));
            font = TTF_OpenFontRW(rw, 1, pixelSize);
        }
        if (font) return;
        reason = s.path.empty() && s.bytes.empty() ? "the file is empty" : TTF_GetError();
        if (reason.empty()) reason = "not a font the engine can read";
    };
    open();
    std::string said;
    // Said once: the family's source is the system's font from now on, or none.
    if (!font && bundled) {
        said = reason;
        useSystemFont(family, s);
        if (s.found) open();
        said += font ? "; a system font stands in" : "; its texts are left out";
        s.found = font != nullptr;
    } else if (!font && s.found) {
        said = reason;
    }
    lock.unlock();
    if (!said.empty() && m_log)
        m_log->line("text: cannot open the font of \"" + family + "\": " + said);
    m_fonts[key] = font;
    return font;
}

}  // namespace platform
