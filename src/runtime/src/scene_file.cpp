#include "runtime/scene_file.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "svg_check.h"

namespace rt {

namespace {

using Json = nlohmann::json;
namespace dom = simdjson::dom;

constexpr int kMaxFrames = 100000;
// Scene files are shallow; a deeper one is garbage, refused before it costs a deep recursion.
constexpr int kMaxDepth = 64;

// A fault inside one symbol, caught as the symbol is taken and told in a SceneError.
struct Fault {
    std::string field;
    std::string message;
};

std::string indexField(const std::string& base, size_t i)
{
    return base + "[" + std::to_string(i) + "]";
}

// An asset path from content must not leave the asset folder.
bool isSafeAssetPath(const std::string& p)
{
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos ||
        p.find(':') != std::string::npos || p.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = p.find('/', start);
        const std::string part = p.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// --- JSON nesting guard ------------------------------------------------------------------------

// Whether more than kMaxDepth arrays and objects are open at once somewhere in the text, counting
// the brackets and braces outside its strings: asked of a text the reader refused, which may be
// refused for its nesting wherever else it goes wrong.
bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// --- Field names -------------------------------------------------------------------------------

// Where a value sits in its symbol ("children[3].at.x"), put together only when a fault names it:
// a valid file, which is every file the book ships, never pays for the names.
class Field {
public:
    Field() = default;
    Field(const char* key) : m_key(key) {}
    Field(const Field& base, std::string_view key) : m_base(&base), m_key(key) {}
    Field(const Field& base, size_t index) : m_base(&base), m_index(index), m_isIndex(true) {}

    std::string str() const
    {
        std::string out = m_base ? m_base->str() : std::string();
        if (m_isIndex) return out + "[" + std::to_string(m_index) + "]";
        return out.empty() ? std::string(m_key) : out + "." + std::string(m_key);
    }

private:
    const Field* m_base = nullptr;
    std::string_view m_key;
    size_t m_index = 0;
    bool m_isIndex = false;
};

[[noreturn]] void fail(const Field& field, std::string message)
{
    throw Fault{field.str(), std::move(message)};
}

// --- Values of the document --------------------------------------------------------------------

// The name of a value's type, in the words the JSON library uses for it.
const char* typeName(dom::element v)
{
    switch (v.type()) {
        case dom::element_type::ARRAY:
            return "array";
        case dom::element_type::OBJECT:
            return "object";
        case dom::element_type::STRING:
            return "string";
        case dom::element_type::BOOL:
            return "boolean";
        case dom::element_type::NULL_VALUE:
            return "null";
        default:
            return "number";
    }
}

// How many items or members a container holds. The count the document keeps stops at 2^24 - 1;
// past that they are counted.
template <class Container>
size_t countOf(const Container& c)
{
    size_t n = c.size();
    if (n < 0xFFFFFF) return n;
    n = 0;
    for (auto it = c.begin(); it != c.end(); ++it) ++n;
    return n;
}

// --- Symbols -----------------------------------------------------------------------------------

// Reads symbols from the document. An object's members come in the order of the text, but what
// is wrong is told as if they came in key order: of two unknown fields, the first in key order
// is named; labels are taken in key order.
class SymbolParser {
public:
    SymbolParser(const ArtChecker& checkArt) : m_checkArt(checkArt) {}

    // Reads one symbol into a def that has its name.
    void parse(dom::element v, SymbolDef& def);

private:
    const ArtChecker& m_checkArt;
    // Each art file is asked for once per scene file, however many symbols draw it.
    std::map<std::string, ArtCheck, std::less<>> m_art;

    // The members of an object under the keys a reading allows, found in one pass over the
    // object: any other key is a fault, the first of them in key order named, and so is a key
    // given twice (which the reader then finds for itself, to tell the first in the text). A member
    // is asked for by its key, which the compiler turns into its place among the allowed ones (and
    // refuses any other).
    template <const auto& Keys>
    class Members {
    public:
        struct Key {
            consteval Key(const char* key) : index(indexOf(key)) {}
            size_t index;
        };

        Members(dom::object obj, const Field& base)
        {
            std::string_view unknown;
            bool anyUnknown = false;
            for (const dom::key_value_pair member : obj) {
                size_t i = 0;
                while (i < kCount && member.key != Keys[i]) ++i;
                if (i < kCount) {
                    if (m_found[i]) fail(Field(base, member.key), "given twice");
                    m_values[i] = member.value;
                    m_found[i] = true;
                } else if (!anyUnknown || member.key < unknown) {
                    unknown = member.key;
                    anyUnknown = true;
                }
            }
            if (anyUnknown) fail(Field(base, unknown), "unknown field");
        }

        // The member under an allowed key, or null when the object has none.
        const dom::element* operator[](Key key) const
        {
            return m_found[key.index] ? &m_values[key.index] : nullptr;
        }

    private:
        static constexpr size_t kCount = std::size(Keys);

        static consteval size_t indexOf(std::string_view key)
        {
            for (size_t i = 0; i < kCount; ++i)
                if (Keys[i] == key) return i;
            throw "not an allowed key";
        }

        dom::element m_values[kCount];
        bool m_found[kCount] = {};
    };

    static constexpr std::string_view kSymbolKeys[] = {"frames", "labels", "stops", "children",
                                                       "art",    "shape",  "hit",   "text"};
    static constexpr std::string_view kPlacementKeys[] = {"name",    "symbol", "frames",
                                                          "visible", "at",     "keys"};
    static constexpr std::string_view kAtKeys[] = {"x",      "y",        "scale", "scaleX",
                                                   "scaleY", "rotation", "alpha"};
    static constexpr std::string_view kKeyframeKeys[] = {
        "frame", "x", "y", "scale", "scaleX", "scaleY", "rotation", "alpha", "tween"};
    static constexpr std::string_view kPrimitiveKeys[] = {"rect",    "ellipse", "circle",
                                                          "polygon", "color",   "opacity"};
    static constexpr std::string_view kArtKeys[] = {"svg", "box"};
    static constexpr std::string_view kTextKeys[] = {"frames", "font",  "size",      "color",
                                                     "box",    "align", "lineHeight"};

    static dom::object object(dom::element v, const Field& field)
    {
        if (!v.is_object()) fail(field, std::string("expected an object, got ") + typeName(v));
        return dom::object(v.get_object().value_unsafe());
    }

    static dom::array array(dom::element v, const Field& field)
    {
        if (!v.is_array()) fail(field, std::string("expected an array, got ") + typeName(v));
        return dom::array(v.get_array().value_unsafe());
    }

    static double number(dom::element v, const Field& field)
    {
        if (!v.is_number()) fail(field, std::string("expected a number, got ") + typeName(v));
        const double d = v.get_double().value_unsafe();
        if (!std::isfinite(d)) fail(field, "number out of range");
        return d;
    }

    static double numberIn(dom::element v, const Field& field, double lo, double hi)
    {
        const double d = number(v, field);
        if (d < lo || d > hi)
            fail(field, "expected " + num(lo) + " to " + num(hi) + ", got " + num(d));
        return d;
    }

    static std::string num(double d)
    {
        std::string s = std::to_string(d);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }

    static int integer(dom::element v, const Field& field, int lo, int hi)
    {
        int64_t i = 0;
        if (v.type() == dom::element_type::INT64)
            i = v.get_int64().value_unsafe();
        else if (v.type() == dom::element_type::UINT64)
            i = static_cast<int64_t>(std::min<uint64_t>(v.get_uint64().value_unsafe(), INT64_MAX));
        else
            fail(field, std::string("expected an integer, got ") + typeName(v));
        if (i < lo || i > hi)
            fail(field, std::to_string(i) + " is out of range " + std::to_string(lo) + ".." +
                            std::to_string(hi));
        return static_cast<int>(i);
    }

    static std::string string(dom::element v, const Field& field)
    {
        if (!v.is_string()) fail(field, std::string("expected a string, got ") + typeName(v));
        return std::string(v.get_string().value_unsafe());
    }

    static bool boolean(dom::element v, const Field& field)
    {
        if (!v.is_bool()) fail(field, std::string("expected a boolean, got ") + typeName(v));
        return v.get_bool().value_unsafe();
    }

    static uint32_t colour(dom::element v, const Field& field)
    {
        const std::string s = string(v, field);
        if (s.size() != 7 || s[0] != '#' || !std::all_of(s.begin() + 1, s.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            }))
            fail(field, "expected a colour \"#rrggbb\", got \"" + s + "\"");
        return static_cast<uint32_t>(std::strtoul(s.c_str() + 1, nullptr, 16));
    }

    // `count` numbers (at most 4) into `out`.
    static void numbers(dom::element v, const Field& field, size_t count, double* out)
    {
        const dom::array arr = array(v, field);
        const size_t n = countOf(arr);
        if (n != count)
            fail(field, "expected " + std::to_string(count) + " numbers, got " + std::to_string(n));
        size_t i = 0;
        for (dom::element item : arr) {
            out[i] = number(item, Field(field, i));
            ++i;
        }
    }

    static Rect box(dom::element v, const Field& field)
    {
        double n[4];
        numbers(v, field, 4, n);
        if (n[2] <= 0 || n[3] <= 0) fail(field, "width and height must be positive");
        return {n[0], n[1], n[2], n[3]};
    }

    static void parseLabels(dom::element v, SymbolDef& def)
    {
        const Field labels("labels");
        const dom::object obj = object(v, labels);
        std::vector<dom::key_value_pair> byKey(obj.begin(), obj.end());
        std::sort(byKey.begin(), byKey.end(),
                  [](const auto& a, const auto& b) { return a.key < b.key; });
        for (size_t i = 0; i < byKey.size(); ++i) {
            const dom::key_value_pair& label = byKey[i];
            const Field field(labels, label.key);
            if (i > 0 && label.key == byKey[i - 1].key) fail(field, "given twice");
            if (label.key.empty()) fail(field, "empty label");
            const int frame = integer(label.value, field, 1, def.frameCount);
            if (!def.labels.emplace(frame, std::string(label.key)).second)
                fail(field, "frame " + std::to_string(frame) + " already has the label \"" +
                                def.labels[frame] + "\"");
        }
    }

    template <class M>
    static void transform(const M& m, const Field& base, Keyframe& k)
    {
        if (auto* v = m["x"]) k.x = number(*v, Field(base, "x"));
        if (auto* v = m["y"]) k.y = number(*v, Field(base, "y"));
        if (auto* v = m["scale"]) k.scaleX = k.scaleY = number(*v, Field(base, "scale"));
        if (auto* v = m["scaleX"]) k.scaleX = number(*v, Field(base, "scaleX"));
        if (auto* v = m["scaleY"]) k.scaleY = number(*v, Field(base, "scaleY"));
        if (auto* v = m["rotation"]) k.rotation = number(*v, Field(base, "rotation"));
        if (auto* v = m["alpha"]) k.alpha = numberIn(*v, Field(base, "alpha"), 0, 1);
    }

    static Placement parsePlacement(dom::element v, const Field& base, int parentFrames)
    {
        const Members<kPlacementKeys> m(object(v, base), base);
        Placement p;
        auto* name = m["name"];
        if (!name) fail(Field(base, "name"), "missing");
        p.name = string(*name, Field(base, "name"));
        if (p.name.empty()) fail(Field(base, "name"), "empty instance name");
        auto* symbol = m["symbol"];
        if (!symbol) fail(Field(base, "symbol"), "missing");
        p.symbol = string(*symbol, Field(base, "symbol"));
        p.firstFrame = 1;
        p.lastFrame = parentFrames;
        if (auto* f = m["frames"]) {
            const Field field(base, "frames");
            const dom::array range = array(*f, field);
            if (countOf(range) != 2) fail(field, "expected [first, last]");
            auto it = range.begin();
            p.firstFrame = integer(*it, Field(field, size_t{0}), 1, parentFrames);
            p.lastFrame = integer(*++it, Field(field, size_t{1}), 1, parentFrames);
            if (p.firstFrame > p.lastFrame)
                fail(field, "first frame " + std::to_string(p.firstFrame) + " after last frame " +
                                std::to_string(p.lastFrame));
        }
        if (auto* vis = m["visible"]) p.visible = boolean(*vis, Field(base, "visible"));
        auto* at = m["at"];
        auto* keys = m["keys"];
        if (at && keys) fail(Field(base, "at"), "give either at or keys, not both");
        Keyframe k;
        k.frame = p.firstFrame;
        if (at) {
            const Field field(base, "at");
            transform(Members<kAtKeys>(object(*at, field), field), field, k);
        }
        if (!keys) {
            p.keyframes.push_back(k);
            return p;
        }
        const Field keysField(base, "keys");
        const dom::array arr = array(*keys, keysField);
        const size_t count = countOf(arr);
        if (count == 0) fail(keysField, "no keyframes");
        p.keyframes.reserve(count + 1);
        size_t i = 0;
        for (dom::element key : arr) {
            const Field field(keysField, i++);
            const Members<kKeyframeKeys> km(object(key, field), field);
            auto* frame = km["frame"];
            const Field frameField(field, "frame");
            if (!frame) fail(frameField, "missing");
            // Values left out carry over from the previous keyframe; tween never does.
            k.frame = integer(*frame, frameField, p.firstFrame, p.lastFrame);
            k.tween = false;
            if (!p.keyframes.empty() && k.frame <= p.keyframes.back().frame)
                fail(frameField, "keyframes must be in increasing frame order");
            transform(km, field, k);
            if (auto* t = km["tween"]) k.tween = boolean(*t, Field(field, "tween"));
            p.keyframes.push_back(k);
        }
        // The child exists from its first frame; before its first keyframe it holds that pose.
        if (p.keyframes.front().frame > p.firstFrame) {
            Keyframe hold = p.keyframes.front();
            hold.frame = p.firstFrame;
            hold.tween = false;
            p.keyframes.insert(p.keyframes.begin(), hold);
        }
        return p;
    }

    static Graphics parseShape(dom::element v, const Field& base)
    {
        Graphics g;
        size_t i = 0;
        for (dom::element item : array(v, base)) {
            const Field field(base, i++);
            const Members<kPrimitiveKeys> m(object(item, field), field);
            ShapePrimitive prim;
            int kinds = 0;
            if (auto* r = m["rect"]) {
                prim.kind = ShapePrimitive::Kind::Rect;
                prim.box = box(*r, Field(field, "rect"));
                ++kinds;
            }
            if (auto* e = m["ellipse"]) {
                prim.kind = ShapePrimitive::Kind::Ellipse;
                prim.box = box(*e, Field(field, "ellipse"));
                ++kinds;
            }
            if (auto* c = m["circle"]) {
                const Field cf(field, "circle");
                double n[3];
                numbers(*c, cf, 3, n);
                if (n[2] <= 0) fail(cf, "radius must be positive");
                prim.kind = ShapePrimitive::Kind::Ellipse;
                prim.box = {n[0] - n[2], n[1] - n[2], 2 * n[2], 2 * n[2]};
                ++kinds;
            }
            if (auto* p = m["polygon"]) {
                const Field pf(field, "polygon");
                const dom::array pts = array(*p, pf);
                const size_t count = countOf(pts);
                if (count < 3) fail(pf, "a polygon needs at least 3 points");
                prim.kind = ShapePrimitive::Kind::Polygon;
                prim.points.reserve(count);
                size_t j = 0;
                for (dom::element pt : pts) {
                    double xy[2];
                    numbers(pt, Field(pf, j++), 2, xy);
                    prim.points.push_back({xy[0], xy[1]});
                }
                ++kinds;
            }
            if (kinds != 1) fail(field, "expected exactly one of rect, ellipse, circle, polygon");
            if (auto* c = m["color"]) prim.color = colour(*c, Field(field, "color"));
            if (auto* o = m["opacity"]) prim.opacity = numberIn(*o, Field(field, "opacity"), 0, 1);
            g.add(std::move(prim));
        }
        return g;
    }

    void parseArt(dom::element v, Art& art)
    {
        const Members<kArtKeys> m(object(v, "art"), "art");
        auto* svg = m["svg"];
        if (!svg) fail("art.svg", "missing");
        art.svg = string(*svg, "art.svg");
        if (!isSafeAssetPath(art.svg))
            fail("art.svg", "\"" + art.svg + "\" is not a path inside the asset folder");
        auto it = m_art.find(art.svg);
        if (it == m_art.end()) it = m_art.emplace(art.svg, m_checkArt(art.svg)).first;
        const ArtCheck& check = it->second;
        if (!check.read) fail("art.svg", "cannot read \"" + art.svg + "\"");
        if (!check.fault.empty())
            fail("art.svg", "\"" + art.svg + "\" is not valid SVG: " + check.fault);
        art.svgBox = check.viewBox;
        if (auto* b = m["box"]) art.svgBox = box(*b, "art.box");
    }

    static TextArt parseText(dom::element v)
    {
        const Members<kTextKeys> m(object(v, "text"), "text");
        TextArt t;
        auto* frames = m["frames"];
        if (!frames) fail("text.frames", "missing");
        const Field framesField("text.frames");
        const dom::array arr = array(*frames, framesField);
        if (countOf(arr) == 0) fail(framesField, "no text");
        size_t i = 0;
        for (dom::element frame : arr) t.frames.push_back(string(frame, Field(framesField, i++)));
        if (auto* f = m["font"]) {
            t.font = string(*f, "text.font");
            if (t.font != "sans" && t.font != "ja" && t.font != "ko" && t.font != "zh")
                fail("text.font", "unknown font \"" + t.font + "\" (sans, ja, ko, zh)");
        }
        if (auto* s = m["size"]) t.size = numberIn(*s, "text.size", 1, 500);
        if (auto* c = m["color"]) t.color = colour(*c, "text.color");
        auto* b = m["box"];
        if (!b) fail("text.box", "missing");
        t.box = box(*b, "text.box");
        if (auto* a = m["align"]) {
            const std::string align = string(*a, "text.align");
            if (align == "left")
                t.align = TextArt::Align::Left;
            else if (align == "center")
                t.align = TextArt::Align::Center;
            else if (align == "right")
                t.align = TextArt::Align::Right;
            else
                fail("text.align", "unknown alignment \"" + align + "\" (left, center, right)");
        }
        if (auto* l = m["lineHeight"]) t.lineHeight = numberIn(*l, "text.lineHeight", 0.5, 5);
        return t;
    }
};

void SymbolParser::parse(dom::element v, SymbolDef& def)
{
    const Field top;
    const Members<kSymbolKeys> m(object(v, top), top);
    if (auto* f = m["frames"]) def.frameCount = integer(*f, "frames", 1, kMaxFrames);
    if (auto* l = m["labels"]) parseLabels(*l, def);
    if (auto* s = m["stops"]) {
        const Field field("stops");
        const dom::array arr = array(*s, field);
        def.stops.reserve(countOf(arr));
        size_t i = 0;
        for (dom::element item : arr)
            def.stops.push_back(integer(item, Field(field, i++), 1, def.frameCount));
    }
    if (auto* c = m["children"]) {
        const Field field("children");
        const dom::array arr = array(*c, field);
        def.children.reserve(countOf(arr));
        size_t i = 0;
        for (dom::element item : arr)
            def.children.push_back(parsePlacement(item, Field(field, i++), def.frameCount));
    }
    if (auto* s = m["shape"]) def.art.shape = parseShape(*s, "shape");
    if (auto* h = m["hit"]) def.hit = parseShape(*h, "hit");
    if (auto* a = m["art"]) parseArt(*a, def.art);
    if (auto* t = m["text"]) {
        def.art.text = parseText(*t);
        if (static_cast<int>(def.art.text->frames.size()) > def.frameCount)
            fail("text.frames", "text has " + std::to_string(def.art.text->frames.size()) +
                                    " frames but the symbol only " +
                                    std::to_string(def.frameCount));
    }
}

// The references between symbols as numbers: each symbol of a library an index, and each child
// that names a symbol of the same library an edge (children naming symbols elsewhere are none).
struct SymbolGraph {
    struct Edge {
        uint32_t child;  // its place among the symbol's children
        uint32_t to;     // the symbol it names
    };
    std::vector<const SymbolDef*> defs;
    std::vector<uint32_t> firstEdge{0};  // the edges of defs[i] are [firstEdge[i], firstEdge[i+1])
    std::vector<Edge> edges;

