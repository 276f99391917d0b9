#pragma once

// Asset files held in memory, by path, for tests that make their own. Read-only once filled, so
// several threads may read them at once.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"

namespace testing_files {

class MemoryFiles : public platform::Assets {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> read(const std::string& path) const override
    {
        auto it = files.find(path);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::string> list(const std::string& dir) const override
    {
        std::vector<std::string> out;
        for (const auto& [path, text] : files)
            if (path.starts_with(dir + "/")) out.push_back(path.substr(dir.size() + 1));
        return out;
    }
    std::string root() const override { return ""; }
};

}  // namespace testing_files
