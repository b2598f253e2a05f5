#pragma once
// Reading a label page's texels back, and pictures whose every mip level shows where its
// rows went: shared by the label page tests.

#include <cstdint>
#include <vector>

#include <epoxy/gl.h>
#include <glm/vec4.hpp>

#include "engine/render/label_atlas.h"

/// The texels of `block` at mip `level` of a label page, read through a framebuffer (GL ES
/// has no texture read-back).
inline std::vector<uint8_t> read_block(const eng::LabelAtlasPage& page, const eng::ShelfPacker::Place& block,
                                       int level) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, page.gpu_handle(), level);
    const int w = block.w >> level, h = block.h >> level;
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(block.x >> level, block.y >> level, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return px;
}

/// The colour of band `b` of a banded picture: a hue of its own, or a grey with an alpha of its own.
inline glm::ivec4 band_colour(int b, bool grey = false) {
    if (grey) return {40 + b * 6, 40 + b * 6, 40 + b * 6, 250 - b * 7};
    return {40 + b * 6, 250 - b * 7, b * 5, 255};
}

/// A w × h picture in rows of 16-texel bands of one colour (the block's row r in band r / 16,
/// its repeated top row included): every level of its block up to the fourth then holds exactly
/// the band of its rows, so rows put in the wrong place or a level made from the wrong ones
/// show as a wrong band.
inline std::vector<uint8_t> banded_picture(int w, int h, bool grey = false) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const glm::ivec4 c = band_colour((y + 1) / 16, grey);
            for (int k = 0; k < 4; ++k) px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(k)] = uint8_t(c[k]);
        }
    return px;
}

/// Texels of a banded picture of `picture_h` rows that are wrong in its `cell`'s block at `level`
/// (a grey page's texels read back as grey, alpha, 0, 255).
inline int wrong_band_texels(const eng::LabelAtlas& atlas, const eng::LabelAtlas::Cell& cell, int picture_h,
                             int level) {
    const eng::LabelAtlasPage& page = *atlas.page(cell.page);
    const std::vector<uint8_t> px = read_block(page, cell.block, level);
    const int w = cell.block.w >> level, h = cell.block.h >> level;
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        // The rows below the picture repeat its last one.
        glm::ivec4 c = band_colour(std::min((y << level) / 16, picture_h / 16), page.grey());
        if (page.grey()) c = {c.r, c.a, 0, 255};
        for (int x = 0; x < w; ++x) {
            const uint8_t* t = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            wrong += glm::ivec4(t[0], t[1], t[2], t[3]) != c;
        }
    }
    return wrong;
}
