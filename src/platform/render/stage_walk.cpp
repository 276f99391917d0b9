#include "platform/render/stage_walk.h"

#include <functional>
#include <string>

#include "platform/render/hash.h"

namespace platform {

namespace {

void mixPrimitives(Hash& h, const std::vector<rt::ShapePrimitive>& prims)
{
    for (const auto& p : prims) {
        h.mix(uint64_t(p.kind) << 32 | p.color);
        for (double v : {p.opacity, p.box.x, p.box.y, p.box.w, p.box.h}) h.mixDouble(v);
        h.mix(p.points.size());
        for (const auto& q : p.points) {
            h.mixDouble(q.x);
            h.mixDouble(q.y);
        }
    }
}

// A walk of the tree: the hash of what it draws always, and for a frame (`out` given) its
// draws, masks and clips with frames.
class Walker {
public:
    Walker(StageWalk* out, int every, const rt::Clip* leftOut)
        : m_out(out), m_every(every), m_leftOut(leftOut)
    {
    }
    Hash hash;

    // `hashed`: the clip is seen (a hidden one's children are not hashed); `drawn`: its art is
    // drawn under m and color (not inside a masked clip, or one hidden or wholly transparent).
    void visit(const rt::Clip& c, bool hashed, bool drawn, const rt::Matrix& parent,
               const rt::ColorTransform& color)
    {
        if (&c == m_leftOut) return;
        if (hashed) {
            hash.mix(c.serial());
            hash.mix(c.visible());
        }
        const bool seen = hashed && c.visible();
        if (seen) {
            for (double v : {c.x(), c.y(), c.scaleX(), c.scaleY(), c.rotation(), c.alpha()})
                hash.mixDouble(v);
            const rt::ColorTransform& t = c.colorTransform();
            for (double v : {t.rMul, t.gMul, t.bMul, t.aMul, t.rOff, t.gOff, t.bOff, t.aOff})
                hash.mixDouble(v);
            if (c.symbol() && c.symbol()->art.text) hash.mix(std::hash<std::string>{}(c.text()));
            // A mask is painted on at run time, wherever it sits.
            hash.mix(c.mask() ? c.mask()->serial() : 0);
            if (c.mask()) {
                Walker mask(nullptr, m_every, nullptr);
                mask.hash = hash;
                mask.visit(*c.mask(), true, false, {}, {});
                hash = mask.hash;
            }
            mixPrimitives(hash, c.graphics().primitives());
            hash.mix(c.children().size());
        }
        if (!m_out) {
            if (seen)
                for (const auto& child : c.children()) visit(*child, true, false, {}, {});
            return;
        }
        // A look ahead needs every clip with frames to go to, seen or not.
        if (c.symbol() && c.totalFrames() > 1)
            m_out->frames.emplace_back(
                c.serial(), c.isPlaying() ? -1 - c.currentFrame() / m_every : c.currentFrame());
        if (c.mask()) m_out->masks.insert(c.mask().get());
        drawn = drawn && c.visible();
        const size_t at = m_out->draws.size();
        rt::Matrix m = parent;
        rt::ColorTransform own = color;
        if (drawn && c.mask()) {
            // Drawn with all it holds through the mask, on its own.
            m_out->draws.push_back({&c, parent, color, true, at + 1});
            drawn = false;
        } else if (drawn) {
            m = parent * c.localMatrix();
            own = c.colorTransform();
            own.aMul *= c.alpha();
            own = own.concat(color);
            drawn = own.aMul > 0 || own.aOff > 0;
            if (drawn) m_out->draws.push_back({&c, m, own, false, 0});
        }
        for (const auto& child : c.children()) visit(*child, seen, drawn, m, own);
        if (drawn) m_out->draws[at].end = m_out->draws.size();
    }

private:
    StageWalk* m_out;
    int m_every;
    const rt::Clip* m_leftOut;
};

}  // namespace

StageWalk walkStage(const rt::Clip& root, const rt::Matrix& out, int every)
{
    StageWalk walk;
    Walker w(&walk, every, nullptr);
    w.visit(root, true, true, out, {});
    walk.state = w.hash.value;
    return walk;
}

uint64_t stageState(const rt::Clip& root)
{
    Walker w(nullptr, 1, nullptr);
    w.visit(root, true, false, {}, {});
    return w.hash.value;
}

uint64_t clipState(const rt::Clip& clip, const rt::Clip* leftOut)
{
    Walker w(nullptr, 1, leftOut);
    w.visit(clip, true, false, {}, {});
    return w.hash.value;
}

uint64_t primitivesState(const std::vector<rt::ShapePrimitive>& prims)
{
    Hash h;
    mixPrimitives(h, prims);
    return h.value;
}

}  // namespace platform
