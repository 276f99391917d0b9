#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/options.h"
#include "app/session.h"
#include "manual_clock.h"
#include "promo_site.h"
#include "runtime/stage.h"
#include "shell/book.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fault {
    const char* name;
    const char* probe;  // path on the test site, or a full address
    const char* site;   // prefix of the maker's site on the test site
    bool moreAppsShown;
    bool bannerOnStage;
    const char* logged;  // start of the one log line the fault gives
    // The request the site never answers in time: once the site has it, the network's clock
    // is moved on past the book's time limit.
    const char* stalled = "";
};

void PrintTo(const Fault& f, std::ostream* os)
{
    *os << f.name;
}

const Fault kFaults[] = {
    {"probeRefused", "http://127.0.0.1:1/", "", false, false,
     "promotion: no answer from the probe"},
    {"probeTimesOut", "probe/silent", "", false, false, "promotion: no answer from the probe",
     "/probe/silent"},
    {"probeAnswers500", "probe/error", "", true, false, ""},
    {"probeRedirectsInALoop", "probe/loop", "", false, false,
     "promotion: no answer from the probe"},
    {"bannerMissing", "probe/redirect", "missing/", false, true,
     "promotion: no banner (HTTP status 404)"},
    {"banner50MB", "probe/redirect", "huge/", false, true,
     "promotion: no banner (the answer is larger than"},
    {"bannerNotAnImage", "probe/redirect", "notimage/", false, true,
     "promotion: no banner (not a PNG picture)"},
    {"bannerDripsOneByteASecond", "probe/redirect", "drip/", false, true,
     "promotion: no banner (Operation timed out", "/drip/kelmoapps/images/bannerBook03android.png"},
};

class PromoFault : public ::testing::TestWithParam<Fault> {};

// Each fault of the network leaves that one effect out with one log line, the menu answers
// as before, and the book thread never waits for an answer: the longest frame while the
// requests are out is reported. The network's time limits pass on a clock of the test's, so
// that real time gives no request up.
TEST_P(PromoFault, TheMenuStaysUsable)
{
    const Fault& f = GetParam();
    promo_test::PromoSite site(KELMO_PROMO_FIXTURES);
    ASSERT_TRUE(site.start());
    app::Options options;
    options.headless = true;
    options.channel = "android";
    const std::string probe = f.probe;
    options.probeUrl = probe.starts_with("http://") ? probe : site.siteUrl() + probe;
    options.siteUrl = site.siteUrl() + f.site;
    options.seed = 2;
    testing_net::ManualClock clock;
    app::HeadlessSession session(options, KELMO_ASSET_DIR, &clock);
    ASSERT_TRUE(session.start());
    book::Book& b = session.book();
    b.runUntil(2100);
    ASSERT_EQ(b.rootTimeline()->currentFrame(), 11);

    // Frames at the window's pace while the requests are out.
    double longestMs = 0;
    int frames = 0;
    bool stalledPassed = false;
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (b.busy() && Clock::now() < until) {
        if (*f.stalled && !stalledPassed) {
            const auto asked = site.siteRequests();
            if (std::find(asked.begin(), asked.end(), f.stalled) != asked.end()) {
                clock.advance(platform::HttpLimits{}.totalTimeoutMs);
                stalledPassed = true;
            }
        }
        const auto start = Clock::now();
        b.runUntil(b.nextTickAt());
        longestMs = std::max(
            longestMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(b.busy()) << "an answer never came";
    RecordProperty("longestFrameMs", std::to_string(longestMs));
    std::cout << "[ fault " << f.name << " ] " << frames << " frames while the network was out, "
              << "longest " << longestMs << " ms\n";

    rt::Clip& root = *b.rootTimeline();
    rt::ClipPtr moreApps = root.findChild("moreApps");
    ASSERT_TRUE(moreApps);
    EXPECT_EQ(moreApps->visible(), f.moreAppsShown);
    rt::ClipPtr banner = root.findChild("imageLoader");
    EXPECT_EQ(banner != nullptr, f.bannerOnStage);
    // A banner that did not load stays empty: nothing new is drawn.
    if (banner) {
        EXPECT_EQ(banner->numChildren(), 0);
    }

    int logged = 0;
    for (const auto& e : session.trace().entries())
        if (e.text.starts_with("log promotion:")) {
            ++logged;
            if (*f.logged) {
                EXPECT_TRUE(e.text.starts_with(std::string("log ") + f.logged)) << e.text;
            }
        }
    EXPECT_EQ(logged, *f.logged ? 1 : 0);

    // The menu still answers: the options panel opens, and a story button leads to its story.
    auto tapAt = [&](double x, double y) {
        b.stage().touchDown(0, x, y);
        b.stage().touchUp(0, x, y);
        b.runUntil(b.nextTickAt());
    };
    const rt::Rect option = root.at("option").bounds();
    tapAt(option.x + option.w / 2, option.y + option.h / 2);
    EXPECT_DOUBLE_EQ(root.at("optionClip").y(), 266);
    tapAt(512, 384);
    EXPECT_DOUBLE_EQ(root.at("optionClip").y(), -657);
    const rt::Rect story = root.at("mainMenuClip/Histoire001").bounds();
    tapAt(story.x + story.w / 2, story.y + story.h / 2);
    EXPECT_EQ(root.currentFrame(), 21);
}

// A banner that arrives once the child has left the menu changes nothing: the container the
// story frame hid stays hidden and empty.
TEST(PromoLate, ABannerAfterTheMenuWasLeftShowsNothing)
{
    promo_test::PromoSite site(KELMO_PROMO_FIXTURES);
    ASSERT_TRUE(site.start());
    app::Options options;
    options.headless = true;
    options.channel = "android";
    options.probeUrl = site.siteUrl() + "probe/redirect";
    options.siteUrl = site.siteUrl() + "slow/";
    app::HeadlessSession session(options, KELMO_ASSET_DIR);
    ASSERT_TRUE(session.start());
    book::Book& b = session.book();
    b.runUntil(2100);
    rt::Clip& root = *b.rootTimeline();
    // The probe answers; the banner is asked for and is on its way.
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!root.findChild("imageLoader") && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        b.runUntil(b.now());
    }
    rt::ClipPtr banner = root.findChild("imageLoader");
    ASSERT_TRUE(banner);
    ASSERT_TRUE(b.busy());
    const rt::Rect story = root.at("mainMenuClip/Histoire001").bounds();
    b.stage().touchDown(0, story.x + story.w / 2, story.y + story.h / 2);
    b.stage().touchUp(0, story.x + story.w / 2, story.y + story.h / 2);
    ASSERT_EQ(root.currentFrame(), 21);
    while (b.busy() && Clock::now() < until + std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        b.runUntil(b.now());
    }
    EXPECT_FALSE(b.busy());
    EXPECT_FALSE(banner->visible());
    EXPECT_EQ(banner->numChildren(), 0);
    EXPECT_EQ(root.currentFrame(), 21);
}

INSTANTIATE_TEST_SUITE_P(Network, PromoFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
