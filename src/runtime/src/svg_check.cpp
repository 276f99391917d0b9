/*
 * Scans SVG text once, from front to back, and reports the first reason to refuse it as a message;
 * an empty string means the drawing was accepted. scanSvg walks the markup piece by piece with a
 * single cursor and a stack of open element names, passing text and attribute values to checkUrls,
 * and the root's dimensions to parseViewBox or parseLength. Shape and outline totals run across
 * the whole document and stop the scan once a bound is passed. checkSvg wraps the same scan for
 * callers that need only the verdict.
 */
#include "svg_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/scene_file.h"

namespace rt {

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=';
}

// A reference inside the document ("#id") is fine; anything else would reach outside the asset.
bool isLocalRef(std::string_view v)
{
    // Skips blanks and quotes so that url( '#a' ) is judged by its '#'. An empty or all-blank
    // reference has no '#' and counts as not local.
    size_t i = 0;
    while (i < v.size() && (isSpace(v[i]) || v[i] == '\'' || v[i] == '"')) ++i;
    return i < v.size() && v[i] == '#';
}

std::string checkUrls(std::string_view text)
{
    // Lowering keeps the length, so a position found in the copy is also valid in the original
    // text.
    const std::string low = lower(text);
    if (low.find("@import") != std::string::npos) return "style imports are not allowed";
    for (size_t p = low.find("url("); p != std::string::npos; p = low.find("url(", p + 4))
        if (!isLocalRef(text.substr(p + 4))) return "external url() reference";
    return {};
}

// Parses a length such as "1024" or "1024px"; 0 when it is not a plain positive length.
double parseLength(const std::string& v)
{
    const char* begin = v.c_str();
    char* end = nullptr;
    const double d = std::strtod(begin, &end);
    // Besides text with no number, this rejects the infinities and NaN that strtod accepts.
    if (end == begin || !std::isfinite(d) || d <= 0) return 0;
    std::string unit(end);
    while (!unit.empty() && isSpace(unit.back())) unit.pop_back();
    // "1024px" leaves "px" and gives 1024; "100%" leaves "%" and gives 0, because a relative size
    // says nothing definite without a container.
    return unit.empty() || unit == "px" ? d : 0;
}

// Reads four numbers separated by blanks or commas: "0 0 1024 768" and "0,0,1024,768" both give
// {0, 0, 1024, 768}. The origin may be negative.
std::optional<Rect> parseViewBox(const std::string& v)
{
    double n[4];
    const char* p = v.c_str();
    for (double& x : n) {
        while (*p && (isSpace(*p) || *p == ',')) ++p;
        char* end = nullptr;
        x = std::strtod(p, &end);
        if (end == p || !std::isfinite(x)) return std::nullopt;
        p = end;
    }
    while (*p && isSpace(*p)) ++p;
    // A fifth number or a trailing unit leaves text behind and fails, as does a zero or negative
    // width or height.
    if (*p || n[2] <= 0 || n[3] <= 0) return std::nullopt;
    return Rect{n[0], n[1], n[2], n[3]};
}

// Rasterising costs about 70 us a stroked shape at 1024 x 768 (5,000 shapes took 370 ms,
// 50,000 took 3.5 s): past these bounds a drawing would stall the frame loop it is drawn on. The
// book's busiest drawing has 158 shapes and 31 KB of outlines.
constexpr size_t kMaxShapes = kMostArtShapes;
// 524,288 bytes, summed over the whole document rather than per shape.
constexpr size_t kMaxOutlineBytes = 512 * 1024;

bool isShape(const std::string& name)
{
    static const char* const kShapes[] = {"path",     "rect",    "circle", "ellipse",
                                          "line",     "polyline", "polygon", "text"};
    for (const char* k : kShapes)
        if (name == k) return true;
    return false;
}

}  // namespace

