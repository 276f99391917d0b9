#include "runtime/symbol.h"

#include <algorithm>

namespace rt {

int SymbolDef::frameOfLabel(const std::string& label) const
{
    for (const auto& [frame, name] : labels)
        if (name == label) return frame;
    return 0;
}

bool SymbolDef::stopsOn(int frame) const
{
    return std::find(stops.begin(), stops.end(), frame) != stops.end();
}

void SymbolLibrary::add(SymbolDef def)
{
    add(std::make_shared<const SymbolDef>(std::move(def)));
}

void SymbolLibrary::add(std::shared_ptr<const SymbolDef> def)
{
    m_symbols.try_emplace(def->name).first->second = std::move(def);
}

void SymbolLibrary::merge(const SymbolLibrary& other)
{
    for (const auto& [name, def] : other.m_symbols) m_symbols[name] = def;
}

const SymbolDef* SymbolLibrary::find(const std::string& name) const
{
    auto it = m_symbols.find(name);
    return it == m_symbols.end() ? nullptr : it->second.get();
}

Keyframe Placement::at(int frame) const
{
    if (keyframes.empty()) return {};
    size_t k = 0;
    while (k + 1 < keyframes.size() && keyframes[k + 1].frame <= frame) ++k;
    Keyframe v = keyframes[k];
    if (v.tween && k + 1 < keyframes.size() && frame > v.frame) {
        const Keyframe& to = keyframes[k + 1];
        const double t = double(frame - v.frame) / double(to.frame - v.frame);
        auto lerp = [t](double a, double b) { return a + (b - a) * t; };
        v.x = lerp(v.x, to.x);
        v.y = lerp(v.y, to.y);
        v.scaleX = lerp(v.scaleX, to.scaleX);
        v.scaleY = lerp(v.scaleY, to.scaleY);
        v.rotation = lerp(v.rotation, to.rotation);
        v.alpha = lerp(v.alpha, to.alpha);
    }
    return v;
}

}  // namespace rt
