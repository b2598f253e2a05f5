/*
 * Checks the font opener that reads a face through a stream against FreeType's own file opening,
 * and checks how it fails. The first test opens each face the font library found both ways on one
 * FreeType library, renders the same characters from both and compares the copied results. The
 * second feeds the opener paths and an index that cannot give a face, then compares the process's
 * open descriptor count with the one taken before.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/text/font.h"
#include "engine/text/font_stream.h"

#include FT_FREETYPE_H

namespace {

// The count includes ".", ".." and the descriptor opendir itself holds, so only the difference
// between two calls means anything.
int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// An owned copy of a rendered glyph, needed because the next FT_Load_Char on a face overwrites its
// glyph slot.
struct Glyph {
    int w = 0, rows = 0, left = 0, top = 0;
    long advance = 0;
    std::vector<unsigned char> bitmap;
    bool operator==(const Glyph&) const = default;
};

// A failed size or load returns the empty Glyph. A character the face lacks is drawn as its
// missing-glyph shape, so it is still compared.
Glyph render(FT_Face face, char32_t cp, int size) {
    Glyph g;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0 || FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) return g;
    const FT_Bitmap& b = face->glyph->bitmap;
    g.w = int(b.width), g.rows = int(b.rows), g.left = face->glyph->bitmap_left, g.top = face->glyph->bitmap_top;
    // In 1/64 pixel: an advance of 12 pixels is stored as 768.
    g.advance = face->glyph->advance.x;
    // Rows start pitch bytes apart, which may exceed the width, so only width bytes of each are
    // kept and padding never reaches the comparison.
    for (unsigned r = 0; r < b.rows; ++r)
        g.bitmap.insert(g.bitmap.end(), b.buffer + ptrdiff_t(r) * b.pitch, b.buffer + ptrdiff_t(r) * b.pitch + b.width);
    return g;
}

// Read piece by piece, the game's own faces give the glyphs FreeType's mapped file gives,
// across the collection's faces and sizes.
TEST(FontStream, FacesReadInPiecesDrawTheGlyphsOfTheMappedFile) {
    const auto& faces = eng::fonts::FontLibrary::instance().faces();
    if (faces.empty()) GTEST_SKIP() << "no font found through fontconfig";
    FT_Library ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&ft), 0);
    for (const eng::fonts::FaceInfo& info : faces) {
        FT_Face mapped = nullptr, streamed = nullptr;
        ASSERT_EQ(FT_New_Face(ft, info.file.c_str(), info.index, &mapped), 0) << info.file;
        ASSERT_EQ(eng::fonts::open_face_from_file(ft, info.file, info.index, &streamed), 0) << info.file;
        EXPECT_EQ(mapped->num_glyphs, streamed->num_glyphs);
        EXPECT_STREQ(mapped->family_name, streamed->family_name);
        // Faces with only fixed bitmap sizes may refuse 12 or 48 pixels, so for them just the
        // glyph count and family name are compared.
        if (FT_IS_SCALABLE(mapped)) {
            for (char32_t cp : {U'渲', U'营', U'A', U'9', U'→', U'★'})
                for (int size : {12, 48})
                    EXPECT_EQ(render(mapped, cp, size), render(streamed, cp, size))
                        << info.file << " #" << info.index << " U+" << std::hex << uint32_t(cp) << std::dec << " at " << size;
        }
        // Faces go before the library, since FT_Done_FreeType also destroys any face still open on
        // it.
        FT_Done_Face(mapped);
        FT_Done_Face(streamed);
    }
    FT_Done_FreeType(ft);
}

// A file that is not a font, or not there, fails to open without a crash, and the file it
// opened is closed again.
TEST(FontStream, WhatIsNotAFaceFailsAndLeavesNoFileOpen) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "font_stream_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "empty.ttf").close();
    std::ofstream(dir / "junk.ttf") << std::string(4096, 'x');
    std::ofstream(dir / "short.otf") << "OTTO\x00\x0a";
    std::string real;
    const auto& faces = eng::fonts::FontLibrary::instance().faces();
    if (!faces.empty()) real = faces[0].file;

    struct Case {
        std::string path;
        int index;
    };
    const std::vector<Case> cases = {
        {(dir / "missing.ttf").string(), 0}, {dir.string(), 0},           {(dir / "empty.ttf").string(), 0},
        {(dir / "junk.ttf").string(), 0},    {(dir / "short.otf").string(), 0},
    };
    std::vector<Case> all = cases;
    if (!real.empty()) all.push_back({real, 999});  // a face the file does not have
    FT_Library ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&ft), 0);
    // Taken after font discovery and FreeType's start, so whatever those leave open is in both
    // counts.
    const int before = open_descriptors();
    for (const Case& c : all) {
        // A non-null start value, so the null check below passes only if the opener itself cleared
        // the pointer.
        FT_Face face = reinterpret_cast<FT_Face>(1);
        EXPECT_NE(eng::fonts::open_face_from_file(ft, c.path, c.index, &face), 0) << c.path << " #" << c.index;
        EXPECT_EQ(face, nullptr) << c.path;
    }
    EXPECT_EQ(open_descriptors(), before);
    FT_Done_FreeType(ft);
    std::filesystem::remove_all(dir);
}

}  // namespace
