/*
 * Checks how locale names are parsed and turned into a system language code and a preferred tag,
 * first one name at a time, then as a list.
 */
#include <gtest/gtest.h>

#include "platform/sdl/sdl_locale.h"

namespace {

TEST(Locale, SystemLanguageAndPreferredTag)
{
    // The system code drops the region except for Chinese, where the script can decide it: zh-Hans
    // gives zh-CN. Encodings and @ modifiers are dropped, and case is normalised, so PT_br gives
    // pt-BR.
    struct Case {
        const char* name;
        const char* system;
        const char* preferred;
    } cases[] = {
        {"fr_FR.UTF-8", "fr", "fr-FR"},   {"fr-CA", "fr", "fr-CA"},
        {"de_DE@euro", "de", "de-DE"},    {"en_GB.ISO-8859-1", "en", "en-GB"},
        {"ja_JP.UTF-8", "ja", "ja-JP"},   {"ko", "ko", "ko"},
        {"zh_CN", "zh-CN", "zh-CN"},      {"zh_CN.UTF-8", "zh-CN", "zh-CN"},
        {"zh-TW", "zh-TW", "zh-TW"},      {"zh-Hans", "zh-CN", "zh-CN"},
        {"zh-Hant-HK", "zh-HK", "zh-HK"}, {"es-419", "es", "es-419"},
        {"PT_br", "pt", "pt-BR"},         {"C", "en", "en-US"},
        {"POSIX", "en", "en-US"},         {"C.UTF-8", "en", "en-US"},
    };
    for (const auto& c : cases) {
        const auto l = platform::parseLocale(c.name);
        EXPECT_EQ(platform::systemLanguageCode(l), c.system) << c.name;
        EXPECT_EQ(platform::preferredLanguageTag(l), c.preferred) << c.name;
    }
}

TEST(Locale, NamesThatAreNoLocale)
{
    // An empty language is how parseLocale() reports a name it cannot use.
    for (const char* name : {"", "1", "x", "--", "toolongname_FR"})
        EXPECT_TRUE(platform::parseLocale(name).language.empty()) << name;
}

TEST(Locale, ListKeepsOrderDropsDuplicatesAndFallsBackToEnglish)
{
    // The first two names both become fr-CA and count once, and "garbage!" is skipped, which
    // leaves three tags.
    const platform::SdlLanguages list({"fr_CA.UTF-8", "fr-CA", "garbage!", "en_US", "de"});
    EXPECT_EQ(list.systemLanguage(), "fr");
    EXPECT_EQ(list.preferredLanguages(), (std::vector<std::string>{"fr-CA", "en-US", "de"}));

    const platform::SdlLanguages none(std::vector<std::string>{});
    EXPECT_EQ(none.systemLanguage(), "en");
    EXPECT_EQ(none.preferredLanguages(), std::vector<std::string>{"en-US"});
}

}  // namespace
