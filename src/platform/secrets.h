#pragma once

#include <cctype>
#include <string>

namespace platform {

// An address with the store's access key (a path segment of 32 hex digits) shown as ***, for
// every log, trace and message that names an address.
inline std::string hideAccessKey(const std::string& url)
{
    std::string out;
    size_t i = 0;
    while (i < url.size()) {
        if (url[i] == '/') {
            size_t j = i + 1;
            while (j < url.size() && std::isxdigit(static_cast<unsigned char>(url[j]))) ++j;
            const bool segmentEnds = j == url.size() || url[j] == '/' || url[j] == '?';
            if (j - i - 1 == 32 && segmentEnds) {
                out += "/***";
                i = j;
                continue;
            }
        }
        out += url[i++];
    }
    return out;
}

// Whether a text is an access key: exactly 32 lower-case hexadecimal digits.
inline bool isAccessKey(const std::string& key)
{
    if (key.size() != 32) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace platform
