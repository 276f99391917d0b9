#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "book/scene.h"
#include "runtime/clip.h"
#include "runtime/geometry.h"

namespace stories {

// Where a finger scratches and what it uncovers.
struct ScratchField {
    std::string_view area;                  // takes the pointer's press, move and release
    std::string_view masked;                // drawn only where the finger has painted
    double radius = 25;                     // of each painted circle
    double step = 15;                       // between the centres of successive circles
    std::string_view surface = "maskClip";  // instance name of the drawing surface
};

// Scratch-to-reveal: a drawing surface masks a clip, and the pointer dragged over an area paints
// circles onto it, one every `step` pixels along its path, in a straight row from the last painted
// centre. A press paints nothing; a release away from the area leaves the finger pressed, so the
// next move over the area joins up with the last row. Owned by its page, whose handlers it adds.
class ScratchReveal {
public:
    // Makes the surface the mask of field.masked and the page's topmost child at its origin, so
    // that its drawing coordinates are the page's. onPress runs on every press on the area.
    void attach(book::Scene& page, const ScratchField& field, std::function<void()> onPress = {});

    // The three gestures, in page coordinates.
    void press(rt::Point p);
    void scratch(rt::Point p);
    void release() { m_pressed = false; }

    bool pressed() const { return m_pressed; }
    rt::Point lastPoint() const { return m_last; }
    const rt::ClipPtr& surface() const { return m_surface; }

private:
    void paint(rt::Point centre);
    // A circle that falls on paint already is left out, so that the surface a renderer draws
    // grows with the area uncovered, not with the time spent scratching. Paint is known on a grid
    // of 2-pixel cells over the area: a circle whose every cell is painted adds nothing visible.
    bool covered(rt::Point centre) const;
    void markCovered(rt::Point centre);
    template <class Fn>
    bool forCells(rt::Point centre, Fn&& fn) const;

    rt::ClipPtr m_surface;
    double m_radius = 25;
    double m_step = 15;
    bool m_pressed = false;
    rt::Point m_last;
    rt::Point m_gridOrigin;
    int m_gridW = 0, m_gridH = 0;
    std::vector<bool> m_painted;  // by cell, row by row
};

}  // namespace stories
