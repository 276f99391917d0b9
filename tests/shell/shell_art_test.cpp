#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Ink outside the view box is cut off where the art is drawn (a cap brim sliced flat), so each
// drawing of the shell is rendered with a margin around its view box that must stay empty.
TEST(ShellArt, EveryDrawingStaysInsideItsViewBox)
{
    const std::regex viewBox(R"(viewBox="([-\d.]+) ([-\d.]+) ([\d.]+) ([\d.]+)\")");
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KELMO_ASSET_DIR) / "art/shell")) {
        if (entry.path().extension() != ".svg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string svg = readFile(entry.path());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(svg, m, viewBox));
        const double x = std::stod(m[1]), y = std::stod(m[2]), w = std::stod(m[3]),
                     h = std::stod(m[4]);
        const int margin = 40;
        char wider[160];
        std::snprintf(wider, sizeof wider, R"(viewBox="%g %g %g %g")", x - margin, y - margin,
                      w + 2 * margin, h + 2 * margin);
        svg.replace(m.position(0), m.length(0), wider);

        const int iw = static_cast<int>(w) + 2 * margin, ih = static_cast<int>(h) + 2 * margin;
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
        SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, iw, ih);
        SDL_RWclose(rw);
        ASSERT_NE(raw, nullptr) << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->w, iw);
        int outside = 0, firstX = -1, firstY = -1;
        // One pixel of antialiasing may fall just past the edge.
        const int edge = margin - 2;
        for (int py = 0; py < s->h; ++py)
            for (int px = 0; px < s->w; ++px) {
                const bool inside =
                    px >= edge && px < s->w - edge && py >= edge && py < s->h - edge;
                const auto* row = static_cast<const uint8_t*>(s->pixels) + py * s->pitch;
                const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[px];
                if (!inside && (argb >> 24) > 16 && outside++ == 0) {
                    firstX = px - margin + static_cast<int>(x);
                    firstY = py - margin + static_cast<int>(y);
                }
            }
        SDL_FreeSurface(s);
        EXPECT_EQ(outside, 0) << "ink outside the view box, first at (" << firstX << ", " << firstY
                              << ")";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
