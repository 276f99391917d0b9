/*
 * Feeds a font book damaged and whole copies of one bundled font from memory, and checks what it
 * hands out and what it logs. The expected result depends on the machine: a damaged font should
 * still yield a usable one exactly where a known system font is installed. Each case gets its own
 * assets, log and book, so no case sees another's lines.
 */
#include "platform/render/font_book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "memory_files.h"

namespace {

namespace fs = std::filesystem;

struct Lines : platform::Log {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
};

std::string bundledSans()
{
    std::ifstream in(fs::path(KELMO_ASSET_DIR) / "fonts/kelmo-sans.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool systemHasASansFont()
{
    std::error_code ec;
    // A directory that doesn't exist sets the error code instead of throwing, so its loop is
    // skipped and the next one is tried.
    for (const char* dir : {"/usr/share/fonts", "/usr/local/share/fonts"})
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name == "NotoSans-Regular.ttf" || name == "DejaVuSans.ttf" ||
                name == "LiberationSans-Regular.ttf")
                return true;
        }
    return false;
}

// A bundled font that is there but cannot be opened is treated as one that is missing: the
// system's font stands in (where it has one), said in one line with the reason, for every size.
TEST(FontBook, ABundledFontThatCannotBeOpenedGivesWayToTheSystems)
{
    const std::string good = bundledSans();
    // An unreadable file comes back as an empty string and stops the test here. The bound also
    // ensures that the 2000-byte case really is cut short.
    ASSERT_GT(good.size(), 4096u);
    const bool system = systemHasASansFont();
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        const char* reason;  // empty: no line
    };
    const Case cases[] = {
        {"empty", std::string(), "the file is empty"},
        {"cut short", good.substr(0, 2000), ""},
        {"not a font", std::string(5000, 'x'), ""},
        {"bundled and whole", good, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_files::MemoryFiles assets;
        if (c.bytes) assets.files["fonts/kelmo-sans.ttf"] = *c.bytes;
        Lines log;
        platform::FontBook book(assets, &log);
        // A null reason marks the intact font. An empty one marks a failure whose wording is left
        // open, so only its presence is checked.
        const bool whole = c.reason == nullptr;
        for (int size : {20, 40}) EXPECT_EQ(book.font("sans", size) != nullptr, whole || system);
        if (whole) {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u);
        const std::string& line = log.lines[0];
        EXPECT_TRUE(line.starts_with("text: cannot open the font of \"sans\": ")) << line;
        EXPECT_TRUE(
            line.ends_with(system ? "; a system font stands in" : "; its texts are left out"))
            << line;
        // Said with its reason, never an empty one.
        const std::string why = line.substr(line.find("\": ") + 3);
        // Adding 3 skips the quote, colon and space, so an omitted reason would leave text
        // starting at the semicolon.
        EXPECT_FALSE(why.starts_with(";")) << line;
        if (*c.reason) {
            EXPECT_TRUE(why.starts_with(c.reason)) << line;
        }
    }
}

}  // namespace
