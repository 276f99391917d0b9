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
    double radius = 25;                     // of each painted clod, on average
    double step = 15;                       // between the centres of successive clods
    std::string_view surface = "maskClip";  // instance name of the drawing surface
    // Optionally, what the digging throws up beside the trail (crumbs): drawn only where a second
    // surface is painted, with clods of spillRadius along the same path.
    std::string_view spill = {};
    double spillRadius = 0;
    std::string_view spillSurface = "maskSpill";
};

// Scratch-to-reveal: a drawing surface masks a clip, and the pointer dragged over an area paints
// clods onto it, one every `step` pixels along its path, in a straight row from the last painted
// centre. A clod is a disc with a ragged edge, its outline drawn from where it lies, so the trail
// looks dug and the same path always digs the same trail. A press paints nothing; a release away
// from the area leaves the finger pressed, so the next move over the area joins up with the last
// row. Owned by its page, whose handlers it adds.
class ScratchReveal {
public:
    // Makes the surface the mask of field.masked and the page's topmost child at its origin, so
    // that its drawing coordinates are the page's; a spill surface goes just below it. onPress
    // runs on every press on the area.
    void attach(book::Scene& page, const ScratchField& field, std::function<void()> onPress = {});

    // The three gestures, in page coordinates.
    void press(rt::Point p);
    void scratch(rt::Point p);
    void release() { m_pressed = false; }

    bool pressed() const { return m_pressed; }
    rt::Point lastPoint() const { return m_last; }
    const rt::ClipPtr& surface() const { return m_reveal.surface; }
    const rt::ClipPtr& spillSurface() const { return m_spill.surface; }

    // The outline of the clod painted at centre: radius r on average, within 0.8 r and 1.12 r.
    static std::vector<rt::Point> clod(rt::Point centre, double r);

private:
    // One painted surface. A clod that falls on paint already is left out, so that the surface a
    // renderer draws grows with the area uncovered, not with the time spent scratching. Paint is
    // known on a grid of 2-pixel cells over the area: a clod whose every cell is painted adds
    // nothing visible.
    struct Layer {
        rt::ClipPtr surface;
        double radius = 0;
        rt::Point gridOrigin;
        int gridW = 0, gridH = 0;
        std::vector<bool> painted;  // by cell, row by row

        void cover(const rt::Rect& area);
        void paint(rt::Point centre);
        template <class Fn>
        bool forCells(const std::vector<rt::Point>& outline, Fn&& fn) const;
    };

    Layer m_reveal;
    Layer m_spill;
    double m_step = 15;
    bool m_pressed = false;
    rt::Point m_last;
};

}  // namespace stories
