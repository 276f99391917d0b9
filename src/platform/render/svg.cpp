#include "platform/render/svg.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/render/memory_room.h"

namespace platform {

namespace {

std::string hexColor(uint32_t rgb)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xffffff);
    return buf;
}

std::string num(double v)
{
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

void appendPrimitive(std::string& doc, const rt::ShapePrimitive& p, const std::string& extra)
{
    const std::string fill =
        " fill=\"" + hexColor(p.color) + "\" fill-opacity=\"" + num(p.opacity) + "\"" + extra;
    switch (p.kind) {
        case rt::ShapePrimitive::Kind::Rect:
            doc += "<rect x=\"" + num(p.box.x) + "\" y=\"" + num(p.box.y) + "\" width=\"" +
                   num(p.box.w) + "\" height=\"" + num(p.box.h) + "\"" + fill + "/>";
            break;
        case rt::ShapePrimitive::Kind::Ellipse:
            doc += "<ellipse cx=\"" + num(p.box.x + p.box.w / 2) + "\" cy=\"" +
                   num(p.box.y + p.box.h / 2) + "\" rx=\"" + num(p.box.w / 2) + "\" ry=\"" +
                   num(p.box.h / 2) + "\"" + fill + "/>";
            break;
        case rt::ShapePrimitive::Kind::Polygon: {
            std::string pts;
            for (const auto& q : p.points) pts += num(q.x) + "," + num(q.y) + " ";
            doc += "<polygon points=\"" + pts + "\"" + fill + "/>";
            break;
        }
    }
}

}  // namespace

std::string svgTransform(const rt::Matrix& m)
{
    return " transform=\"matrix(" + num(m.a) + " " + num(m.b) + " " + num(m.c) + " " + num(m.d) +
           " " + num(m.tx) + " " + num(m.ty) + ")\"";
}

std::string svgOpen(double w, double h)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w) + "\" height=\"" + num(h) +
           "\" viewBox=\"0 0 " + num(w) + " " + num(h) + "\">";
}

std::string shapeDocument(const rt::Graphics& g)
{
    const rt::Rect bounds = g.bounds();
    std::string doc = svgOpen(bounds.w, bounds.h) + "<g transform=\"translate(" + num(-bounds.x) +
                      "," + num(-bounds.y) + ")\">";
    bool painted = false;
    for (const auto& p : g.primitives()) {
        if (p.opacity <= 0) continue;  // a transparent fill is a hit area, not a drawing
        appendPrimitive(doc, p, "");
        painted = true;
    }
    if (!painted) return {};
    return doc + "</g></svg>";
}

std::string maskDocument(const std::vector<rt::ShapePrimitive>& prims, size_t from,
                         const rt::Matrix& m, int w, int h)
{
    const std::string transform = svgTransform(m);
    std::string doc = svgOpen(w, h);
    for (size_t n = from; n < prims.size(); ++n) {
        rt::ShapePrimitive p = prims[n];
        p.opacity = 1;  // a mask shows fully wherever it is painted
        p.color = 0xffffff;
        appendPrimitive(doc, p, transform);
    }
    return doc + "</svg>";
}

void flipSurface(SDL_Surface* s, int flip)
{
    if (!s || !flip || s->format->BytesPerPixel != 4) return;
    SDL_LockSurface(s);
    auto row = [s](int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
    };
    if (flip & 1)
        for (int y = 0; y < s->h; ++y) std::reverse(row(y), row(y) + s->w);
    if (flip & 2)
        for (int y = 0; y < s->h / 2; ++y)
            std::swap_ranges(row(y), row(y) + s->w, row(s->h - 1 - y));
    SDL_UnlockSurface(s);
}

namespace {

// The document rasterised by the SVG loader, in ARGB8888; a side of 0 leaves it to the other.
SDL_Surface* loadSvg(const std::string& svg, int w, int h)
{
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!surface) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    return argb;
}

