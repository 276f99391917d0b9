#include "app/window.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/book_host.h"
#include "app/messages.h"
#include "automation/recorder.h"
#include "automation/script.h"
#include "automation/trace.h"
#include "book/refs.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/sdl/no_web_view.h"
#ifdef KELMO_WEBVIEW
#include "platform/sdl/web_view_module.h"
#endif
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_browser.h"
#include "platform/sdl/sdl_locale.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/sdl/sdl_window.h"
#include "platform/stderr_log.h"
#include "shell/book.h"

namespace app {

namespace {

#ifndef __EMSCRIPTEN__
extern "C" void hangUpAsTerm(int)
{
    raise(SIGTERM);
}

// A closed terminal (SIGHUP) closes the window as SIGTERM does, which SDL turns into a quit;
// unless the hang-up is to be ignored (nohup).
void endOnHangUp()
{
    struct sigaction old = {};
    sigaction(SIGHUP, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction sa = {};
    sa.sa_handler = hangUpAsTerm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGHUP, &sa, nullptr);
}
#endif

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

// A platform call that is one piece of a task the book cannot make shorter (a page's GL context,
// its audio context), measured on the page's timeline for the figures; nothing off a page.
template <class Call>
auto measured([[maybe_unused]] const char* name, Call call)
{
#ifdef __EMSCRIPTEN__
    const double since = emscripten_get_now();
    auto result = call();
    // clang-format off
    EM_ASM({ performance.measure(UTF8ToString($0), { start: $1, end: performance.now() }); },
           name, since);
    // clang-format on
    return result;
#else
    return call();
#endif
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

// Everything a window's book lives on, kept together on the heap: a browser's main loop calls
// back into it long after the function that built it has returned.
struct WindowHost {
    platform::FileAssets files;
    // The asset folder, and the art of the banners fetched while the book runs.
    platform::MemoryAssets assets{files};
    platform::StderrLog stderrLog;
    platform::Log* log = &stderrLog;  // the book's: the trace when there is one
    automation::TraceRecorder trace{[this] { return bookHost ? bookHost->now() : 0.0; }};
    std::ofstream traceFile;
    std::ofstream recordFile;
    // The window's own messages (renderer, sensor) are not the book's and stay out of the trace.
    platform::SdlWindow window{assets, stderrLog};
    std::unique_ptr<platform::Languages> languages;
    std::unique_ptr<platform::Audio> audio;
    std::unique_ptr<platform::SdlBrowser> browser;
    std::unique_ptr<platform::NoWebView> noWebView;
    platform::SdlMicrophone microphone;
#ifdef KELMO_WEBVIEW
    std::unique_ptr<platform::EmbeddedWebView> gtkView;
#endif
    platform::WebView* webView = nullptr;
    std::unique_ptr<automation::TracedBrowser> tracedBrowser;
    std::unique_ptr<BookHost> bookHost;
    std::unique_ptr<automation::BookApp> app;
    std::unique_ptr<automation::RecordingBook> recordingApp;
    std::string tracePath;
#ifdef __EMSCRIPTEN__
    bool begun = false;  // the page's first touch has started the book's frames
#endif

    const Options options;
    const std::string assetDir;

    WindowHost(const Options& options, const std::string& assetDir)
        : files(assetDir), options(options), assetDir(assetDir)
    {
    }
    ~WindowHost()
    {
        recordingApp.reset();
        app.reset();
        // The book and its requests go before the services they use.
        bookHost.reset();
    }

    // Opens the window and starts the book, a piece a call, so that a page can give each piece
    // a task of its own: kOpening while there is more to do, kReady once the book is ready for
    // its frames, else the exit code.
    static constexpr int kOpening = -2, kReady = -1;
    int openStep();
    // The pieces: the window; the audio; the book's other services and the book; its content
    // (kOpening until it is loaded); what plays it.
    int openWindow();
    void openAudio();
    void makeBook();
    int play();
    int m_opened = 0;  // pieces done
    platform::App& bookApp()
    {
        return recordingApp ? static_cast<platform::App&>(*recordingApp) : *app;
    }
    // What runs after each frame's book time (the native web view's own events).
    std::function<void(double)> onFrame()
    {
#ifdef KELMO_WEBVIEW
        if (gtkView && gtkView->ok()) return [view = gtkView.get()](double) { view->pump(); };
#endif
        return {};
    }
    // Ends the session; the exit code (2 when the trace could not be written).
    int finish()
    {
        if (recordingApp) recordingApp->finish();
        if (trace.writeError().empty()) return 0;
        std::cerr << "kelmo-book: cannot write trace '" << tracePath << "': " << trace.writeError()
                  << "\n";
        return 2;
    }
};

int WindowHost::openStep()
{
    switch (m_opened++) {
        case 0:
            return openWindow();
        case 1:
            openAudio();
            return kOpening;
        case 2:
            makeBook();
            return kOpening;
        default:
#ifdef __EMSCRIPTEN__
            // A scene file a task.
            if (!bookHost->startStep()) {
                m_opened = 3;
                return kOpening;
            }
#else
            // All of them at once, on a few threads.
            bookHost->start();
#endif
            return play();
    }
}

int WindowHost::openWindow()
{
    tracePath = options.trace;
    if (options.trace == "-") {
        trace.setOutput(&std::cout);
    } else if (!options.trace.empty()) {
        errno = 0;
        traceFile.open(options.trace);
        if (!traceFile) {
            std::cerr << "kelmo-book: cannot write trace '" << automation::printable(options.trace)
                      << "': " << openFailure() << "\n";
            return 2;
        }
        trace.setOutput(&traceFile);
    }
    if (!options.trace.empty()) log = &trace;

    if (!options.record.empty()) {
        errno = 0;
        recordFile.open(options.record);
        if (!recordFile) {
            std::cerr << "kelmo-book: cannot write recording '"
                      << automation::printable(options.record) << "': " << openFailure() << "\n";
            return 2;
        }
    }

    platform::WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    std::string error;
    if (!measured("kelmo: opening the GL context",
                  [&] { return window.open(windowOptions, error); }) ||
        showsNothing(error)) {
        std::cerr << "kelmo-book: no display to open a window on (" << error
                  << "); run it headless instead: kelmo-book --headless --assets " << assetDir
                  << " --script FILE\n";
        return 1;
    }
#ifndef __EMSCRIPTEN__
    endOnHangUp();
#endif
    return kOpening;
}

void WindowHost::openAudio()
{
    // While recording, sound ends fall at book time so that a replay hears them at the same
    // moments.
    audio = measured("kelmo: opening the audio context", [&] {
        return platform::openDeviceAudio(
            assets, *log, [this] { return bookHost ? bookHost->now() : 0.0; },
            recordFile.is_open());
    });
}

void WindowHost::makeBook()
{
    const bool tracing = log == &trace;
    if (options.langGiven || options.languagesGiven) {
        const platform::SdlLanguages system;
        languages = std::make_unique<platform::FixedLanguages>(
            options.langGiven ? options.lang : system.systemLanguage(),
            options.languagesGiven ? options.languages : system.preferredLanguages());
    } else {
        languages = std::make_unique<platform::SdlLanguages>();
    }
    bookHost = std::make_unique<BookHost>(options, assets, tracing ? &trace : nullptr, true);
    browser = std::make_unique<platform::SdlBrowser>(*log);
    noWebView = std::make_unique<platform::NoWebView>(*log);
    webView = noWebView.get();
#ifdef KELMO_WEBVIEW
    // Only the VTech store opens in it: other channels start no GTK.
    if (const auto channel = book::RefsANDROID::forChannel(options.channel);
        channel && channel->isVTECH) {
        gtkView = platform::openEmbeddedWebView(window.window(), *log);
        if (gtkView && gtkView->ok()) webView = gtkView.get();
    }
#endif
    tracedBrowser = std::make_unique<automation::TracedBrowser>(*browser, *webView, trace);

    BookHost::Services services;
    services.log = log;
    services.audio = audio.get();
    services.languages = languages.get();
    services.browser =
        tracing ? static_cast<platform::Browser*>(tracedBrowser.get()) : browser.get();
    services.webView = tracing ? static_cast<platform::WebView*>(tracedBrowser.get()) : webView;
    services.hasAccelerometer = window.hasAccelerometer();
    services.microphone = &microphone;
    bookHost->makeBook(services).setFaultLog(&stderrLog);
}

int WindowHost::play()
{
    if (!bookHost->started()) {
        std::cerr << "kelmo-book: no usable content in '" << assetDir << "'\n";
        return 1;
    }
    book::Book& book = bookHost->book();
    const bool recording = recordFile.is_open();

    if (recording) {
        recordFile << "# Recorded window session. Replay: kelmo-book --headless"
                   << (options.assets.empty() ? "" : " --assets " + options.assets)
                   << (options.channel.empty() ? "" : " --channel " + options.channel) << " --lang "
                   << languages->systemLanguage() << " --languages "
                   << joined(languages->preferredLanguages()) << " --seed " << bookHost->seed()
                   << promotionAddresses(bookHost->device().promotion) << " --script "
                   << options.record << "\n";
        recordingApp = std::make_unique<automation::RecordingBook>(book, recordFile);
    } else {
        app = std::make_unique<automation::BookApp>(book);
    }
    // A trace that can no longer be written ends the session: what it would record is lost.
    static_cast<automation::BookApp&>(bookApp()).setStopWhen(
        [this] { return !trace.writeError().empty(); });
    return kReady;
}

#ifdef __EMSCRIPTEN__
// In a page the book waits, opened, for the first touch (a page may not start sound before
// one): the page holds the host until then and hands it to kelmo_begin(), and the browser's
// main loop runs it frame by frame until the book ends, and the host with it.
void webFrame(void* arg)
{
    auto* host = static_cast<WindowHost*>(arg);
    if (host->window.step()) {
        // Nothing to show or hear: the loop sleeps until the page's next event or the nap's end
        // (kelmo_wake), rather than waking at every display frame.
        if (const double ms = host->window.quietFor(); ms >= 1) {
            emscripten_pause_main_loop();
            EM_ASM({ Module.kelmoNap($0); }, ms);
        }
        return;
    }
    emscripten_cancel_main_loop();
    host->finish();
    delete host;
    EM_ASM({
        if (Module.onBookExit) Module.onBookExit();
    });
}
#endif

#ifdef __EMSCRIPTEN__
// Until the first touch, the art of the book's first screens is made ahead, a frame's budget a
// task, so that its first frames draw without making it.
void webPrepare(void* arg)
{
    auto* host = static_cast<WindowHost*>(arg);
    if (!host->begun && host->window.prepareAhead(host->bookApp()))
        emscripten_async_call(webPrepare, host, 0);
}

// A page opens the book a piece a task, so that it stays responsive (its progress bar, a tap)
// and no task is long; the page is told when the book is ready, or that it could not start.
void webOpen(void* arg)
{
    auto* host = static_cast<WindowHost*>(arg);
    const int code = host->openStep();
    if (code == WindowHost::kOpening) {
        emscripten_async_call(webOpen, host, 0);
        return;
    }
    if (code != WindowHost::kReady) {
        delete host;
        // The page would otherwise wait for the book forever; the reason is on its console.
        EM_ASM({
            if (Module.onBookFailed) Module.onBookFailed();
        });
        return;
    }
    // The page is told the book's language too: it fetches a font the assets leave out for
    // Japanese, Korean and Chinese before the book can draw a text.
    const std::string language = host->languages->systemLanguage();
    EM_ASM(
        {
            if (Module.onBookReady) Module.onBookReady($0, UTF8ToString($1));
        },
        host, language.c_str());
    webPrepare(host);
}
#endif

}  // namespace

int runWindow(const Options& options, const std::string& assetDir)
{
    auto host = std::make_unique<WindowHost>(options, assetDir);
#ifdef __EMSCRIPTEN__
    // Even the window in a task of its own, after the one that started the program.
    emscripten_async_call(webOpen, host.release(), 0);
    return 0;
#else
    int code = WindowHost::kOpening;
    while (code == WindowHost::kOpening) code = host->openStep();
    if (code != WindowHost::kReady) return code;
    host->window.run(host->bookApp(), host->onFrame());
    return host->finish();
#endif
}

}  // namespace app

#ifdef __EMSCRIPTEN__
// The host is the one the page was handed when the book was ready.
extern "C" EMSCRIPTEN_KEEPALIVE void kelmo_begin(void* book)
{
    auto* host = static_cast<app::WindowHost*>(book);
    if (!host || host->begun) return;
    host->begun = true;
    // The touch or key that started the book was the start screen's, not the book's.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);
    host->window.begin(host->bookApp(), host->onFrame());
    // What ends a nap: any event of the page's (SDL's own handlers queue it for the next frame).
    // clang-format off
    EM_ASM({
        let nap = 0;
        function wake() {
            if (!nap) return;
            clearTimeout(nap);
            nap = 0;
            Module._kelmo_wake();
        }
        Module.kelmoNap = function(ms) { nap = setTimeout(wake, ms); };
        for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel',
                            'touchstart', 'touchmove', 'touchend', 'touchcancel', 'mousedown',
                            'mousemove', 'mouseup', 'wheel', 'keydown', 'keyup', 'resize', 'focus',
                            'blur', 'visibilitychange', 'orientationchange', 'devicemotion'])
            addEventListener(type, wake, { capture: true, passive: true });
    });
    // clang-format on
    emscripten_set_main_loop_arg(app::webFrame, host, 0, 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void kelmo_wake()
{
    emscripten_resume_main_loop();
}
#endif
