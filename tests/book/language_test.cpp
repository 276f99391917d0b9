/*
 * Checks how a language code is turned into one of eight suffixes and how the text variants named
 * with those suffixes are shown or hidden together. A table of codes and expected suffixes drives
 * both the plain lookup test and the fixture's visibility test. The fixture builds a scene of
 * eight named texts on its own stage, and its tests read visibility back through one shared
 * helper, so a result is compared as a list of suffixes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/stage.h"
#include "book/language.h"

namespace {

const char* const kSuffixes[] = {"FR", "EN", "DE", "ES", "IT", "JA", "KO", "ZH"};

struct LanguageCase {
    const char* code;
    const char* shown;
};

const LanguageCase kLanguages[] = {
    {"fr", "FR"},
    {"en", "EN"},
    {"de", "DE"},
    {"es", "ES"},
    {"it", "IT"},
    {"ja", "JA"},
    {"ko", "KO"},
    {"zh-CN", "ZH"},
    // Outside the eight, another Chinese, another letter case, nothing at all: English.
    {"pt", "EN"},
    {"zh-TW", "EN"},
    {"zh", "EN"},
    {"FR", "EN"},
    {"fr-FR", "EN"},
    {"zh-cn", "EN"},
    {"", "EN"},
};

// A scene drawn with a variant set texteFR..texteZH of three-frame texts, where the editor left
// several variants visible and others hidden.
class LanguageVariants : public ::testing::Test {
protected:
    // Visibility starts as k % 3 == 0, so FR, ES and KO (k = 0, 3, 6) are showing and the other
    // five hidden. A selection therefore has to hide some variants as well as show one.
    void SetUp() override
    {
        rt::SymbolDef text;
        text.name = "texte";
        text.frameCount = 3;
        text.stops = {1, 2, 3};
        stage.library().add(text);
        rt::SymbolDef scene;
        scene.name = "scene";
        for (int k = 0; k < 8; ++k) {
            rt::Placement p;
            p.name = std::string("texte") + kSuffixes[k];
            p.symbol = "texte";
            p.keyframes = {rt::Keyframe{}};
            p.visible = k % 3 == 0;
            scene.children.push_back(p);
        }
        stage.library().add(scene);
        clip = stage.create("scene");
        ASSERT_NE(clip, nullptr);
    }

    // Suffixes come back in kSuffixes order. Comparing the whole list with a single entry catches
    // both a variant left visible and one left hidden.
    std::vector<std::string> visibleVariants()
    {
        std::vector<std::string> shown;
        for (const char* s : kSuffixes)
            if (clip->findChild(std::string("texte") + s)->visible()) shown.push_back(s);
        return shown;
    }

    rt::Stage stage;
    rt::ClipPtr clip;
};

TEST(LanguageRule, ExactCodesSelectTheirVariantAndEveryOtherCodeEnglish)
{
    for (const auto& c : kLanguages) EXPECT_EQ(book::languageSuffix(c.code), c.shown) << c.code;
}

// The same clip goes through every case, so each selection starts from what the previous one left,
// and the first from FR, ES and KO showing.
TEST_F(LanguageVariants, ExactlyOneVariantIsVisibleWhateverTheEditorGave)
{
    for (const auto& c : kLanguages) {
        SCOPED_TRACE(c.code);
        book::selectLanguageVariant(*clip, "texte", c.code);
        EXPECT_EQ(visibleVariants(), std::vector<std::string>{c.shown});
    }
    EXPECT_TRUE(stage.misses().empty());
}

TEST_F(LanguageVariants, MovingTheTextOnKeepsTheSameLanguageAndEveryVariantInStep)
{
    book::selectLanguageVariant(*clip, "texte", "ko");
    book::variantsGotoAndStop(*clip, "texte", 3);
    EXPECT_EQ(visibleVariants(), std::vector<std::string>{"KO"});
    for (const char* s : kSuffixes) {
        const auto v = clip->findChild(std::string("texte") + s);
        EXPECT_EQ(v->currentFrame(), 3) << s;
        EXPECT_FALSE(v->isPlaying()) << s;
    }
}

TEST_F(LanguageVariants, AMissingVariantIsRecordedAndTheOthersStillSet)
{
    // No child's name starts with textePage01, so each of the eight suffixes adds one miss. The
    // count shows that the hidden variants are looked up too, not just FR.
    book::selectLanguageVariant(*clip, "textePage01", "fr");
    EXPECT_EQ(stage.misses().size(), 8u);
    book::selectLanguageVariant(*clip, "texte", "de");
    EXPECT_EQ(visibleVariants(), std::vector<std::string>{"DE"});
}

}  // namespace
