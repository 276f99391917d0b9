#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics.h"

namespace rt {

// A keyframe of a placed child. Values not given keep the previous keyframe's.
struct Keyframe {
    int frame = 1;
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;
    double alpha = 1;
    bool tween = false;  // interpolate from this keyframe to the next one
};

// A child placed on a range of frames of its parent's timeline.
struct Placement {
    std::string name;    // instance name
    std::string symbol;  // library symbol it is created from
    int firstFrame = 1;
    int lastFrame = 1;               // inclusive
    std::vector<Keyframe> keyframes; // sorted by frame, the first at firstFrame
    bool visible = true;             // as drawn in the editor

    // The placement's values on a frame of its parent: the keyframe at or before it, carried
    // towards the next one where a tween runs. Default values when it has no keyframe.
    Keyframe at(int frame) const;
};

// Text art: one string per frame (frame 1 first; frames past the end keep the last).
struct TextArt {
    std::vector<std::string> frames;
    std::string font = "sans";  // a font family the renderer knows: "sans", "ja", "ko", "zh"
    double size = 28;
    uint32_t color = 0x202020;
    Rect box;                     // where the text lays out, in local coordinates
    enum class Align { Left, Center, Right } align = Align::Left;
    double lineHeight = 1.25;     // in multiples of size
};

// What a symbol draws itself (children draw on top).
struct Art {
    std::string svg;             // path of an SVG file relative to the asset folder, or empty
    Rect svgBox;                 // where the SVG's viewBox lands, in local coordinates
    Graphics shape;              // filled primitives drawn under the SVG, if any
    std::optional<TextArt> text; // a text symbol
};

struct SymbolDef {
    std::string name;
    int frameCount = 1;
    std::map<int, std::string> labels;  // frame -> label
    std::vector<int> stops;             // frames on which the content itself stops
    std::vector<Placement> children;    // bottom to top
    Art art;
    Graphics hit;                       // the drawn shape for hit tests; empty: not hit by touch
    std::string file;                   // scene file it came from, for diagnostics

    int frameOfLabel(const std::string& label) const;
    bool stopsOn(int frame) const;
};

// The symbols of one or more scene files, looked up by name.
class SymbolLibrary {
public:
    // Adds or replaces a symbol.
    void add(SymbolDef def);
    void add(std::shared_ptr<const SymbolDef> def);
    // Room for this many symbols in all, so that adding them does not grow the table.
    void reserve(size_t count) { m_symbols.reserve(count); }
    // Merges another library in (its symbols win).
    void merge(const SymbolLibrary& other);
    const SymbolDef* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    const std::unordered_map<std::string, std::shared_ptr<const SymbolDef>>& symbols() const
    {
        return m_symbols;
    }

private:
    std::unordered_map<std::string, std::shared_ptr<const SymbolDef>> m_symbols;
};

}  // namespace rt
