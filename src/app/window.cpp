#include "app/window.h"

#include <SDL.h>

#include <fstream>
#include <iostream>
#include <memory>

#include "app/book_host.h"
#include "automation/recorder.h"
#include "automation/trace.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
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

}  // namespace

int runWindow(const Options& options, const std::string& assetDir)
{
    platform::FileAssets assets(assetDir);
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

    platform::Device device;
    device.log = &log;
    device.trace = tracing ? &trace : nullptr;
    device.audio = audio.get();
    device.languages = languages.get();
    device.assets = &assets;
    device.browser = &browser;
    device.hasAccelerometer = window.hasAccelerometer();

    const std::unique_ptr<book::Book> book = makeBook(device, tracing ? &trace : nullptr);
    bookPtr = book.get();
    book->setFaultLog(&stderrLog);
    if (!book->start()) {
        std::cerr << "kelmo-book: no usable content in '" << assetDir << "'\n";
        return 1;
    }

    if (recording) {
        recordFile << "# Recorded window session. Replay: kelmo-book --headless"
                   << (options.assets.empty() ? "" : " --assets " + options.assets)
                   << (options.channel.empty() ? "" : " --channel " + options.channel) << " --lang "
                   << languages->systemLanguage() << " --languages "
                   << joined(languages->preferredLanguages()) << " --script " << options.record
                   << "\n";
    }
    // A trace that can no longer be written ends the session: what it would record is lost.
    const auto traceFailed = [&trace] { return !trace.writeError().empty(); };
    if (recording) {
        automation::RecordingBook app(*book, recordFile);
        app.setStopWhen(traceFailed);
        window.run(app);
        app.finish();
    } else {
        automation::BookApp app(*book);
        app.setStopWhen(traceFailed);
        window.run(app);
    }
    bookPtr = nullptr;
    if (traceFailed()) {
        std::cerr << "kelmo-book: cannot write trace '" << options.trace
                  << "': " << trace.writeError() << "\n";
        return 2;
    }
    return 0;
}

}  // namespace app
