#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "runtime/symbol.h"

namespace book {

// The book's scene files as loaded at start. A fault is one line each and leaves out that one
// thing: a scene file with a fault is left out, and every symbol the other files need from it
// becomes an empty stand-in (a one-frame clip with nothing in it); an SVG that cannot be read or
// fails the load check is left out, and the symbols that draw it show without it.
struct Content {
    rt::SymbolLibrary library;
    std::vector<std::string> faults;    // one line per fault, in the order found
    std::vector<std::string> standIns;  // symbols shown empty, sorted
};

// Every scene file under scenes/ except those named in `skip` (files loaded later, on demand).
// The files are read and parsed on a few threads at once (assets.read may be called from any of
// them), and joined before it returns: the result is the same whatever thread read what.
Content loadContent(const platform::Assets& assets, const std::vector<std::string>& skip);

// The same load a file at a time, for a host whose every task must be short (a page's): the
// result is loadContent's.
class ContentLoad {
public:
    ContentLoad(const platform::Assets& assets, const std::vector<std::string>& skip);
    ~ContentLoad();
    ContentLoad(const ContentLoad&) = delete;
    ContentLoad& operator=(const ContentLoad&) = delete;

    // Reads and parses the next file; false when every file has been.
    bool loadNext();
    // Every file left, on a few threads at once where there are threads.
    void loadAll();
    // The files loaded, linked; once, after the last file.
    Content finish();

    struct FileLoad;

private:
    const platform::Assets& m_assets;
    std::vector<FileLoad> m_loads;
    size_t m_next = 0;
};

// The quit dialog's scene file, loaded at each Back, and the symbol it must define.
constexpr const char* kQuitFile = "scenes/quit-50fps.json";
constexpr const char* kQuitSymbol = "quitDialog";

// A scene file loaded on demand (path below the asset folder): its symbols when it parses and
// defines `symbol`, else nullopt with the fault in `fault`, as one line.
std::optional<rt::SymbolLibrary> loadSceneFile(const platform::Assets& assets,
                                               const std::string& path, const std::string& symbol,
                                               std::string& fault);

}  // namespace book
