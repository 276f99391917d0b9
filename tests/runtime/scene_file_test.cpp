/*
 * Checks the reading of scene files on four levels: one good file followed field by field into its
 * symbols, a table of faulty files with the error each must give, the check of SVG documents
 * alone, and the loading of several files that refer to each other. SVG documents come through a
 * reader callback over an in-memory map, so only the good scene file is read from disk. A fault
 * comes back as an error holding file, symbol, field and message, and in a set of files it takes
 * out the whole file together with those that need its symbols.
 */
#include "runtime/scene_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// The view box runs from -40 to 40 across and from -30 to 30 down. The first test looks for these
// numbers in the symbol's svgBox.
const char* kLeafSvg =
    R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" viewBox="-40 -30 80 60">)"
    R"(<ellipse cx="0" cy="0" rx="38" ry="28" fill="#3a9a3a"/></svg>)";

// Assets held in memory, keyed by their path under the asset folder.
struct Assets {
    // Holds one good SVG from the start; a test that needs another adds it under the path its
    // scene file names.
    std::map<std::string, std::string> files{{"art/leaf.svg", kLeafSvg}};
    rt::AssetReader reader()
    {
        // Captures this, so the Assets object has to outlive the reader. An unknown path gives
        // nullopt, which the table's missing SVG relies on to get its "cannot read" error.
        return [this](const std::string& path) -> std::optional<std::string> {
            auto it = files.find(path);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
    }
};

std::string fixture(const std::string& name)
{
    // The source folder comes from a macro that the build must define. A file that fails to open
    // raises no error here: the result is an empty string, and the fault first shows in the
    // caller.
    std::ifstream in(std::string(KELMO_SOURCE_DIR) + "/tests/runtime/fixtures/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SceneFile, ValidFileBecomesSymbols)
{
    Assets assets;
    rt::SceneError err;
    // The second argument names the text: it comes back as the file of the symbols and, in the
    // faulty cases, of the error.
    auto lib = rt::parseSceneFile(fixture("valid.json"), "valid.json", err, assets.reader());
    ASSERT_TRUE(lib) << err.describe();

    const rt::SymbolDef* page = lib->find("s_page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->file, "valid.json");
    EXPECT_EQ(page->frameCount, 12);
    EXPECT_EQ(page->frameOfLabel("go"), 2);
    EXPECT_EQ(page->frameOfLabel("end"), 12);
    EXPECT_EQ(page->stops, (std::vector<int>{1, 12}));
    // Fatal on a wrong count, because the indexed reads below would run past the end of the
    // vector.
    ASSERT_EQ(page->children.size(), 3u);

    // No frames given: the child lives on every frame, posed once by `at`.
    const rt::Placement& leaf = page->children[0];
    EXPECT_EQ(leaf.name, "feuille01");
    EXPECT_EQ(leaf.symbol, "s_leaf");
    EXPECT_EQ(leaf.firstFrame, 1);
    EXPECT_EQ(leaf.lastFrame, 12);
    ASSERT_EQ(leaf.keyframes.size(), 1u);
    EXPECT_EQ(leaf.keyframes[0].frame, 1);
    EXPECT_DOUBLE_EQ(leaf.keyframes[0].x, 120);
    EXPECT_DOUBLE_EQ(leaf.keyframes[0].scaleX, 0.5);
    EXPECT_DOUBLE_EQ(leaf.keyframes[0].scaleY, 0.5);
    EXPECT_FALSE(leaf.visible);

    // Keyframes carry earlier values over; scaleY overrides scale; tween stays per keyframe.
    const rt::Placement& ring = page->children[1];
    EXPECT_EQ(ring.firstFrame, 2);
    EXPECT_EQ(ring.lastFrame, 12);
    ASSERT_EQ(ring.keyframes.size(), 3u);
    const rt::Keyframe& a = ring.keyframes[0];
    const rt::Keyframe& b = ring.keyframes[1];
    const rt::Keyframe& c = ring.keyframes[2];
    EXPECT_EQ(a.frame, 2);
    EXPECT_TRUE(a.tween);
    EXPECT_DOUBLE_EQ(a.x, 10);
    EXPECT_DOUBLE_EQ(a.scaleX, 0.2);
    EXPECT_DOUBLE_EQ(a.scaleY, 0.3);
    EXPECT_EQ(b.frame, 6);
    EXPECT_FALSE(b.tween);
    EXPECT_DOUBLE_EQ(b.x, 10);
    EXPECT_DOUBLE_EQ(b.y, 40);
    EXPECT_DOUBLE_EQ(b.scaleX, 0.2);
    EXPECT_DOUBLE_EQ(b.scaleY, 0.3);
    EXPECT_DOUBLE_EQ(b.rotation, 90);
    EXPECT_EQ(c.frame, 12);
    EXPECT_DOUBLE_EQ(c.alpha, 0);
    EXPECT_DOUBLE_EQ(c.rotation, 90);

    // A first keyframe after the first frame holds its pose from the first frame.
    const rt::Placement& late = page->children[2];
    ASSERT_EQ(late.keyframes.size(), 3u);
    EXPECT_EQ(late.keyframes[0].frame, 3);
    EXPECT_EQ(late.keyframes[1].frame, 5);
    EXPECT_DOUBLE_EQ(late.keyframes[0].x, 300);
    EXPECT_FALSE(late.keyframes[0].tween);

    const rt::SymbolDef* leafDef = lib->find("s_leaf");
    ASSERT_TRUE(leafDef);
    EXPECT_EQ(leafDef->art.svg, "art/leaf.svg");
    EXPECT_DOUBLE_EQ(leafDef->art.svgBox.x, -40);  // from the SVG's own view box
    EXPECT_DOUBLE_EQ(leafDef->art.svgBox.w, 80);
    ASSERT_EQ(leafDef->hit.primitives().size(), 1u);
    EXPECT_TRUE(leafDef->hit.contains({0, 0}));
    EXPECT_FALSE(leafDef->hit.contains({60, 0}));
    ASSERT_EQ(leafDef->art.shape.primitives().size(), 2u);
    const rt::ShapePrimitive& disc = leafDef->art.shape.primitives()[0];
    EXPECT_EQ(disc.kind, rt::ShapePrimitive::Kind::Ellipse);
    // The ellipse is held by its bounding box, here from -5 to -5 + 10 = 5 across, not by centre
    // and radius.
    EXPECT_DOUBLE_EQ(disc.box.x, -5);
    EXPECT_DOUBLE_EQ(disc.box.w, 10);
    EXPECT_EQ(disc.color, 0xff8800u);
    EXPECT_DOUBLE_EQ(disc.opacity, 0.5);
    const rt::ShapePrimitive& tri = leafDef->art.shape.primitives()[1];
    EXPECT_EQ(tri.kind, rt::ShapePrimitive::Kind::Polygon);
    // Three is also the fewest the parser takes; the table below has a polygon of two points that
    // it refuses.
    EXPECT_EQ(tri.points.size(), 3u);

    const rt::SymbolDef* ring_def = lib->find("s_ring");
    ASSERT_TRUE(ring_def);
    EXPECT_DOUBLE_EQ(ring_def->art.svgBox.x, 5);  // an explicit box wins over the view box
    EXPECT_DOUBLE_EQ(ring_def->art.svgBox.h, 20);
    EXPECT_TRUE(ring_def->hit.contains({0, 0}));  // a transparent hit shape still counts
    EXPECT_DOUBLE_EQ(ring_def->hit.primitives()[0].opacity, 0);

    const rt::SymbolDef* text = lib->find("s_texteJA");
    ASSERT_TRUE(text);
    // Art need not have text, so its presence is settled before the reads through it below.
    ASSERT_TRUE(text->art.text);
    // Two frames in all: the line break sits inside the first string and does not start another
    // frame.
    EXPECT_EQ(text->art.text->frames,
              (std::vector<std::string>{"けるもは\nはっぱをあつめる。", "おおきなやま！"}));
    EXPECT_EQ(text->art.text->font, "ja");
    EXPECT_DOUBLE_EQ(text->art.text->size, 30);
    EXPECT_EQ(text->art.text->color, 0x2a2a2au);
    EXPECT_EQ(text->art.text->align, rt::TextArt::Align::Center);
    EXPECT_DOUBLE_EQ(text->art.text->lineHeight, 1.4);
    EXPECT_DOUBLE_EQ(text->art.text->box.w, 620);
    // The text's box, 620 wide, does not count as a hit shape.
    EXPECT_TRUE(text->hit.empty());
}

// One faulty file and the error it must give. The symbol and field are compared whole, and an
// empty one means that the error must name none. The message needs only to contain the given part,
// so rows stay valid when the wording around it changes.
struct BadCase {
    const char* what;
    std::string text;
    std::string symbol;
    std::string field;
    std::string message;  // a part of the message
};

// A one-symbol file around the given symbol body.
std::string one(const std::string& body)
{
    // The body belongs to s_a, the symbol under test; the empty s_b is there so that a child has a
    // valid symbol to refer to.
    return R"({"symbols": {"s_a": )" + body + R"(, "s_b": {}}})";
}

// Many symbols s_a, s_b, ... named by the letters given, in the order given.
std::string many(const std::string& letters)
{
    // The text ends in an opening brace only before the first symbol, which is how the loop knows
    // to leave out the comma. For "ab" the result is {"symbols": {"s_a": {}, "s_b": {}}}, and a
    // letter given twice makes a repeated key.
    std::string text = R"({"symbols": {)";
    for (char c : letters) text += std::string(text.back() == '{' ? "" : ", ") + "\"s_" + c + "\": {}";
    return text + "}}";
}

// Where a file holds several faults, the rows fix which one is reported: bad syntax before a
// repeated key, a repeated key before a bad field, and a bad field in a later symbol before an
// unknown child in an earlier one. Repeats go by their place in the text, bad fields by key order,
// so of "zz" and "aa" it is aa that gets named although zz is written first. A repeated symbol is
// named in the error; a key repeated inside a symbol leaves both symbol and field empty.
const std::vector<BadCase> kBadFiles = {
    {"not JSON", "{\"symbols\": {", "", "", "not valid JSON"},
    {"not an object", "[1, 2]", "", "", "expected an object"},
    {"unknown top-level field", R"({"symbols": {}, "extra": 1})", "", "extra", "unknown field"},
    {"symbols missing", R"({})", "", "symbols", "expected an object"},
    {"a symbol without a name", R"({"symbols": {"s_a": {}, "": {}}})", "", "", "empty symbol name"},
    {"same symbol twice", R"({"symbols": {"s_a": {}, "s_a": {}}})", "s_a", "", "given twice"},
    {"a field twice in a symbol", one(R"({"frames": 2, "frames": 3})"), "", "", "\"frames\" given twice"},
    {"a field twice in a child",
     one(R"({"children": [{"name": "x", "symbol": "s_b", "name": "y"}]})"), "", "",
     "\"name\" given twice"},
    {"the first repeat in the text, not in key order",
     R"({"symbols": {"s_z": {"frames": 1, "frames": 2}, "s_a": {"stops": [1], "stops": [1]}}})",
     "", "", "\"frames\" given twice"},
    {"an outer repeat before an inner one",
     R"({"symbols": {"s_a": {}, "s_a": {"frames": 1, "frames": 2}}})", "s_a", "",
     "\"s_a\" given twice"},
    {"among many symbols, the first repeat in the text", many("azyxwvutsrqponmlkbba"), "s_b", "",
     "\"s_b\" given twice"},
    {"among many symbols, a key three times", many("abcdefghijklmnopqrstaaz"), "s_a", "",
     "\"s_a\" given twice"},
    {"a symbol twice, once escaped", R"({"symbols": {"s_a": {}, "s\u005fa": {}}})", "s_a", "",
     "\"s_a\" given twice"},
    {"a label twice", one(R"({"frames": 3, "labels": {"a": 1, "a": 2}})"), "", "",
     "\"a\" given twice"},
    {"a repeat inside an unknown field", one(R"({"zz": {"k": 1, "k": 2}})"), "", "",
     "\"k\" given twice"},
    {"a repeat after a fault in an earlier symbol",
     R"({"symbols": {"s_a": {"framez": 1}, "s_b": {"frames": 1, "frames": 2}}})", "", "",
     "\"frames\" given twice"},
    {"a syntax error after a repeat", R"({"symbols": {"s_a": {}, "s_a": {}}, "x": tru})", "", "",
     "not valid JSON"},
    {"a symbol that is not an object", R"({"symbols": {"s_a": 5}})", "s_a", "",
     "expected an object, got number"},
    {"the first fault in key order", R"({"symbols": {"s_b": {"framez": 1}, "s_a": {"stopz": 1}}})",
     "s_a", "stopz", "unknown field"},
    {"the first field in key order", one(R"({"zz": 1, "aa": 2})"), "s_a", "aa", "unknown field"},
    {"unknown symbol field", one(R"({"framez": 2})"), "s_a", "framez", "unknown field"},
    {"frames of wrong type", one(R"({"frames": "2"})"), "s_a", "frames", "expected an integer"},
    {"fractional frames", one(R"({"frames": 1.5})"), "s_a", "frames", "expected an integer"},
    {"zero frames", one(R"({"frames": 0})"), "s_a", "frames", "out of range"},
    {"huge frames", one(R"({"frames": 99999999999999999999})"), "s_a", "frames", ""},
    {"label past the end", one(R"({"frames": 3, "labels": {"go": 4}})"), "s_a", "labels.go",
     "out of range"},
    {"two labels on a frame", one(R"({"frames": 3, "labels": {"a": 2, "b": 2}})"), "s_a",
     "labels.b", "already has the label"},
    {"stop past the end", one(R"({"frames": 3, "stops": [1, 4]})"), "s_a", "stops[1]",
     "out of range"},
    {"child of unknown symbol", one(R"({"children": [{"name": "c", "symbol": "s_leaf"}]})"), "s_a",
     "children[0].symbol", "unknown symbol 's_leaf'"},
    {"a fault in a later symbol before an earlier one's unknown child",
     R"({"symbols": {"s_a": {"children": [{"name": "c", "symbol": "s_nope"}]}, "s_b": {"framez": 1}}})",
     "s_b", "framez", "unknown field"},
    {"child without a name", one(R"({"children": [{"symbol": "s_b"}]})"), "s_a", "children[0].name",
     "missing"},
    {"unknown placement field",
     one(R"({"children": [{"name": "c", "symbol": "s_b", "alpha": 1}]})"), "s_a",
     "children[0].alpha", "unknown field"},
    {"placement past the parent",
     one(R"({"frames": 4, "children": [{"name": "c", "symbol": "s_b", "frames": [2, 5]}]})"), "s_a",
     "children[0].frames[1]", "out of range"},
    {"placement range reversed",
     one(R"({"frames": 4, "children": [{"name": "c", "symbol": "s_b", "frames": [3, 2]}]})"), "s_a",
     "children[0].frames", "after last frame"},
    {"keyframe outside the placement",
     one(R"({"frames": 9, "children": [{"name": "c", "symbol": "s_b", "frames": [2, 5],
             "keys": [{"frame": 2}, {"frame": 6}]}]})"),
     "s_a", "children[0].keys[1].frame", "out of range"},
    {"keyframes out of order", one(R"({"frames": 9, "children": [{"name": "c", "symbol": "s_b",
             "keys": [{"frame": 4}, {"frame": 2}]}]})"),
     "s_a", "children[0].keys[1].frame", "increasing"},
    {"alpha above one",
     one(R"({"children": [{"name": "c", "symbol": "s_b", "at": {"alpha": 1.5}}]})"), "s_a",
     "children[0].at.alpha", "0 to 1"},
    {"at and keys together",
     one(R"({"children": [{"name": "c", "symbol": "s_b", "at": {}, "keys": [{"frame": 1}]}]})"),
     "s_a", "children[0].at", "either"},
    {"bad colour", one(R"({"shape": [{"rect": [0, 0, 5, 5], "color": "red"}]})"), "s_a",
     "shape[0].color", "#rrggbb"},
    {"opacity below zero", one(R"({"hit": [{"circle": [0, 0, 5], "opacity": -0.1}]})"), "s_a",
     "hit[0].opacity", "0 to 1"},
    {"primitive of two kinds", one(R"({"hit": [{"rect": [0, 0, 5, 5], "circle": [0, 0, 5]}]})"),
     "s_a", "hit[0]", "exactly one"},
    {"rect of three numbers", one(R"({"hit": [{"rect": [0, 0, 5]}]})"), "s_a", "hit[0].rect",
     "4 numbers"},
    {"polygon of two points", one(R"({"shape": [{"polygon": [[0, 0], [1, 1]]}]})"), "s_a",
     "shape[0].polygon", "at least 3"},
    {"text frames not strings", one(R"({"text": {"frames": ["a", 2], "box": [0, 0, 9, 9]}})"),
     "s_a", "text.frames[1]", "expected a string"},
    {"more text than frames", one(R"({"text": {"frames": ["a", "b"], "box": [0, 0, 9, 9]}})"),
     "s_a", "text.frames", "only 1"},
    {"unknown font", one(R"({"text": {"frames": ["a"], "font": "serif", "box": [0, 0, 9, 9]}})"),
     "s_a", "text.font", "unknown font"},
    {"text without a box", one(R"({"text": {"frames": ["a"]}})"), "s_a", "text.box", "missing"},
    {"svg that escapes", one(R"({"art": {"svg": "../secret.svg"}})"), "s_a", "art.svg",
     "inside the asset folder"},
    {"absolute svg", one(R"({"art": {"svg": "/etc/passwd"}})"), "s_a", "art.svg",
     "inside the asset folder"},
    {"svg that is missing", one(R"({"art": {"svg": "art/none.svg"}})"), "s_a", "art.svg",
     "cannot read"},
    {"broken svg", one(R"({"art": {"svg": "art/broken.svg"}})"), "s_a", "art.svg",
     "does not match"},
    {"symbol that contains itself",
     R"({"symbols": {"s_a": {"children": [{"name": "b", "symbol": "s_b"}]},
                     "s_b": {"children": [{"name": "a", "symbol": "s_a"}]}}})",
     "s_b", "children[0].symbol", "contains itself"},
    {"a cycle through later children, named from the first symbol by name",
     R"({"symbols": {"s_z": {"children": [{"name": "l", "symbol": "s_leaf"},
                                          {"name": "a", "symbol": "s_a"}]},
                     "s_leaf": {},
                     "s_a": {"children": [{"name": "l", "symbol": "s_leaf"},
                                          {"name": "l2", "symbol": "s_leaf"},
                                          {"name": "z", "symbol": "s_z"}]}}})",
     "s_z", "children[1].symbol", "symbol 's_a' contains itself"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

