#include "app/window.h"

#include <SDL.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "app/book_host.h"
#include "app/promotion_settings.h"
#include "automation/recorder.h"
#include "automation/trace.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/net/curl_http.h"
#include "platform/net/net_images.h"
#include "platform/random_draws.h"
#include "platform/sdl/browser_web_view.h"
#ifdef KELMO_WEBVIEW
#include "platform/sdl/gtk_web_view.h"
#endif
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_browser.h"
#include "platform/sdl/sdl_locale.h"
#include "platform/sdl/sdl_window.h"
#include "platform/stderr_log.h"
#include "shell/book.h"

namespace app {

namespace {

// SDL falls back to a driver that shows nothing when there is no display; only someone who
// asked for one by name (tests with SDL_VIDEODRIVER=dummy) gets it.
bool showsNothing(std::string& why)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy") return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && name == asked) return false;
    why = "only the " + name + " video driver is available";
    return true;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ",") + s;
    return out;
}

// The promotion's addresses as options, for a replay to ask the same servers (the key is not
// one of them: it never leaves the settings).
std::string promotionAddresses(const platform::PromotionSettings& p)
{
    std::string out;
    if (!p.siteUrl.empty()) out += " --site-url " + p.siteUrl;
    if (!p.probeUrl.empty()) out += " --probe-url " + p.probeUrl;
    out += " --store-port " + std::to_string(p.storePort);
    return out;
}

}  // namespace

int runWindow(const Options& options, const std::string& assetDir)
{
    platform::FileAssets files(assetDir);
    // The asset folder, and the art of the banners fetched while the book runs.
    platform::MemoryAssets assets(files);
    platform::StderrLog stderrLog;
    book::Book* bookPtr = nullptr;
    automation::TraceRecorder trace([&bookPtr] { return bookPtr ? bookPtr->now() : 0.0; });
    std::ofstream traceFile;
    if (options.trace == "-") {
        trace.setOutput(&std::cout);
    } else if (!options.trace.empty()) {
        traceFile.open(options.trace);
        if (!traceFile) {
            std::cerr << "kelmo-book: cannot write trace '" << options.trace << "'\n";
            return 2;
        }
        trace.setOutput(&traceFile);
    }
    const bool tracing = !options.trace.empty();
    platform::Log& log = tracing ? static_cast<platform::Log&>(trace) : stderrLog;

    std::ofstream recordFile;
    if (!options.record.empty()) {
        recordFile.open(options.record);
        if (!recordFile) {
            std::cerr << "kelmo-book: cannot write recording '" << options.record << "'\n";
            return 2;
        }
    }

    // The window's own messages (renderer, sensor) are not the book's and stay out of the trace.
    platform::SdlWindow window(assets, stderrLog);
    platform::WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    std::string error;
    if (!window.open(windowOptions, error) || showsNothing(error)) {
        std::cerr << "kelmo-book: no display to open a window on (" << error
                  << "); run it headless instead: kelmo-book --headless --assets " << assetDir
                  << " --script FILE\n";
        return 1;
    }

    std::unique_ptr<platform::Languages> languages;
    if (options.langGiven || options.languagesGiven) {
        const platform::SdlLanguages system;
        languages = std::make_unique<platform::FixedLanguages>(
            options.langGiven ? options.lang : system.systemLanguage(),
            options.languagesGiven ? options.languages : system.preferredLanguages());
    } else {
        languages = std::make_unique<platform::SdlLanguages>();
    }
    const bool recording = recordFile.is_open();
    // While recording, sound ends fall at book time so that a replay hears them at the same
    // moments.
    auto audio = platform::openDeviceAudio(
        assets, log, [&bookPtr] { return bookPtr ? bookPtr->now() : 0.0; }, recording);
    platform::SdlBrowser browser(log);
    platform::BrowserWebView browserView(browser, log);
#ifdef KELMO_WEBVIEW
    platform::GtkWebView gtkView(window.window(), log);
    platform::WebView& webView =
        gtkView.ok() ? static_cast<platform::WebView&>(gtkView) : browserView;
    const auto onFrame = [&gtkView](double) { gtkView.pump(); };
#else
    platform::WebView& webView = browserView;
    const std::function<void(double)> onFrame;
#endif
    platform::CurlHttp curl;
    automation::TracedHttp tracedHttp(curl, trace);
    platform::Http& http = tracing ? static_cast<platform::Http&>(tracedHttp) : curl;
    platform::NetImages images(http, assets);
    // The seed is chosen here, so that a recording can name it and its replay draws the same.
    const uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    platform::SeededRandom random(seed);

    platform::Device device;
    device.log = &log;
    device.trace = tracing ? &trace : nullptr;
    device.audio = audio.get();
    device.languages = languages.get();
    device.assets = &assets;
    automation::TracedBrowser tracedBrowser(browser, webView, trace);
    device.browser = tracing ? static_cast<platform::Browser*>(&tracedBrowser) : &browser;
    device.webView = tracing ? static_cast<platform::WebView*>(&tracedBrowser) : &webView;
    device.http = &http;
    device.images = &images;
    device.random = &random;
    device.promotion = promotionSettings(options, &log, true);
    device.hasAccelerometer = window.hasAccelerometer();

    const std::unique_ptr<book::Book> book = makeBook(device, tracing ? &trace : nullptr);
    bookPtr = book.get();
    if (!book->start()) {
        std::cerr << "kelmo-book: no usable content in '" << assetDir << "'\n";
        return 1;
    }

    if (recording) {
        recordFile << "# Recorded window session. Replay: kelmo-book --headless"
                   << (options.assets.empty() ? "" : " --assets " + options.assets)
                   << (options.channel.empty() ? "" : " --channel " + options.channel) << " --lang "
                   << languages->systemLanguage() << " --languages "
                   << joined(languages->preferredLanguages()) << " --seed " << seed
                   << promotionAddresses(device.promotion) << " --script " << options.record
                   << "\n";
        automation::RecordingBook app(*book, recordFile);
        window.run(app, onFrame);
        app.finish();
    } else {
        automation::BookApp app(*book);
        window.run(app, onFrame);
    }
    bookPtr = nullptr;
    return 0;
}

}  // namespace app
