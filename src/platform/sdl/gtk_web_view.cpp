/*
 * Drives a WebKitGTK view in a popup window laid over part of an SDL window. The constructor
 * builds both widgets and sets ok last, and show, hide and pump do nothing without it. show loads
 * a page and reveals the popup; after that, pump has to run regularly, because it is what moves
 * the popup along with the SDL window and lets GTK handle its events.
 */
#include "platform/sdl/gtk_web_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

#include "platform/secrets.h"

namespace platform {

struct GtkWebView::Impl {
    SDL_Window* sdl = nullptr;
    Log& log;
    bool ok = false;
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    bool shown = false;
    Viewport viewport;
    // The last rectangle sent to GTK. Width and height are clamped to at least 1 in place(), so
    // the initial -1 values never match and the first call goes through.
    int placedX = -1, placedY = -1, placedW = -1, placedH = -1;

    Impl(SDL_Window* w, Log& l) : sdl(w), log(l) {}

    // The viewport in screen pixels: the stage is stretched to the window exactly.
    void place()
    {
        if (!window || !sdl) return;
        int wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetWindowPosition(sdl, &wx, &wy);
        SDL_GetWindowSize(sdl, &ww, &wh);
        // Stage units are 1024 x 768. In a 1280 x 960 window at x 100, sx is 1.25, so a viewport
        // at x 200 with width 400 lands at x 350 with width 500.
        const double sx = ww / 1024.0, sy = wh / 768.0;
        const int x = wx + static_cast<int>(std::lround(viewport.x * sx));
        const int y = wy + static_cast<int>(std::lround(viewport.y * sy));
        const int w = std::max(1, static_cast<int>(std::lround(viewport.width * sx)));
        const int h = std::max(1, static_cast<int>(std::lround(viewport.height * sy)));
        // pump() comes here on each call while the view is shown, so GTK is asked to move and
        // resize only when the rectangle has changed.
        if (x == placedX && y == placedY && w == placedW && h == placedH) return;
        gtk_window_move(GTK_WINDOW(window), x, y);
        gtk_window_resize(GTK_WINDOW(window), w, h);
        placedX = x;
        placedY = y;
        placedW = w;
        placedH = h;
    }
};

GtkWebView::GtkWebView(SDL_Window* window, Log& log) : m_impl(std::make_unique<Impl>(window, log))
{
    // Unlike gtk_init, this check returns false instead of ending the program. The widgets then
    // stay null and ok stays false.
    if (!gtk_init_check(nullptr, nullptr)) {
        log.line("webview: GTK cannot open the display; the store view opens nothing");
        return;
    }
    // A borderless window that the window manager leaves where it is put.
    m_impl->window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_decorated(GTK_WINDOW(m_impl->window), FALSE);
    m_impl->view = webkit_web_view_new();
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(m_impl->view));
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The container takes ownership of the view, which is why the destructor destroys the window
    // alone.
    gtk_container_add(GTK_CONTAINER(m_impl->window), m_impl->view);
    m_impl->ok = true;
}

GtkWebView::~GtkWebView()
{
    if (m_impl->window) gtk_widget_destroy(m_impl->window);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool GtkWebView::ok() const
{
    return m_impl->ok;
}

void GtkWebView::show(const std::string& url, const Viewport& viewport)
{
    if (!m_impl->ok) return;
    // Only web addresses: the store is a page of the device's own service.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        m_impl->log.line("webview: refused to load " + hideAccessKey(url));
        return;
    }
    m_impl->viewport = viewport;
    m_impl->placedX = -1;
    m_impl->place();
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(m_impl->view), url.c_str());
    gtk_widget_show_all(m_impl->window);
    m_impl->shown = true;
}

void GtkWebView::hide()
{
    if (!m_impl->ok || !m_impl->shown) return;
    gtk_widget_hide(m_impl->window);
    // Hiding a widget does not unload its page; loading a blank one replaces it, so the store's
    // page does not run on unseen.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(m_impl->view), "about:blank");
    m_impl->shown = false;
}

void GtkWebView::pump()
{
    if (!m_impl->ok) return;
    if (m_impl->shown) m_impl->place();
    // A handful of events per frame: a busy page never holds the book up for long.
    for (int i = 0; i < 50 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

}  // namespace platform

// C linkage keeps the symbol's name unmangled, so it can be looked up by that name. The caller
// owns the returned object, which is handed back even when GTK failed to start: ask ok() before
// relying on it. log is dereferenced and must not be null.
extern "C" platform::EmbeddedWebView* kelmo_open_web_view(SDL_Window* window, platform::Log* log)
{
    return new platform::GtkWebView(window, *log);
}
