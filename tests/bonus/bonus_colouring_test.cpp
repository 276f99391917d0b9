// The colouring book beyond its scenario scripts: the language rule on entry, the zone lists of
// the six pictures, and what a painted zone looks like on the software renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bonus/colouring_book.h"
#include "platform/file_assets.h"
#include "platform/headless/software_canvas.h"
#include "shell_fixture.h"

namespace {

using shelltest::HeadlessBook;

constexpr int kMainMenu = 11;
constexpr int kBonus = 71;

struct Lines : platform::Log {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
};

book::bonusClip_567* openBonus(HeadlessBook& b)
{
    if (!b.tickUntilScreen(kMainMenu)) return nullptr;
    b.tap(*b.find("mainMenuClip/Bonus"));
    if (b.root().currentFrame() != kBonus) return nullptr;
    return dynamic_cast<book::bonusClip_567*>(b.find("bonusClip").get());
}

// Picture 1 shows the text of the system language, English for any code outside the eight;
// the other pictures read the code again and keep the text chosen on picture 1.
TEST(ColouringBook, TextOfTheSystemLanguage)
{
    struct Case {
        const char* code;
        const char* shown;
    };
    const Case cases[] = {{"fr", "FR"}, {"en", "EN"}, {"de", "DE"},    {"es", "ES"},
                          {"it", "IT"}, {"ja", "JA"}, {"ko", "KO"},    {"zh-CN", "ZH"},
                          {"pt", "EN"}, {"FR", "EN"}, {"zh-TW", "EN"}, {"", "EN"}};
    const char* suffixes[] = {"FR", "EN", "DE", "ES", "IT", "JA", "KO", "ZH"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        HeadlessBook b(c.code);
        ASSERT_TRUE(b.started());
        book::bonusClip_567* scene = openBonus(b);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->langueCourante, c.code);
        for (const char* s : suffixes)
            EXPECT_EQ(b.find(std::string("bonusClip/texte") + s)->visible(),
                      std::string(s) == c.shown)
                << s;
        b.tap(*b.find("bonusClip/go05"));
        EXPECT_EQ(scene->currentFrame(), 5);
        EXPECT_EQ(scene->langueCourante05, c.code);
        EXPECT_TRUE(b.find(std::string("bonusClip/texte") + c.shown)->visible());
    }
}

// Each picture's set-up rebuilds its zone list: the names of its zones in order, all on stage.
TEST(ColouringBook, ZoneListsOfTheSixPictures)
{
    HeadlessBook b;
    book::bonusClip_567* scene = openBonus(b);
    ASSERT_NE(scene, nullptr);
    using Parts = std::vector<std::string> book::bonusClip_567::*;
    const struct {
        int picture;
        size_t zones;
        Parts parts;
    } table[] = {{2, 20, &book::bonusClip_567::aMyPartsPage02},
                 {3, 25, &book::bonusClip_567::aMyPartsPage03},
                 {4, 21, &book::bonusClip_567::aMyPartsPage04},
                 {5, 25, &book::bonusClip_567::aMyPartsPage05},
                 {6, 19, &book::bonusClip_567::aMyPartsPage06},
                 {1, 20, &book::bonusClip_567::aMyPartsPage01}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.picture);
        b.tap(*b.find("bonusClip/go0" + std::to_string(row.picture)));
        ASSERT_EQ(scene->currentFrame(), row.picture);
        const std::vector<std::string>& parts = scene->*row.parts;
        ASSERT_EQ(parts.size(), row.zones);
        for (size_t k = 0; k < parts.size(); ++k) {
            char want[32];
            std::snprintf(want, sizeof want, "zone%02zuPage%02d", k + 1, row.picture);
            EXPECT_EQ(parts[k], want);
            EXPECT_NE(scene->findChild(parts[k]), nullptr) << parts[k];
        }
    }
    EXPECT_TRUE(b.stage().misses().empty());
}

