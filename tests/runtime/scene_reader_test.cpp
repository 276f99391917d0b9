// The scene files' reader against the full JSON library: the same symbols from every text the
// library reads, and the library's own words for every text it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "exact_text.h"
#include "runtime/scene_file.h"

namespace {

namespace fs = std::filesystem;

// A byte order mark is taken by the full library only: the same text behind one goes the full
// library's way, which is the reading the fast one must match.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

using testing_text::exact;

std::string shapes(const rt::Graphics& g)
{
    std::string out;
    for (const auto& p : g.primitives()) {
        out += "[" + std::to_string(int(p.kind)) + " " + exact(p.box) + " #" +
               std::to_string(p.color) + " " + exact(p.opacity);
        for (const auto& pt : p.points) out += " " + exact(pt.x) + "," + exact(pt.y);
        out += "]";
    }
    return out;
}

// Everything a symbol says, numbers to the last bit, one symbol a line in name order.
std::string dump(const rt::SymbolLibrary& lib)
{
    std::map<std::string, const rt::SymbolDef*> sorted;
    for (const auto& [name, def] : lib.symbols()) sorted[name] = def.get();
    std::ostringstream out;
    for (const auto& [name, d] : sorted) {
        out << name << " in " << d->file << " frames " << d->frameCount << " labels";
        for (const auto& [f, l] : d->labels) out << " " << f << "=" << l;
        out << " stops";
        for (int s : d->stops) out << " " << s;
        for (const auto& p : d->children) {
            out << " {" << p.name << ":" << p.symbol << " " << p.firstFrame << "-" << p.lastFrame
                << " " << p.visible;
            for (const auto& k : p.keyframes)
                out << " (" << k.frame << " " << exact(k.x) << " " << exact(k.y) << " "
                    << exact(k.scaleX) << " " << exact(k.scaleY) << " " << exact(k.rotation) << " "
                    << exact(k.alpha) << " " << k.tween << ")";
            out << "}";
        }
        out << " art " << d->art.svg << " " << exact(d->art.svgBox) << " shape "
            << shapes(d->art.shape) << " hit " << shapes(d->hit);
        if (const auto& t = d->art.text) {
            out << " text";
            for (const auto& f : t->frames) out << " \"" << f << "\"";
            out << " " << t->font << " " << exact(t->size) << " " << t->color << " "
                << exact(t->box) << " " << int(t->align) << " " << exact(t->lineHeight);
        }
        out << "\n";
    }
    return out.str();
}

rt::AssetReader files()
{
    return [](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(fs::path(KELMO_ASSET_DIR) / path, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
}

// Both readings of one text: the same symbols, or the same fault.
void expectSameReading(const std::string& text, const std::string& name)
{
    rt::SceneError fastErr, fullErr;
    const auto fast = rt::parseSceneFile(text, name, fastErr, files());
    const auto full = rt::parseSceneFile(kByteOrderMark + text, name, fullErr, files());
    ASSERT_EQ(bool(fast), bool(full)) << fastErr.describe() << " / " << fullErr.describe();
    if (fast) {
        EXPECT_EQ(dump(*fast), dump(*full));
    } else {
        EXPECT_EQ(fastErr.describe(), fullErr.describe());
    }
}

TEST(SceneReader, EveryShippedSceneFileReadsAsTheFullLibraryReadsIt)
{
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KELMO_ASSET_DIR) / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        expectSameReading(s.str(), entry.path().filename().string());
        ++count;
    }
    EXPECT_GT(count, 0u);
}

// One symbol "s" around a body, and a text symbol "t" around a string literal.
std::string symbol(const std::string& body)
{
    return R"({"symbols": {"s": )" + body + "}}";
}
std::string text(const std::string& literal)
{
    return symbol(R"({"text": {"frames": [)" + literal + R"(], "box": [0, 0, 9, 9]}})");
}
std::string at(const std::string& x)
{
    return R"({"symbols": {"s": {"children": [{"name": "c", "symbol": "s_b", "at": {"x": )" + x +
           R"(}}]}, "s_b": {}}})";
}

// Faulty symbols (twenty, or as many as asked) besides the keys given (as JSON string bodies):
// the fault named is that of the first key in key order, which puts many keys in order. The
// fillers come in no order and differ in several bytes, as the names of a large file do.
std::string faultyAmongMany(std::initializer_list<const char*> keys, int fillers = 20)
{
    std::string text = R"({"symbols": {)";
    for (int i = 0; i < fillers; ++i)
        text += "\"z" + std::to_string(100 + (i * 7919) % 100003) + R"(": {"framez": 1}, )";
    for (const char* k : keys) text += std::string("\"") + k + R"(": {"stopz": 1}, )";
    return text + R"("zz": {}}})";
}

