#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "book/context.h"
#include "runtime/clip.h"
#include "runtime/timer.h"

namespace book {

// What every scene of the book is: a clip bound to a symbol, with the few things all of them do
// written once. Every handler a scene attaches through on() or startTimer() is owned by the scene
// and goes with it, so a handler may use `this` and nothing else of the scene's past.
//
//   void mySceneClip_12::setup()
//   {
//       stop();
//       showLanguage("texte");                  // the variant set of the system language
//       on("ACTkelmo", rt::EventType::Click, "onClickKelmo", [this](const rt::Event&) {
//           sound().soundKelmoV03.playkelmoNormal();
//           startFrom2("kelmo");
//       });
//   }
class Scene : public rt::Clip {
public:
    // The system language this scene showed its texts in.
    std::string langueCourante;

    // Attaches a handler, owned by this scene (also for a helper that works for the scene), on a
    // child (a path; "" for the scene itself) or on a given clip. The same name twice on one event
    // adds nothing.
    void on(std::string_view target, rt::EventType type, const std::string& name,
            std::function<void(const rt::Event&)> fn);
    void on(rt::Clip& target, rt::EventType type, const std::string& name,
            std::function<void(const rt::Event&)> fn);
    void off(std::string_view target, rt::EventType type, const std::string& name);
    void off(rt::Clip& target, rt::EventType type, const std::string& name);

    // A weak handle on this scene for whatever runs later and must not keep it.
    template <class T = Scene>
    std::weak_ptr<T> weakScene()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T = Scene>
    std::shared_ptr<T> sharedScene()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

protected:
    // The book this scene belongs to, found through its stage; set before setup() runs.
    Context& ctx() const;
    rt::Stage& bookStage() const { return ctx().stage; }
    // The book's two catalogues (sound/sound_catalogue.h): sound().soundKelmoV03.playintro().
    SoundSystem& sound() const { return ctx().sound; }
    void log(const std::string& text) const { ctx().log(text); }

    // A one-shot timer started now whose firing runs fn once; it keeps this scene until then.
    std::shared_ptr<rt::Timer> startTimer(double delayMs, const std::string& listener,
                                          std::function<void()> fn);
    // A timer made now and started later (a page's completion timer), owned the same way.
    std::shared_ptr<rt::Timer> makeTimer(double delayMs) const;
    void startTimer(rt::Timer& timer, const std::string& listener, std::function<void()> fn);

    // Plays a child's animation from frame 2 (frame 1 is its rest).
    void startFrom2(std::string_view child);

    // The language rule: shows the variant of the set base+"FR" ... base+"ZH" that the system
    // language selects, hides the seven others, and notes the language in langueCourante.
    void showLanguage(std::string_view base);

    // Touch input in touch-point mode: each finger is a touch point of its own. This is the only
    // mode the runtime has; scenes still ask for it where the book's set-ups do.
    void useTouchPointMode() {}
};

}  // namespace book
