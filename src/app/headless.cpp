#include "app/headless.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/messages.h"
#include "app/session.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "platform/stderr_log.h"
#include "shell/book.h"

namespace app {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onStopSignal(int sig)
{
    g_signal = sig;
}

// SIGINT, SIGTERM and SIGHUP end a headless run: they are noted, and the run stops at its next
// step.
// Installed before anything starts SDL, which then leaves them be (and is told to).
class StopSignals {
public:
    StopSignals()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        g_signal = 0;
        struct sigaction sa = {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        // No SA_RESTART: a blocking read of the script returns at once.
        sa.sa_flags = 0;
        sigaction(SIGINT, &sa, &m_oldInt);
        sigaction(SIGTERM, &sa, &m_oldTerm);
        // A closed terminal ends the run as SIGTERM does, unless told to be ignored (nohup).
        sigaction(SIGHUP, nullptr, &m_oldHup);
        if (m_oldHup.sa_handler != SIG_IGN) sigaction(SIGHUP, &sa, nullptr);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        sigaction(SIGHUP, &m_oldHup, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static int caught() { return g_signal; }
    static std::string name(int sig)
    {
        return sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "SIGTERM";
    }

private:
    struct sigaction m_oldInt = {}, m_oldTerm = {}, m_oldHup = {};
};

int stoppedBy(int sig)
{
    std::cerr << "kelmo-book: stopped by " << StopSignals::name(sig) << "\n";
    return 128 + sig;
}

}  // namespace

int runHeadless(const Options& options, const std::string& assetDir)
{
    const StopSignals signals;

    // Read whole and bounded first: a script too long, or one that never ends, is refused.
    std::string script;
    std::string error;
    {
        std::ifstream file;
        errno = 0;
        if (options.script != "-") file.open(options.script, std::ios::binary);
        if (options.script != "-" && !file) error = openFailure();
        std::istream& in = options.script == "-" ? std::cin : file;
        const bool read = in && automation::readScript(in, script, error);
        if (StopSignals::caught()) return stoppedBy(StopSignals::caught());
        // A folder opens as a file and fails at the first read: that too is a script not read.
        if (!read) {
            std::cerr << "kelmo-book: cannot read script '" << automation::printable(options.script)
                      << "'" << (error.empty() ? "" : " (" + error + ")") << "\n";
            return 2;
        }
    }

    std::ofstream traceFile;
    std::ostream* traceOut = nullptr;
    if (options.trace == "-") {
        traceOut = &std::cout;
    } else if (!options.trace.empty()) {
        errno = 0;
        traceFile.open(options.trace);
        if (!traceFile) {
            std::cerr << "kelmo-book: cannot write trace '" << automation::printable(options.trace)
                      << "': " << openFailure() << "\n";
            return 2;
        }
        traceOut = &traceFile;
    }

    HeadlessSession session(options, assetDir);
    session.trace().setOutput(traceOut);
    // The content's faults and the sounds' go to standard error too, traced or not.
    platform::StderrLog faults;
    session.book().setFaultLog(&faults);
    session.setFaultLog(&faults);
    session.book().setInterrupt([] { return StopSignals::caught() != 0; });
    if (!session.openAudioOut(error)) {
        std::cerr << "kelmo-book: --audio-out: " << error << "\n";
        return 2;
    }
    if (!session.start()) {
        std::cout << "FAIL line 0: the book found no usable content in '" << assetDir << "'\n"
                  << "0 passed, 1 failed\n";
        return 1;
    }
    automation::ScriptRunner runner(session.book(), session.trace(), std::cout);
    runner.setScreenshot([&session](const std::string& file, std::string& error) {
        return session.screenshot(file, error);
    });
    automation::TraceRecorder& trace = session.trace();
    runner.setStopWhen([&trace]() -> std::string {
        if (const int sig = StopSignals::caught()) return "stopped by " + StopSignals::name(sig);
        if (!trace.writeError().empty()) return "cannot write the trace: " + trace.writeError();
        return {};
    });
    automation::ScriptLines lines(script);
    runner.run(lines);
    errno = 0;
    std::cout << runner.passed() << " passed, " << runner.failed() << " failed\n" << std::flush;
    const int verdictErrno = errno;
    if (!session.closeAudioOut(error)) {
        std::cerr << "kelmo-book: --audio-out: " << error << "\n";
        return 2;
    }
    if (const int sig = StopSignals::caught()) return stoppedBy(sig);
    if (!trace.writeError().empty()) {
        std::cerr << "kelmo-book: cannot write trace '" << automation::printable(options.trace)
                  << "': " << trace.writeError() << "\n";
        return 2;
    }
    // A verdict no one can read is no verdict.
    if (!std::cout) {
        std::cerr << "kelmo-book: cannot write the verdict to standard output: "
                  << (verdictErrno ? std::strerror(verdictErrno) : "write failed") << "\n";
        return 2;
    }
    return runner.failed() > 0 ? 1 : 0;
}

}  // namespace app