// Symbols whose texts hold more colons than the file has array items: room for the items is
// counted from the brackets, commas and colons of the whole text, strings and all.
std::string colonsInEvery(int symbols)
{
    std::string text = R"({"symbols": {)";
    for (int i = 0; i < symbols; ++i)
        text += "\"s" + std::to_string(i) + R"(": {"frames": 2, "stops": [1, 2], "text": )" +
                R"({"frames": ["::::::::::::::::::::", "a:b:c"], "box": [0, 0, 9, 9]}}, )";
    return text + R"("z": {}}})";
}

// Hundreds of symbols whose text is in no order, each placing the one before it in the text,
// with `more` members put in among them halfway: a large file is read in the order of its text,
// and what is wrong with it must still be told as in name order.
std::string chainOfMany(int symbols, const std::string& more = "")
{
    std::string text = R"({"symbols": {)", last;
    for (int i = 0; i < symbols; ++i) {
        const std::string name = "c" + std::to_string(100 + (i * 7919) % 100003);
        text += "\"" + name + R"(": {"frames": 2)";
        if (!last.empty()) text += R"(, "children": [{"name": "p", "symbol": ")" + last + "\"}]";
        text += "}, ";
        if (i == symbols / 2) text += more;
        last = name;
    }
    return text + R"("zz": {}}})";
}

