#pragma once

#include <SDL.h>

#include <cstdint>
#include <utility>

namespace platform {

// A texture of the renderer's, owned, with what it is drawn with unless told otherwise (its
// blend mode) and the version of its pixels: made anew or given new pixels, a drawing of it
// differs from every drawing before. Versions are given by the output that draws it.
class Texture {
public:
    Texture() = default;
    Texture(SDL_Texture* texture, SDL_BlendMode blend, uint64_t version)
        : m_texture(texture), m_blend(blend), m_version(version)
    {
        if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &m_w, &m_h);
    }
    ~Texture() { reset(); }
    Texture(Texture&& o) noexcept { *this = std::move(o); }
    Texture& operator=(Texture&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_texture = std::exchange(o.m_texture, nullptr);
            m_blend = o.m_blend;
            m_version = o.m_version;
            m_w = o.m_w;
            m_h = o.m_h;
        }
        return *this;
    }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    SDL_Texture* get() const { return m_texture; }
    explicit operator bool() const { return m_texture != nullptr; }
    SDL_BlendMode blend() const { return m_blend; }
    uint64_t version() const { return m_version; }
    int w() const { return m_w; }
    int h() const { return m_h; }
    size_t bytes() const { return size_t(m_w) * size_t(m_h) * 4; }
    // Its pixels were changed: drawn from now on, it is new.
    void renewed(uint64_t version) { m_version = version; }
    void reset()
    {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = nullptr;
        m_w = m_h = 0;
    }

private:
    SDL_Texture* m_texture = nullptr;
    SDL_BlendMode m_blend = SDL_BLENDMODE_BLEND;
    uint64_t m_version = 0;
    int m_w = 0, m_h = 0;
};

}  // namespace platform
