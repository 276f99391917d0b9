#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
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

struct Overflow {
    int pixels = 0;    // inked pixels past the view box
    int x = 0, y = 0;  // the first of them, in the drawing's own coordinates
    // The bounds of all the ink, in the same coordinates.
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Renders the drawing with a wide margin around its view box, which must stay empty: ink
// outside the box is cut off where the art is drawn (a cap brim or a stem sliced flat).
Overflow inkOutsideViewBox(const fs::path& file)
{
    const std::regex viewBox(
        R"(viewBox="\s*([-\d.]+)[\s,]+([-\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)\s*")");
    std::string svg = readFile(file);
    std::smatch m;
    if (!std::regex_search(svg, m, viewBox)) {
        // A root with only a width and a height in pixels has the view box they make.
        const std::regex size(
            R"x(<svg\b[^>]*?\swidth="([\d.]+)(px)?"[^>]*?\sheight="([\d.]+)(px)?")x");
        std::smatch wh;
        if (!std::regex_search(svg, wh, size)) {
            ADD_FAILURE() << "neither a view box nor a size";
            return {};
        }
        const auto at = svg.find("<svg") + 4;
        svg.insert(at, " viewBox=\"0 0 " + wh[1].str() + " " + wh[3].str() + "\"");
        std::regex_search(svg, m, viewBox);
    }
    const double x = std::stod(m[1]), y = std::stod(m[2]), w = std::stod(m[3]), h = std::stod(m[4]);
    // A quarter of the drawing's size each way, up to 120: a piece drawn well past its box shows.
    const int margin = std::clamp(static_cast<int>(std::max(w, h) / 4), 40, 120);
    char wider[160];
    std::snprintf(wider, sizeof wider, R"(viewBox="%g %g %g %g")", x - margin, y - margin,
                  w + 2 * margin, h + 2 * margin);
    svg.replace(m.position(0), m.length(0), wider);
    const int iw = static_cast<int>(w) + 2 * margin, ih = static_cast<int>(h) + 2 * margin;
    // A root's own width and height are its view box at one pixel per unit: widened with it.
    const auto root = svg.find('>', svg.find("<svg"));
    for (const char* attr : {"width", "height"}) {
        const std::regex size(std::string(R"(\s)") + attr + R"(="[^"]*")");
        std::smatch a;
        std::string head = svg.substr(0, root);
        if (std::regex_search(head, a, size))
            svg.replace(
                a.position(0), a.length(0),
                " " + std::string(attr) + "=\"" + std::to_string(attr[0] == 'w' ? iw : ih) + "\"");
    }
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, iw, ih);
    SDL_RWclose(rw);
    if (raw == nullptr) {
        ADD_FAILURE() << IMG_GetError();
        return {};
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (s == nullptr || s->w != iw) {
        ADD_FAILURE() << "the drawing did not render at " << iw << " pixels wide";
        if (s != nullptr) SDL_FreeSurface(s);
        return {};
    }
    Overflow found;
    bool inked = false;
    // One pixel of antialiasing may fall just past the edge.
    const int edge = margin - 2;
    for (int py = 0; py < s->h; ++py)
        for (int px = 0; px < s->w; ++px) {
            const bool inside = px >= edge && px < s->w - edge && py >= edge && py < s->h - edge;
            const auto* row = static_cast<const uint8_t*>(s->pixels) + py * s->pitch;
            const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[px];
            if ((argb >> 24) <= 16) continue;
            const int dx = px - margin + static_cast<int>(x),
                      dy = py - margin + static_cast<int>(y);
            if (!inked) found.left = found.right = dx, found.top = found.bottom = dy;
            inked = true;
            found.left = std::min(found.left, dx), found.right = std::max(found.right, dx);
            found.top = std::min(found.top, dy), found.bottom = std::max(found.bottom, dy);
            if (!inside && found.pixels++ == 0) found.x = dx, found.y = dy;
        }
    SDL_FreeSurface(s);
    return found;
}

TEST(ShellArt, EveryDrawingStaysInsideItsViewBox)
{
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELMO_ASSET_DIR) / "art")) {
        if (entry.path().extension() != ".svg") continue;
        const std::string name = fs::relative(entry.path(), KELMO_ASSET_DIR).string();
        SCOPED_TRACE(name);
        const Overflow o = inkOutsideViewBox(entry.path());
        EXPECT_EQ(o.pixels, 0) << name << ": ink outside the view box, first at (" << o.x << ", "
                               << o.y << "), all of it within " << o.left << ".." << o.right
                               << " x " << o.top << ".." << o.bottom;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Drawings that spill past their box each way, by a little (a sliver 4 pixels over the top, as a
// piece drawn from -44 in a box from -40) and by far; one that fills its box to the edge is clean.
TEST(ShellArt, InkPastTheViewBoxIsFoundOnEverySide)
{
    const struct {
        const char* file;
        bool overflows;
    } cases[] = {
        {"sliver_above.svg", true}, {"stem_far_below.svg", true},    {"handle_left.svg", true},
        {"leaf_right.svg", true},   {"sized_no_view_box.svg", true}, {"fills_its_box.svg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Overflow o =
            inkOutsideViewBox(fs::path(KELMO_SOURCE_DIR) / "tests/fixtures/art" / c.file);
        EXPECT_EQ(o.pixels > 0, c.overflows)
            << o.pixels << " pixels, first at (" << o.x << ", " << o.y << ")";
    }
}

}  // namespace
