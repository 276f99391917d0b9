#pragma once

#include <string>

#include "platform/device.h"

namespace platform {

// The book's data folder on disk. A name is a relative path inside it; a write goes to a
// temporary file beside its target and replaces the target only once it is whole.
class FileDataFolder : public DataFolder {
public:
    explicit FileDataFolder(std::string root);

    std::optional<std::string> read(const std::string& name) const override;
    bool write(const std::string& name, const std::string& bytes, std::string& why) override;
    bool remove(const std::string& name, std::string& why) override;
    void saved() override;

private:
    std::string m_root;
};

// The user's data folder of the book (SDL_GetPrefPath), or "" when the system gives none.
std::string userDataFolder();

}  // namespace platform
