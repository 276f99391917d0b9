#include "platform/render/raster_key.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/render/hash.h"

namespace platform {

namespace {

// The matrix's scale along its axes: both positive.
void scales(const rt::Matrix& m, double& sx, double& sy)
{
    sx = std::hypot(m.a, m.b);
    sy = std::hypot(m.c, m.d);
}

// Raster size of art laid out in box under m; false when it is not drawn. exact: at the scale
// itself rather than its step.
bool rasterSize(const rt::Rect& box, const rt::Matrix& m, const RasterScale& scale, bool exact,
                int& w, int& h)
{
    if (box.empty()) return false;
    double sx = 0, sy = 0;
    scales(m, sx, sy);
    w = static_cast<int>(std::ceil(box.w * (exact ? sx : rasterScale(sx, scale.x)) - 1e-6));
    h = static_cast<int>(std::ceil(box.h * (exact ? sy : rasterScale(sy, scale.y)) - 1e-6));
    if (w <= 0 || h <= 0) return false;
    // Larger than a texture can be: drawn at the largest size that fits, its proportions kept,
    // softer but there.
    const int limit = scale.textureLimit;
    if (w > limit || h > limit) {
        const double shrink = double(limit) / std::max(w, h);
        w = std::clamp(int(w * shrink), 1, limit);
        h = std::clamp(int(h * shrink), 1, limit);
    }
    return true;
}

// A number as printed to 5 significant digits: matrices that print the same share a raster.
double fiveDigits(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5g", v);
    return std::strtod(buf, nullptr);
}

}  // namespace

RasterKey RasterKey::text(const std::string& font, int px, uint32_t color, const std::string& line)
{
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", color & 0xffffff);
    return {Of::Text, font + "|" + std::to_string(px) + "|" + colour + "|" + line};
}

RasterKey RasterKey::art() const
{
    RasterKey k{of, name, shape};
    k.flip = turned ? 0 : flip;
    return k;
}

bool RasterKey::operator==(const RasterKey& o) const
{
    return of == o.of && shape == o.shape && w == o.w && h == o.h && flip == o.flip &&
           turned == o.turned && std::equal(linear, linear + 4, o.linear) && name == o.name;
}

size_t RasterKeyHash::operator()(const RasterKey& k) const
{
    Hash h;
    h.mix(std::hash<std::string>{}(k.name));
    h.mix(uint64_t(k.of) << 40 | uint64_t(k.flip) << 32 | uint64_t(k.turned));
    h.mix(k.shape);
    h.mix(uint64_t(uint32_t(k.w)) << 32 | uint32_t(k.h));
    for (double v : k.linear) h.mixDouble(v);
    return size_t(h.value);
}

double rasterScale(double s, double outputScale)
{
    if (s <= 0) return 0;
    if (std::abs(s - outputScale) < 1e-6) return s;
    return std::exp2(std::ceil(std::log2(s) * 8 - 1e-9) / 8);
}

int mirrorOf(const rt::Matrix& m)
{
    if (std::abs(m.b) > 1e-9 || std::abs(m.c) > 1e-9) return 0;
    return (m.a < 0 ? 1 : 0) | (m.d < 0 ? 2 : 0);
}

std::optional<RasterChoice> rasterChoice(const RasterKey& art, const rt::Rect& box,
                                         const rt::Matrix& m, const RasterScale& scale)
{
    RasterChoice out;
    const int flip = mirrorOf(m);
    out.moving = art;
    out.moving.flip = uint8_t(flip);
    if (!rasterSize(box, m, scale, false, out.moving.w, out.moving.h)) return std::nullopt;
    out.still = out.moving;
    int w = 0, h = 0;
    if (rasterSize(box, m, scale, true, w, h)) out.still.w = w, out.still.h = h;
    // Turned art is rasterised turned, its box under the matrix's linear part, where that fits.
    if (std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9) return out;
    const rt::Matrix linear{m.a, m.b, m.c, m.d, 0, 0};
    out.turnedBox = linear.mapRect(box);
    RasterKey turned = art;
    turned.turned = true;
    turned.w = static_cast<int>(std::ceil(out.turnedBox.w - 1e-6));
    turned.h = static_cast<int>(std::ceil(out.turnedBox.h - 1e-6));
    const double abcd[4] = {m.a, m.b, m.c, m.d};
    for (int i = 0; i < 4; ++i) turned.linear[i] = fiveDigits(abcd[i]);
    if (turned.w > 0 && turned.h > 0 && turned.w <= scale.textureLimit &&
        turned.h <= scale.textureLimit)
        out.turned = std::move(turned);
    return out;
}

std::optional<RasterKey> rasterKey(const RasterKey& art, const rt::Rect& box, const rt::Matrix& m,
                                   bool moves, const RasterScale& scale)
{
    const auto choice = rasterChoice(art, box, m, scale);
    if (!choice) return std::nullopt;
    return choice->wanted(moves);
}

}  // namespace platform