// The top left w x h of a surface at least that large.
SDL_Surface* cropped(SDL_Surface* s, int w, int h)
{
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_Rect part{0, 0, w, h};
    if (SDL_BlitSurface(s, &part, out, nullptr) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

}  // namespace

namespace {

std::string rootTag(const std::string& svg)
{
    const size_t root = svg.find("<svg");
    if (root == std::string::npos) return {};
    return svg.substr(root, svg.find('>', root) - root);
}

double attributeNumber(const std::string& head, const char* attribute)
{
    const size_t at = head.find(attribute);
    return at == std::string::npos ? 0.0 : std::atof(head.c_str() + at + std::strlen(attribute));
}

}  // namespace

bool documentBox(const std::string& svg, double box[4])
{
    const std::string head = rootTag(svg);
    const size_t at = head.find(" viewBox=\"");
    if (at != std::string::npos) {
        std::string values = head.substr(at + 10, head.find('"', at + 10) - at - 10);
        std::replace(values.begin(), values.end(), ',', ' ');
        if (std::sscanf(values.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) ==
                4 &&
            box[2] > 0 && box[3] > 0)
            return true;
    }
    box[0] = box[1] = 0;
    box[2] = attributeNumber(head, " width=\"");
    box[3] = attributeNumber(head, " height=\"");
    return box[2] > 0 && box[3] > 0;
}

std::string turnedDocument(const std::string& svg, const double m[6], int w, int h)
{
    double box[4];
    const size_t root = svg.find("<svg");
    const size_t open = root == std::string::npos ? root : svg.find('>', root);
    const size_t close = svg.rfind("</svg>");
    if (open == std::string::npos || close == std::string::npos || close < open ||
        !documentBox(svg, box))
        return {};
    // The document's own units to the raster's: its view box is moved to the origin, then m.
    const double e = m[4] - m[0] * box[0] - m[2] * box[1];
    const double f = m[5] - m[1] * box[0] - m[3] * box[1];
    char head[320];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\"><g transform=\"matrix(%.9g %.9g %.9g %.9g %.9g %.9g)\">",
                  w, h, w, h, m[0], m[1], m[2], m[3], e, f);
    return head + svg.substr(open + 1, close - open - 1) + "</g></svg>";
}

namespace {

// The document's width over its height, as the loader reads them (the root's width and height,
// else its view box); 0 when it names neither.
double documentAspect(const std::string& svg)
{
    double box[4];
    const std::string head = rootTag(svg);
    const double width = attributeNumber(head, " width=\""),
                 height = attributeNumber(head, " height=\"");
    if (width > 0 && height > 0) return width / height;
    if (!documentBox(svg, box)) return 0;
    return box[2] / box[3];
}

}  // namespace

bool roomToRasterise(const std::string& svg, int w, int h)
{
    // SDL_image's SVG loader (2.6) crashes where one of its own allocations fails: a document is
    // given to it only where its raster twice over (loaded, then converted) and room for what the
    // loader builds of the document can be had.
    constexpr size_t kLoaderRoom = 4 << 20;
    return roomFor(size_t(std::max(w, 1)) * size_t(std::max(h, 1)) * 8 + kLoaderRoom +
                   16 * svg.size());
}

SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h, int flip)
{
    if (!roomToRasterise(svg, w, h)) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // The loader keeps the document's proportions, at the smaller of the two scales that w and
    // h make: where they differ a little (a 4:3 page at 2732x2048, sizes rounded up to whole
    // pixels) the picture falls short of an edge, whose last pixels are only partly covered.
    // It is drawn at the larger scale instead and its overhang of a pixel or two cut off, so
    // that it fills w x h edge to edge and is drawn unstretched. Art whose proportions are not
    // its box's at all is left to the loader as it was.
    SDL_Surface* argb = nullptr;
    const double aspect = documentAspect(svg);
    if (w > 0 && h > 0 && aspect > 0) {
        const bool byWidth = double(w) / h >= aspect;  // the width's scale is the larger
        if (SDL_Surface* s = byWidth ? loadSvg(svg, w, 0) : loadSvg(svg, 0, h)) {
            const bool fits = byWidth ? s->w == w && s->h >= h && s->h <= h + 2
                                      : s->h == h && s->w >= w && s->w <= w + 2;
            if (fits) argb = s->w == w && s->h == h ? s : cropped(s, w, h);
            if (argb != s) SDL_FreeSurface(s);
        }
    }
    if (!argb) argb = loadSvg(svg, w, h);
    flipSurface(argb, flip);
    return argb;
}

SDL_Surface* rasteriseSvgRows(const std::string& svg, int w, int h, int y0, int rows)
{
    double box[4];
    const double aspect = documentAspect(svg);
    if (w <= 0 || h <= 0 || rows <= 0 || aspect <= 0 || !documentBox(svg, box) ||
        std::abs(box[2] / box[3] - aspect) > 1e-9 * aspect)
        return nullptr;
    // The larger of the two scales, as rasteriseSvg draws it where it fills w x h.
    const bool byWidth = double(w) / h >= aspect;
    const double scale = byWidth ? w / box[2] : h / box[3];
    const double across = box[2] * scale, down = box[3] * scale;
    if (byWidth ? down < h - 0.5 || down > h + 2 : across < w - 0.5 || across > w + 2)
        return nullptr;
    const double m[6] = {scale, 0, 0, scale, 0, -double(y0)};
    const std::string band = turnedDocument(svg, m, w, rows);
    if (band.empty() || !roomToRasterise(band, w, rows)) return nullptr;
    return loadSvg(band, w, rows);
}

}  // namespace platform
