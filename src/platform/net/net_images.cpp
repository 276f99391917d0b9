#include "platform/net/net_images.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/library_output.h"

namespace platform {

namespace {

constexpr const char* kNetFolder = "net/";

// Width and height from a PNG header without decoding it, so that a huge picture is refused
// before its pixels are unpacked. False when the bytes are not a PNG.
bool pngSize(const std::string& b, long& w, long& h)
{
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach to the end of the height: signature at 0, chunk name at 12, width at 16,
    // height at 20. The reads below therefore stay in range.
    if (b.size() < 24 || b.compare(0, 8, reinterpret_cast<const char*>(sig), 8) != 0 ||
        b.compare(12, 4, "IHDR") != 0)
        return false;
    // PNG stores numbers high byte first: 00 00 01 2C is 256 + 44 = 300. The uint8_t casts keep
    // bytes from 0x80 up from widening to negative numbers.
    auto be32 = [&b](size_t at) {
        return (long(uint8_t(b[at])) << 24) | (long(uint8_t(b[at + 1])) << 16) |
               (long(uint8_t(b[at + 2])) << 8) | long(uint8_t(b[at + 3]));
    };
    w = be32(16);
    h = be32(20);
    return true;
}

std::string hex6(uint32_t rgb)
{
    // "#", six digits and the terminator fill the buffer exactly. The mask drops alpha, which
    // could make it eight digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xffffff);
    return buf;
}

}  // namespace

std::optional<std::string> MemoryAssets::read(const std::string& relPath) const
{
    {
        // The content is copied out under the lock, which ends before the inner read so that this
        // read does not hold up put().
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto it = m_files.find(relPath); it != m_files.end()) return it->second;
    }
    // A name under the net folder is not looked up in the wrapped assets, so a missing one is
    // simply absent.
    if (relPath.starts_with(kNetFolder)) return std::nullopt;
    return m_inner.read(relPath);
}

void MemoryAssets::put(const std::string& relPath, std::string content)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[relPath] = std::move(content);
}

std::string MemoryAssets::add(std::string bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A fresh path each time: the audio keeps what it decoded by path.
    const std::string path = "made/" + std::to_string(++m_made) + ".wav";
    m_files[path] = std::move(bytes);
    return path;
}

size_t MemoryAssets::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_files.size();
}

namespace {

// The picture as art drawn in squares of `cell` pixels, each of one colour (the average of its
// pixels, weighted by their alpha); false when it takes more than `most` rectangles.
bool drawnInCells(const SDL_Surface* argb, int cell, size_t most, std::string& svg)
{
    const int w = argb->w, h = argb->h;
    const int cols = (w + cell - 1) / cell, rows = (h + cell - 1) / cell;
    std::vector<uint32_t> row(size_t(cols), 0);
    size_t rects = 0;
    for (int cy = 0; cy < rows; ++cy) {
        const int top = cy * cell, bottom = std::min(top + cell, h);
        for (int cx = 0; cx < cols; ++cx) {
            const int left = cx * cell, right = std::min(left + cell, w);
            uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int y = top; y < bottom; ++y) {
                const auto* px = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
                for (int x = left; x < right; ++x) {
                    const uint32_t p = px[x], pa = p >> 24;
                    a += pa;
                    r += pa * (p >> 16 & 0xff), g += pa * (p >> 8 & 0xff), b += pa * (p & 0xff);
                }
            }
            const uint64_t n = uint64_t(bottom - top) * (right - left);
            row[size_t(cx)] = a == 0 ? 0
                                     : uint32_t((a + n / 2) / n) << 24 | uint32_t(r / a) << 16 |
                                           uint32_t(g / a) << 8 | uint32_t(b / a);
        }
        for (int cx = 0; cx < cols;) {
            const uint32_t p = row[size_t(cx)];
            int end = cx + 1;
            while (end < cols && row[size_t(end)] == p) ++end;
            const uint32_t a = p >> 24;
            if (a > 0) {
                if (++rects > most) return false;
                // Each run reaches a pixel into its right and lower neighbours, which are drawn
                // after it: scaled art shows no seams between runs.
                const int x = cx * cell, y = top;
                const int runW = std::min(end * cell, w) - x, runH = bottom - top;
                const bool lastCol = end == cols, lastRow = cy + 1 == rows;
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(runW + (lastCol ? 0 : 1)) + "\" height=\"" +
                       std::to_string(runH + (lastRow ? 0 : 1)) + "\" fill=\"" + hex6(p) + "\"";
                if (a < 255) svg += " fill-opacity=\"" + std::to_string(a / 255.0) + "\"";
                svg += "/>";
            }
            cx = end;
        }
    }
    return true;
}

}  // namespace

