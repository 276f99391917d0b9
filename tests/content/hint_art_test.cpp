// The hint's drawings are named by code, not by a scene file, so the content's load check never
// reads them: each must be plain SVG that the check passes, drawn in the box the code gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "book/hint.h"
#include "runtime/scene_file.h"

namespace {

TEST(HintArt, EachDrawingPassesTheArtCheckAndFillsTheBoxItIsDrawnIn)
{
    ASSERT_FALSE(book::hintArt().empty());
    for (const book::HintArt& art : book::hintArt()) {
        SCOPED_TRACE(art.svg);
        std::ifstream in(std::filesystem::path(KELMO_ASSET_DIR) / art.svg, std::ios::binary);
        ASSERT_TRUE(in) << "cannot be read";
        std::stringstream text;
        text << in.rdbuf();
        rt::Rect viewBox;
        EXPECT_EQ(rt::checkSvg(text.str(), viewBox), "");
        EXPECT_DOUBLE_EQ(viewBox.x, art.box.x);
        EXPECT_DOUBLE_EQ(viewBox.y, art.box.y);
        EXPECT_DOUBLE_EQ(viewBox.w, art.box.w);
        EXPECT_DOUBLE_EQ(viewBox.h, art.box.h);
    }
}

}  // namespace
