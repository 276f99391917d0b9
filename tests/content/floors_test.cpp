// The floors of the source tree: a folder includes only from its own floor and the floors below
// it, so that the runtime knows nothing of the book, the devices nothing of pages, and no scene
// reaches the book that holds it. docs/architecture.md draws the same picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = fs::path(KELMO_SOURCE_DIR) / "src";

// Per folder (or sub-folder), the folders its files may include from.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"runtime", {"runtime"}},
    {"platform", {"runtime", "platform"}},
    {"book", {"runtime", "platform", "book"}},
    {"sound", {"runtime", "platform", "book", "sound"}},
    {"menus", {"runtime", "platform", "sound", "book", "menus"}},
    {"stories", {"runtime", "platform", "sound", "book", "stories"}},
    {"bonus", {"runtime", "platform", "sound", "book", "bonus"}},
    {"shell", {"runtime", "platform", "sound", "book", "menus", "stories", "bonus", "shell"}},
    {"automation", {"runtime", "platform", "sound", "book", "shell", "automation"}},
    {"app",
     {"runtime", "platform", "sound", "book", "menus", "stories", "bonus", "shell", "automation",
      "app"}},
};

// Headers no file of the folder may include, though its floor is allowed: the book's own class
// is the shell's, and each area registers through its own header.
const std::map<std::string, std::set<std::string>> kNever = {
    {"sound", {"shell/book.h"}},   {"book", {"shell/book.h"}},  {"menus", {"shell/book.h"}},
    {"stories", {"shell/book.h"}}, {"bonus", {"shell/book.h"}},
};

struct Include {
    std::string file;  // below src/
    std::string path;  // as written between the quotes
};

std::vector<Include> includesOf(const fs::path& root)
{
    static const std::regex quoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".def") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, quoted))
                out.push_back({fs::relative(entry.path(), kSourceDir).generic_string(), m[1]});
        }
    }
    return out;
}

// What is wrong with one include, or "" when it keeps to the floors. An include without a folder
// (a header beside the file) and the runtime's own private headers are the folder's own.
std::string violation(const Include& inc)
{
    const std::string folder = inc.file.substr(0, inc.file.find('/'));
    const auto slash = inc.path.find('/');
    if (slash == std::string::npos) return "";
    const std::string from = inc.path.substr(0, slash);
    const auto allowed = kMayInclude.find(folder);
    if (allowed == kMayInclude.end()) return inc.file + ": folder " + folder + " has no floor";
    if (!allowed->second.count(from))
        return inc.file + " includes " + inc.path + ": " + folder + " may not use " + from;
    if (auto never = kNever.find(folder); never != kNever.end() && never->second.count(inc.path))
        return inc.file + " includes " + inc.path;
    // The two devices share what they share through platform's own sub-folders (audio, render):
    // neither device includes the other, nor does anything shared include a device.
    if (folder == "platform" && from == "platform") {
        const auto deviceOf = [](const std::string& path, size_t start) {
            const size_t end = path.find('/', start);
            if (end == std::string::npos) return std::string();
            const std::string sub = path.substr(start, end - start);
            return sub == "sdl" || sub == "headless" ? sub : std::string();
        };
        const std::string own = deviceOf(inc.file, std::string("platform/").size());
        const std::string used = deviceOf(inc.path, slash + 1);
        if (!used.empty() && used != own)
            return inc.file + " includes " + inc.path + ": only " + used + " may";
    }
    return "";
}

TEST(Floors, NoFolderIncludesFromAFloorAboveIt)
{
    const auto includes = includesOf(kSourceDir);
    ASSERT_GT(includes.size(), 50u) << "the sources were not found";
    std::vector<std::string> wrong;
    for (const Include& inc : includes)
        if (std::string why = violation(inc); !why.empty()) wrong.push_back(why);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(Floors, TheCheckRefusesWhatBreaksTheFloors)
{
    const std::pair<Include, bool> cases[] = {
        {{"runtime/src/clip.cpp", "runtime/stage.h"}, true},
        {{"runtime/src/clip.cpp", "platform/device.h"}, false},
        {{"stories/story2/page01_169.cpp", "book/scene.h"}, true},
        {{"stories/story2/page01_169.cpp", "shell/book.h"}, false},
        {{"stories/story2/page01_169.cpp", "menus/main_menu.h"}, false},
        {{"menus/menus.cpp", "shell/book.h"}, false},
        {{"sound/sound_cue_clip.h", "book/scene.h"}, true},
        {{"book/context.h", "sound/sound_catalogue.h"}, false},
        {{"shell/book.cpp", "stories/stories.h"}, true},
        {{"platform/sdl/renderer.cpp", "shell/book.h"}, false},
        {{"platform/sdl/sdl_audio.cpp", "platform/audio/mixer.h"}, true},
        {{"platform/sdl/sdl_audio.cpp", "platform/sdl/sound_decode.h"}, true},
        {{"platform/headless/software_canvas.h", "platform/sdl/renderer.h"}, false},
        {{"platform/sdl/sdl_audio.cpp", "platform/headless/virtual_mixer.h"}, false},
        {{"platform/render/stage_renderer.h", "platform/sdl/sdl_window.h"}, false},
        {{"tools/x.cpp", "runtime/clip.h"}, false},
        {{"book/scene.cpp", "scene.h"}, true},
    };
    for (const auto& [inc, ok] : cases) {
        SCOPED_TRACE(inc.file + " -> " + inc.path);
        EXPECT_EQ(violation(inc).empty(), ok) << violation(inc);
    }
}

}  // namespace
