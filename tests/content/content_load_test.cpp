// The book's content as loadContent gives it: the scene set of the runtime, file for file, and the
// faults in the order of the file names, whatever threads read the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "exact_text.h"
#include "memory_files.h"
#include "platform/file_assets.h"
#include "runtime/scene_file.h"
#include "shell/content.h"

namespace {

using testing_text::exact;

// What the loader decided of each symbol: its file, its art and where that lands, its children
// and their poses, its shapes; one line each in name order.
std::string dump(const rt::SymbolLibrary& lib)
{
    std::map<std::string, const rt::SymbolDef*> sorted;
    for (const auto& [name, def] : lib.symbols()) sorted[name] = def.get();
    std::ostringstream out;
    for (const auto& [name, d] : sorted) {
        out << name << " in " << d->file << " frames " << d->frameCount << " art " << d->art.svg
            << " " << exact(d->art.svgBox) << " shapes " << d->art.shape.primitives().size()
            << " hit " << d->hit.primitives().size() << (d->art.text ? " text" : "");
        for (const auto& p : d->children) {
            out << " {" << p.name << ":" << p.symbol << " " << p.firstFrame << "-" << p.lastFrame;
            for (const auto& k : p.keyframes)
                out << " (" << k.frame << " " << exact(k.x) << " " << exact(k.y) << " "
                    << exact(k.scaleX) << " " << exact(k.scaleY) << ")";
            out << "}";
        }
        out << "\n";
    }
    return out.str();
}

using Files = testing_files::MemoryFiles;

TEST(LoadContent, TheShippedContentIsTheRuntimesSceneSet)
{
    const platform::FileAssets assets(KELMO_ASSET_DIR);
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& name : assets.list("scenes"))
        if (name.ends_with(".json") && name != "quit-50fps.json")
            texts.emplace_back(name, assets.read("scenes/" + name).value_or(""));
    const rt::SceneSet set =
        rt::loadSceneSet(texts, [&](const std::string& p) { return assets.read(p); });
    ASSERT_TRUE(set.errors.empty()) << set.errors.front().describe();

    const book::Content content = book::loadContent(assets, {"quit-50fps.json"});
    EXPECT_TRUE(content.faults.empty()) << content.faults.front();
    EXPECT_TRUE(content.standIns.empty());
    EXPECT_EQ(dump(content.library), dump(set.library));
}

const char* kGoodSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20"></svg>)";
const char* kBadSvg = "<svg viewBox=\"0 0 9 9\"><g></svg>";

TEST(LoadContent, FaultsComeInTheOrderOfTheFilesWhateverReadThem)
{
    Files assets;
    assets.files = {
        {"art/good.svg", kGoodSvg},
        {"art/bad.svg", kBadSvg},
        // Bad art, said here first; one of its symbols gives no box of its own.
        {"scenes/a.json",
         R"({"symbols": {"a_root": {"children": [{"name": "x", "symbol": "b_x"},
                                                 {"name": "f", "symbol": "f_uses_e"}]},
                         "a_bad": {"art": {"svg": "art/bad.svg"}},
                         "a_boxed": {"art": {"svg": "art/bad.svg", "box": [0, 0, 5, 5]}},
                         "a_good": {"art": {"svg": "art/good.svg"}},
                         "a_shared": {}}})"},
        {"scenes/b.json", R"({"symbols": {"b_x": {"framez": 2}}})"},
        // The same bad art again (not said twice), and art that is not there.
        {"scenes/c.json",
         R"({"symbols": {"c_bad": {"art": {"svg": "art/bad.svg"}},
                         "c_none": {"art": {"svg": "art/none.svg"}}}})"},
        {"scenes/d.json", R"({"symbols": {"d_cut": {"frames": )"},
        // Defines what a.json defines: left out when the files are put together.
        {"scenes/e.json", R"({"symbols": {"a_shared": {}, "e_own": {}}})"},
        {"scenes/f.json",
         R"({"symbols": {"f_uses_e": {"children": [{"name": "o", "symbol": "e_own"}]}}})"},
        {"scenes/notes.txt", "not a scene file"},
    };
    const std::string badWhy = rt::checkSvg(kBadSvg);
    ASSERT_FALSE(badWhy.empty());
    const std::vector<std::string> expected = {
        "art left out: art/bad.svg: " + badWhy,
        "scene file left out: b.json: symbol b_x: field framez: unknown field",
        "art left out: art/none.svg: cannot be read",
        "d.json: not valid JSON",
        "scene file left out: e.json: symbol a_shared: symbol already defined in a.json",
    };

    std::string first;
    for (int run = 0; run < 20; ++run) {
        const book::Content c = book::loadContent(assets, {});
        ASSERT_EQ(c.faults.size(), expected.size()) << ::testing::PrintToString(c.faults);
        for (size_t k = 0; k < expected.size(); ++k) {
            if (k == 3)
                EXPECT_TRUE(c.faults[k].starts_with("scene file left out: " + expected[k]))
                    << c.faults[k];
            else
                EXPECT_EQ(c.faults[k], expected[k]);
        }
        EXPECT_EQ(c.standIns, (std::vector<std::string>{"b_x", "e_own"}));
        ASSERT_TRUE(c.library.contains("a_bad"));
        // Art left out draws nothing; where the symbol gave no box, the empty picture's one.
        EXPECT_EQ(c.library.find("a_bad")->art.svg, "");
        EXPECT_EQ(exact(c.library.find("a_bad")->art.svgBox), exact(rt::Rect{0, 0, 1, 1}));
        EXPECT_EQ(exact(c.library.find("a_boxed")->art.svgBox), exact(rt::Rect{0, 0, 5, 5}));
        EXPECT_EQ(c.library.find("c_none")->art.svg, "");
        EXPECT_EQ(c.library.find("a_good")->art.svg, "art/good.svg");
        EXPECT_EQ(exact(c.library.find("a_good")->art.svgBox), exact(rt::Rect{0, 0, 40, 20}));
        EXPECT_EQ(c.library.find("a_shared")->file, "a.json");
        EXPECT_TRUE(c.library.contains("f_uses_e"));
        EXPECT_FALSE(c.library.contains("d_cut"));
        const std::string now = dump(c.library);
        if (run == 0) first = now;
        EXPECT_EQ(now, first) << "run " << run;
    }
}

}  // namespace