// Takes one row of the table as its parameter, so each row runs, and fails, as a test of its own.
class BadSceneFile : public testing::TestWithParam<BadCase> {};

TEST_P(BadSceneFile, NamesFileSymbolAndField)
{
    Assets assets;
    // The g element is still open when the closing svg tag arrives, which is the mismatch the
    // "broken svg" row expects. The other rows do not refer to this file.
    assets.files["art/broken.svg"] = R"(<svg viewBox="0 0 9 9"><g><rect/></svg>)";
    const BadCase& c = GetParam();
    rt::SceneError err;
    auto lib = rt::parseSceneFile(c.text, "bad.json", err, assets.reader());
    // Fatal, since a file that parses leaves no error worth comparing.
    ASSERT_FALSE(lib);
    EXPECT_EQ(err.file, "bad.json");
    // In the last row the walk starts at s_a, the first by name, goes through its third child to
    // s_z and meets s_a again as the second child there. The error is placed on that closing
    // reference, in s_z, while its message names s_a.
    EXPECT_EQ(err.symbol, c.symbol) << err.describe();
    // List entries count from 0 in a field path although frames count from 1: with stops [1, 4] in
    // a symbol of 3 frames, the fault is stops[1], the 4.
    EXPECT_EQ(err.field, c.field) << err.describe();
    // An empty part is found at position 0 of any message, so the "huge frames" row pins the
    // symbol and the field but leaves the wording open.
    EXPECT_NE(err.message.find(c.message), std::string::npos) << err.describe();
}

