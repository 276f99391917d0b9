#pragma once

#include <string>

#include "platform/device.h"

namespace platform {

// The asset folder on disk. Paths are relative to it and stay inside it: an absolute path or a
// ".." component is refused.
class FileAssets : public Assets {
public:
    explicit FileAssets(std::string root);

    std::optional<std::string> read(const std::string& relPath) const override;
    std::vector<std::string> list(const std::string& relDir) const override;
    std::string root() const override { return m_root; }

    static bool safeRelativePath(const std::string& relPath);

private:
    std::string m_root;
};

}  // namespace platform
