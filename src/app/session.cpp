#include "app/session.h"

#include <random>

#include "app/book_host.h"
#include "app/promotion_settings.h"
#include "platform/audio/virtual_mixer.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/headless/recording_browser.h"
#include "platform/headless/software_canvas.h"
#ifndef __EMSCRIPTEN__
#include "platform/net/curl_http.h"
#endif
#include "platform/net/net_images.h"
#include "platform/random_draws.h"
#include "shell/book.h"

namespace app {

struct HeadlessSession::Parts {
    std::unique_ptr<platform::FileAssets> files;
    std::unique_ptr<platform::MemoryAssets> assets;  // the files, and the fetched banners' art
#ifndef __EMSCRIPTEN__
    std::unique_ptr<platform::CurlHttp> curl;
#endif
    std::unique_ptr<automation::TracedHttp> http;
    std::unique_ptr<platform::NetImages> images;
    std::unique_ptr<platform::SeededRandom> random;
    std::unique_ptr<platform::FixedLanguages> languages;
    std::unique_ptr<platform::VirtualMixer> audio;
    std::unique_ptr<platform::RecordingBrowser> browser;
    std::unique_ptr<platform::SoftwareCanvas> canvas;  // made at the first screenshot
};

HeadlessSession::HeadlessSession(const Options& options, const std::string& assetDir,
                                 const platform::HttpClock* httpClock)
    : m_parts(std::make_unique<Parts>()), m_trace([this] { return m_book ? m_book->now() : 0.0; })
{
    m_width = options.width;
    m_height = options.height;
    m_parts->files = std::make_unique<platform::FileAssets>(assetDir);
    m_parts->assets = std::make_unique<platform::MemoryAssets>(*m_parts->files);
#ifndef __EMSCRIPTEN__
    // A page has no HTTP client of its own here: the promotion then asks nothing.
    m_parts->curl = std::make_unique<platform::CurlHttp>(platform::HttpLimits{}, httpClock);
    m_parts->http = std::make_unique<automation::TracedHttp>(*m_parts->curl, m_trace);
    m_parts->images = std::make_unique<platform::NetImages>(*m_parts->http, *m_parts->assets);
#else
    (void)httpClock;
#endif
    m_parts->random = std::make_unique<platform::SeededRandom>(
        options.seed ? *options.seed : std::random_device{}());
    m_parts->languages =
        std::make_unique<platform::FixedLanguages>(options.lang, options.languages);
    m_parts->audio = std::make_unique<platform::VirtualMixer>(
        *m_parts->assets, m_trace, [this] { return m_book ? m_book->now() : 0.0; });
    m_parts->browser = std::make_unique<platform::RecordingBrowser>(
        [this](const std::string& line) { m_trace.event(automation::maskSecrets(line)); },
        m_parts->http.get());

    m_device.log = &m_trace;
    m_device.trace = &m_trace;
    m_device.audio = m_parts->audio.get();
    m_device.languages = m_parts->languages.get();
    m_device.assets = m_parts->assets.get();
    m_device.browser = m_parts->browser.get();
    m_device.webView = m_parts->browser.get();
    m_device.http = m_parts->http.get();
    m_device.images = m_parts->images.get();
    m_device.random = m_parts->random.get();
    m_options = options;
    // Scripts tilt and shake the book, so it has an accelerometer unless told otherwise.
    m_device.hasAccelerometer = !options.noAccelerometer;

    m_book = makeBook(m_device, &m_trace);
}

HeadlessSession::~HeadlessSession()
{
    // The book goes before the devices it plays through; answers still on their way are dropped.
    m_book.reset();
#ifndef __EMSCRIPTEN__
    m_parts->curl.reset();
#endif
}

bool HeadlessSession::start()
{
    // Read now, so that a line about the store key reaches the trace's output.
    m_device.promotion = promotionSettings(m_options, &m_trace, false);
    return m_book->start();
}

bool HeadlessSession::screenshot(const std::string& file, std::string& error)
{
    if (!m_parts->canvas)
        m_parts->canvas = std::make_unique<platform::SoftwareCanvas>(*m_parts->assets, &m_trace,
                                                                     m_width, m_height);
    if (!m_parts->canvas->ok()) {
        error = "no software renderer";
        return false;
    }
    return m_parts->canvas->savePng(m_book->stage(), file, error);
}

}  // namespace app
