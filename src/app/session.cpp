#include "app/session.h"

#include "app/book_host.h"
#include "platform/file_assets.h"
#include "platform/headless/fixed_languages.h"
#include "platform/headless/recording_browser.h"
#include "platform/headless/software_canvas.h"
#include "platform/audio/virtual_mixer.h"
#include "shell/book.h"

namespace app {

struct HeadlessSession::Parts {
    std::unique_ptr<platform::FileAssets> assets;
    std::unique_ptr<platform::FixedLanguages> languages;
    std::unique_ptr<platform::VirtualMixer> audio;
    std::unique_ptr<platform::RecordingBrowser> browser;
    std::unique_ptr<platform::SoftwareCanvas> canvas;  // made at the first screenshot
};

HeadlessSession::HeadlessSession(const Options& options, const std::string& assetDir)
    : m_parts(std::make_unique<Parts>()), m_trace([this] { return m_book ? m_book->now() : 0.0; })
{
    m_width = options.width;
    m_height = options.height;
    m_parts->assets = std::make_unique<platform::FileAssets>(assetDir);
    m_parts->languages =
        std::make_unique<platform::FixedLanguages>(options.lang, options.languages);
    m_parts->audio = std::make_unique<platform::VirtualMixer>(
        *m_parts->assets, m_trace, [this] { return m_book ? m_book->now() : 0.0; });
    m_parts->browser = std::make_unique<platform::RecordingBrowser>(
        [this](const std::string& line) { m_trace.event(automation::maskSecrets(line)); });

    m_device.log = &m_trace;
    m_device.trace = &m_trace;
    m_device.audio = m_parts->audio.get();
    m_device.languages = m_parts->languages.get();
    m_device.assets = m_parts->assets.get();
    m_device.browser = m_parts->browser.get();
    m_device.webView = m_parts->browser.get();
    // Scripts tilt and shake the book, so it has an accelerometer unless told otherwise.
    m_device.hasAccelerometer = !options.noAccelerometer;

    m_book = makeBook(m_device, &m_trace);
}

HeadlessSession::~HeadlessSession()
{
    // The book goes before the devices it plays through.
    m_book.reset();
}

bool HeadlessSession::start()
{
    return m_book->start();
}

bool HeadlessSession::screenshot(const std::string& file, std::string& error)
{
    if (!m_parts->canvas)
        m_parts->canvas = std::make_unique<platform::SoftwareCanvas>(*m_parts->assets, &m_trace,
                                                                     m_width, m_height);
    if (!m_parts->canvas->ok()) {
        error = "no software renderer";
        return false;
    }
    return m_parts->canvas->savePng(m_book->stage(), file, error);
}

}  // namespace app
