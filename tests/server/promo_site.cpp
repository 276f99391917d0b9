/*
 * Two HTTP servers on the loopback address play a banner site and a store, and remember what they
 * were asked. The constructor renders the pictures and registers the handlers, which leaves
 * start() to bind the ports and run one listening thread per server. Handlers run on the servers'
 * threads: they read the pictures without a lock, since nothing changes those after construction,
 * and add to the request lists under m_mutex. Slow handlers watch m_stopping, which stop() raises
 * before it joins the threads.
 */
#include "promo_site.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace promo_test {

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes over the surface and frees it on success and failure alike. An empty string means the
// picture could not be encoded.
std::string pngOf(SDL_Surface* surface)
{
    std::string png;
    // SDL has no growing memory stream: write to a buffer large enough for any banner.
    std::vector<char> buffer(4 * 1024 * 1024);
    SDL_RWops* mem = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 keeps the stream open after saving, because its position is needed next: it is the
    // number of bytes written, and cuts the PNG out of the buffer.
    if (mem && IMG_SavePNG_RW(surface, mem, 0) == 0)
        png.assign(buffer.data(), static_cast<size_t>(SDL_RWtell(mem)));
    if (mem) SDL_RWclose(mem);
    SDL_FreeSurface(surface);
    return png;
}

// A fixture that cannot be read arrives as empty text, for which SDL gives no stream; the result
// is then empty, as for an SVG that does not load.
std::string svgToPng(const std::string& svg)
{
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* surface = rw ? IMG_LoadSVG_RW(rw) : nullptr;
    if (rw) SDL_RWclose(rw);
    return surface ? pngOf(surface) : std::string();
}

// A banner as large as a picture may be, in stripes 14 pixels wide of two colours: 56,832 runs
// of one colour, just under what the book once redrew as that many rectangles.
std::string busyBanner()
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return {};
    for (int y = 0; y < s->h; ++y) {
        // pitch counts bytes and may exceed four times the width, so the row is found through a
        // byte pointer.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        // Columns 0 to 13 get one colour, 14 to 27 the other. 1024 pixels hold 73 whole stripes
        // and one of 2 pixels: 74 runs in each of 768 rows.
        for (int x = 0; x < s->w; ++x) row[x] = (x / 14) % 2 ? 0xffe04040 : 0xff4040e0;
    }
    return pngOf(s);
}

