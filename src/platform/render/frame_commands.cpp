#include "platform/render/frame_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The union of two rectangles, an empty one adding nothing.
SDL_Rect united(const SDL_Rect& a, const SDL_Rect& b)
{
    SDL_Rect out;
    SDL_UnionRect(&a, &b, &out);
    return out;
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

bool DrawCommand::operator==(const DrawCommand& o) const
{
    return kind == o.kind && texture == o.texture && version == o.version &&
           hasSource == o.hasSource &&
           (!hasSource || (source.x == o.source.x && source.y == o.source.y &&
                           source.w == o.source.w && source.h == o.source.h)) &&
           dest.x == o.dest.x && dest.y == o.dest.y && dest.w == o.dest.w && dest.h == o.dest.h &&
           angle == o.angle && flip == o.flip && std::memcmp(rgba, o.rgba, sizeof rgba) == 0 &&
           blend == o.blend;
}

SDL_Rect boundsOf(const SDL_FRect& d, double angle)
{
    double l = d.x, t = d.y, r = d.x + d.w, b = d.y + d.h;
    if (angle != 0) {
        // The corners turned about the centre, as the renderer turns the rectangle.
        const double cx = d.x + d.w / 2, cy = d.y + d.h / 2;
        const double rad = angle * M_PI / 180, c = std::cos(rad), s = std::sin(rad);
        const double hw = std::abs(d.w / 2 * c) + std::abs(d.h / 2 * s);
        const double hh = std::abs(d.w / 2 * s) + std::abs(d.h / 2 * c);
        l = cx - hw, r = cx + hw, t = cy - hh, b = cy + hh;
    }
    const int x = int(std::floor(l)) - 1, y = int(std::floor(t)) - 1;
    return {x, y, int(std::ceil(r)) + 1 - x, int(std::ceil(b)) + 1 - y};
}

namespace {

double areaOf(const SDL_Rect& r)
{
    return double(r.w) * r.h;
}

double areaOf(const std::vector<SDL_Rect>& rects)
{
    double a = 0;
    for (const SDL_Rect& r : rects) a += areaOf(r);
    return a;
}

// Rectangles that meet become one, and each grows over every stretched or turned drawing it
// meets without holding it whole (cut at a rectangle's edge, such a drawing would not meet
// itself drawn whole outside it), until no rectangle meets another or such a drawing.
void settle(std::vector<SDL_Rect>& rects, const std::vector<DrawCommand>& now)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (SDL_Rect& r : rects)
            for (const DrawCommand& c : now)
                if (!c.exact && SDL_HasIntersection(&r, &c.bounds) && !contains(r, c.bounds)) {
                    r = united(r, c.bounds);
                    changed = true;
                }
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size();) {
                if (SDL_HasIntersection(&rects[i], &rects[j])) {
                    rects[i] = united(rects[i], rects[j]);
                    rects.erase(rects.begin() + long(j));
                    changed = true;
                } else {
                    ++j;
                }
            }
    }
}

// At most `most` rectangles: the two whose union adds the least are joined, again and again
// (to be settled again after).
void fewest(std::vector<SDL_Rect>& rects, size_t most)
{
    while (rects.size() > most) {
        size_t a = 0, b = 1;
        double best = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const double added =
                    areaOf(united(rects[i], rects[j])) - areaOf(rects[i]) - areaOf(rects[j]);
                if (best < 0 || added < best) best = added, a = i, b = j;
            }
        rects[a] = united(rects[a], rects[b]);
        rects.erase(rects.begin() + long(b));
    }
}

// Changes past this many are redrawn in one rectangle round them all, found at once.
constexpr size_t kMostChangesApart = 64;

}  // namespace

