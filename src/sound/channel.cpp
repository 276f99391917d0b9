#include "sound/channel.h"

namespace book {

void SoundChannel::addCompleteListener(const std::string& name, std::function<void()> fn,
                                       std::shared_ptr<void> keepAlive)
{
    m_listeners.addKeeping(name, std::move(fn), std::move(keepAlive));
}

void SoundChannel::removeCompleteListener(const std::string& name)
{
    m_listeners.remove(name);
}

bool SoundChannel::hasCompleteListener(const std::string& name) const
{
    return m_listeners.has(name);
}

void SoundChannel::complete()
{
    // Taken out first: listeners unregister themselves, and a completion is delivered only once.
    m_listeners.fireOnce();
}

void SoundChannel::dropListeners()
{
    m_listeners.clear();
}

}  // namespace book
