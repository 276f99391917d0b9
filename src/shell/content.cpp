#include "shell/content.h"

#include <algorithm>
#include <map>
#include <set>

#include "runtime/scene_file.h"

namespace book {

namespace {

constexpr const char* kScenesDir = "scenes/";
// What an art file left out is read as, so that the symbols drawing it still load.
constexpr const char* kEmptySvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"></svg>)";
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

// The first "..." of a message: the art path of a fault in an art.svg field.
std::string firstQuoted(const std::string& message)
{
    const size_t a = message.find('"');
    if (a == std::string::npos) return {};
    const size_t b = message.find('"', a + 1);
    if (b == std::string::npos) return {};
    return message.substr(a + 1, b - a - 1);
}

// Reads art for the scene files, once per path. Art that cannot be read or fails the SVG check
// is noted and read as an empty picture.
class ArtReader {
public:
    ArtReader(const platform::Assets& assets, std::vector<std::string>& faults)
        : m_assets(assets), m_faults(faults)
    {
    }

    std::optional<std::string> operator()(const std::string& path)
    {
        if (m_bad.count(path)) return std::string(kEmptySvg);
        if (auto it = m_read.find(path); it != m_read.end()) return it->second;
        auto text = m_assets.read(path);
        const std::string why = !text ? "cannot be read" : rt::checkSvg(*text);
        if (!why.empty()) {
            leaveOut(path, why);
            return std::string(kEmptySvg);
        }
        return m_read.emplace(path, std::move(*text)).first->second;
    }

    // A fault the scene loader found in art it was given: true when it names art read here that
    // was not yet left out (it is now), so that the file is worth loading again.
    bool leaveOutNamed(const rt::SceneError& err)
    {
        if (err.field != "art.svg") return false;
        const std::string path = firstQuoted(err.message);
        if (path.empty() || !m_read.count(path) || m_bad.count(path)) return false;
        m_read.erase(path);
        leaveOut(path, err.message);
        return true;
    }

    const std::set<std::string>& bad() const { return m_bad; }

private:
    void leaveOut(const std::string& path, const std::string& why)
    {
        m_bad.insert(path);
        m_faults.push_back("art left out: " + path + ": " + why);
    }

    const platform::Assets& m_assets;
    std::map<std::string, std::string> m_read;
    std::set<std::string> m_bad;
    std::vector<std::string>& m_faults;
};

std::set<std::string> symbolsOf(const rt::SymbolLibrary& lib)
{
    std::set<std::string> out;
    for (const auto& [name, def] : lib.symbols()) out.insert(name);
    return out;
}

}  // namespace

Content loadContent(const platform::Assets& assets, const std::vector<std::string>& skip)
{
    Content out;
    std::vector<std::string>& faults = out.faults;
    ArtReader art(assets, faults);
    const rt::AssetReader reader = [&art](const std::string& path) { return art(path); };

    // Each file on its own first, taking the symbols of other files on trust.
    struct File {
        std::string name;
        rt::SymbolLibrary lib;
    };
    std::vector<File> files;
    std::vector<std::string> names = assets.list("scenes");
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (!name.ends_with(".json") || std::find(skip.begin(), skip.end(), name) != skip.end())
            continue;
        auto text = assets.read(kScenesDir + name);
        if (!text) {
            faults.push_back("scene file left out: " + name + ": cannot be read");
            continue;
        }
        for (;;) {
            rt::SceneError err;
            auto lib = rt::parseSceneFile(*text, name, err, reader,
                                          [](const std::string&) { return true; });
            if (lib) {
                files.push_back({name, std::move(*lib)});
                break;
            }
            // A fault of one art file leaves out that art alone, and the file loads again.
            if (art.leaveOutNamed(err)) continue;
            faults.push_back("scene file left out: " + err.describe());
            break;
        }
    }

    // Then together: what a file needs and no loaded file has is a stand-in. Loading them all
    // may still leave a file out (a symbol defined twice, a cycle between files); its symbols
    // are then stood in for in turn.
    std::set<std::string> leftOut;
    std::set<std::string> standIns;
    rt::SceneSet set;
    for (;;) {
        std::set<std::string> defined;
        for (const File& f : files)
            if (!leftOut.count(f.name)) defined.merge(symbolsOf(f.lib));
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
            if (auto lib = rt::parseSceneFile(json + "}}", kStandInFile, err, reader,
                                              [](const std::string&) { return true; }))
                parsed.emplace_back(kStandInFile, std::move(*lib));
        }
        set = rt::linkSceneFiles(std::move(parsed));
        bool more = false;
        for (const rt::SceneError& err : set.errors) {
            if (err.file == kStandInFile || leftOut.count(err.file)) continue;
            faults.push_back("scene file left out: " + err.describe());
            leftOut.insert(err.file);
            more = true;
        }
        if (!more) break;
    }

    out.library = std::move(set.library);
    // The symbols drawing art that was left out draw nothing of it.
    std::vector<rt::SymbolDef> withoutArt;
    for (const auto& [name, def] : out.library.symbols())
        if (!def->art.svg.empty() && art.bad().count(def->art.svg)) withoutArt.push_back(*def);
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
