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
    std::vector<automation::Command> commands;
    std::ifstream file;
    if (options.script != "-") file.open(options.script);
    std::istream& in = options.script == "-" ? std::cin : file;
    if (in) commands = automation::parseScript(in);
    // A folder opens as a file and fails at the first read: that too is a script not read.
    if (!in && !in.eof()) {
        std::cerr << "kelmo-book: cannot read script '" << options.script << "'\n";
        return 2;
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
    runner.run(commands);
    std::cout << runner.passed() << " passed, " << runner.failed() << " failed\n" << std::flush;
    return runner.failed() > 0 ? 1 : 0;
}

}  // namespace app
