#include "platform/stderr_log.h"

#include <cstdio>

#include "platform/library_output.h"

namespace platform {

void StderrLog::line(const std::string& text)
{
    // Never into a library's output taken aside meanwhile.
    const std::lock_guard lock(standardErrorLock());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace platform
