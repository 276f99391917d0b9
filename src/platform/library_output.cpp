#include "platform/library_output.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string_view>

#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// More than a line's worth is kept to count the lines; the rest is not read.
[[maybe_unused]] constexpr size_t kKeptBytes = 64 * 1024;
constexpr size_t kShownChars = 200;

std::string summary(std::string_view text)
{
    size_t lines = 0;
    std::string first;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        // "[src/file.c:function():line] " says where in the library, not what happened.
        if (line.starts_with('[')) {
            if (const size_t close = line.find("] "); close != std::string_view::npos)
                line.remove_prefix(close + 2);
        }
        if (!line.empty()) {
            if (lines++ == 0) first = std::string(line.substr(0, kShownChars));
        }
        at = end + 1;
    }
    if (lines == 0) return {};
    // A library's text is shown, never obeyed: control characters as themselves would do that.
    for (char& c : first)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (lines == 2) first += " (and 1 line more)";
    if (lines > 2) first += " (and " + std::to_string(lines - 1) + " lines more)";
    return first;
}

#ifndef __EMSCRIPTEN__
// std::cerr's bytes, straight to standard error under the lock: no buffer, as std::cerr has none.
class LockedStandardError : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const std::lock_guard lock(standardErrorLock());
        std::fflush(stderr);
        std::streamsize done = 0;
        while (done < n) {
            const ssize_t w = ::write(STDERR_FILENO, s + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
        return done;
    }
};
#endif

}  // namespace

std::recursive_mutex& standardErrorLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void guardStandardError()
{
#ifndef __EMSCRIPTEN__
    // Never destroyed: std::cerr outlives every static, and may be written to as they go.
    static auto* buffer = new LockedStandardError;
    std::cerr.rdbuf(buffer);
#endif
}

LibraryOutput::LibraryOutput() : m_lock(standardErrorLock())
{
#ifndef __EMSCRIPTEN__
    std::fflush(stderr);
    m_capture = ::memfd_create("book-library-output", MFD_CLOEXEC);
    if (m_capture < 0) return;
    m_saved = ::dup(STDERR_FILENO);
    if (m_saved < 0 || ::dup2(m_capture, STDERR_FILENO) < 0) {
        if (m_saved >= 0) ::close(m_saved);
        ::close(m_capture);
        m_saved = m_capture = -1;
    }
#endif
}

LibraryOutput::~LibraryOutput()
{
    finish();
}

std::string LibraryOutput::finish()
{
    std::string text;
#ifndef __EMSCRIPTEN__
    if (m_capture >= 0) {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        text.resize(kKeptBytes);
        const ssize_t n = ::pread(m_capture, text.data(), text.size(), 0);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        ::close(m_capture);
        m_saved = m_capture = -1;
    }
#endif
    if (m_lock.owns_lock()) m_lock.unlock();
    return summary(text);
}

}  // namespace platform
