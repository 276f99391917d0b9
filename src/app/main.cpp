#include <cstdio>
#include <iostream>
#include <string>

#include "app/headless.h"
#include "app/options.h"
#include "app/promotion_settings.h"
#include "app/window.h"
#include "automation/script.h"
#include "book/refs.h"
#include "platform/library_output.h"
#include "platform/sdl/sdl_memory.h"

#ifndef KELMO_ASSET_DIR
#define KELMO_ASSET_DIR "assets"
#endif

int main(int argc, char** argv)
{
    platform::setHeapPolicy();
    // A library's output taken aside never swallows one of the book's own messages.
    platform::guardStandardError();
    app::Options options;
    // First of all, before anything can start a program that would inherit it.
    app::takeStoreKeyVariable(options);
    std::string error;
    if (!app::parseOptions(argc, argv, options, error)) {
        std::cerr << "kelmo-book: " << error << "\n" << app::usage();
        return 2;
    }
    if (options.help) {
        std::cout << app::usage();
        return 0;
    }
    if (options.headless && options.script.empty()) {
        std::cerr << "kelmo-book: --headless needs --script FILE|-\n" << app::usage();
        return 2;
    }
    // Named before the book starts: the hosts give the book this channel.
    if (!book::RefsANDROID::forChannel(options.channel)) {
        std::cerr << "kelmo-book: unknown channel '" << automation::printable(options.channel)
                  << "' (android, amazon, vtech, kurio, samsung, tstore, meep)\n";
        return 2;
    }
    const std::string assets = options.assets.empty() ? KELMO_ASSET_DIR : options.assets;
    if (options.headless) return app::runHeadless(options, assets);
    return app::runWindow(options, assets);
}
