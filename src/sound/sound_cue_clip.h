#pragma once

#include <vector>

#include "book/scene.h"
#include "runtime/stage.h"
#include "sound/sound_catalogue.h"

namespace book {

// A small clip that sounds cues of the main catalogue when its playhead enters given frames,
// and comes to rest on a stop frame, or back on frame 1. It keeps nothing of its own.
struct SoundCueClipDef {
    struct FrameCue {
        int frame;
        Cue cue;
    };
    const char* symbol;  // the class name: symbol name, underscore, symbol number
    std::vector<FrameCue> cues;
    std::vector<int> stops;
};

class SoundCueClip : public Scene {
public:
    explicit SoundCueClip(const SoundCueClipDef& def) : m_def(&def) {}
    void frameScript(int frame) override;

private:
    const SoundCueClipDef* m_def;
};

// The family: every sound-cue clip class bound by the book.
const std::vector<SoundCueClipDef>& soundCueClips();

// Binds every sound-cue clip class on the stage.
void registerSoundClips(rt::Stage& stage);

}  // namespace book