std::optional<PictureArt> pictureToArt(const std::string& bytes, std::string& error,
                                       const PictureLimits& limits)
{
    long w = 0, h = 0;
    if (!pngSize(bytes, w, h)) {
        error = "not a PNG picture";
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
        error = "a picture of " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels is larger than " + std::to_string(limits.maxWidth) + "x" +
                std::to_string(limits.maxHeight);
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The decoder's own complaints about a broken picture are said in its one line.
    LibraryOutput decoder;
    SDL_Surface* raw = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
    const std::string said = decoder.finish();
    if (!raw) {
        error = std::string("cannot decode the picture: ") + IMG_GetError();
        if (!said.empty()) error += " (" + said + ")";
        return std::nullopt;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!argb) {
        error = std::string("cannot read the picture's pixels: ") + SDL_GetError();
        return std::nullopt;
    }
    PictureArt art;
    art.width = argb->w;
    art.height = argb->h;
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                             std::to_string(art.width) + "\" height=\"" +
                             std::to_string(art.height) + "\" viewBox=\"0 0 " +
                             std::to_string(art.width) + " " + std::to_string(art.height) + "\">";
    // Pixel for pixel where that is few enough shapes, else in squares growing until it is: a
    // square of one shape each always is, at the last.
    SDL_LockSurface(argb);
    bool drawn = false;
    for (int cell = 1; !drawn && limits.maxShapes > 0; cell += std::max(1, cell / 4)) {
        art.svg = open;
        drawn = drawnInCells(argb, cell, limits.maxShapes, art.svg);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    art.svg += "</svg>";
    // Held to the checks the book's own art passes as it is loaded.
    if (const std::string fault = drawn ? rt::checkSvg(art.svg) : "no shapes allowed";
        !fault.empty()) {
        error = "the picture cannot be drawn as art: " + fault;
        return std::nullopt;
    }
    return art;
}

void NetImages::load(const std::string& url, std::function<void(const ImageResult&)> done)
{
    // The picture is decoded and redrawn where the answer arrives (the worker); the book thread
    // only files the art. The answer's body becomes the art, its error the reason there is none.
    auto art = std::make_shared<std::optional<PictureArt>>();
    const Http::Prepare prepare = [art](HttpResponse& r) {
        if (r.status != 200) return;
        std::string error;
        *art = pictureToArt(r.body, error);
        r.body.clear();
        if (!*art) r.error = error;
    };
    // The callback holds the store's address instead of this, so the store must outlive the
    // request but the NetImages need not.
    MemoryAssets* store = &m_store;
    m_http.get(url, prepare, [store, art, done = std::move(done)](const HttpResponse& r) {
        ImageResult result;
        if (r.status == 0) {
            result.error = r.error;
        } else if (r.status != 200) {
            result.error = "HTTP status " + std::to_string(r.status);
        } else if (!*art) {
            result.error = r.error;
        } else {
            // Named by content: a banner loaded again is the same art, drawn from one cache.
            const std::string path = std::string(kNetFolder) + "image-" +
                                     std::to_string(std::hash<std::string>{}((*art)->svg)) + ".svg";
            result.width = (*art)->width;
            result.height = (*art)->height;
            // Moves the SVG out of the shared art, so the hash for its name has to be taken before
            // this.
            store->put(path, std::move((*art)->svg));
            result.art = path;
        }
        if (done) done(result);
    });
}

}  // namespace platform
