#include "shell/content.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>
#ifndef __EMSCRIPTEN__
#include <thread>

#include "platform/named_thread.h"
#endif
#include "runtime/scene_file.h"

namespace book {

// Art a file draws that is left out, and why.
struct ArtLeftOut {
    std::string path, why;
};

namespace {

constexpr const char* kScenesDir = "scenes/";
// What an art file left out is read as, so that the symbols drawing it still load.
constexpr const char* kEmptySvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"></svg>)";
// The name the stand-ins are loaded under; no scene file can have it (it has no .json ending).
constexpr const char* kStandInFile = "(stand-ins)";

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Checks the art of one scene file, once per path. Art that cannot be read or fails the SVG check
// is noted and taken as an empty picture, so that the symbols drawing it still load.
class ArtReader {
public:
    using LeftOut = ArtLeftOut;

    explicit ArtReader(const platform::Assets& assets) : m_assets(assets)
    {
        m_empty.read = true;
        rt::checkSvg(kEmptySvg, m_empty.viewBox);
    }

    rt::ArtCheck operator()(const std::string& path)
    {
        if (auto it = m_checked.find(path); it != m_checked.end()) return it->second;
        rt::ArtCheck check;
        const auto text = m_assets.read(path);
        const std::string why = !text ? "cannot be read" : rt::checkSvg(*text, check.viewBox);
        if (why.empty()) {
            check.read = true;
        } else {
            m_leftOut.push_back({path, why});
            check = m_empty;
        }
        return m_checked.emplace(path, check).first->second;
    }

