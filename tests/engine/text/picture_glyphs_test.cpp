// Label glyphs are read only while a label's picture is made, and the picture keeps its own
// copy: a page of them that fills up is written over from its top instead of opening the
// next, and a picture made after shows what it showed before.

#include <gtest/gtest.h>

#include "engine/core/utf8.h"
#include "engine/render/label3d_text.h"
#include "engine/text/font.h"

namespace {

TEST(PictureGlyphs, AFullPageIsWrittenOverAndLabelsStillShowTheirText) {
    if (!eng::label_text::font_available()) GTEST_SKIP() << "no font with Chinese characters";
    eng::label_text::Request name;
    name.text = "森林营地 123";
    name.font_size = 40;
    name.outline_size = 2;
    const eng::label_text::Image before = eng::label_text::rasterize(name);
    ASSERT_GT(before.width, 0);
    eng::fonts::FontLibrary& lib = eng::fonts::FontLibrary::instance();
    const int pages = lib.page_count();

    // Large ideographs of their own, enough to fill a page several times over.
    eng::label_text::Request big;
    big.font_size = 150;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 300; ++cp) {
        big.text = eng::utf8::from_code_points(std::u32string(1, cp));
        ASSERT_GT(eng::label_text::rasterize(big).width, 0);
    }
    EXPECT_EQ(lib.page_count(), pages);

    // Its glyphs were written over, and are drawn again as they were.
    const eng::label_text::Image after = eng::label_text::rasterize(name);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_TRUE(after.rgba == before.rgba);
}

}  // namespace
