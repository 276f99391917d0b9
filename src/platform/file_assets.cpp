/*
 * Reads and lists files below one root folder. Both ways in check the path with safeRelativePath()
 * before joining it to the root, and failures come back as no value or an empty list, not as an
 * error.
 */
#include "platform/file_assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>

namespace platform {

namespace fs = std::filesystem;

FileAssets::FileAssets(std::string root) : m_root(std::move(root)) {}

// Judges the text alone, without asking the disk. Whole components are compared, so "a/../b" is
// refused and "a..b" passes. On Windows "C:x" is not absolute, yet has a root name and would
// replace the root when joined.
bool FileAssets::safeRelativePath(const std::string& relPath)
{
    if (relPath.empty() || relPath.find('\0') != std::string::npos) return false;
    const fs::path p(relPath);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

std::optional<std::string> FileAssets::read(const std::string& relPath) const
{
    if (!safeRelativePath(relPath)) return std::nullopt;
    const fs::path file = fs::path(m_root) / relPath;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Memory the file needs and the system cannot give is that file's fault: it is not read.
    try {
        const auto size = fs::file_size(file, ec);
        if (ec) return std::nullopt;
        std::string bytes(size, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        if (in.bad()) return std::nullopt;
        // The file may have shrunk since its size was asked: only the bytes really read are kept.
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::vector<std::string> FileAssets::list(const std::string& relDir) const
{
    std::vector<std::string> out;
    if (!relDir.empty() && !safeRelativePath(relDir)) return out;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty range. An empty relDir lists the
    // root itself.
    for (const auto& e : fs::directory_iterator(fs::path(m_root) / relDir, ec))
        if (e.is_regular_file(ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace platform
