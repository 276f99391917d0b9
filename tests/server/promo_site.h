#pragma once

// The services the promotion talks to, for tests: the maker's site with its banners and store
// pages, probes that redirect, answer plainly or misbehave, and a store service that records the
// path and query it was asked for. Everything listens on 127.0.0.1 only.

#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace promo_test {

class PromoSite {
public:
    // Banners are rasterised from the SVGs of the fixture folder, as PNGs.
    explicit PromoSite(const std::string& fixtureDir);
    ~PromoSite();

    // The site's prefixes: "" answers well, "missing/", "huge/", "notimage/", "drip/",
    // "slow/" (the banner after 0.3 s) and "busy/" (a picture of the whole menu's size in
    // stripes of 14 pixels) serve every banner that way.
    // Binds the site and the store service (0: any free port); false when a port is taken.
    bool start(int sitePort = 0, int storePort = 0);
    void stop();
    int sitePort() const { return m_sitePort; }
    int storePort() const { return m_storePort; }
    std::string siteUrl() const { return "http://127.0.0.1:" + std::to_string(m_sitePort) + "/"; }

    // "path?query" of every request the store service was sent, in order.
    std::vector<std::string> storeRequests() const;
    // Paths the site was asked for, in order.
    std::vector<std::string> siteRequests() const;

private:
    void routes();

    std::map<std::string, std::string> m_banners;  // "android" -> PNG bytes
    std::string m_busyBanner;
    httplib::Server m_site, m_store;
    std::thread m_siteThread, m_storeThread;
    int m_sitePort = 0, m_storePort = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_storeRequests, m_siteRequests;
    std::atomic<bool> m_stopping{false};
};

}  // namespace promo_test
