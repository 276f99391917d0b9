#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/event.h"

namespace book {

// One play of a cue. It either plays to its end and then calls its completion listeners once, or
// is stopped (by name or by the stopping of all sound) and calls nothing. A listener may keep its
// owner alive until then, so that a page that has left still hears its cue end.
class SoundChannel {
public:
    virtual ~SoundChannel() = default;
    virtual void stop() = 0;
    virtual bool sounding() const = 0;
    void addCompleteListener(const std::string& name, std::function<void()> fn,
                             std::shared_ptr<void> keepAlive = {});
    void removeCompleteListener(const std::string& name);
    bool hasCompleteListener(const std::string& name) const;

protected:
    // Called by the implementation: the play reached its end.
    void complete();
    // Called by the implementation: stopped; listeners are dropped unheard.
    void dropListeners();

private:
    rt::NamedList<std::function<void()>> m_listeners;
};

using ChannelPtr = std::shared_ptr<SoundChannel>;

}  // namespace book
