#include "app/session.h"

#include "app/book_host.h"
#include "platform/audio/virtual_mixer.h"
#include "platform/file_assets.h"
#include "platform/headless/file_microphone.h"
#include "platform/headless/fixed_languages.h"
#include "platform/headless/recording_browser.h"
#include "platform/headless/software_canvas.h"
#include "shell/book.h"

namespace app {

struct HeadlessSession::Parts {
    std::unique_ptr<platform::FileAssets> files;
    std::unique_ptr<platform::MemoryAssets> assets;  // the files, and the fetched banners' art
    std::unique_ptr<platform::FixedLanguages> languages;
    std::unique_ptr<platform::VirtualMixer> audio;
    std::unique_ptr<platform::RecordingBrowser> browser;
    // Only when a run gives one.
    std::unique_ptr<platform::FileMicrophone> microphone;
    std::unique_ptr<platform::SoftwareCanvas> canvas;  // made at the first screenshot
};

HeadlessSession::HeadlessSession(const Options& options, const std::string& assetDir,
                                 const platform::HttpClock* httpClock)
    : m_parts(std::make_unique<Parts>()), m_trace([this] { return now(); })
{
    m_width = options.width;
    m_height = options.height;
    m_audioOut = options.audioOut;
    m_parts->files = std::make_unique<platform::FileAssets>(assetDir);
    m_parts->assets = std::make_unique<platform::MemoryAssets>(*m_parts->files);
    m_host = std::make_unique<BookHost>(options, *m_parts->assets, &m_trace, false, httpClock);
    m_parts->languages =
        std::make_unique<platform::FixedLanguages>(options.lang, options.languages);
    m_soundLog.trace = &m_trace;
    m_parts->audio = std::make_unique<platform::VirtualMixer>(*m_parts->assets, m_soundLog,
                                                              [this] { return now(); });
    m_parts->browser = std::make_unique<platform::RecordingBrowser>(
        [this](const std::string& line) { m_trace.event(automation::maskSecrets(line)); },
        m_host->http());

    if (!options.microphone.empty())
        m_parts->microphone = std::make_unique<platform::FileMicrophone>(options.microphone,
                                                                         [this] { return now(); });

    BookHost::Services services;
    services.microphone = m_parts->microphone.get();
    services.log = &m_trace;
    services.audio = m_parts->audio.get();
    services.languages = m_parts->languages.get();
    services.browser = m_parts->browser.get();
    services.webView = m_parts->browser.get();
    // Scripts tilt and shake the book, so it has an accelerometer unless told otherwise.
    services.hasAccelerometer = !options.noAccelerometer;
    m_host->makeBook(services);
}

HeadlessSession::~HeadlessSession()
{
    // The book and its requests go before the services they use.
    m_host.reset();
}

double HeadlessSession::now() const
{
    return m_host ? m_host->now() : 0.0;
}

bool HeadlessSession::start()
{
    return m_host->start();
}

book::Book& HeadlessSession::book()
{
    return m_host->book();
}

platform::Device& HeadlessSession::device()
{
    return m_host->device();
}

bool HeadlessSession::openAudioOut(std::string& error)
{
    return m_audioOut.empty() || m_parts->audio->mixInto(m_audioOut, error);
}

bool HeadlessSession::closeAudioOut(std::string& error)
{
    return m_parts->audio->finishMix(m_host->now(), error);
}

bool HeadlessSession::screenshot(const std::string& file, std::string& error)
{
    // Art made without threads, in a frame budget on the book's clock, which stands still while
    // a frame is drawn: every screenshot is a pure function of the script.
    if (!m_parts->canvas)
        m_parts->canvas = std::make_unique<platform::SoftwareCanvas>(
            *m_parts->assets, &m_trace, m_width, m_height,
            platform::RendererOptions{0, [this] { return now(); }});
    if (!m_parts->canvas->ok()) {
        error = "no software renderer";
        return false;
    }
    return m_parts->canvas->savePng(book().stage(), file, error);
}

}  // namespace app
