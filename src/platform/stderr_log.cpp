/*
 * Writes each log line to standard error and flushes it immediately.
 */
#include "platform/stderr_log.h"

#include <cstdio>

namespace platform {

void StderrLog::line(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace platform
