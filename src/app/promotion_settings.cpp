#include "app/promotion_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/secrets.h"

#ifndef KELMO_SITE_URL
#define KELMO_SITE_URL "http://www.kelmo-studio.example/"
#endif
#ifndef KELMO_PROBE_URL
#define KELMO_PROBE_URL "http://example.com/"
#endif

namespace app {

namespace {

// Keeps a key file's final newline from counting as part of the key; text that is all blanks
// becomes empty.
std::string trimmed(std::string s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A key is 32 characters: a file much larger than that is not a key file, and is not read.
constexpr size_t kMaxKeyFileBytes = 256;

// Reads a key file that is a regular file of a key's size; else the reason, in words.
bool readKeyFile(const std::string& path, std::string& text, std::string& reason)
{
    // Non-blocking: a named pipe with no writer would otherwise hold the book at its start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        reason = "it is a folder";
    else if (!S_ISREG(st.st_mode))
        reason = "it is not a regular file";
    else if (st.st_size > static_cast<off_t>(kMaxKeyFileBytes))
        reason = "it is larger than " + std::to_string(kMaxKeyFileBytes) + " bytes";
    if (reason.empty()) {
        // One byte more than allowed tells a file that grew since it was looked at.
        char buffer[kMaxKeyFileBytes + 1];
        size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                reason = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        if (reason.empty() && got > kMaxKeyFileBytes)
            reason = "it is larger than " + std::to_string(kMaxKeyFileBytes) + " bytes";
        if (reason.empty()) text.assign(buffer, got);
        std::memset(buffer, 0, sizeof buffer);
    }
    ::close(fd);
    return reason.empty();
}

}  // namespace

void takeStoreKeyVariable(Options& options)
{
    const char* env = std::getenv("KELMO_STORE_KEY");
    if (!env) return;
    if (*env) options.storeKeyVariable = env;
    ::unsetenv("KELMO_STORE_KEY");
}

platform::PromotionSettings promotionSettings(const Options& options,
                                              const book::RefsANDROID& channel, platform::Log* log,
                                              bool buildAddresses)
{
    platform::PromotionSettings s;
    s.siteUrl = options.siteUrl.empty() && buildAddresses ? KELMO_SITE_URL : options.siteUrl;
    s.probeUrl = options.probeUrl.empty() && buildAddresses ? KELMO_PROBE_URL : options.probeUrl;
    if (options.storePort) s.storePort = *options.storePort;

    std::string key;
    bool given = false;
    // A host that has not taken the variable yet (a test's) has it taken here.
    Options taken = options;
    if (!taken.storeKeyVariable) takeStoreKeyVariable(taken);
    const std::optional<std::string>& variable = taken.storeKeyVariable;
    if (!options.storeKeyFile.empty()) {
        std::string text, reason;
        if (!readKeyFile(options.storeKeyFile, text, reason)) {
            if (log) log->line("store: cannot read the access key file: " + reason);
            return s;
        }
        key = trimmed(text);
        given = true;
    } else if (variable) {
        key = trimmed(*variable);
        given = true;
    }
    if (!given) {
        if (channel.isVTECH && log)
            log->line("store: no access key was given; the store view stays closed");
        return s;
    }
    if (!platform::isAccessKey(key)) {
        if (log)
            log->line(
                "store: the access key is not 32 lower-case hex digits; the store view "
                "stays closed");
        return s;
    }
    s.storeKey = key;
    return s;
}

}  // namespace app
