#include "runtime/scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "json_view.h"
#include "svg_check.h"

namespace rt {

namespace {

using Json = nlohmann::json;

constexpr int kMaxFrames = 100000;
// Scene files are shallow; a deeper one is garbage, refused before it costs a deep recursion.
constexpr int kMaxDepth = 64;

// A fault inside one symbol, caught at the entry points and turned into a SceneError.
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

bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    return !json::forEachOutsideStrings(text, [&depth](char c) {
        if (c == '[' || c == '{') return ++depth <= kMaxDepth;
        if (c == ']' || c == '}') --depth;
        return true;
    });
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

// --- Symbols -----------------------------------------------------------------------------------

// Reads symbols from a document of the full JSON library or of the fast reader, which offer the
// same accessors; each object's members come in key order from both, so the first fault found
// is the same.
template <class Json>
class SymbolParser {
public:
    SymbolParser(const ArtChecker& checkArt) : m_checkArt(checkArt) {}

    // Reads one symbol into a fresh def.
    void parse(const std::string& name, const Json& v, SymbolDef& def)
    {
        def.name = name;
        const Field top;
        const Json& obj = object(v, top);
        const Members<kSymbolKeys> m(obj, top);
        if (auto* f = m["frames"]) def.frameCount = integer(*f, "frames", 1, kMaxFrames);
        if (auto* l = m["labels"]) parseLabels(*l, def);
        if (auto* s = m["stops"]) {
            const Field field("stops");
            const Json& arr = array(*s, field);
            def.stops.reserve(arr.size());
            for (size_t i = 0; i < arr.size(); ++i)
                def.stops.push_back(integer(arr[i], Field(field, i), 1, def.frameCount));
        }
        if (auto* c = m["children"]) {
            const Field field("children");
            const Json& arr = array(*c, field);
            def.children.reserve(arr.size());
            for (size_t i = 0; i < arr.size(); ++i)
                def.children.push_back(parsePlacement(arr[i], Field(field, i), def.frameCount));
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

private:
    const ArtChecker& m_checkArt;
    // Each art file is asked for once per scene file, however many symbols draw it.
    std::map<std::string, ArtCheck, std::less<>> m_art;

    // The members of an object under the keys a reading allows, found in one pass over the
    // object: the first other key, in key order, is a fault. A member is asked for by its key,
    // which the compiler turns into its place among the allowed ones (and refuses any other).
    template <const auto& Keys>
    class Members {
    public:
        struct Key {
            consteval Key(const char* key) : index(indexOf(key)) {}
            size_t index;
        };

        Members(const Json& obj, const Field& base)
        {
            for (auto it = obj.begin(); it != obj.end(); ++it) {
                const std::string_view key = it.key();
                size_t i = 0;
                while (i < kCount && !json::sameKey(key, Keys[i])) ++i;
                if (i == kCount) fail(Field(base, key), "unknown field");
                m_found[i] = &*it;
            }
        }

        // The member under an allowed key, or null when the object has none.
        const Json* operator[](Key key) const { return m_found[key.index]; }

    private:
        static constexpr size_t kCount = std::size(Keys);

        static consteval size_t indexOf(std::string_view key)
        {
            for (size_t i = 0; i < kCount; ++i)
                if (Keys[i] == key) return i;
            throw "not an allowed key";
        }

        const Json* m_found[kCount] = {};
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

    static const Json& object(const Json& v, const Field& field)
    {
        if (!v.is_object()) fail(field, std::string("expected an object, got ") + v.type_name());
        return v;
    }

    static const Json& array(const Json& v, const Field& field)
    {
        if (!v.is_array()) fail(field, std::string("expected an array, got ") + v.type_name());
        return v;
    }

    static double number(const Json& v, const Field& field)
    {
        if (!v.is_number()) fail(field, std::string("expected a number, got ") + v.type_name());
        const double d = v.template get<double>();
        if (!std::isfinite(d)) fail(field, "number out of range");
        return d;
    }

    static double numberIn(const Json& v, const Field& field, double lo, double hi)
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

    static int integer(const Json& v, const Field& field, int lo, int hi)
    {
        if (!v.is_number_integer())
            fail(field, std::string("expected an integer, got ") + v.type_name());
        const bool negative = v.is_number_unsigned() ? false : v.template get<int64_t>() < 0;
        const int64_t i =
            negative
                ? v.template get<int64_t>()
                : static_cast<int64_t>(std::min<uint64_t>(v.template get<uint64_t>(), INT64_MAX));
        if (i < lo || i > hi)
            fail(field, std::to_string(i) + " is out of range " + std::to_string(lo) + ".." +
                            std::to_string(hi));
        return static_cast<int>(i);
    }

    static std::string string(const Json& v, const Field& field)
    {
        if (!v.is_string()) fail(field, std::string("expected a string, got ") + v.type_name());
        return v.template get<std::string>();
    }

    static bool boolean(const Json& v, const Field& field)
    {
        if (!v.is_boolean()) fail(field, std::string("expected a boolean, got ") + v.type_name());
        return v.template get<bool>();
    }

    static uint32_t colour(const Json& v, const Field& field)
    {
        const std::string s = string(v, field);
        if (s.size() != 7 || s[0] != '#' || !std::all_of(s.begin() + 1, s.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            }))
            fail(field, "expected a colour \"#rrggbb\", got \"" + s + "\"");
        return static_cast<uint32_t>(std::strtoul(s.c_str() + 1, nullptr, 16));
    }

    // `count` numbers (at most 4) into `out`.
    static void numbers(const Json& v, const Field& field, size_t count, double* out)
    {
        const Json& arr = array(v, field);
        if (arr.size() != count)
            fail(field, "expected " + std::to_string(count) + " numbers, got " +
                            std::to_string(arr.size()));
        for (size_t i = 0; i < count; ++i) out[i] = number(arr[i], Field(field, i));
    }

    static Rect box(const Json& v, const Field& field)
    {
        double n[4];
        numbers(v, field, 4, n);
        if (n[2] <= 0 || n[3] <= 0) fail(field, "width and height must be positive");
        return {n[0], n[1], n[2], n[3]};
    }

    static void parseLabels(const Json& v, SymbolDef& def)
    {
        const Field labels("labels");
        const Json& obj = object(v, labels);
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const std::string_view key = it.key();
            const Field field(labels, key);
            if (key.empty()) fail(field, "empty label");
            const int frame = integer(it.value(), field, 1, def.frameCount);
            if (!def.labels.emplace(frame, std::string(key)).second)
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

    static Placement parsePlacement(const Json& v, const Field& base, int parentFrames)
    {
        const Json& obj = object(v, base);
        const Members<kPlacementKeys> m(obj, base);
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
            const Json& range = array(*f, field);
            if (range.size() != 2) fail(field, "expected [first, last]");
            p.firstFrame = integer(range[0], Field(field, size_t{0}), 1, parentFrames);
            p.lastFrame = integer(range[1], Field(field, size_t{1}), 1, parentFrames);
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
        const Json& arr = array(*keys, keysField);
        if (arr.empty()) fail(keysField, "no keyframes");
        p.keyframes.reserve(arr.size() + 1);
        for (size_t i = 0; i < arr.size(); ++i) {
            const Field field(keysField, i);
            const Json& key = object(arr[i], field);
            const Members<kKeyframeKeys> km(key, field);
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

    static Graphics parseShape(const Json& v, const Field& base)
    {
        Graphics g;
        const Json& arr = array(v, base);
        for (size_t i = 0; i < arr.size(); ++i) {
            const Field field(base, i);
            const Json& obj = object(arr[i], field);
            const Members<kPrimitiveKeys> m(obj, field);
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
                const Json& pts = array(*p, pf);
                if (pts.size() < 3) fail(pf, "a polygon needs at least 3 points");
                prim.kind = ShapePrimitive::Kind::Polygon;
                prim.points.reserve(pts.size());
                for (size_t j = 0; j < pts.size(); ++j) {
                    double xy[2];
                    numbers(pts[j], Field(pf, j), 2, xy);
                    prim.points.push_back({xy[0], xy[1]});
                }
                ++kinds;
            }
            if (kinds != 1) fail(field, "expected exactly one of rect, ellipse, circle, polygon");
            if (auto* c = m["color"]) prim.color = colour(*c, Field(field, "color"));
            if (auto* o = m["opacity"])
                prim.opacity = numberIn(*o, Field(field, "opacity"), 0, 1);
            g.add(std::move(prim));
        }
        return g;
    }

    void parseArt(const Json& v, Art& art)
    {
        const Json& obj = object(v, "art");
        const Members<kArtKeys> m(obj, "art");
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

    static TextArt parseText(const Json& v)
    {
        const Json& obj = object(v, "text");
        const Members<kTextKeys> m(obj, "text");
        TextArt t;
        auto* frames = m["frames"];
        if (!frames) fail("text.frames", "missing");
        const Field framesField("text.frames");
        const Json& arr = array(*frames, framesField);
        if (arr.empty()) fail(framesField, "no text");
        for (size_t i = 0; i < arr.size(); ++i)
            t.frames.push_back(string(arr[i], Field(framesField, i)));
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
        if (auto* l = m["lineHeight"])
            t.lineHeight = numberIn(*l, "text.lineHeight", 0.5, 5);
        return t;
    }
};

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

// The symbols of a document read whole, or nullopt with the fault in err (a fault inside a
// symbol is thrown). textOrder, where the reader gives one (see json::Document::textOrder), is
// the order of the text to read the symbols in; empty, they are read in name order.
template <class Json>
std::optional<SymbolLibrary> buildLibrary(const Json& doc, const std::string& fileName,
                                          SceneError& err, const ArtChecker& checkArt,
                                          const std::function<bool(const std::string&)>& known,
                                          std::vector<uint32_t> textOrder = {})
{
    if (!doc.is_object()) {
        err.message = std::string("expected an object, got ") + doc.type_name();
        return std::nullopt;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "symbols") {
            err.field = std::string(it.key());
            err.message = "unknown field";
            return std::nullopt;
        }
    }
    auto symbols = doc.find("symbols");
    if (symbols == doc.end() || !(*symbols).is_object()) {
        err.field = "symbols";
        err.message = "expected an object of symbols";
        return std::nullopt;
    }
    const Json& all = *symbols;
    // The symbols in name order, and the order they are read in: that of the text, which walks
    // through what was made of it rather than jump about it, or else name order.
    std::vector<decltype(all.begin())> byName;
    byName.reserve(all.size());
    for (auto it = all.begin(); it != all.end(); ++it) byName.push_back(it);
    if (textOrder.size() != byName.size()) {
        textOrder.resize(byName.size());
        for (uint32_t r = 0; r < textOrder.size(); ++r) textOrder[r] = r;
    }
    // The symbols of one file share one allocation, as they share their lifetime; they sit in
    // the order they are read in. Their names are the object's keys, known before any is read:
    // the library is made of them first, so that each symbol's children are looked up as soon
    // as it is read, while they are at hand (a second walk over tens of thousands of symbols
    // would find none of them in the cache).
    auto defs = std::make_shared<std::vector<SymbolDef>>();
    defs->reserve(byName.size());
    SymbolLibrary lib;
    lib.reserve(byName.size());
    for (const uint32_t r : textOrder) {
        const std::string_view name = byName[r].key();
        if (name.empty()) {
            err.message = "empty symbol name";
            return std::nullopt;
        }
        SymbolDef& def = defs->emplace_back();
        def.name = std::string(name);
        lib.add(std::shared_ptr<const SymbolDef>(defs, &def));
    }
    // Each child is looked up once: a name outside the file must be known, one inside it is an
    // edge for the cycle check. What is wrong is told as reading them in name order would find
    // it first: a fault inside a symbol before a name none knows, the first symbol's by name.
    SymbolParser<Json> parser(checkArt);
    SymbolGraph g;
    g.defs.reserve(defs->size());
    g.firstEdge.reserve(defs->size() + 1);
    std::optional<SceneError> unknown;
    uint32_t unknownRank = 0;
    for (size_t k = 0; k < defs->size(); ++k) {
        SymbolDef& def = (*defs)[k];
        err.symbol = def.name;
        try {
            parser.parse(err.symbol, byName[textOrder[k]].value(), def);
        } catch (...) {
            // What is wrong is told of the first symbol by name that has a fault: read again in
            // that order, one of them throws (this one at the latest).
            for (const auto& it : byName) {
                SymbolDef scratch;
                err.symbol = std::string(it.key());
                parser.parse(err.symbol, it.value(), scratch);
            }
            throw;
        }
        def.file = fileName;
        g.defs.push_back(&def);
        bool told = false;
        for (size_t i = 0; i < def.children.size(); ++i) {
            const std::string& child = def.children[i].symbol;
            if (const SymbolDef* to = lib.find(child)) {
                g.edges.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(to - defs->data())});
            } else if (!told && (!unknown || textOrder[k] < unknownRank) &&
                       !(known && known(child))) {
                told = true;
                unknownRank = textOrder[k];
                unknown = SceneError{fileName, def.name, indexField("children", i) + ".symbol",
                                     "unknown symbol '" + child + "'"};
            }
        }
        g.endSymbol();
    }
    err.symbol.clear();
    if (unknown) {
        err = *unknown;
        return std::nullopt;
    }
    // A cycle is looked for from each symbol in name order.
    std::vector<uint32_t> byNameAt(textOrder.size());
    for (uint32_t k = 0; k < textOrder.size(); ++k) byNameAt[textOrder[k]] = k;
    if (auto cycle = firstCycle(g, &byNameAt)) {
        err = *cycle;
        return std::nullopt;
    }
    err = SceneError{};
    return lib;
}

// Definitions made one at a time that stay where they are, in blocks that grow: the symbols of
// one file, owned together as they share their lifetime.
class DefBlocks {
public:
    SymbolDef& add()
    {
        if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
            const size_t room = m_blocks.empty() ? 16 : std::min<size_t>(2 * m_blocks.back().capacity(), 256);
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

// A file as the book writes them, {"symbols": {...}}, read symbol by symbol: each symbol's value
// is read, made into its definition and dropped before the next, so that what is read stays
// small and at hand however large the file. Children are looked up as their symbol is read; a
// name the file defines further on is looked up at the end. Anything else (another shape of
// file, a fault, a name none knows, a cycle) gives nullopt: the whole file is then read as one
// document, which tells the first fault as a reading in name order finds it.
std::optional<SymbolLibrary> readSymbolBySymbol(std::string_view text, const std::string& fileName,
                                                const ArtChecker& checkArt,
                                                const std::function<bool(const std::string&)>& known)
{
    json::Document doc;
    doc.start(text, kMaxDepth);
    std::string_view key;
    if (!doc.token('{') || !doc.key(key) || key != "symbols" || !doc.token(':') || !doc.token('{'))
        return std::nullopt;
    auto defs = std::make_shared<DefBlocks>();
    SymbolLibrary lib;
    SymbolParser<json::Value> parser(checkArt);
    SymbolGraph g;
    // Children naming a symbol not yet read, and the place of that symbol once all are read.
    struct Later {
        uint32_t from;   // the child's symbol
        uint32_t child;  // its place among the children
        size_t to = std::string_view::npos;
    };
    std::vector<Later> later;
    // An edge to the symbol itself or one after it: without one, there is no cycle.
    bool forward = false;
    // A symbol is read unless the symbols end, and another after each comma.
    try {
        for (bool more = !doc.token('}'); more; more = doc.token(',')) {
            if (!doc.key(key) || key.empty()) return std::nullopt;
            // The name goes into the library once its symbol is read: its slot can be on its way.
            lib.prefetch(key);
            if (!doc.token(':') || !doc.next(2) || doc.hasDuplicate()) return std::nullopt;
            SymbolDef& def = defs->add();
            def.name = std::string(key);
            parser.parse(def.name, doc.root(), def);
            def.file = fileName;
            const auto at = static_cast<uint32_t>(g.defs.size());
            g.defs.push_back(&def);
            if (!lib.insert(std::shared_ptr<const SymbolDef>(defs, &def))) return std::nullopt;
            for (size_t i = 0; i < def.children.size(); ++i) {
                const size_t to = lib.placeOf(def.children[i].symbol);
                if (to == std::string_view::npos) {
                    later.push_back({at, static_cast<uint32_t>(i)});
                } else {
                    forward = forward || to == at;
                    g.edges.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(to)});
                }
            }
            g.endSymbol();
            if (g.defs.size() == kSymbolsToGuessFrom && doc.offset() < text.size()) {
                // Room for as many symbols as the whole text holds at this rate, so that the
                // library and the graph seldom grow.
                const size_t guess = kSymbolsToGuessFrom * (text.size() / doc.offset() + 1);
                lib.reserve(guess);
                g.defs.reserve(guess);
                g.firstEdge.reserve(guess + 1);
                g.edges.reserve(g.edges.size() * (guess / kSymbolsToGuessFrom));
            }
        }
    } catch (const Fault&) {
        return std::nullopt;
    }
    // The symbols' closing brace (read already when there were none), then the top object's,
    // which ends the text.
    if (!g.defs.empty() && !doc.token('}')) return std::nullopt;
    if (!doc.token('}') || !doc.atEnd()) return std::nullopt;
    // The children named before their symbol: each is now an edge, or must be known elsewhere.
    bool laterInFile = false;
    for (Later& l : later) {
        const std::string& name = g.defs[l.from]->children[l.child].symbol;
        l.to = lib.placeOf(name);
        if (l.to != std::string_view::npos)
            laterInFile = true;
        else if (!(known && known(name)))
            return std::nullopt;
    }
    if (laterInFile) {
        // Those edges go in with their symbols' others (their order among them tells only which
        // cycle the whole reading names).
        SymbolGraph all;
        all.defs = g.defs;
        all.edges.reserve(g.edges.size() + later.size());
        size_t next = 0;
        for (uint32_t d = 0; d < g.defs.size(); ++d) {
            all.edges.insert(all.edges.end(), g.edges.begin() + g.firstEdge[d],
                             g.edges.begin() + g.firstEdge[d + 1]);
            for (; next < later.size() && later[next].from == d; ++next)
                if (later[next].to != std::string_view::npos)
                    all.edges.push_back({later[next].child, static_cast<uint32_t>(later[next].to)});
            all.endSymbol();
        }
        g = std::move(all);
        forward = true;
    }
    if (forward && firstCycle(g, nullptr)) return std::nullopt;
    return lib;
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
        if (auto lib = readSymbolBySymbol(text, fileName, checkArt, known)) {
            err = SceneError{};
            return lib;
        }
        {
            json::Document fast;
            if (fast.parse(text, kMaxDepth)) {
                if (fast.hasDuplicate()) {
                    // The top object, then "symbols": a key two containers deep names a symbol.
                    if (fast.duplicateDepth() == 2) err.symbol = fast.duplicate();
                    err.message = "key \"" + fast.duplicate() + "\" given twice";
                    return std::nullopt;
                }
                const json::Value& root = fast.root();
                std::vector<uint32_t> order;
                if (root.is_object())
                    if (auto all = root.find("symbols"); all != root.end())
                        order = fast.textOrder(*all);
                return buildLibrary(root, fileName, err, checkArt, known, std::move(order));
            }
            // Nesting is refused before anything else the text may have wrong, wherever it is.
            if (fast.tooDeep() || nestsTooDeep(text)) {
                err.message = "nested too deeply";
                return std::nullopt;
            }
        }
        // What the fast reader does not take goes through the full library, which reads the
        // rest of valid JSON and says what is wrong with the others.
        // A key given twice would silently drop one of them: found while the document is built.
        Json doc;
        CheckedDom checked(doc);
        Json::sax_parse(text.begin(), text.end(), &checked);
        if (!checked.duplicate.empty()) {
            err.symbol = checked.symbol;
            err.message = "key \"" + checked.duplicate + "\" given twice";
            return std::nullopt;
        }
        return buildLibrary(doc, fileName, err, checkArt, known);
    } catch (const Fault& f) {
        err.field = f.field;
        err.message = f.message;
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
