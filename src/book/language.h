#pragma once

#include <string>
#include <string_view>

namespace rt {
class Clip;
}

namespace book {

// The suffix of the variant a system language code shows: "FR" ... "ZH", "EN" for any other code.
// The match is exact, case included ("zh-CN" is Chinese, "zh-TW" and "FR" are not).
std::string_view languageSuffix(std::string_view systemLanguage);

// Shows the one variant of the set base+"FR" ... base+"ZH" under scene that the language selects
// and hides the other seven, whatever the content drew.
void selectLanguageVariant(rt::Clip& scene, std::string_view base, std::string_view systemLanguage);

// All eight variants of a set show a frame and stop (the shown language stays the same).
void variantsGotoAndStop(rt::Clip& scene, std::string_view base, int frame);
void variantsGotoAndPlay(rt::Clip& scene, std::string_view base, int frame);

}  // namespace book
