/*
 * Finds symbol definitions by name and works out a placed child's pose at a frame. Definitions sit
 * in m_defs, while m_slots is an open-addressed hash table whose entries hold a position in m_defs
 * plus one, so that 0 marks a free slot. Adding and finding both probe through slotOf(), and the
 * slot count stays a power of two so that a mask can wrap the index.
 */
#include "runtime/symbol.h"

#include <algorithm>
#include <functional>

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

namespace {

uint32_t nameHash(std::string_view name)
{
    const uint64_t h = std::hash<std::string_view>{}(name);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

void SymbolLibrary::add(SymbolDef def)
{
    add(std::make_shared<const SymbolDef>(std::move(def)));
}

void SymbolLibrary::add(DefPtr def)
{
    // A known name keeps its position and only its definition is swapped, so the slots stay right;
    // insertOrFind() moves from def only when the name is new.
    if (DefPtr* existing = insertOrFind(def)) *existing = std::move(def);
}

bool SymbolLibrary::insert(DefPtr def)
{
    return insertOrFind(def) == nullptr;
}

SymbolLibrary::DefPtr* SymbolLibrary::insertOrFind(DefPtr& def)
{
    // Grows before the table passes three quarters full: at 16 slots the 13th definition gives 52
    // > 48 and doubles it. This must precede taking the slot reference, which a rehash would leave
    // dangling.
    if ((m_defs.size() + 1) * 4 > m_slots.size() * 3) rehash(std::max<size_t>(16, m_slots.size() * 2));
    const uint32_t hash = nameHash(def->name);
    Slot& slot = m_slots[slotOf(def->name, hash)];
    if (slot.index != 0) return &m_defs[slot.index - 1];
    m_defs.push_back(std::move(def));
    slot = {static_cast<uint32_t>(m_defs.size()), hash};
    return nullptr;
}

void SymbolLibrary::prefetch(std::string_view name) const
{
    if (m_slots.empty()) return;
#if defined(__GNUC__)
    __builtin_prefetch(&m_slots[nameHash(name) & (m_slots.size() - 1)]);
#endif
}

void SymbolLibrary::reserve(size_t count)
{
    m_defs.reserve(count);
    // For 100 definitions this stops at 256 slots, since 128 would give 400 > 384.
    size_t slots = 16;
    while (count * 4 > slots * 3) slots *= 2;
    if (slots > m_slots.size()) rehash(slots);
}

void SymbolLibrary::merge(const SymbolLibrary& other)
{
    reserve(m_defs.size() + other.m_defs.size());
    for (const DefPtr& def : other.m_defs) add(def);
}

size_t SymbolLibrary::slotOf(std::string_view name, uint32_t hash) const
{
    // Linear probing: the table is never full, so a free slot ends every walk.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.index == 0) return i;
        if (slot.hash == hash && m_defs[slot.index - 1]->name == name) return i;
    }
}

void SymbolLibrary::rehash(size_t slots)
{
    // The hashes are kept in the slots, so growing reads no definition.
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    const size_t mask = slots - 1;
    for (const Slot& s : old) {
        if (s.index == 0) continue;
        size_t i = s.hash & mask;
        while (m_slots[i].index != 0) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

const SymbolLibrary::DefPtr* SymbolLibrary::share(std::string_view name) const
{
    // An empty table has no slots to mask or probe.
    if (m_defs.empty()) return nullptr;
    const Slot& slot = m_slots[slotOf(name, nameHash(name))];
    return slot.index == 0 ? nullptr : &m_defs[slot.index - 1];
}

const SymbolDef* SymbolLibrary::find(std::string_view name) const
{
    const DefPtr* def = share(name);
    return def ? def->get() : nullptr;
}

Keyframe Placement::at(int frame) const
{
    if (keyframes.empty()) return {};
    size_t k = 0;
    while (k + 1 < keyframes.size() && keyframes[k + 1].frame <= frame) ++k;
    Keyframe v = keyframes[k];
    // The loop stopped because the next keyframe lies beyond this frame, so the divisor is never
    // zero. With x going from 0 at frame 10 to 50 at frame 20, frame 14 gives t = 0.4 and x = 20.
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
