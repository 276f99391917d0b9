/*
 * Reads the command line, settles the channel and the asset folder, then hands over to the
 * headless runner or the window. Bad usage ends with code 2 and the help text request with 0;
 * otherwise the runner's result is the exit code.
 */
#include <cstdio>
#include <iostream>
#include <string>

#include "automation/headless.h"
#include "automation/options.h"
#include "automation/window.h"
#include "book/refs.h"

#ifndef KELMO_ASSET_DIR
#define KELMO_ASSET_DIR "assets"
#endif

int main(int argc, char** argv)
{
    automation::Options options;
    std::string error;
    if (!automation::parseOptions(argc, argv, options, error)) {
        std::cerr << "kelmo-book: " << error << "\n" << automation::usage();
        return 2;
    }
    if (options.help) {
        std::cout << automation::usage();
        return 0;
    }
    if (options.headless && options.script.empty()) {
        std::cerr << "kelmo-book: --headless needs --script FILE|-\n" << automation::usage();
        return 2;
    }
    // An empty option keeps the channel of the build. The choice is made before either runner
    // starts, since the book reads the flags while it runs.
    if (!options.channel.empty() && !book::RefsANDROID::selectChannel(options.channel.c_str())) {
        std::cerr << "kelmo-book: unknown channel '" << options.channel
                  << "' (android, amazon, vtech, kurio, samsung, tstore, meep)\n";
        return 2;
    }
    const std::string assets = options.assets.empty() ? KELMO_ASSET_DIR : options.assets;
    if (options.headless) return automation::runHeadless(options, assets);
    return automation::runWindow(options, assets);
}