    // Closes the edges of the next symbol, those added since the last one.
    void endSymbol() { firstEdge.push_back(static_cast<uint32_t>(edges.size())); }
};

// Finds a symbol that contains itself, which would build clips without end: the first back edge
// of a depth-first walk from each symbol of `order` in turn, children in their order.
std::optional<SceneError> firstCycle(const SymbolGraph& g, const std::vector<uint32_t>* order)
{
    const size_t n = g.defs.size();
    std::vector<uint8_t> state(n, 0);  // 1 on the current path, 2 done
    // The path walked so far, each step with the next edge to look at.
    struct Step {
        uint32_t def;
        uint32_t next;
    };
    std::vector<Step> path;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t start = order ? (*order)[k] : static_cast<uint32_t>(k);
        if (state[start] != 0) continue;
        state[start] = 1;
        path.push_back({start, g.firstEdge[start]});
        while (!path.empty()) {
            Step& step = path.back();
            if (step.next == g.firstEdge[step.def + 1]) {
                state[step.def] = 2;
                path.pop_back();
                continue;
            }
            const SymbolGraph::Edge e = g.edges[step.next++];
            if (state[e.to] == 1) {
                const SymbolDef* def = g.defs[step.def];
                return SceneError{def->file, def->name, indexField("children", e.child) + ".symbol",
                                  "symbol '" + g.defs[e.to]->name + "' contains itself"};
            }
            if (state[e.to] == 0) {
                state[e.to] = 1;
                path.push_back({e.to, g.firstEdge[e.to]});
            }
        }
    }
    return std::nullopt;
}

// The same for a graph whose symbols are in no particular order: which cycle is named depends
// on where the walk starts, so that is in name order, looked for only when there is one.
std::optional<SceneError> firstCycleByName(const SymbolGraph& g)
{
    if (!firstCycle(g, nullptr)) return std::nullopt;
    std::vector<uint32_t> order(g.defs.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&g](uint32_t a, uint32_t b) { return g.defs[a]->name < g.defs[b]->name; });
    return firstCycle(g, &order);
}

