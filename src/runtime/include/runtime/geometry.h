#pragma once

#include <algorithm>
#include <cmath>

namespace rt {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool contains(Point p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    // Touching edges count: two clips laid side by side meet.
    bool intersects(const Rect& o) const
    {
        return !empty() && !o.empty() && x <= o.right() && o.x <= right() && y <= o.bottom() &&
               o.y <= bottom();
    }
    Rect united(const Rect& o) const
    {
        if (empty()) return o;
        if (o.empty()) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }
};

// 2D affine transform: [a c tx; b d ty].
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix fromTransform(double x, double y, double scaleX, double scaleY,
                                double rotationDeg)
    {
        const double r = rotationDeg * M_PI / 180.0;
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
    }
    // this applied after inner: (this * inner)(p) = this(inner(p))
    Matrix operator*(const Matrix& m) const
    {
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // False for a transform that flattens its plane (a scale of 0): it covers no area.
    bool invertible() const { return std::abs(a * d - b * c) >= 1e-12; }
    Matrix inverted() const
    {
        const double det = a * d - b * c;
        if (std::abs(det) < 1e-12) return {0, 0, 0, 0, 0, 0};
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Axis-aligned bounds of a transformed rectangle.
    Rect mapRect(const Rect& r) const
    {
        if (r.empty()) return {};
        Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                      apply({r.right(), r.bottom()})};
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }
};

// Colour transform: out = in * mul + off, per channel; offsets in 0..255 units.
struct ColorTransform {
    double rMul = 1, gMul = 1, bMul = 1, aMul = 1;
    double rOff = 0, gOff = 0, bOff = 0, aOff = 0;

    // Parent transform applied after this (child) one.
    ColorTransform concat(const ColorTransform& parent) const
    {
        ColorTransform o;
        o.rMul = rMul * parent.rMul;
        o.gMul = gMul * parent.gMul;
        o.bMul = bMul * parent.bMul;
        o.aMul = aMul * parent.aMul;
        o.rOff = rOff * parent.rMul + parent.rOff;
        o.gOff = gOff * parent.gMul + parent.gOff;
        o.bOff = bOff * parent.bMul + parent.bOff;
        o.aOff = aOff * parent.aMul + parent.aOff;
        return o;
    }
    bool isIdentity() const
    {
        return rMul == 1 && gMul == 1 && bMul == 1 && aMul == 1 && rOff == 0 && gOff == 0 &&
               bOff == 0 && aOff == 0;
    }
    // A flat tint: every pixel takes this colour, keeping its own alpha.
    static ColorTransform tint(unsigned rgb)
    {
        ColorTransform c;
        c.rMul = c.gMul = c.bMul = 0;
        c.rOff = (rgb >> 16) & 0xff;
        c.gOff = (rgb >> 8) & 0xff;
        c.bOff = rgb & 0xff;
        return c;
    }
};

}  // namespace rt
