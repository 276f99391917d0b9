#pragma once

#include "platform/device.h"

namespace platform {

// Opens addresses in the system browser; a failure is one log line.
class SdlBrowser : public Browser {
public:
    explicit SdlBrowser(Log& log) : m_log(log) {}
    void open(const std::string& url) override;

private:
    Log& m_log;
};

}  // namespace platform
