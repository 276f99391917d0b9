#include "bonus/colouring_book.h"

#include <cstdio>

#include "runtime/geometry.h"
#include "sound/sound_catalogue.h"

namespace book {

namespace {

constexpr int kPots = 6;
// The red pot and the first zone: the hint shows a bright paint on a large part.
constexpr int kHintPot = 3;
constexpr int kHintZone = 1;
constexpr double kChosenScale = 1.3;

// The pots' paint, in pot order: blue, white, red, yellow, pink, green. Scene files carry no
// colour transforms, so the pots get theirs when their picture is set up; from then on a pot's
// colour is its clip's tint and nothing else.
struct Paint {
    const char* name;  // as the pick log line says it
    unsigned rgb;
};
constexpr std::array<Paint, kPots> kPaints{{
    {"bleu", 0x3a8ee6},
    {"blanc", 0xffffff},
    {"rouge", 0xe8403a},
    {"jaune", 0xffd84a},
    {"rose", 0xff8fc0},
    {"vert", 0x4cc25a},
}};

// A paint multiplies the pot's drawing, so its white paint shows the colour and its ink stays.
rt::ColorTransform paintTransform(unsigned rgb)
{
    rt::ColorTransform c;
    c.rMul = ((rgb >> 16) & 0xff) / 255.0;
    c.gMul = ((rgb >> 8) & 0xff) / 255.0;
    c.bMul = (rgb & 0xff) / 255.0;
    return c;
}

std::string twoDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

}  // namespace

// One row of the table of pictures: what tells the six pictures apart.
struct bonusClip_567::Picture {
    int frame;
    int zones;
    rt::EventType gesture;  // what the pots, zones and reset button answer to
    const char* handlers;   // the prefix of their handlers' names
    std::vector<std::string> bonusClip_567::*parts;
    std::string bonusClip_567::*langue;

    std::string page() const { return "Page" + twoDigits(frame); }
    std::string zone(int k) const { return "zone" + twoDigits(k) + page(); }
    std::string pot(int m) const { return "pot" + page() + "Couleur" + twoDigits(m); }
    std::string potHandler(int m) const { return handlers + pot(m); }
    std::string paintHandler(int m) const
    {
        return std::string(handlers) + "shape" + page() + "Couleur" + twoDigits(m);
    }
    std::string resetButton() const { return "reset" + page(); }
    std::string resetHandler() const { return std::string(handlers) + "Reset" + page(); }
    std::string background() const { return "couleurFond" + twoDigits(frame); }
};

// A go button: the picture it shows and the go-sound clip it starts, whichever picture it is
// tapped from; its handlers carry the button's own spelling and the picture they belong to.
struct bonusClip_567::GoButton {
    const char* button;
    const char* spelling;  // "onClickGo02Page01", "onClickGo3Page01", ...
    int frame;
    const char* sound;

