// The symbol library's table: every name found through growth and replacement, each listed once,
// and symbols copied whole.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/symbol.h"

namespace {

using namespace std::string_literals;

rt::SymbolDef def(const std::string& name, int frames)
{
    rt::SymbolDef d;
    d.name = name;
    d.frameCount = frames;
    return d;
}

// Name -> frame count as symbols() lists them; a name listed twice fails the test.
std::map<std::string, int> listed(const rt::SymbolLibrary& lib)
{
    std::map<std::string, int> out;
    for (const auto& [name, d] : lib.symbols()) {
        EXPECT_EQ(name, d->name);
        EXPECT_TRUE(out.emplace(name, d->frameCount).second) << name << " listed twice";
    }
    EXPECT_EQ(out.size(), lib.symbols().size());
    return out;
}

TEST(SymbolLibrary, FindsEveryNameThroughGrowthAndReplacement)
{
    // Names that differ only late, or by length, or are empty, among enough others to grow
    // the table several times over.
    const std::string odd[] = {"", "a", "a\0"s, "page01_169", "page01_1690", "page01_16"};
    rt::SymbolLibrary lib;
    std::map<std::string, int> want;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "s" + std::to_string(i * 7919 % 1009);
        lib.add(def(name, 1 + i % 5));
        want[name] = 1 + i % 5;
    }
    for (const std::string& name : odd) {
        lib.add(def(name, 7));
        want[name] = 7;
    }
    // Replacing keeps one entry per name, and the last definition.
    for (int i = 0; i < 1000; i += 3) {
        const std::string name = "s" + std::to_string(i);
        lib.add(def(name, 9));
        want[name] = 9;
    }
    EXPECT_EQ(listed(lib), want);
    for (const auto& [name, frames] : want) {
        ASSERT_NE(lib.find(name), nullptr) << name;
        EXPECT_EQ(lib.find(name)->frameCount, frames) << name;
        ASSERT_NE(lib.share(name), nullptr) << name;
        EXPECT_EQ(lib.share(name)->get(), lib.find(name));
    }
    for (const char* absent : {"s1009", "b", "page01_1", "page01_16900", "S1"})
        EXPECT_FALSE(lib.contains(absent)) << absent;
    EXPECT_FALSE(rt::SymbolLibrary().contains(""));
}

TEST(SymbolLibrary, MergeTakesTheOtherLibrarysSymbolsOverItsOwn)
{
    rt::SymbolLibrary mine, theirs;
    mine.reserve(2);
    mine.add(def("kept", 1));
    mine.add(def("shared", 1));
    theirs.add(def("shared", 2));
    theirs.add(def("new", 3));
    mine.merge(theirs);
    EXPECT_EQ(listed(mine), (std::map<std::string, int>{{"kept", 1}, {"new", 3}, {"shared", 2}}));
    // The definition is the other library's own, not a copy.
    EXPECT_EQ(mine.find("shared"), theirs.find("shared"));
}

TEST(SymbolLibrary, ACopiedSymbolHasItsOwnText)
{
    rt::SymbolDef original = def("label", 1);
    original.art.text = rt::TextArt{};
    original.art.text->frames = {"one"};
    rt::SymbolDef copy = original;
    copy.art.text->frames = {"two"};
    EXPECT_EQ(original.art.text->frames, std::vector<std::string>{"one"});
    rt::SymbolDef assigned = def("other", 1);
    assigned = original;
    ASSERT_TRUE(assigned.art.text);
    EXPECT_EQ(assigned.art.text->frames, std::vector<std::string>{"one"});
    EXPECT_FALSE(def("plain", 1).art.text);
    assigned = def("plain", 1);
    EXPECT_FALSE(assigned.art.text);
}

}  // namespace
