#include <gtest/gtest.h>

#include "menus/promotion.h"

namespace {

// The store's address: the port, the key as the one path segment, then category and filter of
// the first preferred language, exactly as the language table gives them.
TEST(VtechStoreAddress, ByFirstPreferredLanguage)
{
    struct Case {
        std::vector<std::string> languages;
        const char* query;
    };
    const Case cases[] = {
        {{"fr-FR"}, "category=translate_fr_fre_games&filter=translate_fr_fre_studio_kelmo"},
        {{"en-US"},
         "category=translate_us_eng_learning_games&filter=translate_us_eng_studio_kelmo"},
        {{"en-GB"},
         "category=translate_gb_eng_learning_games&filter=translate_gb_eng_studio_kelmo"},
        {{"en-CA"},
         "category=translate_ca_eng_learning_games&filter=translate_ca_eng_studio_kelmo"},
        {{"fr-CA", "de-DE"},
         "category=translate_ca_fre_games&filter=translate_ca_fre_studio_kelmo"},
        {{"de-DE"}, "category=translate_de_ger_games&filter=translate_de_ger_studio_kelmo"},
        // Only the first entry counts, compared whole and in its case.
        {{"es-ES", "fr-FR"},
         "category=translate_us_eng_learning_games&filter=translate_us_eng_studio_kelmo"},
        {{"fr-fr"},
         "category=translate_us_eng_learning_games&filter=translate_us_eng_studio_kelmo"},
        {{"fr"}, "category=translate_us_eng_learning_games&filter=translate_us_eng_studio_kelmo"},
        {{}, "category=translate_us_eng_learning_games&filter=translate_us_eng_studio_kelmo"},
    };
    const std::string key = "00112233445566778899aabbccddeeff";
    for (const Case& c : cases)
        EXPECT_EQ(book::vtechStoreAddress(1668, key, c.languages),
                  "http://127.0.0.1:1668/" + key + "?" + c.query)
            << (c.languages.empty() ? "(none)" : c.languages.front());
    EXPECT_EQ(book::vtechStoreAddress(18472, key, {}).rfind("http://127.0.0.1:18472/", 0), 0u);
}

}  // namespace
