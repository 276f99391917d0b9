#include "sound/channel.h"

#include <algorithm>

namespace book {

void SoundChannel::addCompleteListener(const std::string& name, std::function<void()> fn,
                                       std::shared_ptr<void> keepAlive)
{
    if (hasCompleteListener(name)) return;
    m_listeners.push_back({name, std::move(fn), std::move(keepAlive)});
}

void SoundChannel::removeCompleteListener(const std::string& name)
{
    std::erase_if(m_listeners, [&](const Listener& l) { return l.name == name; });
}

bool SoundChannel::hasCompleteListener(const std::string& name) const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [&](const Listener& l) { return l.name == name; });
}

void SoundChannel::complete()
{
    // Taken out first: listeners unregister themselves, and a completion is delivered only once.
    std::vector<Listener> listeners = std::move(m_listeners);
    m_listeners.clear();
    for (auto& l : listeners) l.fn();
}

void SoundChannel::dropListeners()
{
    m_listeners.clear();
}

}  // namespace book