// Sleeps in small steps, so that stopping the server is never held up for long.
void pause(std::atomic<bool>& stopping, int ms)
{
    for (int t = 0; t < ms && !stopping; t += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A late answer: long after the few microseconds a test takes to act on the request, short
// enough that waiting for it costs the suite little.
constexpr int kLateMs = 300;

}  // namespace

PromoSite::PromoSite(const std::string& fixtureDir)
{
    for (const char* channel : {"android", "amazon", "vtech"})
        m_banners[channel] = svgToPng(readFile(fixtureDir + "/banner_" + channel + ".svg"));
    m_busyBanner = busyBanner();
    routes();
}

PromoSite::~PromoSite()
{
    // Destroying a thread that is still joinable ends the program. After an explicit stop() there
    // is nothing left to join.
    stop();
}

void PromoSite::routes()
{
    // Handlers hold copies of this, since the local is gone when requests arrive. The lock covers
    // the append alone, so a handler that sleeps afterwards does not block the others.
    auto note = [this](const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_siteRequests.push_back(req.path);
    };
    // Probes.
    m_site.Get("/probe/plain", [note](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content("online", "text/plain");
    });
    m_site.Get("/probe/redirect", [note](const httplib::Request& req, httplib::Response& res) {
        note(req);
        // A client that follows this leaves two entries: /probe/redirect, then /probe/plain.
        res.set_redirect("/probe/plain");
    });
    m_site.Get("/probe/late-redirect",
               [this, note](const httplib::Request& req, httplib::Response& res) {
                   note(req);
                   pause(m_stopping, kLateMs);
                   res.set_redirect("/probe/plain");
               });
    m_site.Get("/probe/error", [note](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    m_site.Get("/probe/loop", [note](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_redirect("/probe/loop");
    });
    m_site.Get("/probe/silent", [this, note](const httplib::Request& req, httplib::Response& res) {
        note(req);
        pause(m_stopping, 6000);
        res.set_content("too late", "text/plain");
    });

    // The maker's site under a prefix that says how it behaves: "" answers well, "missing/",
    // "huge/", "notimage/", "drip/", "slow/" and "busy/" serve every banner that way.
    m_site.Get(
        R"(/(missing/|huge/|notimage/|drip/|slow/|busy/)?kelmoapps/images/bannerBook03(\w+)\.png)",
        [this, note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            // For /slow/kelmoapps/images/bannerBook03vtech.png the groups are "slow/" and "vtech".
            // Without a prefix the first is empty and the last branch answers.
            const std::string mode = req.matches[1];
            const auto banner = m_banners.find(req.matches[2]);
            if (mode == "missing/" || banner == m_banners.end()) {
                res.status = 404;
                res.set_content("no such banner", "text/plain");
            } else if (mode == "huge/") {
                // 50 MB, made as it is sent.
                const size_t total = 50u * 1024 * 1024;
                // Called until all 52,428,800 bytes are out, 800 blocks if each is sent whole.
                // Returning false breaks the transfer off.
                res.set_content_provider(
                    total, "image/png",
                    [this](size_t offset, size_t length, httplib::DataSink& sink) {
                        if (m_stopping) return false;
                        static const std::string block(64 * 1024, '\x42');
                        sink.write(block.data(), std::min(length, block.size()));
                        (void)offset;
                        return true;
                    });
            } else if (mode == "notimage/") {
                res.set_content("<html><body>not a picture</body></html>", "image/png");
            } else if (mode == "drip/") {
                const std::string png = banner->second;
                // The provider runs after this handler has returned, so it keeps its own copy of
                // the PNG. At one byte a second, 2,000 bytes would take over half an hour.
                res.set_content_provider(
                    png.size(), "image/png",
                    [this, png](size_t offset, size_t, httplib::DataSink& sink) {
                        pause(m_stopping, 1000);
                        if (m_stopping) return false;
                        return sink.write(png.data() + offset, 1);
                    });
            } else if (mode == "busy/") {
                res.set_content(m_busyBanner, "image/png");
            } else if (mode == "slow/") {
                pause(m_stopping, kLateMs);
                res.set_content(banner->second, "image/png");
            } else {
                res.set_content(banner->second, "image/png");
            }
        });
    m_site.Get(
        "/kelmoapps/index.html", [note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("<html><body><h1>More apps (Android)</h1></body></html>", "text/html");
        });
    m_site.Get(
        "/kelmoapps/appsamazon.html", [note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("<html><body><h1>More apps (Amazon)</h1></body></html>", "text/html");
        });

    // The device's store service: any path; the page it shows is the store's.
    m_store.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        // The raw query as sent, its order kept.
        const std::string& target = req.target;
        const auto q = target.find('?');
        const std::string query = q == std::string::npos ? "" : target.substr(q);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_storeRequests.push_back(req.path + query);
        }
        res.set_content(
            "<html><body style=\"background:#fff6dc;font-family:sans-serif\">"
            "<h1 style=\"color:#e0452b\">Store</h1><p>Kelmo and friends: more books</p>"
            "</body></html>",
            "text/html");
    });
}

bool PromoSite::start(int sitePort, int storePort)
{
    // A requested port becomes -1 if it cannot be bound; with 0 the system picks one, and failure
    // is negative too. One test for <= 0 covers both cases.
    m_sitePort = sitePort ? (m_site.bind_to_port("127.0.0.1", sitePort) ? sitePort : -1)
                          : m_site.bind_to_any_port("127.0.0.1");
    m_storePort = storePort ? (m_store.bind_to_port("127.0.0.1", storePort) ? storePort : -1)
                            : m_store.bind_to_any_port("127.0.0.1");
    // Leaves before a thread exists, so a later stop() has none to join.
    if (m_sitePort <= 0 || m_storePort <= 0) return false;
    m_siteThread = std::thread([this] { m_site.listen_after_bind(); });
    m_storeThread = std::thread([this] { m_store.listen_after_bind(); });
    // The accept loops begin on the new threads; waiting for both lets the caller send requests or
    // call stop() at once.
    while (!m_site.is_running() || !m_store.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void PromoSite::stop()
{
    // Raised first, so that sleeping handlers finish soon and do not hold up the joins. Nothing
    // lowers it again: one object serves one run.
    m_stopping = true;
    m_site.stop();
    m_store.stop();
    if (m_siteThread.joinable()) m_siteThread.join();
    if (m_storeThread.joinable()) m_storeThread.join();
}

// The copy is complete before the lock is released, so later requests do not alter what the caller
// holds.
std::vector<std::string> PromoSite::storeRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_storeRequests;
}

std::vector<std::string> PromoSite::siteRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_siteRequests;
}

}  // namespace promo_test
