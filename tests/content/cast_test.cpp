// The cast: a child knows a character by its look, so every character on every screen is drawn
// from the kit under art/characters/ and no screen brings a drawing of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "runtime/scene_file.h"
#include "svg_tags.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = KELMO_ASSET_DIR;
const fs::path kFixtures = fs::path(KELMO_SOURCE_DIR) / "tests/fixtures/cast";
const std::string kKit = "art/characters/";

std::optional<std::string> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The words a name may call a character by: the kit's folder names, and the same characters
// in English and by the other names the book gives them.
const std::map<std::string, std::set<std::string>>& characterWords()
{
    static const std::map<std::string, std::set<std::string>> words = [] {
        std::map<std::string, std::set<std::string>> w;
        for (const auto& entry : fs::directory_iterator(kAssets / kKit))
            if (entry.is_directory() && entry.path().filename() != "visage")
                w[entry.path().filename().string()].insert(entry.path().filename().string());
        const std::map<std::string, std::set<std::string>> aliases = {
            {"kelmo", {"kelmo"}},         {"doudou", {"ours", "teddy", "nounours"}},
            {"ecureuil", {"squirrel"}},   {"lapin", {"rabbit", "bunny"}},
            {"cochon", {"pig", "piggy"}}, {"renard", {"fox"}}};
        for (const auto& [who, names] : aliases) w[who].insert(names.begin(), names.end());
        return w;
    }();
    return words;
}

// The lower-case words of a name: split at anything not a letter and at camelCase humps
// ("mainKelmoPage01" -> main, kelmo, page).
std::vector<std::string> wordsOf(const std::string& name)
{
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = name[i];
        if (!std::isalpha(c)) {
            flush();
            continue;
        }
        if (std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(name[i - 1])))
            flush();
        cur += static_cast<char>(std::tolower(c));
    }
    flush();
    return out;
}

// The character a name calls by name, or empty.
std::string characterNamed(const std::string& name)
{
    for (const std::string& word : wordsOf(name))
        for (const auto& [who, names] : characterWords())
            if (names.count(word)) return who;
    return {};
}

bool inKit(const std::string& svg)
{
    return svg.starts_with(kKit);
}

// The colour pairs (fill and outline of one shape) that each character's own drawings use: the
// look of its skin, fur and clothes. Shared face parts are no one's.
using ColourPair = std::pair<std::string, std::string>;

