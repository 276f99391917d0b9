/*
 * Keeps a channel's completion and cut listeners in separate lists, so that one play is answered
 * by one kind at most. Reaching the end fires the first list and being cut fires the second, each
 * discarding the other; a plain stop discards both.
 */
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

void SoundChannel::addCutListener(const std::string& name, std::function<void()> fn,
                                  std::shared_ptr<void> keepAlive)
{
    m_cutListeners.addKeeping(name, std::move(fn), std::move(keepAlive));
}

bool SoundChannel::hasCutListener(const std::string& name) const
{
    return m_cutListeners.has(name);
}

void SoundChannel::complete()
{
    // Emptied before anything fires, so completion listeners run with the earlier cut listeners
    // already gone.
    m_cutListeners.clear();
    // Taken out first: listeners unregister themselves, and a completion is delivered only once.
    m_listeners.fireOnce();
}

void SoundChannel::dropListeners()
{
    m_listeners.clear();
    m_cutListeners.clear();
}

void SoundChannel::cut()
{
    m_listeners.clear();
    m_cutListeners.fireOnce();
}

}  // namespace book