TEST(SceneReader, TrickyTextsReadAsTheFullLibraryReadsThem)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"escapes", text(R"("a\"b\\c\/d\b\f\n\r\t")")},
        {"unicode escapes", text(R"("\u00e9\u00C9\u4e2d\u0000x")")},
        {"a surrogate pair", text(R"("\ud83d\ude00 \uD834\uDD1E")")},
        {"raw UTF-8 of every length", text("\"\xc3\xa9 \xe3\x81\x91 \xf0\x9f\x98\x80 \x7f\"")},
        {"an escaped key", symbol(R"({"fr\u0061mes": 3})")},
        {"members out of order",
         symbol(R"({"stops": [2], "labels": {"b": 2, "a": 1}, "frames": 3})")},
        {"symbols out of order", R"({"symbols": {"s_z": {"frames": 2}, "s_a": {}, "s_m": {}}})"},
        {"many keys sharing their first bytes",
         faultyAmongMany({"page01_169", "page01_1690", "page01_16", "page01_17"})},
        {"many keys sharing their first eight bytes",
         faultyAmongMany({"abcdefgh1", "abcdefgh", "abcdefgh0"})},
        {"many keys with zero bytes", faultyAmongMany({R"(ab\u0000)", "ab", R"(ab\u0000\u0000)"})},
        {"many keys with bytes past ASCII", faultyAmongMany({"\xc3\xa9", R"(\u00e9a)", "yy"})},
        // Objects past a few hundred members are put in order another way: the same keys again.
        {"hundreds of keys sharing their first bytes",
         faultyAmongMany({"page01_169", "page01_1690", "page01_16", "page01_17"}, 600)},
        {"hundreds of keys sharing their first eight bytes",
         faultyAmongMany({"abcdefgh1", "abcdefgh", "abcdefgh0"}, 600)},
        {"hundreds of keys with zero bytes",
         faultyAmongMany({R"(ab\u0000)", "ab", R"(ab\u0000\u0000)"}, 600)},
        {"hundreds of keys with bytes past ASCII",
         faultyAmongMany({"\xc3\xa9", R"(\u00e9a)", "yy", "\xf4\x8f\xbf\xbf"}, 600)},
        {"hundreds of keys, two given twice",
         faultyAmongMany({"dup_b", "dup_a", "dup_b", "z100", "dup_a"}, 600)},
        {"hundreds of symbols in no order", chainOfMany(600)},
        {"hundreds of symbols, two naming unknown ones",
         chainOfMany(600, R"("u_b": {"children": [{"name": "x", "symbol": "nope"}]}, )"
                          R"("u_a": {"children": [{"name": "x", "symbol": "c100"}, )"
                          R"({"name": "y", "symbol": "z_nope"}, {"name": "z", "symbol": "a_nope"}]}, )")},
        {"hundreds of symbols, two that contain themselves",
         chainOfMany(600, R"("y_b": {"children": [{"name": "x", "symbol": "y_b2"}]}, )"
                          R"("y_b2": {"children": [{"name": "x", "symbol": "y_b"}]}, )"
                          R"("y_a": {"children": [{"name": "x", "symbol": "y_a"}]}, )")},
        {"hundreds of symbols, a fault and an unknown name",
         chainOfMany(600, R"("a_unknown": {"children": [{"name": "x", "symbol": "nope"}]}, )"
                          R"("w_fault": {"framez": 2}, )")},
        // A file is read symbol by symbol, each child looked up as its symbol is read: names
        // further on in the text are looked up at the end.
        {"symbols placing ones further on",
         R"({"symbols": {"a": {"children": [{"name": "x", "symbol": "b"}, {"name": "y", "symbol": "c"}]}, )"
         R"("b": {"children": [{"name": "x", "symbol": "c"}, {"name": "y", "symbol": "a_b"}]}, )"
         R"("a_b": {}, "c": {"children": [{"name": "x", "symbol": "a_b"}]}}})"},
        {"a cycle through symbols further on",
         R"({"symbols": {"a": {"children": [{"name": "x", "symbol": "b"}]}, "z": {}, )"
         R"("b": {"children": [{"name": "x", "symbol": "z"}, {"name": "y", "symbol": "a"}]}}})"},
        {"a cycle after symbols placing only ones before them",
         R"({"symbols": {"z": {}, "y": {"children": [{"name": "x", "symbol": "z"}]}, )"
         R"("a": {"children": [{"name": "x", "symbol": "b"}, {"name": "y", "symbol": "z"}]}, )"
         R"("b": {"children": [{"name": "x", "symbol": "y"}, {"name": "y", "symbol": "a"}]}}})"},
        {"no cycle after symbols placing only ones before them",
         R"({"symbols": {"z": {}, "y": {"children": [{"name": "x", "symbol": "z"}]}, )"
         R"("a": {"children": [{"name": "x", "symbol": "b"}, {"name": "y", "symbol": "z"}]}, )"
         R"("b": {"children": [{"name": "x", "symbol": "y"}, {"name": "y", "symbol": "z"}]}}})"},
        {"a symbol placing itself",
         R"({"symbols": {"b": {}, "a": {"children": [{"name": "x", "symbol": "b"}, {"name": "y", "symbol": "a"}]}}})"},
        {"a name none knows besides one further on",
         R"({"symbols": {"a": {"children": [{"name": "x", "symbol": "b"}, {"name": "y", "symbol": "nope"}]}, "b": {}}})"},
        {"a symbol given twice, the second further on", R"({"symbols": {"a": {}, "b": {}, "a": {"frames": 2}}})"},
        {"an escaped symbol name, placed by its plain name",
         R"({"symbols": {"sA": {}, "t": {"children": [{"name": "x", "symbol": "sA"}]}}})"},
        {"the top object's other member first", R"({"x": 1, "symbols": {}})"},
        {"the symbols given twice", R"({"symbols": {"a": {}}, "symbols": {"b": {}}})"},
        {"no symbols", R"({"symbols": {}})"},
        {"a symbol of thousands of values and members", [] {
             std::string labels, points;
             for (int i = 1; i <= 3000; ++i) {
                 labels += (i > 1 ? ", \"l" : "\"l") + std::to_string((i * 7919) % 3001) + "\": " + std::to_string(i);
                 points += (i > 1 ? ", [" : "[") + std::to_string(i) + ", " + std::to_string(i % 7) + "]";
             }
             return R"({"symbols": {"a": {}, "big": {"frames": 3000, "labels": {)" + labels +
                    R"(}, "shape": [{"polygon": [)" + points + R"(]}]}, "z": {"frames": 2}}})";
         }()},
        {"colons in strings", colonsInEvery(1)},
        {"colons in the strings of hundreds of symbols", colonsInEvery(500)},
        {"every kind of space", "\r\n\t {\t\"symbols\"\r:\n{ \"s\" :{ }\n}\t}\r\n "},
        {"an integer", at("12")},
        {"a negative zero", at("-0")},
        {"a negative zero point zero", at("-0.0")},
        {"a short decimal", at("-12.75")},
        {"fifteen digits", at("123456.789012345")},
        {"sixteen digits", at("0.1234567890123456")},
        {"the nearest double to a tenth plus two", at("0.30000000000000004")},
        {"an exponent", at("1e2")},
        {"a signed capital exponent", at("2.5E-3")},
        {"a leading-zero fraction", at("0.000001")},
        {"the largest double", at("1.7976931348623157e308")},
        {"a subnormal", at("4.9e-324")},
        {"an integer past 18 digits", at("1234567890123456789")},
        {"an integer past 64 bits", at("123456789012345678901234567890")},
        {"a large negative integer", at("-9223372036854775808")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameReading(c.text, "tricky.json");
    }
}