std::optional<SceneError> findCycle(const SymbolLibrary& lib)
{
    SymbolGraph g;
    g.defs.reserve(lib.symbols().size());
    g.firstEdge.reserve(lib.symbols().size() + 1);
    std::unordered_map<std::string_view, uint32_t> index;
    index.reserve(lib.symbols().size());
    for (const auto& [name, def] : lib.symbols()) {
        index.emplace(name, static_cast<uint32_t>(g.defs.size()));
        g.defs.push_back(def.get());
    }
    for (const SymbolDef* def : g.defs) {
        for (size_t i = 0; i < def->children.size(); ++i) {
            auto it = index.find(def->children[i].symbol);
            if (it != index.end()) g.edges.push_back({static_cast<uint32_t>(i), it->second});
        }
        g.endSymbol();
    }
    return firstCycleByName(g);
}

}  // namespace

std::string checkSvg(std::string_view svg, Rect& viewBox)
{
    try {
        return scanSvg(svg, &viewBox);
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string SceneError::describe() const
{
    std::string out = file;
    if (!symbol.empty()) out += ": symbol " + symbol;
    if (!field.empty()) out += ": field " + field;
    return out + ": " + message;
}

namespace {

// Builds the document from the parser's events in one pass and finds, on the way, the first key
// given twice in one object (the plain parser keeps the last one and says nothing): a set of keys
// per open object, so the pass stays linear in the file's size. A key repeated among the symbols
// names that symbol. A syntax error is thrown as the plain parser throws it.
class CheckedDom {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit CheckedDom(Json& doc) : m_dom(doc, true) {}

    std::string duplicate, symbol;

    bool null() { return m_dom.null(); }
    bool boolean(bool v) { return m_dom.boolean(v); }
    bool number_integer(number_integer_t v) { return m_dom.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return m_dom.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return m_dom.number_float(v, s); }
    bool string(string_t& v) { return m_dom.string(v); }
    bool binary(binary_t& v) { return m_dom.binary(v); }
    bool start_object(std::size_t n)
    {
        m_open.emplace_back();
        m_isObject.push_back(true);
        return m_dom.start_object(n);
    }
    bool end_object()
    {
        m_open.pop_back();
        m_isObject.pop_back();
        return m_dom.end_object();
    }
    bool start_array(std::size_t n)
    {
        m_isObject.push_back(false);
        return m_dom.start_array(n);
    }
    bool end_array()
    {
        m_isObject.pop_back();
        return m_dom.end_array();
    }
    bool key(string_t& k)
    {
        if (duplicate.empty() && !m_open.back().insert(k).second) {
            duplicate = k;
            // The top object, then "symbols": a key two containers deep is a symbol's name.
            if (m_isObject.size() == 2) symbol = k;
        }
        return m_dom.key(k);
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e)
    {
        return m_dom.parse_error(at, token, e);
    }

private:
    Dom m_dom;
    std::vector<std::unordered_set<std::string>> m_open;
    std::vector<bool> m_isObject;
};

}  // namespace

namespace {

// A key given twice in one object, and how many arrays and objects are open around it (its own
// object counted): two deep, in the top object's "symbols", it names a symbol.
struct Duplicate {
    std::string key;
    int depth = 0;
};

// The keys of one object met so far, to tell a key given twice: a look at each for the few keys
// of most objects, a hash set for more.
class KeysSeen {
public:
    explicit KeysSeen(size_t members)
    {
        if (members > kFew) m_many.reserve(members);
    }

    // Takes the next key; true when the object had it already.
    bool repeated(std::string_view key)
    {
        if (m_count < kFew) {
            for (size_t i = 0; i < m_count; ++i)
                if (m_few[i] == key) return true;
            m_few[m_count++] = key;
            return false;
        }
        if (m_many.empty()) m_many.insert(m_few, m_few + kFew);
        return !m_many.insert(key).second;
    }

private:
    static constexpr size_t kFew = 16;
    std::string_view m_few[kFew];
    size_t m_count = 0;
    std::unordered_set<std::string_view> m_many;
};

// The first key given twice in a value that sits `depth` arrays and objects deep (itself counted
// when it is one), walking it in the order of the text, each key before the value under it.
std::optional<Duplicate> firstDuplicate(dom::element v, int depth)
{
    if (v.is_array()) {
        for (dom::element item : dom::array(v.get_array().value_unsafe()))
            if (auto d = firstDuplicate(item, depth + 1)) return d;
    } else if (v.is_object()) {
        const dom::object obj(v.get_object().value_unsafe());
        KeysSeen seen(countOf(obj));
        for (const dom::key_value_pair member : obj) {
            if (seen.repeated(member.key)) return Duplicate{std::string(member.key), depth};
            if (auto d = firstDuplicate(member.value, depth + 1)) return d;
        }
    }
    return std::nullopt;
}

// Definitions made one at a time that stay where they are, in blocks that grow: the symbols of
// one file, owned together as they share their lifetime, in the order they were read.
class DefBlocks {
public:
    SymbolDef& add()
    {
        if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
            const size_t room =
                m_blocks.empty() ? 16 : std::min<size_t>(2 * m_blocks.back().capacity(), 256);
            m_blocks.emplace_back().reserve(room);
        }
        std::vector<SymbolDef>& block = m_blocks.back();
        SymbolDef& def = block.emplace_back();
#if defined(__GNUC__)
        // The definition after next is written soon: its memory can be on its way.
        if (block.size() + 2 <= block.capacity()) {
            const char* ahead = reinterpret_cast<const char*>(block.data() + block.size() + 1);
            for (size_t i = 0; i < sizeof(SymbolDef); i += 64) __builtin_prefetch(ahead + i, 1);
        }
#endif
        return def;
    }

private:
    std::vector<std::vector<SymbolDef>> m_blocks;
};

// After how many symbols a file's reader guesses how many it has, from how far into it they went.
constexpr size_t kSymbolsToGuessFrom = 256;

// Reads one scene file, {"symbols": {...}}, symbol by symbol in the order of its text: each
// symbol is made into its definition as it is met. What is wrong is told as the fault that comes
// first of these: a key given twice (the first in the text), the top object's own faults, an
// empty symbol name, a fault inside a symbol (of the first such symbol by name), a child naming
// a symbol none knows (of the first such symbol by name), a symbol that contains itself (looked
// for from each symbol in name order).
class SceneReader {
public:
    SceneReader(const std::string& fileName, const ArtChecker& checkArt,
                const std::function<bool(const std::string&)>& known)
        : m_fileName(fileName), m_parser(checkArt), m_known(known)
    {
    }

    // A file of the usual shape, whose top object holds "symbols" alone, is read one symbol at a
    // time: only the symbol at hand is a document of its own, so that what is read stays small
    // and in the cache however large the file. False where the text is not so, or is not JSON, or
    // has a key given twice: read() then tells what is wrong, and this reader is done with.
    bool readBySymbol(const simdjson::padded_string& text)
    {
        namespace od = simdjson::ondemand;
        od::parser outer;
        if (outer.allocate(text.size(), kMaxDepth)) return false;
        od::document doc;
        od::object top;
        if (outer.iterate(text).get(doc) || doc.get_object().get(top)) return false;
        bool symbols = false;
        for (auto member : top) {
            od::field field;
            std::string_view key;
            od::object all;
            if (std::move(member).get(field) || field.unescaped_key().get(key) ||
                key != "symbols" || symbols || field.value().get_object().get(all))
                return false;
            symbols = true;
            dom::parser inner;
            if (inner.allocate(4096, kMaxDepth - 2)) return false;
            for (auto symbol : all) {
                od::field f;
                od::object value;
                std::string_view name, raw;
                dom::element e;
                // The symbol's text lies inside the padded text, which is readable past it.
                if (std::move(symbol).get(f) || f.unescaped_key().get(name) ||
                    f.value().get_object().get(value) || value.raw_json().get(raw) ||
                    inner.parse(raw.data(), raw.size(), false).get(e) || !take(name, e))
                    return false;
                if (m_graph.defs.size() == kSymbolsToGuessFrom) {
                    // Room for as many symbols as the whole text holds at this rate.
                    const size_t at = static_cast<size_t>(raw.data() + raw.size() - text.data());
                    const size_t guess = kSymbolsToGuessFrom * (text.size() / at + 1);
                    m_lib.reserve(guess);
                    m_graph.defs.reserve(guess);
                    m_graph.firstEdge.reserve(guess + 1);
                    m_graph.edges.reserve(m_graph.edges.size() * (guess / kSymbolsToGuessFrom));
                }
            }
        }
        // Past the top object, nothing: the text ends there.
        return symbols && doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
    }

    // The library of a file read by readBySymbol(), or nullopt with the fault in err.
    std::optional<SymbolLibrary> result(SceneError& err)
    {
        if (m_emptyName) {
            err.message = "empty symbol name";
            return std::nullopt;
        }
        if (m_fault) {
            err.symbol = m_faultSymbol;
            err.field = m_fault->field;
            err.message = m_fault->message;
            return std::nullopt;
        }
        if (auto fault = link()) {
            err = *fault;
            return std::nullopt;
        }
        err = SceneError{};
        return std::move(m_lib);
    }

    // Any document, read whole: the library, or nullopt with the fault in err.
    std::optional<SymbolLibrary> read(dom::element root, SceneError& err)
    {
        if (!root.is_object()) {
            if (auto d = firstDuplicate(root, 1)) return duplicate(*d, err);
            err.message = std::string("expected an object, got ") + typeName(root);
            return std::nullopt;
        }
        const dom::object top(root.get_object().value_unsafe());
        KeysSeen seen(countOf(top));
        bool symbols = false;
        std::optional<std::string_view> unknown;
        for (const dom::key_value_pair member : top) {
            if (seen.repeated(member.key)) return duplicate({std::string(member.key), 1}, err);
            if (member.key == "symbols" && member.value.is_object()) {
                symbols = true;
                for (const dom::key_value_pair symbol :
                     dom::object(member.value.get_object().value_unsafe()))
                    if (!take(symbol.key, symbol.value)) return duplicate(*m_duplicate, err);
                continue;
            }
            if (member.key != "symbols" && (!unknown || member.key < *unknown))
                unknown = member.key;
            if (auto d = firstDuplicate(member.value, 2)) return duplicate(*d, err);
        }
        if (unknown) {
            err.field = std::string(*unknown);
            err.message = "unknown field";
            return std::nullopt;
        }
        if (!symbols) {
            err.field = "symbols";
            err.message = "expected an object of symbols";
            return std::nullopt;
        }
        return result(err);
    }

private:
    const std::string& m_fileName;
    SymbolParser m_parser;
    const std::function<bool(const std::string&)>& m_known;
    // The symbols of one file share one owner, as they share their lifetime.
    std::shared_ptr<DefBlocks> m_defs = std::make_shared<DefBlocks>();
    SymbolLibrary m_lib;
    // The references between the symbols read, and the children naming a symbol not yet read.
    SymbolGraph m_graph;
    struct Later {
        uint32_t from;   // the child's symbol
        uint32_t child;  // its place among the children
    };
    std::vector<Later> m_later;
    std::optional<Duplicate> m_duplicate;
    bool m_emptyName = false;
    std::optional<Fault> m_fault;
    std::string m_faultSymbol;

    static std::nullopt_t duplicate(const Duplicate& d, SceneError& err)
    {
        if (d.depth == 2) err.symbol = d.key;
        err.message = "key \"" + d.key + "\" given twice";
        return std::nullopt;
    }

    // Takes the next symbol of "symbols"; false, with m_duplicate, at a key given twice.
    bool take(std::string_view name, dom::element value)
    {
        // The name goes into the library once its symbol is read: its slot can be on its way.
        m_lib.prefetch(name);
        SymbolDef& def = m_defs->add();
        def.name = std::string(name);
        def.file = m_fileName;
        // A symbol read without a fault had each of its objects read, none with a key twice;
        // any other (one without a name is not read) is walked for a key given twice.
        std::optional<Fault> fault;
        if (!def.name.empty()) {
            try {
                m_parser.parse(value, def);
            } catch (Fault& f) {
                fault = std::move(f);
            }
        }
        if (!m_lib.insert(std::shared_ptr<const SymbolDef>(m_defs, &def))) {
            m_duplicate = Duplicate{def.name, 2};
            return false;
        }
        if ((fault || def.name.empty()) && (m_duplicate = firstDuplicate(value, 3))) return false;
        if (def.name.empty()) {
            m_emptyName = true;
        } else if (fault && (!m_fault || def.name < m_faultSymbol)) {
            m_fault = std::move(fault);
            m_faultSymbol = def.name;
        }
        // Children are looked up as their symbol is read, while it is at hand; a name the file
        // defines further on is looked up at the end.
        const auto at = static_cast<uint32_t>(m_graph.defs.size());
        m_graph.defs.push_back(&def);
        for (size_t i = 0; i < def.children.size(); ++i) {
            const size_t to = m_lib.placeOf(def.children[i].symbol);
            if (to == std::string_view::npos)
                m_later.push_back({at, static_cast<uint32_t>(i)});
            else
                m_graph.edges.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(to)});
        }
        m_graph.endSymbol();
        return true;
    }

    // The children named before their symbol, each now an edge or a name that must be known
    // elsewhere; then a symbol that contains itself.
    std::optional<SceneError> link()
    {
        std::optional<SceneError> unknown;
        bool laterInFile = false;
        for (const Later& l : m_later) {
            const SymbolDef& def = *m_graph.defs[l.from];
            const std::string& child = def.children[l.child].symbol;
            // Of a symbol's children, the first unknown one is told.
            if (m_lib.contains(child))
                laterInFile = true;
            else if ((!unknown || def.name < unknown->symbol) && !(m_known && m_known(child)))
                unknown =
                    SceneError{m_fileName, def.name, indexField("children", l.child) + ".symbol",
                               "unknown symbol '" + child + "'"};
        }
        if (unknown) return unknown;
        // Which cycle is named hangs on the order of each symbol's edges, that of its children:
        // with edges found at the end, the graph is made again in that order.
        if (laterInFile) {
            SymbolGraph all;
            all.defs = m_graph.defs;
            all.firstEdge.reserve(all.defs.size() + 1);
            for (const SymbolDef* def : all.defs) {
                for (size_t i = 0; i < def->children.size(); ++i) {
                    const size_t to = m_lib.placeOf(def->children[i].symbol);
                    if (to != std::string_view::npos)
                        all.edges.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(to)});
                }
                all.endSymbol();
            }
            m_graph = std::move(all);
        }
        return firstCycleByName(m_graph);
    }
};

