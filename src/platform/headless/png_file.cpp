/*
 * Encodes a surface into a string through an in-memory SDL stream, then writes that string out
 * with stdio. The callbacks find the string through the stream's user pointer, and a failed append
 * is noted beside it. The target is opened only once encoding has succeeded, so an encoding
 * failure leaves an older file of that name untouched.
 */
#include "platform/headless/png_file.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {

namespace {

struct Encoded {
    std::string bytes;
    bool failed = false;
};

// SDL_image's PNG writer does not look at what its writes return: the bytes are kept here,
// where a failure is noted.
size_t SDLCALL appendBytes(SDL_RWops* rw, const void* data, size_t size, size_t count)
{
    auto* out = static_cast<Encoded*>(rw->hidden.unknown.data1);
    if (out->failed) return 0;
    // An exception must not unwind through the C frames of SDL_image that called this.
    try {
        out->bytes.append(static_cast<const char*>(data), size * count);
    } catch (const std::bad_alloc&) {
        out->failed = true;
        return 0;
    }
    // SDL counts objects, not bytes: size 4 and count 10 append 40 bytes and return 10.
    return count;
}

Sint64 SDLCALL encodedSize(SDL_RWops* rw)
{
    return static_cast<Sint64>(static_cast<Encoded*>(rw->hidden.unknown.data1)->bytes.size());
}

Sint64 SDLCALL noSeek(SDL_RWops*, Sint64, int)
{
    return -1;
}

size_t SDLCALL noRead(SDL_RWops*, void*, size_t, size_t)
{
    return 0;
}

// Frees the stream alone; the Encoded is on writePngFile's stack and is read after the close.
int SDLCALL closeNothing(SDL_RWops* rw)
{
    SDL_FreeRW(rw);
    return 0;
}

bool isRegularOrAbsent(const std::string& file)
{
    struct stat st = {};
    return ::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

}  // namespace

bool writePngFile(SDL_Surface* surface, const std::string& file, std::string& error)
{
    Encoded encoded;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        error = "out of memory";
        return false;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = encodedSize;
    rw->seek = noSeek;
    rw->read = noRead;
    rw->write = appendBytes;
    rw->close = closeNothing;
    rw->hidden.unknown.data1 = &encoded;
    // The 1 has the stream closed on success and failure alike, so rw is not touched afterwards.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0 || encoded.failed || encoded.bytes.empty()) {
        error = encoded.failed ? "out of memory" : std::string("cannot encode: ") + IMG_GetError();
        return false;
    }

    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    // Cleared so that an older error is not reported as this write's cause.
    errno = 0;
    const bool written =
        std::fwrite(encoded.bytes.data(), 1, encoded.bytes.size(), out) == encoded.bytes.size() &&
        std::fflush(out) == 0;
    // Kept before fclose, which may change errno.
    const int writeErrno = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return true;
    const int cause = writeErrno ? writeErrno : errno;
    error = cause ? std::strerror(cause) : "the file was not written whole";
    // A part of a picture is no picture; a device (/dev/full) is left as it is.
    if (isRegularOrAbsent(file)) std::remove(file.c_str());
    return false;
}

}  // namespace platform
