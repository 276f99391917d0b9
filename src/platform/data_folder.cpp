/*
 * Stores named files under one root folder and finds that folder for the platform. Names pass
 * FileAssets::safeRelativePath() before they reach the disk, and an empty root turns reading and
 * writing off. In a browser the files live in a mounted file system, which saved() copies to
 * IndexedDB; elsewhere they are ordinary files and saved() has nothing to do.
 */
#include "platform/data_folder.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_assets.h"

namespace platform {

namespace fs = std::filesystem;

FileDataFolder::FileDataFolder(std::string root) : m_root(std::move(root)) {}

std::optional<std::string> FileDataFolder::read(const std::string& name) const
{
    // With an empty root the name would be looked up in the working directory.
    if (m_root.empty() || !FileAssets::safeRelativePath(name)) return std::nullopt;
    std::error_code ec;
    const fs::path file = fs::path(m_root) / name;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileDataFolder::write(const std::string& name, const std::string& bytes, std::string& why)
{
    if (m_root.empty()) {
        why = "no data folder";
        return false;
    }
    if (!FileAssets::safeRelativePath(name)) {
        why = "not a name inside the data folder";
        return false;
    }
    const fs::path file = fs::path(m_root) / name;
    // Beside its target, so that the rename stays within one file system: "a/b.wav" is written as
    // "a/b.wav.part".
    const fs::path part = file.string() + ".part";
    std::error_code ec;
    // The result is not looked at: if the folder is missing, opening the file below fails and
    // gives the reason.
    fs::create_directories(file.parent_path(), ec);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = std::strerror(errno);
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes out what is still buffered, so that a full disk is noticed before the old file is
        // replaced.
        out.flush();
        if (!out) {
            why = std::strerror(errno);
            out.close();
            fs::remove(part, ec);
            return false;
        }
    }
    // The inner block has closed the stream by now; Windows does not rename a file that is open
    // for writing.
    fs::rename(part, file, ec);
    if (ec) {
        why = ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

// The file need not exist: removing an absent one sets no error and counts as done. So does a name
// that write() would refuse, as nothing was stored under it.
bool FileDataFolder::remove(const std::string& name, std::string& why)
{
    if (m_root.empty() || !FileAssets::safeRelativePath(name)) return true;
    std::error_code ec;
    fs::remove(fs::path(m_root) / name, ec);
    if (ec) why = ec.message();
    return !ec;
}

#ifdef __EMSCRIPTEN__
// In a browser the folder is the page's IndexedDB, copied into the file system at start and
// back after each change.
void FileDataFolder::saved()
{
    EM_ASM({
        FS.syncfs(false, function(err) {
            if (err) console.warn("recordings: the browser did not keep them", err);
        });
    });
}

std::string userDataFolder()
{
    // The copy from IndexedDB runs on after this returns; the path is given at once.
    EM_ASM({
        FS.mkdir("/kelmo-data");
        FS.mount(IDBFS, {}, "/kelmo-data");
        FS.syncfs(true, function(err) {
            if (err) console.warn("recordings: the browser's store cannot be read", err);
        });
    });
    return "/kelmo-data";
}
#else
void FileDataFolder::saved() {}

std::string userDataFolder()
{
    // SDL allocates the path, so SDL_free() must release it. Null becomes "", which FileDataFolder
    // takes as no folder.
    char* path = SDL_GetPrefPath("kelmo", "kelmo-book3");
    if (!path) return {};
    std::string out = path;
    SDL_free(path);
    return out;
}
#endif

}  // namespace platform