// Reads a text into the parser's document, at most kMaxDepth arrays and objects deep; an error
// where it is not JSON as the reader takes it.
simdjson::error_code readJson(dom::parser& parser, const simdjson::padded_string& text,
                              dom::element& root)
{
    if (const auto e = parser.allocate(std::max<size_t>(text.size(), 1), kMaxDepth)) return e;
    return parser.parse(text).get(root);
}

}  // namespace

std::optional<SymbolLibrary> parseSceneFile(std::string_view text, const std::string& fileName,
                                            SceneError& err, const AssetReader& readAsset,
                                            const std::function<bool(const std::string&)>& known)
{
    const ArtChecker checkArt = [&readAsset](const std::string& path) {
        ArtCheck check;
        if (const auto svg = readAsset ? readAsset(path) : std::nullopt) {
            check.read = true;
            check.fault = scanSvg(*svg, &check.viewBox);
        }
        return check;
    };
    return parseSceneFile(text, fileName, err, checkArt, known);
}

std::optional<SymbolLibrary> parseSceneFile(std::string_view text, const std::string& fileName,
                                            SceneError& err, const ArtChecker& checkArt,
                                            const std::function<bool(const std::string&)>& known)
{
    err = SceneError{fileName, {}, {}, {}};
    try {
        const simdjson::padded_string padded(text);
        if (SceneReader reader(fileName, checkArt, known); reader.readBySymbol(padded))
            return reader.result(err);
        dom::parser parser;
        dom::element root;
        if (!readJson(parser, padded, root))
            return SceneReader(fileName, checkArt, known).read(root, err);
        // Nesting is refused before anything else the text may have wrong, wherever it is.
        if (nestsTooDeep(text)) {
            err.message = "nested too deeply";
            return std::nullopt;
        }
        // What the reader does not take goes through the full library, which says what is wrong
        // with the text, or reads what the reader leaves to it (a byte order mark, an integer
        // past 64 bits, which it takes as a double); its document, written out plainly, is then
        // read as any other. A key given twice would silently drop one of them: found while the
        // document is built.
        Json doc;
        CheckedDom checked(doc);
        Json::sax_parse(text.begin(), text.end(), &checked);
        if (!checked.duplicate.empty()) {
            err.symbol = checked.symbol;
            err.message = "key \"" + checked.duplicate + "\" given twice";
            return std::nullopt;
        }
        const simdjson::padded_string plain(doc.dump());
        if (const auto e = readJson(parser, plain, root))
            err.message = std::string("cannot read the document: ") + simdjson::error_message(e);
        else
            return SceneReader(fileName, checkArt, known).read(root, err);
    } catch (const Json::parse_error& e) {
        err.symbol.clear();
        err.message = std::string("not valid JSON: ") + e.what();
    } catch (const std::exception& e) {
        err.message = e.what();
    }
    return std::nullopt;
}

