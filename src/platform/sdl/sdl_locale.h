#pragma once

#include <string>
#include <vector>

#include "platform/device.h"

namespace platform {

// One locale as the system names it: "fr", "fr_FR.UTF-8", "zh-CN", "C".
struct LocaleName {
    std::string language;  // lower case; "en" for the C locale
    std::string region;    // upper case, or empty
};

// Parses a POSIX or BCP 47 locale name; "C" and "POSIX" are "en" / "US". The language is empty
// for a name that is no locale.
LocaleName parseLocale(const std::string& name);
// The system language code the book compares with: "zh-CN" style for Chinese (region kept),
// the plain language code otherwise.
std::string systemLanguageCode(const LocaleName& l);
// A preferred-list entry: "ll-RR", or "ll" when there is no region.
std::string preferredLanguageTag(const LocaleName& l);

// The system's languages from SDL_GetPreferredLocales, falling back to LANGUAGE and LANG.
class SdlLanguages : public Languages {
public:
    SdlLanguages();
    // From explicit locale names, most preferred first (what the system reported).
    explicit SdlLanguages(const std::vector<std::string>& localeNames);
    std::string systemLanguage() const override { return m_system; }
    std::vector<std::string> preferredLanguages() const override { return m_preferred; }

private:
    void build(const std::vector<LocaleName>& locales);
    std::string m_system;
    std::vector<std::string> m_preferred;
};

}  // namespace platform