    std::string handler(const Picture& from) const
    {
        return std::string("onClick") + spelling + from.page();
    }
};

const std::array<bonusClip_567::Picture, 6>& bonusClip_567::pictures()
{
    using B = bonusClip_567;
    const auto tap = rt::EventType::TouchTap, click = rt::EventType::Click;
    static const std::array<Picture, 6> table{{
        {1, 20, tap, "onTouch", &B::aMyPartsPage01, &B::langueCourante},
        {2, 20, click, "onClick", &B::aMyPartsPage02, &B::langueCourante02},
        {3, 25, click, "onClick", &B::aMyPartsPage03, &B::langueCourante03},
        {4, 21, click, "onClick", &B::aMyPartsPage04, &B::langueCourante04},
        {5, 25, click, "onClick", &B::aMyPartsPage05, &B::langueCourante05},
        {6, 19, click, "onClick", &B::aMyPartsPage06, &B::langueCourante06},
    }};
    return table;
}

const std::array<bonusClip_567::GoButton, 6>& bonusClip_567::goButtons()
{
    static const std::array<GoButton, 6> table{{
        {"go01", "Go1", 1, "SONgo02"},
        {"go02", "Go02", 2, "SONgo03"},
        {"go03", "Go3", 3, "SONgo03"},
        {"go04", "Go4", 4, "SONgo04"},
        {"go05", "Go5", 5, "SONgo05"},
        {"go06", "Go6", 6, "SONgo06"},
    }};
    return table;
}

void bonusClip_567::frameScript(int frame)
{
    if (frame >= 1 && frame <= static_cast<int>(pictures().size()))
        pictureSetup(pictures()[frame - 1]);
}

void bonusClip_567::pictureSetup(const Picture& p)
{
    stop();
    if (p.frame == 1) {
        on("iconeHome", rt::EventType::TouchTap, "onTouchTapiconeHome",
           [this](const rt::Event&) { onTouchTapiconeHome(); });
        useTouchPointMode();
    }

    std::vector<std::string>& parts = this->*p.parts;
    parts.clear();
    for (int k = 1; k <= p.zones; ++k) parts.push_back(p.zone(k));

    std::string& langue = this->*p.langue;
    if (p.frame == 1) {
        showLanguage("texte");
    } else {
        langue = ctx().systemLanguage();
    }
    log(langue);

    for (int m = 1; m <= kPots; ++m) {
        rt::Clip& pot = at(p.pot(m));
        pot.setColorTransform(paintTransform(kPaints[m - 1].rgb));
        on(pot, p.gesture, p.potHandler(m), [this, &p, m](const rt::Event&) { choosePot(p, m); });
    }
    // The go buttons outlive the pictures: each carries this picture's handler only, so a tap
    // shows one picture and sounds once, and the button of the picture shown does nothing.
    for (const GoButton& g : goButtons()) {
        rt::Clip& button = at(g.button);
        for (const Picture& other : pictures())
            if (&other != &p) off(button, rt::EventType::Click, g.handler(other));
        if (g.frame != p.frame)
            on(button, rt::EventType::Click, g.handler(p), [this, &g](const rt::Event&) { go(g); });
    }
    on(p.resetButton(), p.gesture, p.resetHandler(), [this, &p](const rt::Event&) { reset(p); });
    m_hint.attach(*this, [this, &p] { return hintFor(p); });
}

std::optional<HintShow> bonusClip_567::hintFor(const Picture& p)
{
    const auto middle = [this](rt::ClipPtr c) {
        const rt::Rect r = c->bounds();
        return globalToLocal({r.x + r.w / 2, r.y + r.h / 2});
    };
    const std::string pot = p.pot(kHintPot);
    rt::ClipPtr potClip = get(pot);
    rt::ClipPtr zone = get(p.zone(kHintZone));
    if (!potClip || !zone || !potClip->visibleOnStage()) return std::nullopt;
    return HintShow{pot, HintGesture::Tap, {middle(potClip), middle(zone)}};
}

void bonusClip_567::choosePot(const Picture& p, int pot)
{
    for (const std::string& name : this->*p.parts) {
        rt::Clip& zone = at(name);
        on(zone, p.gesture, p.paintHandler(pot), [this, &p, pot](const rt::Event& e) {
            if (e.currentTarget) paint(p, pot, *e.currentTarget);
        });
        for (int other = 1; other <= kPots; ++other)
            if (other != pot) off(zone, p.gesture, p.paintHandler(other));
    }
    startFrom2("SONtremper");
    log(std::string("pick ") + kPaints[pot - 1].name);
    for (int m = 1; m <= kPots; ++m) {
        const double s = m == pot ? kChosenScale : 1;
        at(p.pot(m)).setScale(s, s);
    }
}

void bonusClip_567::paint(const Picture& p, int pot, rt::Clip& zone)
{
    zone.setColorTransform(at(p.pot(pot)).colorTransform());
    m_hint.finish();
    startFrom2("SONpeindre");
}

void bonusClip_567::reset(const Picture& p)
{
    const rt::ColorTransform blank = at(p.background()).colorTransform();
    for (int k = 1; k <= p.zones; ++k) at(p.zone(k)).setColorTransform(blank);
    for (int m = 1; m <= kPots; ++m) at(p.pot(m)).setScale(1, 1);
    startFrom2("SONreset");
    startFrom2(p.resetButton());
}

void bonusClip_567::go(const GoButton& g)
{
    gotoAndStop(g.frame);
    startFrom2(g.sound);
}

void bonusClip_567::onTouchTapiconeHome()
{
    sound().soundKelmoV03.playonglets();
    // Showing the main menu discards this scene; the dispatch keeps it until this returns.
    if (Clip* root = parent()) root->gotoAndStop("mainMenu");
    if (const ChannelPtr& bonus = sound().soundKelmoV03.stopdebutBonus) bonus->stop();
}

}  // namespace book
