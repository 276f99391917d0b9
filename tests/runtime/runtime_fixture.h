#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/stage.h"

namespace rt::test {

inline Keyframe key(int frame, double x = 0, double y = 0, bool tween = false)
{
    Keyframe k;
    k.frame = frame;
    k.x = x;
    k.y = y;
    k.tween = tween;
    return k;
}

inline Placement place(std::string name, std::string symbol, int first = 1, int last = 1,
                       std::vector<Keyframe> keys = {})
{
    Placement p;
    p.name = std::move(name);
    p.symbol = std::move(symbol);
    p.firstFrame = first;
    p.lastFrame = last;
    p.keyframes = keys.empty() ? std::vector<Keyframe>{key(first)} : std::move(keys);
    return p;
}

// A symbol whose hit shape is a w x h rectangle at its origin (0 x 0: not touchable).
inline SymbolDef symbol(std::string name, int frames = 1, double w = 0, double h = 0)
{
    SymbolDef d;
    d.name = std::move(name);
    d.frameCount = frames;
    if (w > 0 && h > 0) d.hit.fillRect(0, 0, w, h, 0xffffff, 0.0);
    return d;
}

// Writes "symbol@frame" for every frame script it runs.
class Recorder : public Clip {
public:
    std::vector<std::string>* log = nullptr;
    void frameScript(int frame) override
    {
        if (log) log->push_back(symbolName() + "@" + std::to_string(frame));
        Clip::frameScript(frame);
    }
};

class RuntimeTest : public ::testing::Test {
protected:
    Stage stage;
    std::vector<std::string> log;

    void add(SymbolDef def) { stage.library().add(std::move(def)); }
    // Clips of these symbols record their frame scripts into log.
    void record(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            stage.bind(n, [this] {
                auto r = std::make_shared<Recorder>();
                r->log = &log;
                return r;
            });
    }
    // Creates a clip of the symbol and puts it on stage.
    ClipPtr show(const std::string& name)
    {
        ClipPtr c = stage.create(name);
        if (c) stage.root().addChild(c);
        return c;
    }
    // A clip drawn as a touchable w x h rectangle at (x, y), added to parent.
    ClipPtr box(Clip& parent, const std::string& name, double x, double y, double w, double h)
    {
        auto c = std::make_shared<Clip>();
        c->setName(name);
        c->setPosition(x, y);
        c->graphics().fillRect(0, 0, w, h, 0x000000, 0.0);
        parent.addChild(c);
        return c;
    }
};

}  // namespace rt::test