std::vector<ColourPair> colourPairs(const std::string& svg)
{
    static const std::regex fill(R"re(\bfill\s*=\s*"(#[0-9A-Fa-f]{6})")re");
    static const std::regex stroke(R"re(\bstroke\s*=\s*"(#[0-9A-Fa-f]{6})")re");
    std::vector<ColourPair> out;
    forEachTag(svg, [&](std::string_view, std::string_view tagAttrs) {
        const std::string attrs(tagAttrs);
        std::smatch f, s;
        if (!std::regex_search(attrs, f, fill) || !std::regex_search(attrs, s, stroke)) return;
        std::string a = f[1], b = s[1];
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        out.emplace_back(a, b);
    });
    return out;
}

const std::map<ColourPair, std::string>& signatures()
{
    static const std::map<ColourPair, std::string> sig = [] {
        std::map<ColourPair, std::string> s;
        for (const auto& [who, names] : characterWords()) {
            if (!fs::exists(kAssets / kKit / who)) continue;
            for (const auto& entry : fs::directory_iterator(kAssets / kKit / who))
                if (entry.path().extension() == ".svg")
                    for (const auto& pair : colourPairs(readFile(entry.path()).value_or("")))
                        s.emplace(pair, who);
        }
        return s;
    }();
    return sig;
}

// Every way a library can draw a character without the kit, one line each.
std::vector<std::string> castFaults(
    const rt::SymbolLibrary& lib,
    const std::function<std::optional<std::string>(const std::string&)>& read)
{
    std::vector<std::string> faults;
    std::vector<const rt::SymbolDef*> defs;
    for (const auto& [name, def] : lib.symbols()) defs.push_back(def.get());
    std::sort(defs.begin(), defs.end(), [](auto* a, auto* b) { return a->name < b->name; });

    // Whether a symbol's tree draws any art, and whether it draws some from the kit.
    std::function<void(const std::string&, bool&, bool&, std::set<std::string>&)> walk =
        [&](const std::string& name, bool& draws, bool& kit, std::set<std::string>& seen) {
            if (!seen.insert(name).second) return;
            const rt::SymbolDef* def = lib.find(name);
            if (!def) return;
            if (!def->art.svg.empty() || !def->art.shape.empty()) draws = true;
            if (inKit(def->art.svg)) kit = true;
            for (const rt::Placement& p : def->children) walk(p.symbol, draws, kit, seen);
        };

    for (const rt::SymbolDef* def : defs) {
        const std::string where = def->file + ": " + def->name;
        const std::string& svg = def->art.svg;
        if (!svg.empty() && !inKit(svg)) {
            // A drawing file named for a character, or a character's symbol with such a file.
            const std::string stem = fs::path(svg).stem().string();
            if (const std::string who = characterNamed(stem); !who.empty())
                faults.push_back(where + " draws " + svg + ": a drawing of " + who + " outside " +
                                 kKit);
            else if (const std::string who = characterNamed(def->name); !who.empty())
                faults.push_back(where + " is " + who + " but draws " + svg + ", not the kit");
            // A drawing that takes a character's look: its skin, fur or clothes with their outline.
            std::set<std::string> like;
            for (const auto& pair : colourPairs(read(svg).value_or("")))
                if (auto s = signatures().find(pair); s != signatures().end())
                    like.insert(s->second);
            for (const std::string& who : like)
                faults.push_back(where + " draws " + svg + " in the colours of " + who + ": draw " +
                                 who + " from the kit");
        }
        // A child placed as a character draws from the kit (touch areas draw nothing).
        for (const rt::Placement& p : def->children) {
            const std::string who = characterNamed(p.name);
            if (who.empty()) continue;
            bool draws = false, kit = false;
            std::set<std::string> seen;
            walk(p.symbol, draws, kit, seen);
            if (draws && !kit)
                faults.push_back(where + "/" + p.name + " (" + p.symbol + ") draws " + who +
                                 " with nothing from the kit");
        }
    }
    return faults;
}

std::optional<std::string> readAsset(const std::string& rel)
{
    return readFile(kAssets / rel);
}

std::vector<std::pair<std::string, std::string>> startFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(kAssets / "scenes"))
        if (entry.path().extension() == ".json" && entry.path().filename() != "quit-50fps.json")
            files.emplace_back(entry.path().filename().string(),
                               readFile(entry.path()).value_or(""));
    return files;
}

TEST(Cast, TheKitHasEveryCharacterWithItsLook)
{
    for (const char* who : {"kelmo", "doudou", "ecureuil", "lapin", "cochon", "renard"}) {
        EXPECT_TRUE(fs::exists(kAssets / kKit / who / "tete.svg")) << who;
        EXPECT_TRUE(characterWords().count(who)) << who;
    }
    EXPECT_FALSE(signatures().empty());
}

// Every screen: the start scenes and the quit dialog, each as the book loads it.
TEST(Cast, EveryCharacterOnEveryScreenComesFromTheKit)
{
    const rt::SceneSet start = rt::loadSceneSet(startFiles(), readAsset);
    ASSERT_TRUE(start.errors.empty()) << start.errors.front().describe();
    for (const std::string& f : castFaults(start.library, readAsset)) ADD_FAILURE() << f;

    rt::SceneError err;
    auto quit = rt::parseSceneFile(readAsset("scenes/quit-50fps.json").value_or(""),
                                   "quit-50fps.json", err, readAsset);
    ASSERT_TRUE(quit) << err.describe();
    for (const std::string& f : castFaults(*quit, readAsset)) ADD_FAILURE() << f;
}

// Small scenes beside the kit, each drawing a character in one way the check must see; the
// last composes the kit as a story should and must pass.
TEST(Cast, CharactersDrawnOutsideTheKitAreFound)
{
    struct Case {
        const char* file;
        const char* fault;  // a part of the one line expected; empty: none
    };
    const Case cases[] = {
        {"own_file.json", "draws art/story9/kelmo_triste.svg: a drawing of kelmo outside"},
        {"own_symbol.json", "s9_renardCache is renard but draws art/story9/cache.svg"},
        {"own_instance.json",
         "page02_9/lapinPage02 (s9_blanc) draws lapin with nothing from the kit"},
        {"look_alike.json", "draws art/story9/garcon.svg in the colours of kelmo"},
        {"from_kit.json", ""},
    };
    // Fixture art first, then the book's (the kit).
    auto read = [](const std::string& rel) -> std::optional<std::string> {
        if (auto own = readFile(kFixtures / rel)) return own;
        return readAsset(rel);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto fixture = readFile(kFixtures / "scenes" / c.file);
        ASSERT_TRUE(fixture) << "no fixture " << c.file;
        const rt::SceneSet set =
            rt::loadSceneSet({{"characters.json", readAsset("scenes/characters.json").value_or("")},
                              {c.file, *fixture}},
                             read);
        ASSERT_TRUE(set.errors.empty()) << set.errors.front().describe();
        const std::vector<std::string> faults = castFaults(set.library, read);
        if (!*c.fault) {
            for (const std::string& f : faults) ADD_FAILURE() << "unexpected: " << f;
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

}  // namespace