namespace {

// Symbol name to the file that defines it. The names are those of the libraries taken and the
// files' names the caller's, which all stay in place while a set is made.
using DefinedIn = std::unordered_map<std::string_view, std::string_view>;

std::vector<const std::string*> sortedNames(const SymbolLibrary& lib)
{
    std::vector<const std::string*> names;
    names.reserve(lib.symbols().size());
    for (const auto& [name, def] : lib.symbols()) names.push_back(&name);
    std::sort(names.begin(), names.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    return names;
}

// Takes one parsed file into the set unless it defines a symbol a file before it has (the first
// such symbol by name is said).
void admit(SceneSet& set, std::vector<std::pair<std::string, SymbolLibrary>>& good,
           DefinedIn& definedIn, const std::string& name, SymbolLibrary&& lib)
{
    const bool clashes = std::any_of(lib.symbols().begin(), lib.symbols().end(),
                                     [&](const auto& s) { return definedIn.count(s.first) > 0; });
    if (clashes) {
        for (const std::string* symbol : sortedNames(lib)) {
            auto it = definedIn.find(*symbol);
            if (it == definedIn.end()) continue;
            set.errors.push_back(
                {name, *symbol, {}, "symbol already defined in " + std::string(it->second)});
            return;
        }
    }
    good.emplace_back(name, std::move(lib));
    for (const auto& [symbol, def] : good.back().second.symbols()) definedIn.emplace(symbol, name);
}

// The first child, in name order of its symbol, that names a symbol `all` lacks.
std::optional<SceneError> firstUnknown(const std::string& file, const SymbolLibrary& lib,
                                       const SymbolLibrary& all)
{
    const auto known = [&all](const SymbolDef& def) {
        return std::all_of(def.children.begin(), def.children.end(),
                           [&all](const Placement& p) { return all.contains(p.symbol); });
    };
    if (std::all_of(lib.symbols().begin(), lib.symbols().end(),
                    [&](const auto& s) { return known(*s.second); }))
        return std::nullopt;
    for (const std::string* symbol : sortedNames(lib)) {
        const SymbolDef& def = *lib.find(*symbol);
        for (size_t i = 0; i < def.children.size(); ++i)
            if (!all.contains(def.children[i].symbol))
                return SceneError{file, *symbol, indexField("children", i) + ".symbol",
                                  "unknown symbol '" + def.children[i].symbol + "'"};
    }
    return std::nullopt;
}

// The references between the files taken: leaving one file out can break another, so repeat.
void resolve(SceneSet& set, std::vector<std::pair<std::string, SymbolLibrary>>& good)
{
    for (;;) {
        SymbolLibrary all;
        for (const auto& [name, lib] : good) all.merge(lib);
        std::optional<SceneError> fault;
        for (const auto& [name, lib] : good)
            if ((fault = firstUnknown(name, lib, all))) break;
        if (!fault) fault = findCycle(all);
        if (!fault) {
            set.library = std::move(all);
            break;
        }
        set.errors.push_back(*fault);
        std::erase_if(good, [&](const auto& g) { return g.first == fault->file; });
    }
    for (const auto& [name, lib] : good) set.loaded.push_back(name);
}

}  // namespace

SceneSet loadSceneSet(const std::vector<std::pair<std::string, std::string>>& files,
                      const AssetReader& readAsset)
{
    SceneSet set;
    std::vector<const std::pair<std::string, std::string>*> sorted;
    for (const auto& f : files) sorted.push_back(&f);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });

    // First each file on its own, taking references outside it on trust for now.
    std::vector<std::pair<std::string, SymbolLibrary>> good;
    DefinedIn definedIn;
    for (const auto* file : sorted) {
        const auto& [name, text] = *file;
        SceneError err;
        auto lib =
            parseSceneFile(text, name, err, readAsset, [](const std::string&) { return true; });
        if (!lib) {
            set.errors.push_back(err);
            continue;
        }
        admit(set, good, definedIn, name, std::move(*lib));
    }
    resolve(set, good);
    return set;
}

SceneSet linkSceneFiles(std::vector<std::pair<std::string, SymbolLibrary>> files)
{
    SceneSet set;
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, SymbolLibrary>> good;
    DefinedIn definedIn;
    for (auto& [name, lib] : files) admit(set, good, definedIn, name, std::move(lib));
    resolve(set, good);
    return set;
}

}  // namespace rt