    // In the order found.
    const std::vector<LeftOut>& leftOut() const { return m_leftOut; }

private:
    const platform::Assets& m_assets;
    rt::ArtCheck m_empty;
    std::map<std::string, rt::ArtCheck> m_checked;
    std::vector<LeftOut> m_leftOut;
};

}  // namespace

// One scene file read and parsed on its own, taking the symbols of other files on trust.
struct ContentLoad::FileLoad {
    std::string name;
    bool read = false;
    std::optional<rt::SymbolLibrary> lib;
    rt::SceneError err;  // why lib is empty, when read
    std::vector<ArtLeftOut> artLeftOut;
};

namespace {

using FileLoad = ContentLoad::FileLoad;

void loadFile(const platform::Assets& assets, FileLoad& load)
{
    try {
        const auto text = assets.read(kScenesDir + load.name);
        if (!text) return;
        load.read = true;
        ArtReader art(assets);
        const rt::ArtChecker checker = [&art](const std::string& path) { return art(path); };
        load.lib = rt::parseSceneFile(*text, load.name, load.err, checker,
                                      [](const std::string&) { return true; });
        load.artLeftOut = art.leftOut();
    } catch (const std::exception& e) {
        load.lib.reset();
        load.err = rt::SceneError{load.name, {}, {}, e.what()};
    }
}

// Every file, on a few threads at once where there are threads: each file is independent and
// the result is taken in name order, so it is the same however the work was shared.
void loadFiles(const platform::Assets& assets, std::vector<FileLoad>& loads, size_t from)
{
    std::atomic<size_t> next{from};
    const auto work = [&] {
        for (size_t i = next++; i < loads.size(); i = next++) loadFile(assets, loads[i]);
    };
#ifdef __EMSCRIPTEN__
    work();
#else
    // The book thread and a few more: enough that the largest file sets the pace.
    constexpr size_t kLoadThreads = 4;
    // A scene file's parse and its art's are bounded in depth: a few megabytes are plenty.
    constexpr size_t kLoadStack = 2 * 1024 * 1024;
    const size_t threads = std::min<size_t>(
        {kLoadThreads, loads.size() - from, std::max(1u, std::thread::hardware_concurrency())});
    // A helper the system cannot give leaves its files to the others.
    std::vector<platform::NamedThread> helpers(threads > 1 ? threads - 1 : 0);
    for (platform::NamedThread& t : helpers)
        if (!t.start("book-load", kLoadStack, work)) break;
    work();
    for (platform::NamedThread& t : helpers) t.join();
#endif
}

}  // namespace

ContentLoad::ContentLoad(const platform::Assets& assets, const std::vector<std::string>& skip)
    : m_assets(assets)
{
    std::vector<std::string> names = assets.list("scenes");
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
        if (name.ends_with(".json") && std::find(skip.begin(), skip.end(), name) == skip.end())
            m_loads.emplace_back().name = name;
}

ContentLoad::~ContentLoad() = default;

bool ContentLoad::loadNext()
{
    if (m_next == m_loads.size()) return false;
    loadFile(m_assets, m_loads[m_next++]);
    return true;
}

void ContentLoad::loadAll()
{
    if (m_next == m_loads.size()) return;
    loadFiles(m_assets, m_loads, m_next);
    m_next = m_loads.size();
}

Content loadContent(const platform::Assets& assets, const std::vector<std::string>& skip)
{
    ContentLoad load(assets, skip);
    load.loadAll();
    return load.finish();
}

Content ContentLoad::finish()
{
    Content out;
    std::vector<std::string>& faults = out.faults;
    std::vector<FileLoad>& loads = m_loads;

    // Each file on its own first, in name order. Art left out is said once, by the first file
    // that draws it.
    struct File {
        std::string name;
        rt::SymbolLibrary lib;
    };
    std::vector<File> files;
    std::set<std::string> badArt;
    for (FileLoad& load : loads) {
        for (const auto& [path, why] : load.artLeftOut)
            if (badArt.insert(path).second) faults.push_back("art left out: " + path + ": " + why);
        if (!load.read)
            faults.push_back("scene file left out: " + load.name + ": cannot be read");
        else if (!load.lib)
            faults.push_back("scene file left out: " + load.err.describe());
        else
            files.push_back({load.name, std::move(*load.lib)});
    }

    // Then together: what a file needs and no loaded file has is a stand-in. Loading them all
    // may still leave a file out (a symbol defined twice, a cycle between files); its symbols
    // are then stood in for in turn.
    std::set<std::string> leftOut;
    std::set<std::string> standIns;
    rt::SceneSet set;
    for (;;) {
        std::unordered_set<std::string_view> defined;
        for (const File& f : files)
            if (!leftOut.count(f.name))
                for (const auto& [symbol, def] : f.lib.symbols()) defined.insert(symbol);
        for (const File& f : files) {
            if (leftOut.count(f.name)) continue;
            for (const auto& [symbol, def] : f.lib.symbols())
                for (const rt::Placement& p : def->children)
                    if (!defined.count(p.symbol)) standIns.insert(p.symbol);
        }
        // Each file was read once above; linking them takes what each gave.
        std::vector<std::pair<std::string, rt::SymbolLibrary>> parsed;
        for (const File& f : files)
            if (!leftOut.count(f.name)) parsed.emplace_back(f.name, f.lib);
        if (!standIns.empty()) {
            std::string json = "{\"symbols\": {";
            bool first = true;
            for (const auto& s : standIns) {
                json += (first ? "" : ", ") + jsonString(s) + ": {}";
                first = false;
            }
            rt::SceneError err;
            const rt::ArtChecker noArt = [](const std::string&) { return rt::ArtCheck{}; };
            if (auto lib = rt::parseSceneFile(json + "}}", kStandInFile, err, noArt,
                                              [](const std::string&) { return true; }))
                parsed.emplace_back(kStandInFile, std::move(*lib));
        }
        set = rt::linkSceneFiles(std::move(parsed));
        // One file at a time: the set also leaves out, with the first, every file that needed
        // its symbols, which are to be stood in for instead at the next round.
        bool more = false;
        for (const rt::SceneError& err : set.errors) {
            if (err.file == kStandInFile || leftOut.count(err.file)) continue;
            faults.push_back("scene file left out: " + err.describe());
            leftOut.insert(err.file);
            more = true;
            break;
        }
        if (!more) break;
    }

    out.library = std::move(set.library);
    // The symbols drawing art that was left out draw nothing of it.
    std::vector<rt::SymbolDef> withoutArt;
    for (const auto& [name, def] : out.library.symbols())
        if (!def->art.svg.empty() && badArt.count(def->art.svg)) withoutArt.push_back(*def);
    for (rt::SymbolDef& def : withoutArt) {
        def.art.svg.clear();
        out.library.add(std::move(def));
    }
    for (const auto& s : standIns)
        if (out.library.contains(s)) out.standIns.push_back(s);
    return out;
}

std::optional<rt::SymbolLibrary> loadSceneFile(const platform::Assets& assets,
                                               const std::string& path, const std::string& symbol,
                                               std::string& fault)
{
    const auto text = assets.read(path);
    if (!text) {
        fault = "cannot read " + path;
        return std::nullopt;
    }
    rt::SceneError err;
    const rt::AssetReader reader = [&assets](const std::string& p) { return assets.read(p); };
    const std::string name = path.substr(path.rfind('/') + 1);
    auto lib = rt::parseSceneFile(*text, name, err, reader);
    if (!lib) {
        fault = err.describe();
        return std::nullopt;
    }
    if (!lib->contains(symbol)) {
        fault = "no symbol " + symbol;
        return std::nullopt;
    }
    return lib;
}

}  // namespace book
