#pragma once

#include "app/options.h"
#include "book/refs.h"
#include "platform/device.h"

namespace app {

// The promotion's addresses (the build's, or the command line's) and the store's access key,
// read from the file --store-key-file names or else from KELMO_STORE_KEY. The file is read only
// when it is a regular file of a few hundred bytes at most; the variable is taken out of the
// environment. A key that is not 32 lower-case hex digits, or a file not read, is left out with
// one log line that does not show it. Without the build's
// addresses (headless: a test reaches only the servers it names) an address not given is empty,
// and nothing is requested from it. The VTech channel is told when it has no key.
platform::PromotionSettings promotionSettings(const Options& options,
                                              const book::RefsANDROID& channel, platform::Log* log,
                                              bool buildAddresses);

// Takes KELMO_STORE_KEY out of the environment into the options, so that no program the book
// starts (the system browser, the web view's helpers, a session bus GTK launches) inherits it.
// Done first of all, before anything else starts.
void takeStoreKeyVariable(Options& options);

}  // namespace app
