#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/event.h"

namespace book {

// One play of a cue. It either plays to its end and then calls its completion listeners once, or
// is stopped and calls none of them. A stop by name (or the sound system going) calls nothing;
// the stopping of all sound calls the channel's cut listeners once instead. A listener may keep
// its owner alive until then, so that a page that has left still hears its cue end. Once the
// channel has ended either way, every listener of both kinds is released.
class SoundChannel {
public:
    virtual ~SoundChannel() = default;
    virtual void stop() = 0;
    virtual bool sounding() const = 0;
    void addCompleteListener(const std::string& name, std::function<void()> fn,
                             std::shared_ptr<void> keepAlive = {});
    void removeCompleteListener(const std::string& name);
    bool hasCompleteListener(const std::string& name) const;
    // Runs once if the channel is cut by the stopping of all sound (never at its end, nor on a
    // stop by name).
    void addCutListener(const std::string& name, std::function<void()> fn,
                        std::shared_ptr<void> keepAlive = {});
    bool hasCutListener(const std::string& name) const;

protected:
    // Called by the implementation: the play reached its end.
    void complete();
    // Called by the implementation: stopped; listeners are dropped unheard.
    void dropListeners();
    // Called by the implementation: cut by the stopping of all sound.
    void cut();

private:
    rt::NamedList<std::function<void()>> m_listeners;
    rt::NamedList<std::function<void()>> m_cutListeners;
};

using ChannelPtr = std::shared_ptr<SoundChannel>;

}  // namespace book
