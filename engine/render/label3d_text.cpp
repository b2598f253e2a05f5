#include "engine/render/label3d_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/text/font.h"
#include "engine/text/text_layout.h"

// 3D labels share the UI's fonts, fallback chain, line breaking and measuring.
namespace eng::label_text {

namespace {

int clamp_size(int s) { return std::clamp(s, 1, 200); }

/// The text laid out, in a layout kept per thread (valid until the next call).
const fonts::TextLayout& lay_out(const Request& r) {
    fonts::LayoutOptions o;
    o.width = r.width > 0 ? float(r.width) : 0;
    o.wrap = r.width > 0 ? fonts::Wrap::Word : fonts::Wrap::None;
    o.align = r.align == Align::Left ? fonts::HAlign::Left : r.align == Align::Right ? fonts::HAlign::Right : fonts::HAlign::Center;
    thread_local fonts::TextLayout l;
    fonts::layout_into(r.text, {clamp_size(r.font_size), false}, o, l);
    return l;
}

glm::ivec2 size_of(const Request& r, const fonts::TextLayout& l) {
    int pad = std::clamp(r.outline_size, 0, 64);
    // The box the lines were aligned in, so centred lines stay centred in the image.
    float w = r.width > 0 ? std::max(float(r.width), l.width) : l.width;
    return {int(std::ceil(w)) + pad * 2, int(std::ceil(l.height)) + pad * 2};
}

}  // namespace

bool font_available() { return fonts::FontLibrary::instance().has_cjk(); }

std::vector<std::string> font_files() {
    std::vector<std::string> out;
    for (const fonts::FaceInfo& f : fonts::FontLibrary::instance().faces()) out.push_back(f.file);
    return out;
}

glm::ivec2 measure(const Request& r) {
    if (r.text.empty() || fonts::FontLibrary::instance().face_count() == 0) return {0, 0};
    return size_of(r, lay_out(r));
}

Image rasterize(const Request& r) {
    Image img;
    rasterize_into(r, img);
    return img;
}

void rasterize_into(const Request& r, Image& img) {
    img.width = img.height = 0;
    img.rgba.clear();
    if (r.text.empty() || fonts::FontLibrary::instance().face_count() == 0) return;
    const fonts::TextLayout& l = lay_out(r);
    glm::ivec2 sz = size_of(r, l);
    if (sz.x <= 0 || sz.y <= 0) return;
    fonts::FontLibrary& lib = fonts::FontLibrary::instance();
    const int outline = std::clamp(r.outline_size, 0, 64);
    img.width = sz.x;
    img.height = sz.y;
    // Working buffers kept from picture to picture, in bytes as the glyph atlas holds them
    // (in floats the largest picture of a scene kept 3.5 MB).
    thread_local std::vector<uint8_t> fill, border;
    thread_local std::vector<std::array<uint8_t, 4>> colour;  // emoji keep their own colours; [3] marks one
    fill.assign(size_t(img.width) * size_t(img.height), 0);
    border.assign(fill.size(), 0);
    colour.assign(fill.size(), {0, 0, 0, 0});

    auto blit = [&](std::vector<uint8_t>& dst, const fonts::AtlasGlyph& g, int x0, int y0, bool keep_colour) {
        const fonts::AtlasPage& page = lib.page(g.page);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                int px = x0 + x, py = y0 + y;
                if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
                const size_t n = size_t(page.channels);
                const uint8_t* t = &page.rgba[(size_t(g.y + y) * size_t(page.width) + size_t(g.x + x)) * n];
                size_t i = size_t(py) * size_t(img.width) + size_t(px);
                const uint8_t a = t[n - 1];
                dst[i] = std::max(dst[i], a);
                if (keep_colour && n == 4 && a > 0) colour[i] = {t[0], t[1], t[2], 255};
            }
    };
    const fonts::FontSpec font{clamp_size(r.font_size), false};
    for (const fonts::PlacedGlyph& pg : l.glyphs) {
        float pen = float(outline) + pg.x, base = float(outline) + pg.baseline;
        if (outline > 0) {
            const fonts::AtlasGlyph& o = lib.picture_glyph(pg.cp, font, outline);
            if (o.w > 0) blit(border, o, int(std::round(pen + o.left)), int(std::round(base - o.top)), false);
        }
        const fonts::AtlasGlyph& g = lib.picture_glyph(pg.cp, font, 0);
        if (g.w > 0) blit(fill, g, int(std::round(pen + g.left)), int(std::round(base - g.top)), g.color);
    }
    img.rgba.resize(fill.size() * 4);
    for (size_t i = 0; i < fill.size(); ++i) {
        // Fill over outline: white (or the emoji's colour) where the glyph is, the outline colour around it.
        const std::array<uint8_t, 4>& e = colour[i];
        glm::vec3 ink = e[3] > 0 ? glm::vec3(float(e[0]), float(e[1]), float(e[2])) / 255.0f : glm::vec3(1.0f);
        float a_fill = float(fill[i]) / 255.0f;
        float a_border = std::max(float(border[i]) / 255.0f, a_fill) * r.outline_color.a;
        float a = a_fill + a_border * (1.0f - a_fill);
        glm::vec3 c = a > 0.0f ? (ink * a_fill + glm::vec3(r.outline_color) * a_border * (1.0f - a_fill)) / a : glm::vec3(1.0f);
        img.rgba[i * 4 + 0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        img.rgba[i * 4 + 1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        img.rgba[i * 4 + 2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
        img.rgba[i * 4 + 3] = uint8_t(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

}  // namespace eng::label_text
