#pragma once

#include "runtime/stage.h"

namespace stories {

// What counts as a shake: one axis jumps while the other two stay, between a reference reading
// taken while the device is held about level on x and the very next reading. In g.
struct ShakeRule {
    double referenceBand = 0.1;  // a reading with |x| strictly below this may become the reference
    double jumpXY = 0.3;         // a jump on x or on y is at least this
    double jumpZ = 0.5;          // a jump on z is at least this
    double still = 0.25;         // the two other axes move strictly less than this
};

// True when going from the reference to the reading is a shake under the rule.
bool isShake(const rt::AccelReading& reference, const rt::AccelReading& reading,
             const ShakeRule& rule);

// The reference and its comparison, reading after reading. A reading that is not a shake asks
// for a new reference, and becomes it at once when its x lies inside the band; a shake keeps the
// reference. A slow tilt moves every reading a little from the last, so it never counts.
class ShakeDetector {
public:
    explicit ShakeDetector(ShakeRule rule = {}) : m_rule(rule) {}

    // Compares the reading with the reference held, if any, and takes a new reference where the
    // rule says; true when the reading is a shake.
    bool update(const rt::AccelReading& r);

    // The book's names for the state: true while a new reference is wanted, and the reference.
    bool storeGravity = true;
    double lastGravityX = 0;
    double lastGravityY = 0;
    double lastGravityZ = 0;

private:
    ShakeRule m_rule;
};

}  // namespace stories
