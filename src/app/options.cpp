/*
 * Turns the argument list into an Options in one left-to-right pass, then checks the combinations
 * that depend on whether the run is headless. Bare flags are set at once; another known option
 * consumes the argument after it, which is stored as text or converted by the two local helpers.
 * The first fault ends the parse with a message in `error`, and fields set before it keep their
 * new values. Nothing is printed or opened here: the caller shows the message and the usage text.
 */
#include "app/options.h"

#include <charconv>
#include <cstring>
#include <sstream>

#include "automation/script.h"
#include "platform/render/output_size.h"

namespace app {

namespace {

// The entire string must be the number. from_chars skips no blanks and takes no plus sign, and an
// overflow comes back as an error. For "12x" it stops at the x, so p is not end and the answer is
// false, yet out already holds 12: callers parse into a local and copy it only on success.
template <class T>
bool whole(const std::string& s, T& out)
{
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Empty items are dropped: "en-US,,fr" gives en-US and fr, and "," gives an empty list. Blanks
// around an item are kept.
std::vector<std::string> splitList(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}

}  // namespace

// The defaults named in this text (en, en-US, 1024x768) repeat the initial values in Options, and
// must change with them.
std::string usage()
{
    return "usage: kelmo-book [--headless] [--script FILE|-] [--lang CODE] [--languages LIST]\n"
           "                  [--channel NAME] [--trace FILE|-] [--assets DIR] [--site-url URL]\n"
           "                  [--probe-url URL] [--store-port N] [--store-key-file FILE]\n"
           "                  [--seed N] [--record FILE]\n"
           "                  [--size WxH] [--no-accelerometer] [--audio-out FILE]\n"
           "                  [--data DIR] [--microphone FILE.wav]\n"
           "  --headless        no window and no sound card: a virtual clock driven by --script\n"
           "  --script FILE|-   the automation script to run (headless)\n"
           "  --lang CODE       system language (default en)\n"
           "  --languages LIST  preferred languages, comma separated (default en-US)\n"
           "  --channel NAME    android, amazon, vtech, kurio, samsung, tstore or meep\n"
           "  --trace FILE|-    write the trace of book events\n"
           "  --assets DIR      the asset folder (default: the build's)\n"
           "  --site-url URL    the maker's web site (promotion)\n"
           "  --probe-url URL   the connectivity probe's address (promotion)\n"
           "  --store-port N    port of the device's store service (promotion, VTech)\n"
           "  --store-key-file FILE  the store's access key (else KELMO_STORE_KEY)\n"
           "  --seed N          seed of random draws, such as the gate's question\n"
           "  --record FILE     window: write this session's input as a script\n"
           "  --size WxH        window or screenshot size (default 1024x768)\n"
           "  --no-accelerometer  headless: a device without an accelerometer (no readings)\n"
           "  --audio-out FILE  headless: also write the mix that would be heard, as a WAV file\n"
           "  --data DIR        where the book keeps a grown-up's recordings (default: the user's\n"
           "                    data folder)\n"
           "  --microphone FILE.wav  headless: what the microphone hears, on the book's clock\n";
}

bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            out.headless = true;
            continue;
        }
        if (arg == "--no-accelerometer") {
            out.noAccelerometer = true;
            continue;
        }
        // Help does not end the parse, so a bad option after it is still reported as an error.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        // Points at the field of a plain text option; it stays null for options that are converted
        // or split, and for unknown ones.
        std::string* text = nullptr;
        if (arg == "--script")
            text = &out.script;
        else if (arg == "--lang")
            text = &out.lang;
        else if (arg == "--channel")
            text = &out.channel;
        else if (arg == "--trace")
            text = &out.trace;
        else if (arg == "--assets")
            text = &out.assets;
        else if (arg == "--site-url")
            text = &out.siteUrl;
        else if (arg == "--probe-url")
            text = &out.probeUrl;
        else if (arg == "--record")
            text = &out.record;
        else if (arg == "--store-key-file")
            text = &out.storeKeyFile;
        else if (arg == "--audio-out")
            text = &out.audioOut;
        else if (arg == "--data")
            text = &out.data;
        else if (arg == "--microphone")
            text = &out.microphone;
        const bool takesValue = text || arg == "--languages" || arg == "--store-port" ||
                                arg == "--seed" || arg == "--size";
        // Tested before the next argument is looked for, so an unknown option in last place is
        // called unknown rather than short of a value.
        if (!takesValue) {
            error = "unknown option '" + automation::printable(arg) + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = automation::printable(arg) + " needs a value";
            return false;
        }
        // Taken whatever it looks like: "-" gets through for the standard streams, and "--trace
        // --headless" names a trace file "--headless".
        const std::string value = argv[++i];
        // Noted apart from the value, since "--lang en" equals the default and could not otherwise
        // be told from no option.
        out.langGiven |= arg == "--lang";
        out.languagesGiven |= arg == "--languages";
        if (text) {
            // In most of these fields empty stands for "not given", so an empty value would pass
            // unnoticed.
            if (value.empty() && arg != "--lang") {
                error = arg + " needs a value";
                return false;
            }
            *text = value;
        } else if (arg == "--languages") {
            // Replaces the default list rather than adding to it.
            out.languages = splitList(value);
        } else if (arg == "--store-port") {
            int port = 0;
            if (!whole(value, port) || port < 1 || port > 65535) {
                error =
                    "--store-port needs a port number, not '" + automation::printable(value) + "'";
                return false;
            }
            out.storePort = port;
        } else if (arg == "--seed") {
            uint64_t seed = 0;
            if (!whole(value, seed)) {
                error = "--seed needs a whole number, not '" + automation::printable(value) + "'";
                return false;
            }
            out.seed = seed;
        } else {
            const auto x = value.find('x');
            // "1024x768" splits at index 4 into "1024" and "768"; "1024x768x2" fails because
            // "768x2" is not a whole number.
            int w = 0, h = 0;
            if (x == std::string::npos || !whole(value.substr(0, x), w) ||
                !whole(value.substr(x + 1), h) || w < 64 || h < 48) {
                error = "--size needs WIDTHxHEIGHT, such as 1024x768, not '" +
                        automation::printable(value) + "'";
                return false;
            }
            if (const std::string fault = platform::outputSizeFault(w, h); !fault.empty()) {
                // The value is quoted as it stands: the checks above leave only digits around one
                // x.
                error = "--size " + value + " is more than the book can draw: " + fault;
                return false;
            }
            out.width = w;
            out.height = h;
        }
    }
    // These checks wait for the end of the loop so that the order of the options does not matter.
    if (out.headless && !out.record.empty()) {
        error = "--record records a window session; it cannot be used with --headless";
        return false;
    }
    if (!out.headless && out.noAccelerometer) {
        error = "--no-accelerometer describes the headless device: add --headless";
        return false;
    }
    if (!out.headless && !out.audioOut.empty()) {
        error = "--audio-out writes what a headless run would play: add --headless";
        return false;
    }
    if (!out.headless && !out.microphone.empty()) {
        error = "--microphone gives the headless device its microphone: add --headless";
        return false;
    }
    if (!out.headless && !out.script.empty()) {
        error = "--script runs headless: add --headless";
        return false;
    }
    return true;
}

}  // namespace app
