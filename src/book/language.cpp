/*
 * Maps a system language code to one of eight suffixes and applies an action to the whole set of
 * clips named base plus suffix. One table drives both the lookup and the walk, so a row added to
 * it changes both, and each walk then asks the scene for a clip with the new suffix.
 */
#include "book/language.h"

#include <array>
#include <string>

#include "runtime/clip.h"

namespace book {

namespace {

struct Variant {
    std::string_view code;
    std::string_view suffix;
};

constexpr std::array<Variant, 8> kVariants{{
    {"fr", "FR"},
    {"en", "EN"},
    {"de", "DE"},
    {"es", "ES"},
    {"it", "IT"},
    {"ja", "JA"},
    {"ko", "KO"},
    {"zh-CN", "ZH"},
}};

template <class Fn>
void forEachVariant(rt::Clip& scene, std::string_view base, Fn fn)
{
    for (const auto& v : kVariants) {
        std::string name(base);
        name += v.suffix;
        fn(scene.at(name), v.suffix);
    }
}

}  // namespace

std::string_view languageSuffix(std::string_view systemLanguage)
{
    for (const auto& v : kVariants)
        if (v.code == systemLanguage) return v.suffix;
    return "EN";
}

void selectLanguageVariant(rt::Clip& scene, std::string_view base, std::string_view systemLanguage)
{
    // With base "texte" and code "pt" the suffix falls back to "EN", so texteEN is shown and the
    // other seven are hidden.
    const std::string_view shown = languageSuffix(systemLanguage);
    forEachVariant(scene, base, [&](rt::Clip& clip, std::string_view suffix) {
        clip.setVisible(suffix == shown);
    });
}

void variantsGotoAndStop(rt::Clip& scene, std::string_view base, int frame)
{
    forEachVariant(scene, base, [&](rt::Clip& clip, std::string_view) { clip.gotoAndStop(frame); });
}

void variantsGotoAndPlay(rt::Clip& scene, std::string_view base, int frame)
{
    forEachVariant(scene, base, [&](rt::Clip& clip, std::string_view) { clip.gotoAndPlay(frame); });
}

}  // namespace book
