/*
 * Finds clips by slash-separated path and picks a stage point where a touch would land on one.
 * findClip runs breadthFirst for each step, starting from the clip the previous step found, while
 * reachablePoint asks the stage's own hit test and lets within accept a hit on a descendant.
 */
#include "automation/clip_path.h"

#include <deque>
#include <functional>

namespace automation {

namespace {

// The start clip itself is not tested. Children are read from the back, topmost first, and a
// nearer level is finished before a deeper one.
rt::ClipPtr breadthFirst(const rt::ClipPtr& from, const std::function<bool(const rt::Clip&)>& match)
{
    std::deque<rt::ClipPtr> queue{from};
    while (!queue.empty()) {
        const rt::ClipPtr c = queue.front();
        queue.pop_front();
        const auto& kids = c->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (match(**it)) return *it;
            queue.push_back(*it);
        }
    }
    return nullptr;
}

bool within(const rt::Clip* c, const rt::Clip& ancestor)
{
    for (; c; c = c->parent())
        if (c == &ancestor) return true;
    return false;
}

}  // namespace

PathLookup findClip(rt::Stage& stage, const std::string& path)
{
    PathLookup out;
    rt::ClipPtr at = stage.rootPtr();
    size_t start = 0;
    // The <= gives "a/" one more, empty step, which is reported as missing instead of resolving to
    // "a".
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string step =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        rt::ClipPtr next;
        if (!step.empty()) {
            // A deep instance name beats a shallow symbol name, as symbols are tried only after
            // this whole search has failed.
            next = breadthFirst(at, [&](const rt::Clip& c) { return c.name() == step; });
            if (!next)
                next = breadthFirst(at, [&](const rt::Clip& c) { return c.symbolName() == step; });
        }
        if (!next) {
            out.missing = step.empty() ? "(empty step)" : step;
            return out;
        }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    out.clip = at;
    return out;
}

std::optional<rt::Point> reachablePoint(rt::Stage& stage, const rt::Clip& clip)
{
    const rt::Rect b = clip.bounds();
    if (b.w < 0 || b.h < 0) return std::nullopt;
    auto reaches = [&](rt::Point p) {
        const rt::ClipPtr hit = stage.hitTest(p.x, p.y);
        return hit && within(hit.get(), clip);
    };
    const rt::Point centre{b.x + b.w / 2, b.y + b.h / 2};
    if (reaches(centre)) return centre;
    constexpr int kGrid = 9;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            // Samples lie at cell centres: a width of 90 gives the offsets 5, 15 and so on up to
            // 85.
            const rt::Point p{b.x + b.w * (i + 0.5) / kGrid, b.y + b.h * (j + 0.5) / kGrid};
            if (reaches(p)) return p;
        }
    return std::nullopt;
}

}  // namespace automation
