/*
 * Gives scenes their shared helpers for listeners, timers and language variants, each reaching the
 * book through ctx(). Listeners carry a weak handle on the scene as their owner, so a scene must
 * already be held by a shared_ptr when it attaches one; a constructor is too early.
 */
#include "book/scene.h"

#include <cassert>

#include "book/language.h"

namespace book {

Context& Scene::ctx() const
{
    Context* context = Context::of(*this);
    assert(context && "a scene is made by a book's stage");
    return *context;
}

void Scene::on(std::string_view target, rt::EventType type, const std::string& name,
               std::function<void(const rt::Event&)> fn)
{
    // An empty path means the scene itself; both cases go on to the overload that takes a clip.
    on(target.empty() ? static_cast<rt::Clip&>(*this) : at(target), type, name, std::move(fn));
}

void Scene::on(rt::Clip& target, rt::EventType type, const std::string& name,
               std::function<void(const rt::Event&)> fn)
{
    target.addEventListener(type, name, std::move(fn), weak_from_this());
}

void Scene::off(std::string_view target, rt::EventType type, const std::string& name)
{
    off(target.empty() ? static_cast<rt::Clip&>(*this) : at(target), type, name);
}

void Scene::off(rt::Clip& target, rt::EventType type, const std::string& name)
{
    target.removeEventListener(type, name);
}

std::shared_ptr<rt::Timer> Scene::makeTimer(double delayMs) const
{
    return std::make_shared<rt::Timer>(ctx().stage.scheduler(), delayMs);
}

void Scene::startTimer(rt::Timer& timer, const std::string& listener, std::function<void()> fn)
{
    // The listener is tied to the scene weakly, while start() is handed a strong reference. The
    // listener goes on first, so the timer never runs without it.
    timer.addListener(listener, std::move(fn), weak_from_this());
    timer.start(shared_from_this());
}

std::shared_ptr<rt::Timer> Scene::startTimer(double delayMs, const std::string& listener,
                                             std::function<void()> fn)
{
    auto timer = makeTimer(delayMs);
    startTimer(*timer, listener, std::move(fn));
    return timer;
}

void Scene::startFrom2(std::string_view child)
{
    at(child).gotoAndPlay(2);
}

void Scene::showLanguage(std::string_view base)
{
    langueCourante = ctx().systemLanguage();
    selectLanguageVariant(*this, base, langueCourante);
}

}  // namespace book
