#include "app/headless.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "app/session.h"
#include "automation/runner.h"
#include "automation/script.h"
#include "platform/stderr_log.h"
#include "shell/book.h"

namespace app {

int runHeadless(const Options& options, const std::string& assetDir)
{
    // Read whole and bounded first: a script too long, or one that never ends, is refused.
    std::string script;
    std::string error;
    {
        std::ifstream file;
        if (options.script != "-") file.open(options.script, std::ios::binary);
        std::istream& in = options.script == "-" ? std::cin : file;
        const bool read = in && automation::readScript(in, script, error);
        // A folder opens as a file and fails at the first read: that too is a script not read.
        if (!read) {
            std::cerr << "kelmo-book: cannot read script '" << options.script << "'"
                      << (error.empty() ? "" : " (" + error + ")") << "\n";
            return 2;
        }
    }

    std::ofstream traceFile;
    std::ostream* traceOut = nullptr;
    if (options.trace == "-") {
        traceOut = &std::cout;
    } else if (!options.trace.empty()) {
        traceFile.open(options.trace);
        if (!traceFile) {
            std::cerr << "kelmo-book: cannot write trace '" << options.trace << "'\n";
            return 2;
        }
        traceOut = &traceFile;
    }

    HeadlessSession session(options, assetDir);
    session.trace().setOutput(traceOut);
    // The content's faults go to standard error too, traced or not.
    platform::StderrLog faults;
    session.book().setFaultLog(&faults);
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
        if (!trace.writeError().empty()) return "cannot write the trace: " + trace.writeError();
        return {};
    });
    automation::ScriptLines lines(script);
    runner.run(lines);
    std::cout << runner.passed() << " passed, " << runner.failed() << " failed\n" << std::flush;
    if (!trace.writeError().empty()) {
        std::cerr << "kelmo-book: cannot write trace '" << options.trace
                  << "': " << trace.writeError() << "\n";
        return 2;
    }
    return runner.failed() > 0 ? 1 : 0;
}

}  // namespace app
