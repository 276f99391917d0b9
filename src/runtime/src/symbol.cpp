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
    std::string name = def.name;
    m_symbols[std::move(name)] = std::make_shared<const SymbolDef>(std::move(def));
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

}  // namespace rt
