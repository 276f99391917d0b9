#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/context.h"
#include "platform/device.h"
#include "runtime/scene_file.h"
#include "runtime/stage.h"
#include "sound/sound_catalogue.h"

namespace pagetest {

// A page of 1000 x 700 with a zone, two pieces, a touch area, the texts and the reward clips.
inline constexpr std::string_view kSmallPage = R"({"symbols": {
  "fx_page": {"frames": 1, "stops": [1], "children": [
    {"name": "zone", "symbol": "fx_zone", "at": {"x": 500, "y": 400}},
    {"name": "piece01", "symbol": "fx_piece", "at": {"x": 500, "y": 400}},
    {"name": "piece02", "symbol": "fx_piece", "at": {"x": 500, "y": 150}},
    {"name": "ACTtruc", "symbol": "fx_area", "at": {"x": 800, "y": 200}},
    {"name": "texteFR", "symbol": "fx_texte"}, {"name": "texteEN", "symbol": "fx_texte"},
    {"name": "texteDE", "symbol": "fx_texte"}, {"name": "texteES", "symbol": "fx_texte"},
    {"name": "texteIT", "symbol": "fx_texte"}, {"name": "texteJA", "symbol": "fx_texte"},
    {"name": "texteKO", "symbol": "fx_texte"}, {"name": "texteZH", "symbol": "fx_texte"},
    {"name": "starWin", "symbol": "pageStar"}, {"name": "starWin2", "symbol": "pageStar"},
    {"name": "next_arrow_indication", "symbol": "fx_arrow"}]},
  "pageStar": {"frames": 30, "stops": [1, 30]},
  "fx_arrow": {"frames": 2, "labels": {"arrow_indication": 2}, "stops": [1, 2]},
  "fx_zone": {"shape": [{"rect": [-60, -60, 120, 120], "opacity": 0}]},
  "fx_piece": {"hit": [{"rect": [-50, -50, 100, 100], "opacity": 0}]},
  "fx_area": {"hit": [{"circle": [0, 0, 50], "opacity": 0}]},
  "fx_texte": {"frames": 4, "stops": [1, 2, 3, 4]}
}})";

// A book of one stage: a device with no audio and no files, English as its language, and the
// trace and log lines in one list ("log TEXT" for a log line), on a clock of 20 ms ticks.
class FixtureBook : public platform::Trace, public platform::Log, public platform::Languages {
public:
    FixtureBook()
    {
        device.trace = this;
        device.log = this;
        device.languages = this;
        sound = std::make_unique<book::SoundSystem>(
            book::SoundSystem::Output{nullptr, this, this, &m_stage.scheduler()});
        context = std::make_unique<book::Context>(device, m_stage, *sound);
    }

    void event(const std::string& text) override { lines.push_back(text); }
    void line(const std::string& text) override { lines.push_back("log " + text); }
    std::string systemLanguage() const override { return "en"; }
    std::vector<std::string> preferredLanguages() const override { return {"en-US"}; }

    rt::Stage& stage() { return m_stage; }

    // Adds the symbols of a scene file to the stage's library and ticks once; the file's fault,
    // or "" when it loads.
    std::string load(std::string_view json)
    {
        rt::SceneError err;
        auto lib = rt::parseSceneFile(json, "fixture.json", err,
                                      [](const std::string&) { return std::nullopt; });
        if (!lib) return err.describe();
        m_stage.library().merge(*lib);
        tick();
        return "";
    }

    // A page of the symbol, bound to the class T and placed on the stage.
    template <class T>
    std::shared_ptr<T> open(const std::string& symbol)
    {
        m_stage.bind<T>(symbol);
        auto page = std::dynamic_pointer_cast<T>(m_stage.create(symbol));
        m_stage.root().addChild(page);
        return page;
    }
    void tick(int n = 1)
    {
        for (int k = 0; k < n; ++k) {
            m_stage.scheduler().advanceTo(m_stage.now() + rt::Stage::kTickMs);
            m_stage.tick();
        }
    }
    size_t mark() const { return lines.size(); }
    int count(const std::string& text, size_t from = 0) const
    {
        return static_cast<int>(std::count(lines.begin() + from, lines.end(), text));
    }
    void tap(const rt::Clip& clip)
    {
        const rt::Rect r = clip.bounds();
        m_stage.touchDown(0, r.x + r.w / 2, r.y + r.h / 2);
        m_stage.touchUp(0, r.x + r.w / 2, r.y + r.h / 2);
    }

    std::vector<std::string> lines;
    platform::Device device;

private:
    rt::Stage m_stage;

public:
    std::unique_ptr<book::SoundSystem> sound;
    std::unique_ptr<book::Context> context;
};

}  // namespace pagetest
