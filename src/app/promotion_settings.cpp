#include "app/promotion_settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/secrets.h"

#ifndef KELMO_SITE_URL
#define KELMO_SITE_URL "http://www.kelmo-studio.example/"
#endif
#ifndef KELMO_PROBE_URL
#define KELMO_PROBE_URL "http://example.com/"
#endif

namespace app {

namespace {

std::string trimmed(std::string s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

platform::PromotionSettings promotionSettings(const Options& options,
                                              const book::RefsANDROID& channel, platform::Log* log,
                                              bool buildAddresses)
{
    platform::PromotionSettings s;
    s.siteUrl = options.siteUrl.empty() && buildAddresses ? KELMO_SITE_URL : options.siteUrl;
    s.probeUrl = options.probeUrl.empty() && buildAddresses ? KELMO_PROBE_URL : options.probeUrl;
    if (options.storePort) s.storePort = *options.storePort;

    std::string key;
    bool given = false;
    if (!options.storeKeyFile.empty()) {
        std::ifstream in(options.storeKeyFile);
        if (!in) {
            if (log) log->line("store: cannot read the access key file");
            return s;
        }
        std::ostringstream text;
        text << in.rdbuf();
        key = trimmed(text.str());
        given = true;
    } else if (const char* env = std::getenv("KELMO_STORE_KEY"); env && *env) {
        key = trimmed(env);
        given = true;
    }
    if (!given) {
        if (channel.isVTECH && log)
            log->line("store: no access key was given; the store view stays closed");
        return s;
    }
    if (!platform::isAccessKey(key)) {
        if (log)
            log->line(
                "store: the access key is not 32 lower-case hex digits; the store view "
                "stays closed");
        return s;
    }
    s.storeKey = key;
    return s;
}

}  // namespace app
