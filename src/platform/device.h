#pragma once

// The services the book asks of a device. One implementation drives a real SDL2 window
// (platform/sdl), one runs on a virtual clock for scripts and tests (platform/headless).
// Everything here is called on the one book thread.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Free-text debug log of the book ("hit", "fleche blanche").
class Log {
public:
    virtual ~Log() = default;
    virtual void line(const std::string& text) = 0;
};

// Book events for the automation trace ("play soundKelmoV03 intro", "screen 11 mainMenu").
// The window writes them only when asked to (--trace); the headless runner always keeps them.
class Trace {
public:
    virtual ~Trace() = default;
    virtual void event(const std::string& text) = 0;
};

// Sound playback. Sounds are decoded once by load(); each play is a voice that either plays to
// its end, and then reports it once through onEnd on the book thread, or is stopped, and then
// reports nothing.
class Audio {
public:
    using SoundId = int;       // -1: the file could not be read or decoded
    using VoiceId = uint64_t;  // 0: no voice could be started

    virtual ~Audio() = default;
    virtual SoundId load(const std::string& assetPath) = 0;
    // Decoded length in milliseconds (0 for an invalid sound).
    virtual double lengthMs(SoundId sound) const = 0;
    virtual VoiceId play(SoundId sound, std::function<void()> onEnd) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void stopAll() = 0;
    virtual bool playing(VoiceId voice) const = 0;
    // Every voice but `keep`, those started later too, plays at `gain` (1: as it is) from now on.
    virtual void duck(VoiceId keep, double gain) {}
    // Delivers the completions that are due, on the book thread. nowMs is book time.
    virtual void pump(double nowMs) = 0;
    // Book time of the next completion the device can foresee (the virtual mixer), or +inf.
    virtual double nextDue() const { return std::numeric_limits<double>::infinity(); }
    // Whether any voice is still to be heard; a device that cannot tell says so.
    virtual bool sounding() const { return true; }
};

// System language code ("fr", "zh-CN") and the preferred-language list ("fr-CA", ...).
class Languages {
public:
    virtual ~Languages() = default;
    virtual std::string systemLanguage() const = 0;
    virtual std::vector<std::string> preferredLanguages() const = 0;
};

// The app's own read-only files (scene files, art, sounds, fonts), by relative path.
class Assets {
public:
    virtual ~Assets() = default;
    virtual std::optional<std::string> read(const std::string& relPath) const = 0;
    // File names (not paths) in a folder of the assets, sorted; empty when there is none.
    virtual std::vector<std::string> list(const std::string& relDir) const = 0;
    // Filesystem path of the asset folder (for decoders that read files themselves).
    virtual std::string root() const = 0;
};

// Opening an address outside the book.
class Browser {
public:
    virtual ~Browser() = default;
    virtual void open(const std::string& url) = 0;
};

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

// An embedded web view over the stage.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void show(const std::string& url, const Viewport& viewport) = 0;
    virtual void hide() = 0;
};

struct HttpResponse {
    int status = 0;  // 0: no answer (network error, time-out, malformed)
    bool redirected = false;
    std::string body;   // capped by the implementation
    std::string error;  // why there is no answer
};

// HTTP GET on a worker; the result is delivered on the book thread by pump().
class Http {
public:
    using Prepare = std::function<void(HttpResponse&)>;
    virtual ~Http() = default;
    virtual void get(const std::string& url, std::function<void(const HttpResponse&)> done) = 0;
    // As get(), with `prepare` run on the answer first, off the book thread where the client has
    // a worker (decoding a picture), then `done` on the book thread.
    virtual void get(const std::string& url, Prepare prepare,
                     std::function<void(const HttpResponse&)> done)
    {
        get(url, [prepare = std::move(prepare), done = std::move(done)](const HttpResponse& r) {
            HttpResponse copy = r;
            if (prepare) prepare(copy);
            if (done) done(copy);
        });
    }
    virtual void pump() = 0;
    virtual bool pending() const = 0;
};

// The image container's loading: the picture at an address, as art the renderer can draw.
struct ImageResult {
    std::string art;  // asset path of the drawing; empty when there is no picture
    int width = 0, height = 0;
    std::string error;  // why there is none
};

class Images {
public:
    virtual ~Images() = default;
    // The result arrives on the book thread, through Http::pump().
    virtual void load(const std::string& url, std::function<void(const ImageResult&)> done) = 0;
};

// Random draws (the gate's question). One seed decides every draw of a run.
class Random {
public:
    virtual ~Random() = default;
    // A whole number from 0 to n - 1, each equally likely.
    virtual int below(int n) = 0;
};

// Where the promotion goes: values of the build, overridden on the command line.
struct PromotionSettings {
    std::string siteUrl;   // the maker's web site, with or without a trailing slash
    std::string probeUrl;  // the connectivity probe
    int storePort = 1668;  // the device's own store service, on the loopback interface
    // The store service's access key (32 lower-case hex digits); empty when none was given.
    // Never written anywhere: logs and traces show it as ***.
    std::string storeKey;
};

// What the book keeps on the device (a grown-up's recordings), by names relative to its folder.
class DataFolder {
public:
    virtual ~DataFolder() = default;
    virtual std::optional<std::string> read(const std::string& name) const = 0;
    // Replaces the file only once the new one is whole; false, the old one kept, with why.
    virtual bool write(const std::string& name, const std::string& bytes, std::string& why) = 0;
    virtual bool remove(const std::string& name, std::string& why) = 0;
    // Called after a change, for a folder that must be flushed to lasting storage (a browser's).
    virtual void saved() = 0;
};

// The microphone: 16-bit mono samples at rate(), taken as they come.
class Microphone {
public:
    virtual ~Microphone() = default;
    // Starts capturing; false with a reason a grown-up can act on when there is no microphone
    // or its use was refused.
    virtual bool start(std::string& why) = 0;
    // The samples captured since the last call.
    virtual std::vector<int16_t> take() = 0;
    virtual void stop() = 0;
    virtual int rate() const = 0;
};

// Sounds the book makes while it runs, handed to the audio under an asset path of their own.
class MadeSounds {
public:
    virtual ~MadeSounds() = default;
    // The asset path under which the audio finds these bytes from now on.
    virtual std::string add(std::string bytes) = 0;
};

// Everything together, as the book receives it.
struct Device {
    Log* log = nullptr;
    Trace* trace = nullptr;
    Audio* audio = nullptr;
    Languages* languages = nullptr;
    Assets* assets = nullptr;
    Browser* browser = nullptr;
    WebView* webView = nullptr;
    Http* http = nullptr;
    Images* images = nullptr;
    Random* random = nullptr;
    DataFolder* data = nullptr;
    Microphone* microphone = nullptr;  // null: the device has none
    MadeSounds* madeSounds = nullptr;
    PromotionSettings promotion;
    bool hasAccelerometer = false;
    // Asks the host to end the application after the current handler.
    std::function<void()> exit;
};

}  // namespace platform
