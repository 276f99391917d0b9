#include "platform/net/curl_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/net_images.h"
#include "promo_site.h"

namespace {

using Clock = std::chrono::steady_clock;

// Short limits, so that the time-outs of the table come quickly.
platform::HttpLimits quickLimits()
{
    platform::HttpLimits l;
    l.connectTimeoutMs = 1000;
    l.totalTimeoutMs = 1500;
    l.maxRedirects = 3;
    l.maxBodyBytes = 256 * 1024;
    return l;
}

// Pumps until the answer has come (at most 10 s of real time).
platform::HttpResponse fetch(platform::CurlHttp& http, const std::string& url)
{
    platform::HttpResponse got;
    bool done = false;
    http.get(url, [&](const platform::HttpResponse& r) {
        got = r;
        done = true;
    });
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < until) {
        http.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(done) << url;
    return got;
}

class CurlHttpSite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        site = new promo_test::PromoSite(KELMO_PROMO_FIXTURES);
        ASSERT_TRUE(site->start());
    }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    static promo_test::PromoSite* site;
};

promo_test::PromoSite* CurlHttpSite::site = nullptr;

// What each answer of the site becomes: a status with its redirect, or no status and a reason.
TEST_F(CurlHttpSite, AnswersAndFailures)
{
    struct Case {
        const char* path;
        int status;  // 0: no answer
        bool redirected;
        const char* errorHas;  // part of the reason when there is no answer
    };
    const Case cases[] = {
        {"probe/plain", 200, false, ""},
        {"probe/redirect", 200, true, ""},
        {"probe/error", 500, false, ""},
        {"missing/kelmoapps/images/bannerBook03android.png", 404, false, ""},
        {"probe/loop", 0, false, "redirect"},
        {"probe/silent", 0, false, "imed out"},
        {"huge/kelmoapps/images/bannerBook03android.png", 0, false, "larger than"},
        {"drip/kelmoapps/images/bannerBook03android.png", 0, false, "imed out"},
    };
    platform::CurlHttp http(quickLimits());
    for (const Case& c : cases) {
        const platform::HttpResponse r = fetch(http, site->siteUrl() + c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.redirected, c.redirected) << c.path;
        if (c.status == 0) {
            EXPECT_NE(r.error.find(c.errorHas), std::string::npos) << c.path << ": " << r.error;
            EXPECT_TRUE(r.body.empty()) << c.path;
        }
    }
    // Nothing listens on the port of a stopped server: the connection is refused.
    const platform::HttpResponse refused = fetch(http, "http://127.0.0.1:1/");
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
}

// An answer waits for pump(), on the thread that pumps; get() itself never blocks on the network.
TEST_F(CurlHttpSite, AnswersArriveOnlyThroughPump)
{
    platform::CurlHttp http(quickLimits());
    const auto caller = std::this_thread::get_id();
    int calls = 0;
    http.get(site->siteUrl() + "probe/silent", [&](const platform::HttpResponse&) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++calls;
    });
    EXPECT_TRUE(http.pending());
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(http.pending());
    http.pump();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(http.pending());
}

// Work on the answer (decoding a picture) runs on the worker, before the answer is handed over.
TEST_F(CurlHttpSite, PreparationRunsOffTheBookThread)
{
    platform::CurlHttp http(quickLimits());
    const auto caller = std::this_thread::get_id();
    std::thread::id preparedOn;
    std::string delivered;
    bool done = false;
    http.get(
        site->siteUrl() + "probe/plain",
        [&](platform::HttpResponse& r) {
            preparedOn = std::this_thread::get_id();
            r.body = "prepared " + r.body;
        },
        [&](const platform::HttpResponse& r) {
            delivered = r.body;
            done = true;
        });
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < until) {
        http.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done);
    EXPECT_NE(preparedOn, caller);
    EXPECT_EQ(delivered, "prepared online");
}

// Going away with requests on their way calls no one, and does not wait for the six seconds the
// silent probe keeps them.
TEST_F(CurlHttpSite, RequestsInFlightAreDroppedWithTheClient)
{
    int calls = 0;
    const auto before = Clock::now();
    {
        platform::HttpLimits slow = quickLimits();
        slow.totalTimeoutMs = 8000;
        platform::CurlHttp http(slow);
        for (int i = 0; i < 3; ++i)
            http.get(site->siteUrl() + "probe/silent", [&](const auto&) { ++calls; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(calls, 0);
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(3000));
}

// Bytes that are no picture, or a picture too large, give no art and a reason; a banner gives its
// size and one rectangle per run of one colour.
TEST(PictureArt, DecodesPicturesAndRefusesTheRest)
{
    std::string error;
    EXPECT_FALSE(platform::pictureToArt("<html>not a picture</html>", error));
    EXPECT_EQ(error, "not a PNG picture");

    // A PNG header claiming 100000 x 10 pixels is refused before anything is decoded.
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\0\0\x0a", 24);
    EXPECT_FALSE(platform::pictureToArt(header, error));
    EXPECT_NE(error.find("100000x10"), std::string::npos) << error;

    // A PNG cut short after its header does not decode.
    EXPECT_FALSE(platform::pictureToArt(
        header.substr(0, 16) + std::string("\0\0\0\x10\0\0\0\x10", 8), error));

    promo_test::PromoSite site(KELMO_PROMO_FIXTURES);
    ASSERT_TRUE(site.start());
    platform::CurlHttp http(quickLimits());
    const platform::HttpResponse r =
        fetch(http, site.siteUrl() + "kelmoapps/images/bannerBook03android.png");
    ASSERT_EQ(r.status, 200);
    const auto art = platform::pictureToArt(r.body, error);
    ASSERT_TRUE(art) << error;
    EXPECT_EQ(art->width, 320);
    EXPECT_EQ(art->height, 100);
    EXPECT_TRUE(art->svg.starts_with("<svg"));
    // The banner's flat green border gives whole-row runs.
    EXPECT_NE(art->svg.find("<rect x=\"0\" y=\"0\" width=\"320\" height=\"2\" fill=\"#3aa655\"/>"),
              std::string::npos);
    platform::PictureLimits few;
    few.maxRuns = 10;
    EXPECT_FALSE(platform::pictureToArt(r.body, error, few));
}

}  // namespace
