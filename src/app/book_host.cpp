/*
 * Owns the book and the devices it runs on, from the HTTP client to the data folder. The
 * constructor builds the devices that need no caller, makeBook adds the caller's services and
 * creates the book, and start or startStep then runs it. Both start calls dereference the book, so
 * makeBook must come first. Teardown runs the other way, book first.
 */
#include "app/book_host.h"

#include <random>

#include "app/promotion_settings.h"
#ifndef __EMSCRIPTEN__
#include "platform/net/curl_http.h"
#endif
#include "platform/data_folder.h"
#include "platform/random_draws.h"
#include "shell/book.h"

namespace app {

BookHost::BookHost(const Options& options, platform::MemoryAssets& assets,
                   automation::TraceRecorder* trace, bool buildAddresses,
                   const platform::HttpClock* httpClock)
    : m_options(options),
      m_assets(assets),
      m_trace(trace),
      m_buildAddresses(buildAddresses),
      m_seed(options.seed ? *options.seed : std::random_device{}())
{
#ifndef __EMSCRIPTEN__
    // A page has no HTTP client of its own: the promotion then asks nothing.
    m_curl = std::make_unique<platform::CurlHttp>(platform::HttpLimits{}, httpClock);
    if (m_trace) m_tracedHttp = std::make_unique<automation::TracedHttp>(*m_curl, *m_trace);
    // With a trace, requests pass through the tracing wrapper to the client it wraps. The cast
    // gives both branches one pointer type.
    m_device.http = m_tracedHttp ? static_cast<platform::Http*>(m_tracedHttp.get()) : m_curl.get();
    m_images = std::make_unique<platform::NetImages>(*m_device.http, m_assets);
#else
    (void)httpClock;
#endif
    // The seed is tested for presence, not value, so a given seed of 0 is kept.
    m_random = std::make_unique<platform::SeededRandom>(m_seed);
    // Headless, the book keeps only what a run names a folder for, as it asks only named servers.
    std::string data = options.data;
    if (data.empty() && buildAddresses) data = platform::userDataFolder();
    m_data = std::make_unique<platform::FileDataFolder>(data);
}

BookHost::~BookHost()
{
    // The book goes before the devices it plays through; answers still on their way are dropped.
    m_book.reset();
#ifndef __EMSCRIPTEN__
    // Reverse of construction: the images were built on the HTTP object, and the tracing wrapper
    // on the client.
    m_images.reset();
    m_tracedHttp.reset();
    m_curl.reset();
#endif
}

double BookHost::now() const
{
    // Zero until makeBook has stored the book, so a clock callback may ask earlier, even while the
    // book is being constructed.
    return m_book ? m_book->now() : 0.0;
}

book::Book& BookHost::makeBook(const Services& services)
{
    m_device.log = services.log;
    m_device.trace = m_trace;
    m_device.audio = services.audio;
    m_device.languages = services.languages;
    m_device.assets = &m_assets;
    m_device.browser = services.browser;
    m_device.webView = services.webView;
    m_device.images = m_images.get();
    m_device.random = m_random.get();
    m_device.data = m_data.get();
    m_device.microphone = services.microphone;
    m_device.madeSounds = &m_assets;
    m_device.hasAccelerometer = services.hasAccelerometer;

    auto channel = book::RefsANDROID::forChannel(m_options.channel);
    if (!channel && m_device.log)
        m_device.log->line("channel: no channel '" + m_options.channel +
                           "', the book is the build's");
    // A second call destroys the earlier book, leaving references to it dangling.
    m_book = std::make_unique<book::Book>(m_device, channel.value_or(book::RefsANDROID{}));
    if (m_trace)
        m_book->stage().setMissHandler([trace = m_trace](const rt::Stage::Miss& miss) {
            trace->event("missing " + miss.symbol + " " + miss.name);
        });
    return *m_book;
}

void BookHost::readPromotion()
{
    // Settings are read once, however many times startStep is called.
    if (m_promotionRead) return;
    m_device.promotion =
        promotionSettings(m_options, m_book->context().refsANDROID, m_device.log, m_buildAddresses);
    m_promotionRead = true;
}

bool BookHost::start()
{
    readPromotion();
    return m_book->start();
}

bool BookHost::startStep()
{
    readPromotion();
    return m_book->startStep();
}

bool BookHost::started() const
{
    return m_book && m_book->started();
}

}  // namespace app
