/*
 * Builds a small folder tree on disk and checks that FileAssets reads and lists files below its
 * root folder, and gives no value or an empty list for paths that lead elsewhere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_assets.h"
#include "sound_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(FileAssets, ReadsInsideRefusesOutside)
{
    const fs::path root = testing_platform::uniqueTempDir("kelmo_assets_test");
    fs::remove_all(root);
    fs::create_directories(root / "art/menu");
    std::ofstream(root / "art/menu/a.svg") << "<svg/>";
    std::ofstream(root / "art/menu/b.svg") << "b";
    std::ofstream(root / "secret.txt") << "secret";
    // list("menu") must leave this subfolder out and name only a.svg and b.svg.
    fs::create_directories(root / "art/menu/sub");
    const platform::FileAssets assets((root / "art").string());

    EXPECT_EQ(assets.read("menu/a.svg").value_or(""), "<svg/>");
    EXPECT_EQ(assets.read("./menu/a.svg").value_or(""), "<svg/>");
    EXPECT_EQ(assets.list("menu"), (std::vector<std::string>{"a.svg", "b.svg"}));
    const std::string absolute = (root / "secret.txt").string();
    struct Case {
        std::string path;
        const char* why;
    } refused[] = {
        {"../secret.txt", "parent folder"},
        {"menu/../../secret.txt", "parent folder inside"},
        {absolute, "absolute path"},
        {"/etc/passwd", "absolute path"},
        {"", "empty"},
        {"menu", "a folder is no file"},
        {"menu/missing.svg", "missing"},
    };
    for (const auto& c : refused) EXPECT_FALSE(assets.read(c.path)) << c.path << ": " << c.why;
    EXPECT_TRUE(assets.list("../").empty());
    EXPECT_TRUE(assets.list("/etc").empty());
    fs::remove_all(root);
}

}  // namespace
