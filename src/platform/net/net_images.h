#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device.h"
#include "runtime/scene_file.h"

namespace platform {

// Asset files made at run time (a fetched banner's drawing), read like the app's own files;
// everything else comes from the wrapped folder.
class MemoryAssets : public Assets, public MadeSounds {
public:
    explicit MemoryAssets(const Assets& inner) : m_inner(inner) {}
    std::optional<std::string> read(const std::string& relPath) const override;
    std::vector<std::string> list(const std::string& relDir) const override
    {
        return m_inner.list(relDir);
    }
    std::string root() const override { return m_inner.root(); }
    void put(const std::string& relPath, std::string content);
    size_t count() const;
    std::string add(std::string bytes) override;

private:
    const Assets& m_inner;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    unsigned m_made = 0;
};

// A decoded picture redrawn as vector art: rows of runs of one colour, each run a rectangle,
// so that the renderer draws it like any other art at the picture's own size.
struct PictureArt {
    std::string svg;
    int width = 0, height = 0;
};

struct PictureLimits {
    int maxWidth = 1024, maxHeight = 768;
    // As many as the book's own art may draw: a picture of more runs is redrawn in squares of
    // pixels, their colours averaged, as small as keep it within.
    size_t maxShapes = rt::kMostArtShapes;
};

// PNG (or any format SDL2_image reads) to vector art that passes the checks of the book's own
// art; nothing, with the reason, when the bytes are not a picture or the picture is too large.
std::optional<PictureArt> pictureToArt(const std::string& bytes, std::string& error,
                                       const PictureLimits& limits = {});

// The image container's loader: fetched through the book's HTTP, checked, drawn as art that the
// renderer reads from the memory assets.
class NetImages : public Images {
public:
    NetImages(Http& http, MemoryAssets& store) : m_http(http), m_store(store) {}
    void load(const std::string& url, std::function<void(const ImageResult&)> done) override;

private:
    Http& m_http;
    MemoryAssets& m_store;
};

}  // namespace platform
