#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The kelmo-book command line.
struct Options {
    bool headless = false;
    std::string script;  // file, or "-" for stdin
    std::string lang = "en";
    std::vector<std::string> languages{"en-US"};
    // The window asks the system for its languages unless these were given.
    bool langGiven = false;
    bool languagesGiven = false;
    std::string channel;  // empty: the build's
    std::string trace;    // file, "-" for stdout, empty for none
    std::string assets;   // empty: the build's asset folder
    // Kept for the promotion: the maker's site, the connectivity probe, the VTech store
    // service's port and the seed of random draws (the gate's question).
    std::string siteUrl;
    std::string probeUrl;
    std::optional<int> storePort;
    std::optional<uint64_t> seed;
    // The VTech store's access key is read from this file (else from KELMO_STORE_KEY).
    std::string storeKeyFile;
    // KELMO_STORE_KEY's value, once it has been taken out of the environment.
    std::optional<std::string> storeKeyVariable;
    std::string record;  // window only: where the session's input is written as a script
    int width = 1024, height = 768;
    bool noAccelerometer = false;  // headless: a device without one
    std::string audioOut;          // headless: where the mix of what would be heard is written
    std::string data;        // where the book keeps its recordings; empty: the user's data folder
    std::string microphone;  // headless: a WAV file the microphone hears
    bool help = false;
};

// False with the reason in `error` on an unknown option, a missing or malformed value.
bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error);
std::string usage();

}  // namespace app