Redraw redrawOf(const std::vector<DrawCommand>& last, const std::vector<DrawCommand>& now, int outW,
                int outH, double most)
{
    Redraw redraw;
    const size_t n = std::min(last.size(), now.size());
    size_t first = 0;
    while (first < n && last[first] == now[first]) ++first;
    if (first == last.size() && first == now.size()) {
        redraw.how = Redraw::How::Nothing;
        return redraw;
    }
    if (first == last.size()) {
        redraw.how = Redraw::How::Over;
        redraw.from = first;
        return redraw;
    }
    // Where the frames differ, found two ways, of which the smaller is taken. Place by place:
    // the commands that differ at one place, and those past the end of the shorter list. And
    // where commands were put in or taken out: all between the common start and the common end.
    std::vector<SDL_Rect> changes;
    const auto change = [&](const SDL_Rect& r) {
        if (r.w > 0 && r.h > 0) changes.push_back(r);
    };
    for (size_t i = first; i < n; ++i)
        if (!(last[i] == now[i])) {
            change(last[i].bounds);
            change(now[i].bounds);
        }
    for (const auto* longer : {&last, &now})
        for (size_t i = n; i < longer->size(); ++i) change((*longer)[i].bounds);
    if (changes.size() > kMostChangesApart) {
        SDL_Rect all{0, 0, 0, 0};
        for (const SDL_Rect& r : changes) all = united(all, r);
        changes = {all};
    }
    settle(changes, now);
    if (changes.size() > kMostRedrawRects) {
        fewest(changes, kMostRedrawRects);
        settle(changes, now);
    }
    if (last.size() != now.size()) {
        size_t tail = 0;
        while (tail < n - first && last[last.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        SDL_Rect between{0, 0, 0, 0};
        for (size_t i = first; i < last.size() - tail; ++i)
            between = united(between, last[i].bounds);
        for (size_t i = first; i < now.size() - tail; ++i) between = united(between, now[i].bounds);
        std::vector<SDL_Rect> within{between};
        settle(within, now);
        if (between.w > 0 && areaOf(within) < areaOf(changes)) changes = within;
    }
    const SDL_Rect output{0, 0, outW, outH};
    for (const SDL_Rect& r : changes) {
        SDL_Rect cut;
        if (SDL_IntersectRect(&r, &output, &cut)) redraw.rects.push_back(cut);
    }
    if (redraw.rects.empty()) {
        redraw.how = Redraw::How::Nothing;
        return redraw;
    }
    if (areaOf(redraw.rects) > most * double(outW) * outH) {
        redraw.rects.clear();
        return redraw;
    }
    redraw.how = Redraw::How::Within;
    return redraw;
}

namespace {

// What an opaque drawing sets for certain: the pixels inside its rectangle whether the renderer
// cuts it to whole pixels by rounding in or by dropping the fractions. False for one that lets
// what is under it show.
bool coverOf(const DrawCommand& c, SDL_Rect& out)
{
    const bool opaque =
        (c.kind == DrawCommand::Kind::Copy && c.blend == SDL_BLENDMODE_NONE) ||
        (c.kind == DrawCommand::Kind::Fill &&
         (c.blend == SDL_BLENDMODE_NONE || (c.blend == SDL_BLENDMODE_BLEND && c.rgba[3] == 255)));
    if (!opaque) return false;
    const double x = c.dest.x, y = c.dest.y, r = c.dest.x + c.dest.w, b = c.dest.y + c.dest.h;
    const int l = std::max(int(std::ceil(x)), int(x)), t = std::max(int(std::ceil(y)), int(y));
    const int rr = std::min(int(std::floor(r)), int(x) + int(c.dest.w));
    const int bb = std::min(int(std::floor(b)), int(y) + int(c.dest.h));
    out = {l, t, rr - l, bb - t};
    return rr > l && bb > t;
}

// What of a stays outside b, in up to four rectangles added to out.
void subtract(const SDL_Rect& a, const SDL_Rect& b, std::vector<SDL_Rect>& out)
{
    SDL_Rect i;
    if (!SDL_IntersectRect(&a, &b, &i)) {
        out.push_back(a);
        return;
    }
    if (i.y > a.y) out.push_back({a.x, a.y, a.w, i.y - a.y});
    if (i.y + i.h < a.y + a.h) out.push_back({a.x, i.y + i.h, a.w, a.y + a.h - i.y - i.h});
    if (i.x > a.x) out.push_back({a.x, i.y, i.x - a.x, i.h});
    if (i.x + i.w < a.x + a.w) out.push_back({i.x + i.w, i.y, a.x + a.w - i.x - i.w, i.h});
}

constexpr size_t kMostParts = 16;

}  // namespace

std::vector<DrawCommand> uncoveredOf(const std::vector<DrawCommand>& commands, size_t index)
{
    const DrawCommand& c = commands[index];
    SDL_Rect own;
    // Only a drawing that sets every pixel of its rectangle, in whole pixels, at its own size.
    const bool whole = coverOf(c, own) && (c.kind == DrawCommand::Kind::Fill || c.exact) &&
                       own.x == c.dest.x && own.y == c.dest.y && own.w == c.dest.w &&
                       own.h == c.dest.h;
    if (!whole) return {c};
    std::vector<SDL_Rect> parts{own}, next;
    bool cut = false;
    for (size_t j = index + 1; j < commands.size() && !parts.empty(); ++j) {
        SDL_Rect cover;
        if (!coverOf(commands[j], cover) || !SDL_HasIntersection(&cover, &own)) continue;
        cut = true;
        next.clear();
        for (const SDL_Rect& p : parts) subtract(p, cover, next);
        if (next.size() > kMostParts) return {c};
        parts.swap(next);
    }
    if (!cut) return {c};
    const SDL_Rect source = c.hasSource ? c.source : SDL_Rect{0, 0, own.w, own.h};
    std::vector<DrawCommand> out;
    for (const SDL_Rect& p : parts) {
        DrawCommand d = c;
        d.dest = {float(p.x), float(p.y), float(p.w), float(p.h)};
        if (c.kind == DrawCommand::Kind::Copy) {
            d.hasSource = true;
            d.source = {source.x + p.x - own.x, source.y + p.y - own.y, p.w, p.h};
        }
        d.bounds = boundsOf(d.dest, 0);
        out.push_back(d);
    }
    return out;
}

std::vector<bool> hiddenOf(const std::vector<DrawCommand>& commands)
{
    struct Cover {
        size_t index;
        SDL_Rect rect;
    };
    std::vector<Cover> covers;
    for (size_t i = 0; i < commands.size(); ++i) {
        SDL_Rect rect;
        if (coverOf(commands[i], rect)) covers.push_back({i, rect});
    }
    std::vector<bool> hidden(commands.size(), false);
    for (size_t i = 0; i < commands.size(); ++i) {
        // The pixels it can change: its rectangle out to whole pixels (turned, its bounds).
        const DrawCommand& c = commands[i];
        SDL_Rect touched = c.bounds;
        if (c.kind != DrawCommand::Kind::CopyTurned) {
            const int l = int(std::floor(c.dest.x)), t = int(std::floor(c.dest.y));
            touched = {l, t, int(std::ceil(c.dest.x + c.dest.w)) - l,
                       int(std::ceil(c.dest.y + c.dest.h)) - t};
        }
        for (auto it = covers.rbegin(); it != covers.rend() && it->index > i; ++it)
            if (contains(it->rect, touched)) {
                hidden[i] = true;
                break;
            }
    }
    return hidden;
}

bool coveredWhole(const std::vector<DrawCommand>& commands, const SDL_Rect& rect)
{
    return std::any_of(commands.begin(), commands.end(), [&](const DrawCommand& c) {
        SDL_Rect cover;
        return coverOf(c, cover) && contains(cover, rect);
    });
}

std::shared_ptr<const BlockMap> blockMapOf(SDL_Surface* argb, int size)
{
    if (!argb || argb->format->format != SDL_PIXELFORMAT_ARGB8888 || size <= 0) return nullptr;
    auto map = std::make_shared<BlockMap>();
    map->size = size;
    map->w = argb->w;
    map->h = argb->h;
    map->cols = (argb->w + size - 1) / size;
    map->rows = (argb->h + size - 1) / size;
    // Per block: whether any pixel shows, and whether any can be seen through.
    std::vector<uint8_t> shows(size_t(map->cols) * map->rows, 0), through(shows.size(), 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + size_t(y) * argb->pitch);
        const size_t base = size_t(y / size) * map->cols;
        for (int bx = 0; bx < map->cols; ++bx) {
            const int end = std::min(argb->w, (bx + 1) * size);
            uint32_t any = 0, all = 0xff000000;
            for (int x = bx * size; x < end; ++x) {
                any |= row[x];
                all &= row[x];
            }
            shows[base + bx] |= (any >> 24) != 0;
            through[base + bx] |= (all >> 24) != 0xff;
        }
    }
    SDL_UnlockSurface(argb);
    map->kinds.resize(shows.size());
    for (size_t i = 0; i < shows.size(); ++i)
        map->kinds[i] = !shows[i]    ? BlockMap::Empty
                        : through[i] ? BlockMap::Mixed
                                     : BlockMap::Opaque;
    return map;
}

namespace {

// A copy of the whole texture at its own size, block by block: each row's runs of blocks of one
// kind, the empty ones left out, the opaque ones copied without blending where the copy is drawn
// fully.
void issueByBlocks(SDL_Renderer* renderer, const DrawCommand& c, const BlockMap& map)
{
    const bool straight = c.blend == SDL_BLENDMODE_BLEND && c.rgba[3] == 255;
    // Only the blocks in the part of the output drawn (a frame redrawn where it changed).
    int firstRow = 0, endRow = map.rows, firstCol = 0, endCol = map.cols;
    if (SDL_RenderIsClipEnabled(renderer)) {
        SDL_Rect clip;
        SDL_RenderGetClipRect(renderer, &clip);
        const auto block = [&](double at, int count) {
            return std::clamp(int(std::floor(at / map.size)), 0, count);
        };
        firstCol = block(clip.x - c.dest.x - 1, map.cols);
        endCol = block(clip.x + clip.w - c.dest.x + map.size, map.cols);
        firstRow = block(clip.y - c.dest.y - 1, map.rows);
        endRow = block(clip.y + clip.h - c.dest.y + map.size, map.rows);
    }
    for (int by = firstRow; by < endRow; ++by) {
        const int top = by * map.size, h = std::min(map.size, map.h - top);
        for (int bx = firstCol; bx < endCol;) {
            const uint8_t kind = map.kinds[size_t(by) * map.cols + bx];
            int end = bx + 1;
            while (end < endCol && map.kinds[size_t(by) * map.cols + end] == kind) ++end;
            if (kind != BlockMap::Empty) {
                const int left = bx * map.size, w = std::min(end * map.size, map.w) - left;
                const SDL_Rect source{left, top, w, h};
                const SDL_FRect dest{c.dest.x + left, c.dest.y + top, float(w), float(h)};
                const SDL_BlendMode blend =
                    kind == BlockMap::Opaque && straight ? SDL_BLENDMODE_NONE : c.blend;
                SDL_SetTextureBlendMode(c.texture, blend);
                SDL_RenderCopyF(renderer, c.texture, &source, &dest);
            }
            bx = end;
        }
    }
}

}  // namespace

void issue(SDL_Renderer* renderer, const DrawCommand& c)
{
    if (c.kind == DrawCommand::Kind::Fill) {
        SDL_SetRenderDrawBlendMode(renderer, c.blend);
        SDL_SetRenderDrawColor(renderer, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
        SDL_RenderFillRectF(renderer, &c.dest);
        return;
    }
    SDL_BlendMode was = c.blend;
    SDL_GetTextureBlendMode(c.texture, &was);
    if (was != c.blend) SDL_SetTextureBlendMode(c.texture, c.blend);
    SDL_SetTextureColorMod(c.texture, c.rgba[0], c.rgba[1], c.rgba[2]);
    SDL_SetTextureAlphaMod(c.texture, c.rgba[3]);
    const SDL_Rect* source = c.hasSource ? &c.source : nullptr;
    const bool byBlocks = c.kind == DrawCommand::Kind::Copy && c.blocks && c.exact &&
                          !c.hasSource && c.blocks->w == int(c.dest.w) &&
                          c.blocks->h == int(c.dest.h);
    if (byBlocks)
        issueByBlocks(renderer, c, *c.blocks);
    else if (c.kind == DrawCommand::Kind::Copy)
        SDL_RenderCopyF(renderer, c.texture, source, &c.dest);
    else
        SDL_RenderCopyExF(renderer, c.texture, source, &c.dest, c.angle, nullptr, c.flip);
    if (byBlocks || was != c.blend) SDL_SetTextureBlendMode(c.texture, was);
}

}  // namespace platform
