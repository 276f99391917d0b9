/*
 * Works out which languages the user prefers and in what order. Locale names, from SDL, the
 * environment or the caller, go through parseLocale(), and those without a usable language are
 * dropped. build() then takes the system language from the first survivor and a list of distinct
 * tags from all of them, with American English when none is left.
 */
#include "platform/sdl/sdl_locale.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

std::string lower(std::string s)
{
    // The cast matters: std::tolower is undefined for negative values other than EOF, which a
    // plain char above 127 can be.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s)
{
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool alphabetic(const std::string& s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c); });
}

// Empty pieces are kept, so "de::fr" gives three parts and an empty string gives one empty part;
// parseLocale() rejects the empty ones.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        const size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace

LocaleName parseLocale(const std::string& name)
{
    // "fr_FR.UTF-8@euro": the codeset and modifier say nothing of the language.
    std::string base = name.substr(0, name.find_first_of(".@"));
    // Tested after the codeset is cut off, so "C.UTF-8" matches too.
    if (base == "C" || base == "POSIX") return {"en", "US"};
    std::replace(base.begin(), base.end(), '_', '-');
    const auto parts = split(base, '-');
    // A language is two or three letters; anything else yields an empty language, which callers
    // take as a name to skip.
    if (parts.empty() || !alphabetic(parts[0]) || parts[0].size() < 2 || parts[0].size() > 3)
        return {};
    LocaleName out{lower(parts[0]), ""};
    // The region is the first two-letter (or three-digit) subtag after a possible script.
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const bool digits3 = p.size() == 3 && std::all_of(p.begin(), p.end(), ::isdigit);
        // An explicit region replaces one derived from a script and ends the search: "zh-Hant-HK"
        // first gets TW, then HK. "es-419" keeps 419.
        if ((p.size() == 2 && alphabetic(p)) || digits3) {
            out.region = upper(p);
            break;
        }
        // Chinese scripts stand for their usual regions: Hans is simplified Chinese.
        if (out.language == "zh" && lower(p) == "hans") out.region = "CN";
        if (out.language == "zh" && lower(p) == "hant") out.region = "TW";
    }
    return out;
}

std::string systemLanguageCode(const LocaleName& l)
{
    // "zh_TW" gives "zh-TW", while "fr_FR" gives just "fr".
    if (l.language == "zh" && !l.region.empty()) return "zh-" + l.region;
    return l.language;
}

std::string preferredLanguageTag(const LocaleName& l)
{
    return l.region.empty() ? l.language : l.language + "-" + l.region;
}

SdlLanguages::SdlLanguages()
{
    std::vector<LocaleName> locales;
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        // SDL ends the list with an entry whose language is null; the country may be null in any
        // entry.
        for (SDL_Locale* l = list; l->language; ++l) {
            std::string name = l->language;
            if (l->country) name += std::string("-") + l->country;
            if (auto parsed = parseLocale(name); !parsed.language.empty())
                locales.push_back(parsed);
        }
        // The list and its strings are one allocation, so a single free releases them; the names
        // were copied out above.
        SDL_free(list);
    }
    // Also reached when SDL returned a list but none of its names could be parsed.
    if (locales.empty()) {
        // LANGUAGE is a colon-separated preference list; LANG the one locale.
        std::vector<std::string> names;
        if (const char* v = std::getenv("LANGUAGE"); v && *v) names = split(v, ':');
        // LANG goes last, as the least preferred: LANGUAGE "de:fr" with LANG "en_US.UTF-8" gives
        // de, fr, en-US.
        if (const char* v = std::getenv("LANG"); v && *v) names.push_back(v);
        for (const auto& n : names)
            if (auto parsed = parseLocale(n); !parsed.language.empty()) locales.push_back(parsed);
    }
    build(locales);
}

SdlLanguages::SdlLanguages(const std::vector<std::string>& localeNames)
{
    std::vector<LocaleName> locales;
    for (const auto& n : localeNames)
        if (auto parsed = parseLocale(n); !parsed.language.empty()) locales.push_back(parsed);
    build(locales);
}

void SdlLanguages::build(const std::vector<LocaleName>& locales)
{
    if (locales.empty()) {
        m_system = "en";
        m_preferred = {"en-US"};
        return;
    }
    m_system = systemLanguageCode(locales.front());
    for (const auto& l : locales) {
        const std::string tag = preferredLanguageTag(l);
        // Different spellings can give the same tag, as "fr_FR.UTF-8" and "fr-FR" do; the first
        // one keeps its place in the order.
        if (std::find(m_preferred.begin(), m_preferred.end(), tag) == m_preferred.end())
            m_preferred.push_back(tag);
    }
}

}  // namespace platform