// The caller must pass a valid size pointer. It is written as soon as the root's opening tag has
// been read, so it may already be set when a later error is returned; use it only if the result is
// empty.
std::string scanSvg(std::string_view s, Rect* size)
{
    const size_t n = s.size();
    // How much there is to draw: shapes, and the bytes of their outlines.
    size_t shapes = 0, outline = 0;
    size_t i = 0;
    // A leading UTF-8 byte order mark is skipped; otherwise it would be refused as text outside
    // the root.
    if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    std::vector<std::string> open;
    // The stack is empty both before and after the root, so these two flags tell those states
    // apart.
    bool rootSeen = false, rootClosed = false;
    // Moves the cursor just beyond the terminator, or leaves it alone and returns false when there
    // is none.
    auto skipPast = [&](std::string_view end) -> bool {
        const size_t p = s.find(end, i);
        if (p == std::string_view::npos) return false;
        i = p + end.size();
        return true;
    };
    while (i < n) {
        if (s[i] != '<') {
            // With no further '<', find returns npos and min clamps it to the end of the input.
            const size_t next = std::min(s.find('<', i), n);
            const std::string_view chunk = s.substr(i, next - i);
            if (open.empty() &&
                !std::all_of(chunk.begin(), chunk.end(), [](char c) { return isSpace(c); }))
                return "text outside the root element";
            // Text is checked as well as attributes because the contents of a style element arrive
            // here.
            if (auto e = checkUrls(chunk); !e.empty()) return e;
            i = next;
            continue;
        }
        const std::string_view rest = s.substr(i);
        // The comment and CDATA prefixes must be tested before the plain "<!", which they also
        // begin with.
        if (rest.starts_with("<?")) {
            if (!skipPast("?>")) return "unterminated processing instruction";
        } else if (rest.starts_with("<!--")) {
            // Stepping over the opener first keeps "<!-->" from being closed by its own dashes.
            i += 4;
            if (!skipPast("-->")) return "unterminated comment";
        } else if (rest.starts_with("<![CDATA[")) {
            if (open.empty()) return "character data outside the root element";
            const size_t start = i + 9;
            if (!skipPast("]]>")) return "unterminated character data";
            if (auto e = checkUrls(s.substr(start, i - start)); !e.empty()) return e;
        } else if (rest.starts_with("<!")) {
            const size_t start = i;
            if (rootSeen) return "declaration inside the document";
            if (!skipPast(">")) return "unterminated declaration";
            // The skip stops at the first '>', which may lie inside the subset, but the subset's
            // '[' comes before it and is still in this slice.
            if (s.substr(start, i - start).find('[') != std::string_view::npos)
                return "document type with an internal subset";
        } else if (rest.starts_with("</")) {
            i += 2;
            const size_t start = i;
            while (i < n && !isNameEnd(s[i])) ++i;
            const std::string name(s.substr(start, i - start));
            while (i < n && isSpace(s[i])) ++i;
            if (i >= n || s[i] != '>') return "malformed closing tag </" + name + ">";
            ++i;
            if (open.empty()) return "closing tag </" + name + "> without an opening tag";
            // Names are compared exactly, including case, so elements must close in strict reverse
            // order.
            if (open.back() != name)
                return "closing tag </" + name + "> does not match <" + open.back() + ">";
            open.pop_back();
            if (open.empty()) rootClosed = true;
        } else {
            ++i;
            const size_t start = i;
            while (i < n && !isNameEnd(s[i])) ++i;
            const std::string name(s.substr(start, i - start));
            // A name does not end at '<', so "<g<path>" yields "g<path" and is refused here.
            if (name.empty() || name.find('<') != std::string::npos) return "malformed tag";
            if (rootClosed) return "element <" + name + "> after the root element";
            // Taken before rootSeen changes, since the root's size is read only after its
            // attributes.
            const bool isRoot = !rootSeen;
            if (isRoot && name != "svg") return "root element is <" + name + ">, not <svg>";
            rootSeen = true;
            if (lower(name) == "script") return "scripts are not allowed";
            // The counter rises only for shapes; exactly kMaxShapes pass and the next one is
            // refused.
            if (isShape(name) && ++shapes > kMaxShapes)
                return "too complex to draw: more than " + std::to_string(kMaxShapes) + " shapes";
            std::map<std::string, std::string> attrs;
            bool selfClosing = false;
            for (;;) {
                while (i < n && isSpace(s[i])) ++i;
                if (i >= n) return "unterminated tag <" + name + ">";
                if (s[i] == '>') {
                    ++i;
                    break;
                }
                if (s[i] == '/') {
                    if (i + 1 >= n || s[i + 1] != '>') return "malformed tag <" + name + ">";
                    i += 2;
                    selfClosing = true;
                    break;
                }
                // Stopping at quotes too means a stray quoted string gives an empty name and is
                // reported as malformed.
                const size_t a = i;
                while (i < n && !isNameEnd(s[i]) && s[i] != '"' && s[i] != '\'') ++i;
                const std::string attr(s.substr(a, i - a));
                if (attr.empty()) return "malformed attribute in <" + name + ">";
                while (i < n && isSpace(s[i])) ++i;
                if (i >= n || s[i] != '=') return "attribute " + attr + " has no value";
                ++i;
                while (i < n && isSpace(s[i])) ++i;
                if (i >= n || (s[i] != '"' && s[i] != '\''))
                    return "attribute " + attr + " is not quoted";
                // Only the same quote ends the value, so style="fill:url('#a')" keeps its inner
                // quotes.
                const char quote = s[i++];
                const size_t v = i;
                while (i < n && s[i] != quote) ++i;
                if (i >= n) return "unterminated attribute " + attr;
                const std::string value(s.substr(v, i - v));
                ++i;
                const std::string low = lower(attr);
                if (low.starts_with("on")) return "event handler attribute " + attr;
                // The suffix test covers prefixed forms such as xlink:href.
                if ((low == "href" || low.ends_with(":href")) && !isLocalRef(value))
                    return "external reference " + attr + "=\"" + value + "\"";
                if (auto e = checkUrls(value); !e.empty()) return e;
                // The addition happens inside the condition, for outline attributes only, and
                // carries over from one element to the next.
                if ((low == "d" || low == "points") && (outline += value.size()) > kMaxOutlineBytes)
                    return "too complex to draw: more than " + std::to_string(kMaxOutlineBytes) +
                           " bytes of outlines";
                attrs[attr] = value;
            }
            if (isRoot) {
                // A viewBox takes precedence: if it is malformed the drawing is refused, even when
                // width and height are usable.
                if (auto it = attrs.find("viewBox"); it != attrs.end()) {
                    auto box = parseViewBox(it->second);
                    if (!box) return "malformed viewBox \"" + it->second + "\"";
                    *size = *box;
                } else {
                    // For example, width="1024px" and height="768" give {0, 0, 1024, 768}. A
                    // missing or unusable length becomes 0 and is refused below.
                    const double w = attrs.count("width") ? parseLength(attrs["width"]) : 0;
                    const double h = attrs.count("height") ? parseLength(attrs["height"]) : 0;
                    if (w <= 0 || h <= 0)
                        return "the <svg> root has neither a viewBox nor a width and height";
                    *size = Rect{0, 0, w, h};
                }
            }
            // A self-closed element never goes on the stack, so a root written as <svg/> has to be
            // marked closed here.
            if (selfClosing) {
                if (isRoot) rootClosed = true;
            } else {
                open.push_back(name);
            }
        }
    }
    // Empty input skips the loop and ends here.
    if (!rootSeen) return "no <svg> root element";
    if (!open.empty()) return "unclosed <" + open.back() + ">";
    return {};
}

// The size is discarded, and a standard exception thrown during the scan, such as a failed
// allocation, becomes a refusal carrying its message.
std::string checkSvg(std::string_view svg)
{
    Rect size;
    try {
        return scanSvg(svg, &size);
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace rt
