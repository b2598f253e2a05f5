#include "engine/render/label3d_text.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H
#include FT_GLYPH_H

#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace eng::label_text {

namespace {

struct Glyph {
    int width = 0, height = 0, left = 0, top = 0;  // bitmap size and bearing
    int advance = 0;
    std::vector<uint8_t> coverage;
};

struct Fonts {
    FT_Library lib = nullptr;
    std::vector<FT_Face> faces;
    std::vector<std::string> files;
    std::map<std::tuple<size_t, int, int, char32_t>, Glyph> cache;  // face, size, outline, code point
    std::mutex mutex;
};

std::string match_font(const char* pattern_text) {
    std::string out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (!pat) return out;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) out = reinterpret_cast<char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

void open_fonts(Fonts& f) {
        if (FT_Init_FreeType(&f.lib) != 0) {
            log::error("[Label3D] FreeType could not start");
            return;
        }
        FcInit();
        // The CJK font first (every player-facing text is Chinese), then symbol fallbacks.
        const char* chain[] = {"Noto Sans CJK SC:lang=zh-cn", "WenQuanYi Micro Hei:lang=zh-cn", "sans-serif:lang=zh-cn",
                               "DejaVu Sans", "Noto Sans Symbols2", "sans-serif"};
        for (const char* p : chain) {
            std::string file = match_font(p);
            if (file.empty() || std::find(f.files.begin(), f.files.end(), file) != f.files.end()) continue;
            FT_Face face = nullptr;
            if (FT_New_Face(f.lib, file.c_str(), 0, &face) != 0) continue;
            if (FT_HAS_COLOR(face) || !FT_IS_SCALABLE(face)) {
                FT_Done_Face(face);
                continue;
            }
            f.faces.push_back(face);
            f.files.push_back(file);
        }
        if (f.faces.empty()) log::error("[Label3D] no usable font was found through fontconfig");
}

Fonts& fonts() {
    static Fonts f;
    static std::once_flag once;
    std::call_once(once, [] { open_fonts(f); });
    return f;
}

/// The face of the chain that has the code point (the main face when none has it).
size_t face_for(Fonts& f, char32_t cp) {
    for (size_t i = 0; i < f.faces.size(); ++i)
        if (FT_Get_Char_Index(f.faces[i], FT_ULong(cp)) != 0) return i;
    return 0;
}

const Glyph& glyph(Fonts& f, char32_t cp, int size, int outline) {
    size_t fi = face_for(f, cp);
    auto key = std::make_tuple(fi, size, outline, cp);
    auto it = f.cache.find(key);
    if (it != f.cache.end()) return it->second;
    Glyph g;
    FT_Face face = f.faces[fi];
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    if (FT_Load_Char(face, FT_ULong(cp), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
        g.advance = int(face->glyph->advance.x >> 6);
        FT_Glyph ft_glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &ft_glyph) == 0) {
            if (outline > 0 && ft_glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Stroker stroker = nullptr;
                FT_Stroker_New(f.lib, &stroker);
                FT_Stroker_Set(stroker, FT_Fixed(outline * 64), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
                FT_Glyph_StrokeBorder(&ft_glyph, stroker, 0, 1);
                FT_Stroker_Done(stroker);
            }
            if (FT_Glyph_To_Bitmap(&ft_glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                auto* bg = reinterpret_cast<FT_BitmapGlyph>(ft_glyph);
                g.width = int(bg->bitmap.width);
                g.height = int(bg->bitmap.rows);
                g.left = bg->left;
                g.top = bg->top;
                g.coverage.resize(size_t(g.width) * size_t(g.height));
                for (int y = 0; y < g.height; ++y)
                    std::copy_n(bg->bitmap.buffer + y * bg->bitmap.pitch, g.width, &g.coverage[size_t(y * g.width)]);
            }
            FT_Done_Glyph(ft_glyph);
        }
    }
    return f.cache.emplace(key, std::move(g)).first->second;
}

struct Line {
    std::u32string text;
    int width = 0;
};

std::vector<Line> layout(Fonts& f, const Request& r, int size) {
    std::vector<Line> lines(1);
    for (char32_t cp : utf8::code_points(r.text)) {
        if (cp == U'\n') {
            lines.emplace_back();
            continue;
        }
        if (cp == U'\r') continue;
        int adv = glyph(f, cp, size, 0).advance;
        if (r.width > 0 && lines.back().width + adv > r.width && !lines.back().text.empty()) lines.emplace_back();
        lines.back().text.push_back(cp);
        lines.back().width += adv;
    }
    return lines;
}

int clamp_size(int s) { return std::clamp(s, 1, 200); }

}  // namespace

bool font_available() { return !fonts().faces.empty(); }

std::vector<std::string> font_files() { return fonts().files; }

glm::ivec2 measure(const Request& r) {
    Fonts& f = fonts();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.faces.empty() || r.text.empty()) return {0, 0};
    int size = clamp_size(r.font_size);
    std::vector<Line> lines = layout(f, r, size);
    int w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    int line_h = int(std::ceil(size * 1.25f));
    int pad = std::max(r.outline_size, 0);
    return {w + pad * 2, int(lines.size()) * line_h + pad * 2};
}

Image rasterize(const Request& r) {
    Image img;
    glm::ivec2 sz = measure(r);
    if (sz.x <= 0 || sz.y <= 0) return img;
    Fonts& f = fonts();
    std::lock_guard<std::mutex> lock(f.mutex);
    int size = clamp_size(r.font_size);
    int outline = std::clamp(r.outline_size, 0, 64);
    std::vector<Line> lines = layout(f, r, size);
    img.width = sz.x;
    img.height = sz.y;
    std::vector<float> fill(size_t(img.width) * size_t(img.height), 0.0f), border(fill.size(), 0.0f);
    int line_h = int(std::ceil(size * 1.25f));
    int ascent = int(std::round(size * 0.95f));
    auto blit = [&](std::vector<float>& dst, const Glyph& g, int pen_x, int base_y) {
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                int px = pen_x + g.left + x, py = base_y - g.top + y;
                if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
                float c = float(g.coverage[size_t(y * g.width + x)]) / 255.0f;
                float& d = dst[size_t(py * img.width + px)];
                d = std::max(d, c);
            }
    };
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        int inner = img.width - outline * 2;
        int start = r.align == Align::Left ? 0 : r.align == Align::Right ? inner - line.width : (inner - line.width) / 2;
        int pen = outline + start;
        int base = outline + int(li) * line_h + ascent;
        for (char32_t cp : line.text) {
            const Glyph& g = glyph(f, cp, size, 0);
            if (outline > 0) blit(border, glyph(f, cp, size, outline), pen, base);
            blit(fill, g, pen, base);
            pen += g.advance;
        }
    }
    img.rgba.resize(fill.size() * 4);
    for (size_t i = 0; i < fill.size(); ++i) {
        // Fill over outline: white where the glyph is, the outline colour around it.
        float a_fill = fill[i], a_border = std::max(border[i], a_fill) * r.outline_color.a;
        float a = a_fill + a_border * (1.0f - a_fill);
        glm::vec3 c = a > 0.0f ? (glm::vec3(1.0f) * a_fill + glm::vec3(r.outline_color) * a_border * (1.0f - a_fill)) / a
                               : glm::vec3(1.0f);
        img.rgba[i * 4 + 0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        img.rgba[i * 4 + 1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        img.rgba[i * 4 + 2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
        img.rgba[i * 4 + 3] = uint8_t(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    return img;
}

}  // namespace eng::label_text