// What the full library says of a text it refuses, as the loader words it.
std::string libraryFault(const std::string& text)
{
    try {
        const auto doc = nlohmann::json::parse(text);
        (void)doc;
    } catch (const nlohmann::json::parse_error& e) {
        return std::string("not valid JSON: ") + e.what();
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
    return "(read)";
}

TEST(SceneReader, RefusesWhatTheFullLibraryRefusesInItsWords)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"nothing", ""},
        {"cut short", R"({"symbols": {"s": {"frames": 3)"},
        {"cut inside a string", R"({"symbols": {"s)"},
        {"a comma before the brace", R"({"symbols": {"s": {},}})"},
        {"a comma before the bracket", symbol(R"({"stops": [1,]})")},
        {"a leading zero", symbol(R"({"frames": 01})")},
        {"a point without digits", symbol(R"({"frames": 1.})")},
        {"a fraction without its zero", symbol(R"({"frames": .5})")},
        {"a plus sign", symbol(R"({"frames": +1})")},
        {"an exponent without digits", symbol(R"({"frames": 1e})")},
        {"a number too large for a double", at("1e400")},
        {"NaN", symbol(R"({"frames": NaN})")},
        {"a word cut short", symbol(R"({"visible": tru})")},
        {"single quotes", "{'symbols': {}}"},
        {"a comment", "{\"symbols\": {}} // done"},
        {"something after the document", R"({"symbols": {}} {})"},
        {"a key that is not a string", R"({symbols: {}})"},
        {"no colon", R"({"symbols" {}})"},
        {"a raw control character", text("\"a\x01z\"")},
        {"a raw line break in a string", text("\"a\nz\"")},
        {"an unknown escape", text(R"("\x41")")},
        {"a short unicode escape", text(R"("\u12")")},
        {"a low surrogate alone", text(R"("\udc00")")},
        {"a high surrogate alone", text(R"("\ud800x")")},
        {"a high surrogate before a non-surrogate", text(R"("\ud800\u0041")")},
        {"an overlong UTF-8 form", text("\"\xc0\x80\"")},
        {"a UTF-8 surrogate", text("\"\xed\xa0\x80\"")},
        {"UTF-8 past U+10FFFF", text("\"\xf4\x90\x80\x80\"")},
        {"a UTF-8 sequence cut short", text("\"\xe3\x81\"")},
        {"a stray continuation byte", text("\"\x80\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::SceneError err;
        EXPECT_FALSE(rt::parseSceneFile(c.text, "bad.json", err, files()));
        EXPECT_EQ(err.message, libraryFault(c.text));
        EXPECT_EQ(err.file, "bad.json");
        EXPECT_EQ(err.symbol, "");
    }
}

// Arrays and objects open at once: 64 is the most a scene file may have (the top object counts),
// refused before any other fault and wherever the text goes wrong, and never by brackets inside
// strings.
TEST(SceneReader, RefusesDeepNestingBeforeAnythingElse)
{
    const auto nest = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    const auto field = [](const std::string& v) { return R"({"symbols": {}, "x": )" + v + "}"; };
    const std::string deepObjects = [] {
        std::string t = "{\"symbols\": {}, \"x\": ";
        for (int i = 0; i < 63; ++i) t += "{\"k\": ";
        return t + "1" + std::string(64, '}');
    }();
    const struct {
        const char* what;
        std::string text;
        bool tooDeep;
    } cases[] = {
        {"arrays to the limit", field(nest(63)), false},
        {"objects to the limit", deepObjects, false},
        {"one array past it", field(nest(64)), true},
        {"one array past it inside a symbol",
         R"({"symbols": {"s": {"k": )" + nest(62) + "}}}", true},
        {"past it after a syntax error", R"({"symbols": tru, "x": )" + nest(100) + "}", true},
        {"past it and never closed", "{\"x\": " + std::string(100000, '['), true},
        {"past it behind a byte order mark", kByteOrderMark + field(nest(64)), true},
        {"a syntax error inside the limit", R"({"symbols": tru, "x": )" + nest(63) + "}", false},
        {"brackets in a string", field("\"" + std::string(100, '[') + "\""), false},
        {"brackets after an escaped quote", field("\"\\\"" + std::string(100, '{') + "\""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::SceneError err;
        EXPECT_FALSE(rt::parseSceneFile(c.text, "deep.json", err, files()));
        if (c.tooDeep)
            EXPECT_EQ(err.message, "nested too deeply");
        else
            EXPECT_NE(err.message, "nested too deeply");
        EXPECT_EQ(err.symbol, "");
    }
}

}  // namespace