// GoogleTest takes only letters, digits and underscores in these names and needs them unique. "not
// JSON" becomes not_JSON, so two rows that differ only in punctuation or spaces would clash.
INSTANTIATE_TEST_SUITE_P(Table, BadSceneFile, testing::ValuesIn(kBadFiles), [](const auto& info) {
    std::string name = info.param.what;
    // The cast matters: isalnum() is undefined for a negative value, which a plain char can hold
    // outside ASCII.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(SceneFile, DescribeReadsAsOneLine)
{
    rt::SceneError e{"story2.json", "page01_169", "children[3].symbol", "unknown symbol 's2_leaf'"};
    // Each part that is present is set off by a colon, with the words "symbol" and "field" before
    // the names.
    EXPECT_EQ(e.describe(),
              "story2.json: symbol page01_169: field children[3].symbol: unknown symbol 's2_leaf'");
    // An empty symbol or field disappears together with its word, leaving no empty label behind.
    EXPECT_EQ((rt::SceneError{"a.json", "", "", "not valid JSON"}).describe(),
              "a.json: not valid JSON");
}

TEST(SceneFile, ReferencesElsewhereNeedTheKnownCallback)
{
    Assets assets;
    // The child's symbol x is defined nowhere in this text.
    const std::string text =
        R"({"symbols": {"s_a": {"children": [{"name": "c", "symbol": "x"}]}}})";
    rt::SceneError err;
    // Without the callback only the file's own symbols count, so the reference to x is a fault.
    // With it, the same text passes, because the callback answers for names from elsewhere.
    EXPECT_FALSE(rt::parseSceneFile(text, "a.json", err, assets.reader()));
    EXPECT_TRUE(rt::parseSceneFile(text, "a.json", err, assets.reader(),
                                   [](const std::string& s) { return s == "x"; }));
}

TEST(SceneFile, SvgCheck)
{
    // The check returns an empty string for a document it accepts and a message otherwise. The
    // rows that pass guard against refusing too much: a less-than sign inside a comment or CDATA,
    // a size given by width and height in place of a view box, and a url(#g) that points into the
    // same document. A width and height of 100% give no size, so that row must fail.
    const struct {
        const char* svg;
        const char* fault;  // part of the message, or "" when the document passes
    } cases[] = {
        {kLeafSvg, ""},
        {R"s(<!-- a < b --><svg width="100px" height="50"><![CDATA[ <x> ]]></svg>)s", ""},
        {R"s(<svg viewBox="0 0 10 10"><defs><linearGradient id="g"/></defs>)s"
         R"s(<rect fill="url(#g)" width="1" height="1"/></svg>)s",
         ""},
        {"", "no <svg> root"},
        {"garbage", "text outside"},
        {R"s(<html viewBox="0 0 1 1"></html>)s", "not <svg>"},
        {R"s(<svg viewBox="0 0 1 1">)s", "unclosed <svg>"},
        {R"s(<svg viewBox="0 0 1 1"></g></svg>)s", "does not match"},
        {R"s(<svg viewBox="0 0 1 1"/><svg viewBox="0 0 1 1"/>)s", "after the root"},
        {R"s(<svg></svg>)s", "neither a viewBox"},
        {R"s(<svg width="100%" height="100%"></svg>)s", "neither a viewBox"},
        {R"s(<svg viewBox="0 0 -1 5"></svg>)s", "malformed viewBox"},
        {R"s(<svg viewBox="0 0 1 1"><script>alert(1)</script></svg>)s", "scripts"},
        {R"s(<svg viewBox="0 0 1 1" onload="x()"></svg>)s", "event handler"},
        {R"s(<svg viewBox="0 0 1 1"><image href="http://x/a.png"/></svg>)s", "external reference"},
        {R"s(<svg viewBox="0 0 1 1"><use xlink:href="other.svg#a"/></svg>)s", "external reference"},
        {R"s(<svg viewBox="0 0 1 1"><rect style="fill:url(http://x)"/></svg>)s", "external url"},
        {R"s(<svg viewBox="0 0 1 1"><style>@import "x.css";</style></svg>)s", "imports"},
        {R"s(<!DOCTYPE svg [<!ENTITY a "b">]><svg viewBox="0 0 1 1"></svg>)s", "internal subset"},
        {R"s(<svg viewBox="0 0 1 1"><rect x=1/></svg>)s", "not quoted"},
        {R"s(<svg viewBox="0 0 1 1"><rect x="1></svg>)s", "unterminated"},
        {R"s(<svg viewBox="0 0 1 1"><!-- open</svg>)s", "unterminated comment"},
    };
    // Drawings too complex to rasterise without stalling: many shapes, or one endless outline;
    // the largest that passes is drawn.
    const auto shapes = [](int count) {
        // Builds a valid document with exactly the given number of circles, so that nothing but
        // the count can make it fail.
        std::string svg = R"s(<svg viewBox="0 0 100 100">)s";
        for (int k = 0; k < count; ++k) svg += R"s(<circle cx="5" cy="5" r="2"/>)s";
        return svg + "</svg>";
    };
    const auto outline = [](size_t bytes) {
        // Each step adds 5 bytes to the 4 of "M0 0", so the path ends at most 4 bytes over the
        // size asked: for 500 * 1024 = 512000 it has 512004.
        std::string d = "M0 0";
        while (d.size() < bytes) d += " l1 1";
        return R"s(<svg viewBox="0 0 100 100"><path d=")s" + d + R"s("/></svg>)s";
    };
    // These two pin the limit exactly: 2000 shapes pass and one more does not.
    EXPECT_EQ(rt::checkSvg(shapes(2000)), "");
    EXPECT_NE(rt::checkSvg(shapes(2001)).find("too complex to draw"), std::string::npos);
    // The outline's limit is only bracketed, somewhere between about 500 and 600 KB of path data.
    // Moving it within that span leaves the test passing.
    EXPECT_EQ(rt::checkSvg(outline(500 * 1024)), "");
    EXPECT_NE(rt::checkSvg(outline(600 * 1024)).find("too complex to draw"), std::string::npos);
    for (const auto& c : cases) {
        const std::string fault = rt::checkSvg(c.svg);
        // A row that must pass needs an exact comparison. Its empty fault would be found in any
        // message, so the search in the other branch would accept a document that was wrongly
        // refused.
        if (*c.fault == 0)
            EXPECT_EQ(fault, "") << c.svg;
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.svg << " -> " << fault;
    }
}

TEST(SceneSet, LeavesOutTheBadFileAndWhatDependsOnIt)
{
    Assets assets;
    // Five files: two good ones, one with a bad frame count, one that needs a symbol from the bad
    // one, and one that defines a symbol already taken.
    const std::vector<std::pair<std::string, std::string>> files = {
        // Given out of order: the set works in name order.
        {"d_uses_c.json",
         R"({"symbols": {"s_d": {"children": [{"name": "c", "symbol": "s_c"}]}}})"},
        {"a_common.json", R"({"symbols": {"s_common": {}}})"},
        {"b_uses_common.json",
         R"({"symbols": {"s_b": {"children": [{"name": "x", "symbol": "s_common"}]}}})"},
        {"c_broken.json", R"({"symbols": {"s_c": {"frames": -1}}})"},
        {"e_twice.json", R"({"symbols": {"s_e": {}, "s_common": {}}})"},
    };
    const rt::SceneSet set = rt::loadSceneSet(files, assets.reader());
    // Both the sorted order and the contents count here: a_common.json comes first although it was
    // given second, and b_uses_common.json finds s_common in it.
    EXPECT_EQ(set.loaded, (std::vector<std::string>{"a_common.json", "b_uses_common.json"}));
    EXPECT_TRUE(set.library.contains("s_common"));
    EXPECT_TRUE(set.library.contains("s_b"));
    // This file is well formed, but its child s_c went out with c_broken.json, so the reference
    // has nothing to point to.
    EXPECT_FALSE(set.library.contains("s_d"));
    // s_e is faultless by itself; it goes because the same file repeats s_common. A file is taken
    // whole or not at all, so no half of it stays in the library.
    EXPECT_FALSE(set.library.contains("s_e"));
    // One error each for the files of c, d and e.
    ASSERT_EQ(set.errors.size(), 3u);
    std::map<std::string, rt::SceneError> byFile;
    // Keyed by file so that the checks below do not depend on the order of the errors. This works
    // because each faulty file gives a single error; a second one for the same file would replace
    // the first.
    for (const auto& e : set.errors) byFile[e.file] = e;
    EXPECT_EQ(byFile["c_broken.json"].field, "frames");
    EXPECT_EQ(byFile["d_uses_c.json"].symbol, "s_d");
    EXPECT_EQ(byFile["d_uses_c.json"].field, "children[0].symbol");
    // The error names the repeated symbol, not s_e, and its message also names the file that
    // defined it first.
    EXPECT_EQ(byFile["e_twice.json"].symbol, "s_common");
    EXPECT_NE(byFile["e_twice.json"].message.find("a_common.json"), std::string::npos);
}

TEST(SceneSet, CycleAcrossFilesLeavesOutOneOfThem)
{
    Assets assets;
    // Each file is well formed and refers only to the other, so the cycle can be seen only once
    // both are looked at together.
    const rt::SceneSet set = rt::loadSceneSet(
        {{"a.json", R"({"symbols": {"s_a": {"children": [{"name": "b", "symbol": "s_b"}]}}})"},
         {"b.json", R"({"symbols": {"s_b": {"children": [{"name": "a", "symbol": "s_a"}]}}})"}},
        assets.reader());
    ASSERT_EQ(set.errors.size(), 2u);  // the cycle, then the file left without its child
    // Walked in name order, whatever order the library keeps: from s_a the way back is s_b's.
    EXPECT_EQ(set.errors[0].describe(),
              "b.json: symbol s_b: field children[0].symbol: symbol 's_a' contains itself");
    // With b.json out, s_b is gone, so the child in a.json has no symbol and that file goes too.
    // One cycle thus empties the whole set.
    EXPECT_TRUE(set.loaded.empty());
}

}  // namespace
