#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics.h"

namespace rt {

// A keyframe of a placed child. Values not given keep the previous keyframe's.
struct Keyframe {
    int frame = 1;
    bool tween = false;  // interpolate from this keyframe to the next one (kept beside frame,
                         // where it takes no room of its own)
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;
    double alpha = 1;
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

// An optional value kept on the heap, as wide as a pointer when empty: for a part most symbols
// lack, which std::optional would keep whole inside every one of them. Copies copy the value.
template <class T>
class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    OptionalBox(const OptionalBox& o) : m_value(o.m_value ? std::make_unique<T>(*o.m_value) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& o)
    {
        if (this != &o) m_value = o.m_value ? std::make_unique<T>(*o.m_value) : nullptr;
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(T value)
    {
        m_value = std::make_unique<T>(std::move(value));
        return *this;
    }

    explicit operator bool() const { return m_value != nullptr; }
    bool has_value() const { return m_value != nullptr; }
    void reset() { m_value.reset(); }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }

private:
    std::unique_ptr<T> m_value;
};

// What a symbol draws itself (children draw on top).
struct Art {
    std::string svg;             // path of an SVG file relative to the asset folder, or empty
    Rect svgBox;                 // where the SVG's viewBox lands, in local coordinates
    Graphics shape;              // filled primitives drawn under the SVG, if any
    OptionalBox<TextArt> text;   // a text symbol
    // Made off the drawing thread and left out until it is (a picture fetched at run time):
    // never rasterised in a frame's own time.
    bool madeAside = false;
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
//
// The definitions sit in one array in the order they were first added, and the names are found
// through a flat table of indices beside it: a library of tens of thousands of symbols is two
// allocations, not one per symbol, and a look-up reads one slot and the one definition it names.
class SymbolLibrary {
public:
    using DefPtr = std::shared_ptr<const SymbolDef>;

    // The symbols as (name, definition) pairs, for `for (const auto& [name, def] : symbols())`.
    class Symbols {
    public:
        class Iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using iterator_concept = std::forward_iterator_tag;
            using value_type = std::pair<const std::string&, const DefPtr&>;
            using reference = value_type;
            using difference_type = std::ptrdiff_t;

            Iterator() = default;
            explicit Iterator(const DefPtr* at) : m_at(at) {}
            value_type operator*() const { return {(*m_at)->name, *m_at}; }
            Iterator& operator++()
            {
                ++m_at;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator old = *this;
                ++m_at;
                return old;
            }
            bool operator==(const Iterator& o) const { return m_at == o.m_at; }

        private:
            const DefPtr* m_at = nullptr;
        };

        explicit Symbols(const std::vector<DefPtr>& defs) : m_defs(&defs) {}
        Iterator begin() const { return Iterator(m_defs->data()); }
        Iterator end() const { return Iterator(m_defs->data() + m_defs->size()); }
        size_t size() const { return m_defs->size(); }
        bool empty() const { return m_defs->empty(); }

    private:
        const std::vector<DefPtr>* m_defs;
    };

    // Adds or replaces a symbol (a replaced one keeps its place in symbols()).
    void add(SymbolDef def);
    void add(DefPtr def);
    // Adds a symbol the library lacks; false, the library left as it was, when it has one of
    // that name.
    bool insert(DefPtr def);
    // Starts bringing the slot a name is looked up in into the cache: for a name that will be
    // added or looked up a little later, in a library too large to stay in the cache.
    void prefetch(std::string_view name) const;
    // Room for this many symbols in all, so that adding them does not grow the table.
    void reserve(size_t count);
    // Merges another library in (its symbols win).
    void merge(const SymbolLibrary& other);
    const SymbolDef* find(std::string_view name) const;
    // The shared definition of a symbol, or null when there is none.
    const DefPtr* share(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    // The place of a symbol in symbols(), or npos when there is none.
    size_t placeOf(std::string_view name) const
    {
        const DefPtr* def = share(name);
        return def ? static_cast<size_t>(def - m_defs.data()) : std::string_view::npos;
    }
    // Every symbol, in the order each name was first added.
    Symbols symbols() const { return Symbols(m_defs); }

private:
    // A slot of the table: the index of a definition plus one (0 is a free slot), and the
    // name's hash beside it, so that a probe past another name seldom reads that definition.
    struct Slot {
        uint32_t index = 0;
        uint32_t hash = 0;
    };

    // The slot of a name: its own, or the free one where it would go.
    size_t slotOf(std::string_view name, uint32_t hash) const;
    void rehash(size_t slots);
    // Adds def when its name is new (null), else gives the definition of that name.
    DefPtr* insertOrFind(DefPtr& def);

    std::vector<DefPtr> m_defs;
    std::vector<Slot> m_slots;  // a power of two in size, at most three quarters used
};

}  // namespace rt