// The handlers are bound under the names of the book, on the gesture of their picture: after
// pot 2 and then pot 5, every zone carries paint handler 5 alone; each go button carries the
// handler of the picture shown, and the picture's own button none.
TEST(ColouringBook, HandlersUnderTheirNames)
{
    HeadlessBook b;
    book::bonusClip_567* scene = openBonus(b);
    ASSERT_NE(scene, nullptr);
    const struct {
        int picture;
        int zones;
        rt::EventType gesture;
        const char* prefix;
        const char* go[6];
    } table[] = {
        {1,
         20,
         rt::EventType::TouchTap,
         "onTouch",
         {nullptr, "onClickGo02Page01", "onClickGo3Page01", "onClickGo4Page01", "onClickGo5Page01",
          "onClickGo6Page01"}},
        {4,
         21,
         rt::EventType::Click,
         "onClick",
         {"onClickGo1Page04", "onClickGo02Page04", "onClickGo3Page04", nullptr, "onClickGo5Page04",
          "onClickGo6Page04"}},
        {6,
         19,
         rt::EventType::Click,
         "onClick",
         {"onClickGo1Page06", "onClickGo02Page06", "onClickGo3Page06", "onClickGo4Page06",
          "onClickGo5Page06", nullptr}},
    };
    auto named = [](const char* pattern, int a, int c = 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, pattern, a, c);
        return std::string(buf);
    };
    EXPECT_TRUE(b.find("bonusClip/iconeHome")
                    ->hasEventListener(rt::EventType::TouchTap, "onTouchTapiconeHome"));
    for (const auto& row : table) {
        SCOPED_TRACE(row.picture);
        if (row.picture != 1) b.tap(*b.find(named("bonusClip/go%02d", row.picture)));
        ASSERT_EQ(scene->currentFrame(), row.picture);
        const std::string page = named("Page%02d", row.picture);
        const std::string prefix = row.prefix;
        for (int m = 1; m <= 6; ++m)
            EXPECT_TRUE(b.find(named("bonusClip/potPage%02dCouleur%02d", row.picture, m))
                            ->hasEventListener(row.gesture,
                                               prefix + "pot" + page + named("Couleur%02d", m)));
        EXPECT_TRUE(b.find("bonusClip/reset" + page)
                        ->hasEventListener(row.gesture, prefix + "Reset" + page));
        for (int k = 0; k < 6; ++k) {
            const rt::ClipPtr go = b.find(named("bonusClip/go%02d", k + 1));
            EXPECT_EQ(go->listenerCount(), row.go[k] ? 1u : 0u) << k + 1;
            if (row.go[k]) {
                EXPECT_TRUE(go->hasEventListener(rt::EventType::Click, row.go[k]));
            }
        }
        b.tap(*b.find(named("bonusClip/potPage%02dCouleur%02d", row.picture, 2)));
        b.tap(*b.find(named("bonusClip/potPage%02dCouleur%02d", row.picture, 5)));
        for (int k = 1; k <= row.zones; ++k) {
            const rt::ClipPtr zone = b.find(named("bonusClip/zone%02dPage%02d", k, row.picture));
            ASSERT_NE(zone, nullptr);
            EXPECT_EQ(zone->listenerCount(), 1u) << k;
            EXPECT_TRUE(zone->hasEventListener(row.gesture,
                                               prefix + "shape" + page + named("Couleur%02d", 5)))
                << k;
        }
    }
}

// A zone painted red shows the red pot's colour in its pixels, and its outline stays drawn over
// it: the sky of picture 1 and the sun's rim on it.
TEST(ColouringBook, PaintedZoneShowsThePotsColourUnderItsOutline)
{
    HeadlessBook b;
    ASSERT_NE(openBonus(b), nullptr);
    platform::FileAssets assets{KELMO_ASSET_DIR};
    Lines log;
    platform::SoftwareCanvas canvas(assets, &log);
    ASSERT_TRUE(canvas.ok());

    struct Rgb {
        int r, g, b;
    };
    auto at = [&](int x, int y) {
        const uint32_t p = canvas.pixel(x, y);
        return Rgb{int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    };
    auto near = [](Rgb a, Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    };
    const Rgb ink{0x2e, 0x2a, 0x33}, white{255, 255, 255};
    const int skyX = 420, skyY = 96;   // open sky, away from every line
    const int rimX = 110, rimY = 102;  // the top of the sun's outline

    ASSERT_TRUE(canvas.draw(b.stage()));
    EXPECT_TRUE(near(at(skyX, skyY), white, 2));
    EXPECT_TRUE(near(at(rimX, rimY), ink, 24));

    b.tap(*b.find("bonusClip/potPage01Couleur03"));
    b.tapAt(skyX, skyY);
    b.tapAt(110, 150);  // the sun too, so that the rim lies between two red zones
    const rt::ColorTransform red = b.find("bonusClip/potPage01Couleur03")->colorTransform();
    const Rgb want{int(red.rMul * 255 + 0.5), int(red.gMul * 255 + 0.5), int(red.bMul * 255 + 0.5)};
    ASSERT_FALSE(near(want, white, 40)) << "the third pot is red";

    ASSERT_TRUE(canvas.draw(b.stage()));
    const Rgb sky = at(skyX, skyY);
    EXPECT_TRUE(near(sky, want, 2)) << sky.r << " " << sky.g << " " << sky.b;
    EXPECT_TRUE(near(at(110, 150), want, 2));
    const Rgb rim = at(rimX, rimY);
    EXPECT_TRUE(near(rim, ink, 24)) << rim.r << " " << rim.g << " " << rim.b;
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// The dip, paint, reset and go sounds and the reset button's turn come to rest within a few
// seconds, so that two pictures of the same state match pixel for pixel.
TEST(ColouringBook, EverythingComesToRest)
{
    HeadlessBook b;
    ASSERT_NE(openBonus(b), nullptr);
    platform::FileAssets assets{KELMO_ASSET_DIR};
    Lines log;
    platform::SoftwareCanvas canvas(assets, &log);
    ASSERT_TRUE(canvas.ok());
    auto picture = [&] {
        std::vector<uint32_t> px;
        if (!canvas.draw(b.stage())) return px;
        for (int y = 0; y < 768; y += 2)
            for (int x = 0; x < 1024; x += 2) px.push_back(canvas.pixel(x, y));
        return px;
    };
    b.tap(*b.find("bonusClip/go03"));
    b.tap(*b.find("bonusClip/potPage03Couleur06"));
    b.tap(*b.find("bonusClip/zone01Page03"));
    b.tap(*b.find("bonusClip/resetPage03"));
    const std::vector<uint32_t> turning = picture();
    b.tick(150);
    const std::vector<uint32_t> first = picture();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(turning, first) << "the reset button turns, then rests";
    b.tick(100);
    EXPECT_EQ(first, picture());
    EXPECT_EQ(b.find("bonusClip/resetPage03")->currentFrame(), 1);
}

}  // namespace
