#pragma once

#include <cstdint>
#include <memory>

#include "app/options.h"
#include "automation/trace.h"
#include "book/refs.h"
#include "platform/device.h"
#include "platform/net/net_images.h"

namespace book {
class Book;
}
namespace platform {
class CurlHttp;
class FileDataFolder;
class HttpClock;
class SeededRandom;
}  // namespace platform

namespace app {

// The one place where a device becomes the book, for the window and the headless runner alike.
// Made from the command line, it makes what both hosts give the book the same way: HTTP through
// libcurl (none in a page), traced when the host traces, the pictures it fetches into the
// host's assets, the random draws from the seed, the channel and the promotion's settings. The
// host makes the services of its own kind and keeps them alive until this has gone (it goes
// first: the book, then the requests still on their way).
class BookHost {
public:
    // What the host makes of its own kind, for the book's device.
    struct Services {
        platform::Log* log = nullptr;
        platform::Audio* audio = nullptr;
        platform::Languages* languages = nullptr;
        platform::Browser* browser = nullptr;
        platform::WebView* webView = nullptr;
        platform::Microphone* microphone = nullptr;
        bool hasAccelerometer = false;
    };

    // Given a trace, HTTP requests and each child the content lacks ("missing page01_169
    // ACTbalai") are written to it. Without the build's addresses (headless: a test reaches only
    // the servers it names) an address the command line does not give is empty. HTTP's time
    // limits are measured on httpClock when one is given, else in real time.
    BookHost(const Options& options, platform::MemoryAssets& assets,
             automation::TraceRecorder* trace, bool buildAddresses,
             const platform::HttpClock* httpClock = nullptr);
    ~BookHost();
    BookHost(const BookHost&) = delete;
    BookHost& operator=(const BookHost&) = delete;

    // The book's HTTP, for a host's service that asks for pages itself; null in a page.
    platform::Http* http() const { return m_device.http; }
    // The seed of the random draws, given or chosen here (a recording names it).
    uint64_t seed() const { return m_seed; }
    // Book time; 0 before the book is made and once it has gone.
    double now() const;

    // Puts the host's services and those made here on the device and makes the book on it, of
    // the command line's channel (an unknown one is logged and the build's kept). Not started.
    book::Book& makeBook(const Services& services);
    // Reads the promotion's settings (a line about the store key goes to the log, so to a trace
    // whose output the host has set by now) and starts the book; false when it has no content.
    bool start();
    // The same a piece at a time (Book::startStep()): true once the book has started or could
    // not, which started() then says.
    bool startStep();
    bool started() const;

    book::Book& book() { return *m_book; }
    platform::Device& device() { return m_device; }

private:
    // The promotion's settings, read once, before the book starts.
    void readPromotion();

    Options m_options;
    platform::MemoryAssets& m_assets;
    automation::TraceRecorder* m_trace;
    bool m_buildAddresses;
    bool m_promotionRead = false;
    uint64_t m_seed;
#ifndef __EMSCRIPTEN__
    std::unique_ptr<platform::CurlHttp> m_curl;
    std::unique_ptr<automation::TracedHttp> m_tracedHttp;
#endif
    std::unique_ptr<platform::NetImages> m_images;
    std::unique_ptr<platform::SeededRandom> m_random;
    std::unique_ptr<platform::FileDataFolder> m_data;
    platform::Device m_device;
    std::unique_ptr<book::Book> m_book;
};

}  // namespace app
