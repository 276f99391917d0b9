/*
 * Answers both language queries with copies of the values handed to the constructor, so the result
 * does not depend on the machine's own settings.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/device.h"

namespace platform {

// Languages given on the command line.
class FixedLanguages : public Languages {
public:
    FixedLanguages(std::string system, std::vector<std::string> preferred)
        : m_system(std::move(system)), m_preferred(std::move(preferred))
    {
    }
    std::string systemLanguage() const override { return m_system; }
    std::vector<std::string> preferredLanguages() const override { return m_preferred; }

private:
    std::string m_system;
    std::vector<std::string> m_preferred;
};

}  // namespace platform
