#pragma once

#include "app/options.h"
#include "platform/device.h"

namespace app {

// The promotion's addresses (the build's, or the command line's) and the store's access key,
// read from the file --store-key-file names or else from KELMO_STORE_KEY. A key that is not 32
// lower-case hex digits is left out with one log line that does not show it. Without the build's
// addresses (headless: a test reaches only the servers it names) an address not given is empty,
// and nothing is requested from it.
platform::PromotionSettings promotionSettings(const Options& options, platform::Log* log,
                                              bool buildAddresses);

}  // namespace app
