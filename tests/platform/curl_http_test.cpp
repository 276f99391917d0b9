#include "platform/net/curl_http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "manual_clock.h"
#include "platform/net/net_images.h"
#include "promo_site.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_net::ManualClock;

// The book's own time limits, with a smaller cap on the body.
platform::HttpLimits limits()
{
    platform::HttpLimits l;
    l.maxBodyBytes = 256 * 1024;
    return l;
}

// Pumps until the answer has come, for at most 2 s of real time: less than any time limit, so
// that on a test's clock only the test can make one pass.
bool pumpUntil(platform::CurlHttp& http, const bool& done)
{
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (!done && Clock::now() < until) {
        http.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done;
}

platform::HttpResponse fetch(platform::CurlHttp& http, const std::string& url)
{
    platform::HttpResponse got;
    bool done = false;
    http.get(url, [&](const platform::HttpResponse& r) {
        got = r;
        done = true;
    });
    EXPECT_TRUE(pumpUntil(http, done)) << url;
    return got;
}

// A port on which a connection is never made: the one place of its queue is taken by a
// connection it never accepts, so the next one waits for an answer that does not come.
class FullListener {
public:
    FullListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        m_listening = socket(AF_INET, SOCK_STREAM, 0);
        if (bind(m_listening, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(m_listening, 0) != 0 ||
            getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_filler = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(m_filler, reinterpret_cast<sockaddr*>(&address), size) != 0) return;
        m_port = ntohs(address.sin_port);
    }
    ~FullListener()
    {
        for (int fd : {m_filler, m_listening})
            if (fd >= 0) close(fd);
    }
    bool ok() const { return m_port != 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    int m_listening = -1, m_filler = -1;
    int m_port = 0;
};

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
        {"huge/kelmoapps/images/bannerBook03android.png", 0, false, "larger than"},
    };
    // A clock that stands still: an answer of the site, however late, never times out here.
    ManualClock clock;
    platform::CurlHttp http(limits(), &clock);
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

// Each limit passes on the client's clock to the millisecond, whatever the real time: a
// millisecond short of it the request still waits; at it, it ends with the reason.
TEST_F(CurlHttpSite, TimeLimitsPassOnTheClock)
{
    FullListener neverAccepted;
    ASSERT_TRUE(neverAccepted.ok());
    struct Case {
        const char* name;
        std::string url;
        long limitMs;
        const char* error;  // the start of the reason
    };
    const Case cases[] = {
        {"an answer that never comes", site->siteUrl() + "probe/silent", 4000,
         "Operation timed out after 4000 milliseconds with 0 bytes received"},
        {"a banner a byte a second",
         site->siteUrl() + "drip/kelmoapps/images/bannerBook03android.png", 4000,
         "Operation timed out after 4000 milliseconds"},
        {"a connection never accepted", neverAccepted.url(), 3000,
         "Connection timed out after 3000 milliseconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        platform::CurlHttp http(limits(), &clock);
        platform::HttpResponse got;
        bool done = false;
        http.get(c.url, [&](const platform::HttpResponse& r) {
            got = r;
            done = true;
        });
        // The worker has read the transfer's start and looked at the clock once since.
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (clock.reads() < 2 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(clock.reads(), 2);
        clock.advance(c.limitMs - 1);
        // Time for a few looks at the clock, which must not give up yet.
        const size_t looked = clock.reads();
        while (clock.reads() < looked + 3 && Clock::now() < until + std::chrono::seconds(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        http.pump();
        EXPECT_FALSE(done) << got.error;
        clock.advance(1);
        ASSERT_TRUE(pumpUntil(http, done));
        EXPECT_EQ(got.status, 0);
        EXPECT_TRUE(got.error.starts_with(c.error)) << got.error;
    }
}

// Without a clock of its own the client measures its limits in real time, as the window does:
// a server that never answers is given up on with no one moving anything.
TEST_F(CurlHttpSite, LimitsPassInRealTimeWithoutAClock)
{
    platform::HttpLimits quick = limits();
    quick.connectTimeoutMs = 150;
    quick.totalTimeoutMs = 200;
    platform::CurlHttp http(quick);
    const platform::HttpResponse r = fetch(http, site->siteUrl() + "probe/silent");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.starts_with("Operation timed out")) << r.error;
}

// An answer waits for pump(), on the thread that pumps; get() itself never blocks on the network.
TEST_F(CurlHttpSite, AnswersArriveOnlyThroughPump)
{
    ManualClock clock;
    platform::CurlHttp http(limits(), &clock);
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> prepared{false};
    int calls = 0;
    http.get(
        site->siteUrl() + "probe/silent", [&](platform::HttpResponse&) { prepared = true; },
        [&](const platform::HttpResponse& r) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_TRUE(r.error.starts_with("Operation timed out")) << r.error;
            ++calls;
        });
    EXPECT_TRUE(http.pending());
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (clock.reads() < 2 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clock.advance(limits().totalTimeoutMs);
    // The worker has given up; the answer is left for pump().
    while (!prepared && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(prepared);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(http.pending());
    while (calls == 0 && Clock::now() < until + std::chrono::seconds(1)) http.pump();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(http.pending());
    http.pump();
    EXPECT_EQ(calls, 1);
}

// Work on the answer (decoding a picture) runs on the worker, before the answer is handed over.
TEST_F(CurlHttpSite, PreparationRunsOffTheBookThread)
{
    platform::CurlHttp http(limits());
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
    ASSERT_TRUE(pumpUntil(http, done));
    EXPECT_NE(preparedOn, caller);
    EXPECT_EQ(delivered, "prepared online");
}

// Going away with requests on their way, one of them still connecting, calls no one, and does
// not wait for the six seconds the silent probe keeps them.
TEST_F(CurlHttpSite, RequestsInFlightAreDroppedWithTheClient)
{
    FullListener neverAccepted;
    ASSERT_TRUE(neverAccepted.ok());
    int calls = 0;
    const auto before = Clock::now();
    {
        platform::HttpLimits slow = limits();
        slow.totalTimeoutMs = 8000;
        platform::CurlHttp http(slow);
        for (int i = 0; i < 2; ++i)
            http.get(site->siteUrl() + "probe/silent", [&](const auto&) { ++calls; });
        http.get(neverAccepted.url(), [&](const auto&) { ++calls; });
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
    platform::CurlHttp http(limits());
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

    // Art as many shapes as the book's own may draw at most, the picture redrawn in squares
    // where its runs are more; at its own size, and drawable as any art of the book's is.
    const auto rects = [](const std::string& svg) {
        size_t n = 0;
        for (size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(rects(art->svg), 436u) << "one a run, pixel for pixel";
    const platform::HttpResponse busy =
        fetch(http, site.siteUrl() + "busy/kelmoapps/images/bannerBook03android.png");
    ASSERT_EQ(busy.status, 200);
    struct Case {
        const char* what;
        const std::string& png;
        size_t most;
        int width, height;
    };
    const Case cases[] = {
        {"a banner of few runs", r.body, 10, 320, 100},
        {"stripes of 56,832 runs", busy.body, rt::kMostArtShapes, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::PictureLimits limits;
        limits.maxShapes = c.most;
        const auto coarse = platform::pictureToArt(c.png, error, limits);
        ASSERT_TRUE(coarse) << error;
        EXPECT_EQ(coarse->width, c.width);
        EXPECT_EQ(coarse->height, c.height);
        EXPECT_LE(rects(coarse->svg), c.most);
        EXPECT_GT(rects(coarse->svg), c.most / 4) << "squares no larger than they need be";
        EXPECT_EQ(rt::checkSvg(coarse->svg), "");
    }
}

}  // namespace
