#pragma once

#include "platform/device.h"

namespace platform {

// The book's debug log on standard error, one line each.
class StderrLog : public Log {
public:
    void line(const std::string& text) override;
};

}  // namespace platform
