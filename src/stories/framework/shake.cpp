/*
 * Compares accelerometer readings with a stored reference to find a sudden jump on a single axis.
 * The detector starts without a reference, so its first reading is never a shake.
 */
#include "stories/framework/shake.h"

#include <cmath>

namespace stories {

bool isShake(const rt::AccelReading& reference, const rt::AccelReading& reading,
             const ShakeRule& rule)
{
    const double dx = std::fabs(reading.x - reference.x);
    const double dy = std::fabs(reading.y - reference.y);
    const double dz = std::fabs(reading.z - reference.z);
    const bool stillX = dx < rule.still, stillY = dy < rule.still, stillZ = dz < rule.still;
    // With the default rule, changes of 0.4, 0.1 and 0.1 are a shake; 0.4, 0.28 and 0.1 are not,
    // since y is not still.
    return (dx >= rule.jumpXY && stillY && stillZ) || (dy >= rule.jumpXY && stillX && stillZ) ||
           (dz >= rule.jumpZ && stillX && stillY);
}

bool ShakeDetector::update(const rt::AccelReading& r)
{
    if (!storeGravity) {
        // Returning here keeps the reference, so later readings that stay displaced count as
        // shakes too.
        if (isShake({lastGravityX, lastGravityY, lastGravityZ}, r, m_rule)) return true;
        storeGravity = true;
    }
    // NaN fails both comparisons, so a broken reading never becomes the reference.
    if (storeGravity && r.x > -m_rule.referenceBand && r.x < m_rule.referenceBand) {
        lastGravityX = r.x;
        lastGravityY = r.y;
        lastGravityZ = r.z;
        storeGravity = false;
    }
    return false;
}

}  // namespace stories
