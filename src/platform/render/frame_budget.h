#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// Milliseconds on a clock that only goes forward: the real one, or a test's.
using Clock = std::function<double()>;
Clock steadyClock();

// What a frame may spend besides drawing, learnt from the frames drawn here: making textures of
// the art made ahead (within half again what a frame drawing the whole output has lately cost,
// 7 ms at 1024x768 until one has been drawn, in proportion at larger sizes up to 14 ms, and at
// most half a screenful of pixels), and looking ahead at what can come next (left by a frame that
// took long to the next one, for at most three frames).
class FrameBudget {
public:
    explicit FrameBudget(Clock clock) : m_clock(std::move(clock)) {}

    double now() const { return m_clock(); }
    // A new output size: what frames cost at the old one says nothing of the new.
    void resize(int outW, int outH);
    // A frame that drew the whole output and rasterised nothing itself took ms.
    void drewWhole(double ms);
    // The milliseconds a frame may spend on drawing and on making textures of art made ahead.
    double uploadMs() const;
    // The pixels of textures a frame that has spent spentMs may still make; false when it has
    // no time left for any.
    bool uploadPixels(double spentMs, size_t& pixels) const;
    // Making a texture of so many pixels took ns.
    void uploaded(double pixels, double ns);
    // A frame that has spent at most this has done next to nothing.
    bool nextToNothing(double spentMs) const { return spentMs <= uploadMs() / 8; }

    // How long a frame may have taken for it to look ahead itself.
    void lookAheadWithin(double ms) { m_lookAheadWithinMs = ms; }
    // Whether a frame that took ms looks ahead now; else it is left to the next frame.
    bool looksAhead(double ms);
    // Whether a look ahead was left to a frame not drawn; that one takes it.
    bool lookAheadLeft() const { return m_putOff > 0; }
    void lookedAhead() { m_putOff = 0; }

private:
    Clock m_clock;
    int m_outW = 1024, m_outH = 768;
    double m_lookAheadWithinMs = 5;
    int m_putOff = 0;             // frames since a look ahead was left to the next frame
    double m_nsPerPixel = 3;      // what making a texture has cost, per pixel
    std::vector<double> m_whole;  // the last frames that drew the whole output, as a ring
    size_t m_wholeSeen = 0;
};

}  // namespace platform
