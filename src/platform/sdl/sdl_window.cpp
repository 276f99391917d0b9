#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cmath>

#include "platform/render/stage_renderer.h"
#include "platform/sdl/sdl_input.h"

namespace platform {

SdlWindow::SdlWindow(const Assets& assets, Log& log) : m_assets(assets), m_log(log) {}

SdlWindow::~SdlWindow()
{
    m_stageRenderer.reset();
    if (m_sensor) SDL_SensorClose(m_sensor);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_SENSOR);
}

bool SdlWindow::open(const WindowOptions& options, std::string& error)
{
    applyInputHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    m_videoInit = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
#ifdef __EMSCRIPTEN__
    // A page's canvas at the screen's own pixels, not its CSS pixels: a tablet's text is sharp.
    flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!m_window) {
        error = SDL_GetError();
        return false;
    }
    if (!options.software)
        m_renderer = SDL_CreateRenderer(
            m_window, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!m_renderer) {
        if (!options.software)
            m_log.line(std::string("window: no GPU renderer (") + SDL_GetError() +
                       "), drawing in software");
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) {
        error = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Chosen once, here. The software renderer draws into the window's surface, which keeps its
    // pixels between frames: only what changed is drawn again.
    std::unique_ptr<Output> output = makeOutput(m_renderer);
    output->keepPixels(true);
    RendererOptions drawing;
    drawing.madeAsideWaits = true;
#ifdef __EMSCRIPTEN__
    // A page has no threads: art is made ahead in what frames leave of their time.
    drawing.workers = 0;
    // Nor a thread to make a new screen's art on while the last one shows: it stays until made.
    drawing.holdsForArt = true;
#endif
    m_stageRenderer =
        std::make_unique<StageRenderer>(std::move(output), m_assets, &m_log, std::move(drawing));

    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        for (int i = 0; i < SDL_NumSensors() && !m_sensor; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) m_sensor = SDL_SensorOpen(i);
    }
    return true;
}

std::string SdlWindow::rendererName() const
{
    SDL_RendererInfo info;
    if (!m_renderer || SDL_GetRendererInfo(m_renderer, &info) != 0 || !info.name) return "none";
    return info.name;
}

void SdlWindow::begin(App& app, std::function<void(double)> onFrame)
{
    m_frames = Frames{};
    if (!m_renderer) return;
    m_frames.app = &app;
    m_frames.onFrame = std::move(onFrame);
    m_frames.input = std::make_unique<SdlInput>(app);
    m_frames.input->setKeyboardAccelerometer(m_sensor == nullptr);
    m_frames.started = SDL_GetPerformanceCounter();
    m_frames.open = true;
}

double SdlWindow::elapsedMs() const
{
    return (SDL_GetPerformanceCounter() - m_frames.started) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

namespace {

// A window event after which the window still shows what was last presented.
bool keepsPicture(Uint8 event)
{
    return event == SDL_WINDOWEVENT_ENTER || event == SDL_WINDOWEVENT_LEAVE ||
           event == SDL_WINDOWEVENT_FOCUS_GAINED || event == SDL_WINDOWEVENT_FOCUS_LOST ||
           event == SDL_WINDOWEVENT_TAKE_FOCUS || event == SDL_WINDOWEVENT_MOVED;
}

}  // namespace

bool SdlWindow::step()
{
    Frames& f = m_frames;
    if (!f.open || f.app->exitRequested()) return f.open = false;
    App& app = *f.app;
    SdlInput& input = *f.input;
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    input.setWindowSize(w, h);
    SDL_Event e;
    while (f.open && SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET ||
            e.type == SDL_RENDER_DEVICE_RESET) {
            f.redraw = true;
            if (e.type != SDL_WINDOWEVENT || !keepsPicture(e.window.event)) f.lost = true;
        }
        f.open = input.handle(e);
    }
    if (!f.open || app.exitRequested()) return f.open = false;

    const double elapsed = elapsedMs();
    // After a stall the book goes on from where it was rather than racing through it.
    if (elapsed - f.stalled - f.bookMs > 250) f.stalled = elapsed - f.bookMs - 250;
    f.bookMs = std::max(f.bookMs, elapsed - f.stalled);
    while (f.bookMs - f.lastKeyTick >= rt::Stage::kTickMs) {
        f.lastKeyTick += rt::Stage::kTickMs;
        input.tickKeyboardAccelerometer();
    }
    app.runUntil(f.bookMs);
    if (f.onFrame) f.onFrame(f.bookMs);
    if (app.exitRequested()) return f.open = false;

    f.drawStarted = SDL_GetPerformanceCounter();
    // Hidden, nobody sees a frame: the book ticks on and nothing is drawn.
    if (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return true;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    if (!f.redraw && !m_stageRenderer->changed(app.stage(), outW, outH)) {
        m_stageRenderer->prepare(app.stage(), outW, outH);
        return true;
    }
    // Between ticks only input changes the picture: a finger moving fast is drawn at most about
    // once a display frame, the rest at the next tick.
    const bool ticked = app.stage().tickCount() != f.drawnTicks;
    if (!ticked && !f.redraw && elapsedMs() - f.presentedAt < 12) return true;
    // A window event may have cost the window its pixels (shown again, resized, exposed).
    if (f.lost)
        m_stageRenderer->lostPicture();
    else if (f.redraw)
        m_stageRenderer->redrawAll();
    f.redraw = f.lost = false;
    f.drawnTicks = app.stage().tickCount();
    f.presentedAt = elapsedMs();
    // A frame that could not be drawn whole is not shown; the next one tries again.
    if (!m_stageRenderer->render(app.stage(), outW, outH)) return true;
    SDL_RenderPresent(m_renderer);
    ++f.presented;
    return true;
}

double SdlWindow::quietFor() const
{
    const Frames& f = m_frames;
    if (!f.open || f.redraw || m_stageRenderer->makingAhead()) return 0;
    if (elapsedMs() - f.presentedAt < kQuietMs) return 0;
    return std::clamp(f.app->quietUntil() - f.bookMs, 0.0, kNapMs);
}

bool SdlWindow::prepareAhead(App& app)
{
    if (!m_renderer || m_frames.open) return false;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    // The stage as it is, once, before anything is on it: what it leads to is then looked at.
    if (!m_preparedAhead) {
        m_preparedAhead = true;
        m_stageRenderer->render(app.stage(), outW, outH);
    }
    m_stageRenderer->prepare(app.stage(), outW, outH);
    return m_stageRenderer->makingAhead();
}

void SdlWindow::waitForNextFrame()
{
    // Nothing changes before the next tick but what an event brings: wait for either. An event
    // is then handled at once, and its sound starts before the next frame is drawn.
    const double nextTick =
        (std::floor(m_frames.bookMs / rt::Stage::kTickMs) + 1) * rt::Stage::kTickMs;
    const double wait = nextTick - (elapsedMs() - m_frames.stalled);
    if (wait >= 1) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(wait)));
}

void SdlWindow::run(App& app, const std::function<void(double)>& onFrame)
{
    begin(app, onFrame);
    while (step()) waitForNextFrame();
    m_frames = Frames{};
}

}  // namespace platform
