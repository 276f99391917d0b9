#pragma once

// A headless book for the shell's C++ tests: the real content, the virtual clock and mixer,
// and small helpers to tick, tap and read the trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "runtime/stage.h"
#include "shell/book.h"

namespace shelltest {

class HeadlessBook {
public:
    explicit HeadlessBook(const std::string& lang = "en",
                          const std::string& assetDir = KELMO_ASSET_DIR)
    {
        app::Options options;
        options.headless = true;
        options.lang = lang;
        m_session = std::make_unique<app::HeadlessSession>(options, assetDir);
        m_started = m_session->start();
    }

    bool started() const { return m_started; }
    book::Book& book() { return m_session->book(); }
    rt::Stage& stage() { return book().stage(); }
    rt::Clip& root() { return *book().rootTimeline(); }

    void tick(int n = 1)
    {
        for (int k = 0; k < n; ++k) book().runUntil(book().nextTickAt());
    }

    // Ticks until the root timeline shows the frame (false after maxTicks).
    bool tickUntilScreen(int frame, int maxTicks = 400)
    {
        for (int k = 0; k < maxTicks; ++k) {
            if (book().rootTimeline() && root().currentFrame() == frame) return true;
            tick();
        }
        return false;
    }

    // The clip at a path of instance names below the root timeline, or null.
    rt::ClipPtr find(const std::string& path)
    {
        rt::ClipPtr c = book().rootTimeline() ? root().shared_from_this() : nullptr;
        size_t start = 0;
        while (c && start <= path.size()) {
            const size_t slash = path.find('/', start);
            c = c->findChild(path.substr(start, slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return c;
    }

    // One finger tap at a stage point.
    void tapAt(double x, double y)
    {
        stage().touchDown(0, x, y);
        stage().touchUp(0, x, y);
    }

    // One finger tap at the centre of a clip's stage bounds.
    void tap(const rt::Clip& clip)
    {
        const rt::Rect b = clip.bounds();
        tapAt(b.x + b.w / 2, b.y + b.h / 2);
    }

    // How many trace lines equal text, from entry `from` on.
    int count(const std::string& text, size_t from = 0)
    {
        const auto& e = m_session->trace().entries();
        return static_cast<int>(std::count_if(e.begin() + std::min(from, e.size()), e.end(),
                                              [&](const auto& x) { return x.text == text; }));
    }
    size_t mark() { return m_session->trace().entries().size(); }

    // Trace texts from entry `from` on, only those starting with the filter when one is set.
    std::vector<std::string> entriesSince(size_t from)
    {
        std::vector<std::string> out;
        const auto& e = m_session->trace().entries();
        for (size_t k = from; k < e.size(); ++k)
            if (e[k].text.starts_with(m_filter)) out.push_back(e[k].text);
        return out;
    }
    void setEntryFilter(std::string prefix) { m_filter = std::move(prefix); }

private:
    std::unique_ptr<app::HeadlessSession> m_session;
    bool m_started = false;
    std::string m_filter;
};

}  // namespace shelltest
