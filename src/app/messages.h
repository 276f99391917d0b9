#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace app {

// Why the last system call failed, in words, for a message that says what could not be done.
inline std::string openFailure()
{
    return errno != 0 ? std::strerror(errno) : "the system gave no reason";
}

}  // namespace app
