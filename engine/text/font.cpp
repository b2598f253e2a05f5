#include "engine/text/font.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/node_blocks.h"
#include "engine/text/font_stream.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_SYNTHESIS_H

namespace eng::fonts {

namespace {

// Families tried after the CJK face, in order, for the symbols the game's texts use
// (arrows, stars, check marks, box drawing) and for emoji.
constexpr const char* SYMBOL_FAMILIES[] = {"DejaVu Sans", "Noto Sans Symbols2", "Noto Sans Symbols",
                                           "Symbola", "Noto Color Emoji"};

struct Face {
    FaceInfo info;
    FT_Face ft = nullptr;
    int bold_variant = -1;  // chain index of the real bold face, -1: synthesise
    bool bold_looked_up = false;  // the bold face is found and opened on the first bold text
    int set_size = -1;      // pixel size the FT_Face is set to now
    float strike_scale = 1; // bitmap-only faces: target size / strike size
};

uint64_t glyph_key(char32_t cp, int size, bool bold, int outline) {
    return (uint64_t(cp) << 32) | (uint64_t(size & 0xffff) << 16) | (uint64_t(bold) << 15) | uint64_t(outline & 0x7fff);
}

uint64_t size_key(int face, int size, bool bold) { return (uint64_t(face) << 32) | (uint64_t(size) << 1) | uint64_t(bold); }

}  // namespace

struct FontLibrary::Impl {
    FT_Library ft = nullptr;
    FT_Stroker stroker = nullptr;
    std::vector<Face> faces;  // every opened face; the chain is the non-bold-variant ones in order
    std::vector<int> chain;
    // The caches fill as characters are first drawn, in the middle of play (a new name, a
    // line of an announcement): their entries come from kept blocks, and their buckets are
    // made for a few thousand entries at once.
    template <class K, class V>
    using Cache = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, BlockAllocator<std::pair<const K, V>>>;
    template <class C>
    static C cache(NodeBlocks* entries, size_t buckets) {
        return C(buckets, typename C::hasher(), typename C::key_equal(), typename C::allocator_type(entries));
    }
    static constexpr size_t CACHE_BUCKETS = 4096;
    /// Room for a thousand entries of each cache from the start. The camp's load fills a few
    /// hundred; a fight then brings text at sizes nothing drew before (crits, damage figures, a
    /// stun's countdown), one new figure at a time, and finds room made at load.
    static constexpr size_t ENTRIES_AHEAD = 1024;
    NodeBlocks entries{ENTRIES_AHEAD};
    Cache<uint32_t, int> face_of_cp = cache<Cache<uint32_t, int>>(&entries, CACHE_BUCKETS);
    Cache<uint64_t, FontMetrics> metrics = cache<Cache<uint64_t, FontMetrics>>(&entries, 64);
    Cache<uint64_t, float> advances = cache<Cache<uint64_t, float>>(&entries, CACHE_BUCKETS);
    Cache<uint64_t, AtlasGlyph> glyphs = cache<Cache<uint64_t, AtlasGlyph>>(&entries, CACHE_BUCKETS);
    std::vector<AtlasPage> pages;
    /// Where the next glyph goes: drawn glyphs (the UI samples their pages) and picture glyphs
    /// (read on the CPU only) fill pages of their own; a picture's plain glyphs keep coverage
    /// alone, one byte a texel, and its colour ones (emoji) a page in RGBA.
    struct Pen {
        int page = -1;
        int x = 0, y = 0, shelf_h = 0;
        int channels = 4;              ///< of the pages it opens
        int size = ATLAS_PAGE_SIZE;  ///< texels a side of the pages it opens
    };
    /// Picture glyphs are read only while a label's picture is made, and a full page of them
    /// is written over: a smaller page holds a label's glyphs many times over and keeps less
    /// memory (its coverage page is stored whole).
    static constexpr int PICTURE_PAGE_SIZE = 512;
    Pen drawn_pen, picture_pen{-1, 0, 0, 0, 1, PICTURE_PAGE_SIZE}, picture_colour_pen{-1, 0, 0, 0, 4, PICTURE_PAGE_SIZE};
    uint64_t atlas_generation = 0;
    AtlasGlyph empty;

    int open_face(const std::string& file, int index, bool color_hint) {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].info.file == file && faces[i].info.index == index) return int(i);
        FT_Face f = nullptr;
        if (open_face_from_file(ft, file, index, &f) != 0 || !f) return -1;
        Face face;
        face.ft = f;
        face.info.file = file;
        face.info.index = index;
        face.info.family = f->family_name ? f->family_name : "";
        face.info.bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        face.info.color = FT_HAS_COLOR(f) || (color_hint && !FT_IS_SCALABLE(f));
        faces.push_back(std::move(face));
        return int(faces.size() - 1);
    }

    bool in_chain(int face) const { return std::find(chain.begin(), chain.end(), face) != chain.end(); }

    // A fontconfig match for a pattern; returns the opened face index or -1.
    int match(FcPattern* pat, char32_t must_cover = 0) {
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* found = FcFontMatch(nullptr, pat, &res);
        int out = -1;
        if (found) {
            FcChar8* file = nullptr;
            int index = 0;
            FcBool color = FcFalse;
            FcPatternGetBool(found, FC_COLOR, 0, &color);
            if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(found, FC_INDEX, 0, &index);
                out = open_face(reinterpret_cast<const char*>(file), index, color == FcTrue);
                if (out >= 0 && must_cover && FT_Get_Char_Index(faces[out].ft, must_cover) == 0) out = -1;
            }
            FcPatternDestroy(found);
        }
        FcPatternDestroy(pat);
        return out;
    }

    int match_family(const char* family, bool bold, char32_t must_cover) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        if (bold) FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
        int f = match(pat, must_cover);
        if (f >= 0 && faces[f].info.family != family && !bold) {
            // fontconfig answers with its default when the family is not installed.
            std::string fam = faces[f].info.family;
            if (fam.find(family) == std::string::npos) return -1;
        }
        return f;
    }

    int match_cover(char32_t cp, bool bold) {
        FcPattern* pat = FcPatternCreate();
        FcCharSet* cs = FcCharSetCreate();
        FcCharSetAddChar(cs, cp);
        FcPatternAddCharSet(pat, FC_CHARSET, cs);
        if (bold) FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
        FcCharSetDestroy(cs);
        return match(pat, cp);
    }

    void add_to_chain(int face, bool front) {
        if (face < 0 || in_chain(face)) return;
        if (front)
            chain.insert(chain.begin(), face);
        else
            chain.push_back(face);
    }

    void find_bold_variant(int regular) {
        Face& r = faces[regular];
        if (r.bold_looked_up) return;
        r.bold_looked_up = true;
        if (r.info.color || r.info.bold) return;
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(r.info.family.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
        int b = match(pat);
        if (b >= 0 && b != regular && faces[b].info.bold && faces[b].info.family == faces[regular].info.family)
            faces[regular].bold_variant = b;
    }

    void discover() {
        FcInit();
        // The CJK face: ask for Simplified Chinese and check it really draws ideographs.
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
        int cjk = match(pat, U'中');
        if (cjk < 0) cjk = match_cover(U'中', false);
        add_to_chain(cjk, false);
        for (const char* fam : SYMBOL_FAMILIES) add_to_chain(match_family(fam, false, 0), false);
        if (chain.empty()) add_to_chain(match(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"))), false);
    }

    int primary() const { return chain.empty() ? -1 : chain.front(); }

    // Sets the face to a pixel size; bitmap-only faces pick their nearest strike and scale.
    void set_size(Face& f, int size) {
        if (f.set_size == size) return;
        f.set_size = size;
        if (FT_IS_SCALABLE(f.ft)) {
            FT_Set_Pixel_Sizes(f.ft, 0, FT_UInt(std::max(1, size)));
            f.strike_scale = 1;
        } else if (f.ft->num_fixed_sizes > 0) {
            int best = 0;
            for (int i = 0; i < f.ft->num_fixed_sizes; ++i)
                if (std::abs(f.ft->available_sizes[i].height - size) < std::abs(f.ft->available_sizes[best].height - size))
                    best = i;
            FT_Select_Size(f.ft, best);
            float strike = f.ft->available_sizes[best].y_ppem / 64.0f;
            f.strike_scale = strike > 0 ? float(size) / strike : 1.0f;
        }
    }

    int face_for(char32_t cp, bool bold) {
        int regular;
        auto it = face_of_cp.find(uint32_t(cp));
        if (it != face_of_cp.end()) {
            regular = it->second;
        } else {
            regular = -1;
            for (int f : chain)
                if (FT_Get_Char_Index(faces[f].ft, cp) != 0) {
                    regular = f;
                    break;
                }
            if (regular < 0 && cp >= 0x20) {
                int m = match_cover(cp, false);
                if (m >= 0) {
                    add_to_chain(m, false);
                    regular = m;
                }
            }
            if (regular < 0) regular = primary();
            face_of_cp[uint32_t(cp)] = regular;
        }
        if (bold && regular >= 0) find_bold_variant(regular);
        if (bold && regular >= 0 && faces[regular].bold_variant >= 0) {
            int b = faces[regular].bold_variant;
            if (FT_Get_Char_Index(faces[b].ft, cp) != 0) return b;
        }
        return regular;
    }

    // Loads a glyph into the face's slot at a size; synthetic bold when asked for and the face is not bold.
    bool load(Face& f, char32_t cp, int size, bool bold, bool render_color) {
        set_size(f, size);
        FT_UInt gi = FT_Get_Char_Index(f.ft, cp);
        FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
        if (f.info.color) flags = FT_LOAD_COLOR;
        if (FT_Load_Glyph(f.ft, gi, flags) != 0) return false;
        if (bold && !f.info.bold && !f.info.color && f.ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_GlyphSlot_Embolden(f.ft->glyph);
        return true;
    }

    AtlasPage& new_page(Pen& pen) {
        AtlasPage p;
        p.width = p.height = pen.size;
        p.channels = pen.channels;
        pages.push_back(std::move(p));
        pen = {int(pages.size() - 1), 1, 1, 0, pen.channels, pen.size};
        // A coverage page (a megabyte) is stored whole at once: labels' glyphs come in the
        // middle of play (a new damage figure), where a page growing step by step would allocate.
        if (pen.channels == 1) store_rows(pages.back(), pen.size);
        return pages.back();
    }

    void reset_atlas() {
        ++atlas_generation;
        uint64_t version = 1;
        for (auto& p : pages) version = std::max(version, p.version + 1);
        pages.clear();
        pages.reserve(KEPT_PAGES);  // a page opened mid-fight moves no others
        glyphs.clear();
        picture_pen.page = picture_colour_pen.page = -1;
        AtlasPage& p = new_page(drawn_pen);
        p.version = version;
        store_rows(p, WHITE_SIZE + 2);
        for (int y = 0; y < WHITE_SIZE + 2; ++y)
            for (int x = 0; x < WHITE_SIZE + 2; ++x) {
                uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
                px[0] = px[1] = px[2] = px[3] = 255;
            }
        p.used_rows = WHITE_SIZE + 2;
        drawn_pen.x = WHITE_SIZE + 4;
        drawn_pen.shelf_h = WHITE_SIZE + 3;
    }

    // Makes room on the CPU for a page's rows down to `rows`. A page holds only the rows
    // glyphs reach (most text never fills a page, which is megabytes), in steps of
    // ROW_STEP rows so that a growing page copies itself a few times only.
    static void store_rows(AtlasPage& p, int rows) {
        const size_t row_bytes = size_t(p.width) * size_t(p.channels);
        if (p.rgba.size() >= size_t(rows) * row_bytes) return;
        const int stored = std::min(p.height, (rows + ROW_STEP - 1) / ROW_STEP * ROW_STEP);
        std::vector<uint8_t> grown;
        grown.reserve(size_t(stored) * row_bytes);
        grown.assign(p.rgba.begin(), p.rgba.end());
        grown.resize(size_t(stored) * row_bytes, 0);
        p.rgba = std::move(grown);
    }
    static constexpr int ROW_STEP = 64;
    static constexpr size_t KEPT_PAGES = 8;
    /// The bit of a glyph's key that marks it as a picture glyph (read into labels' pictures).
    static constexpr uint64_t PICTURE_GLYPH = uint64_t(1) << 63;

    // A full page of picture glyphs is written over from its top instead of opening the next:
    // they are read only while a label's picture is made, which keeps its own copy, so a
    // fight's new numbers and names take no new megabyte. The glyphs it held are drawn again
    // when next asked for.
    void start_picture_page_over(Pen& pen) {
        for (auto it = glyphs.begin(); it != glyphs.end();)
            it = (it->first & PICTURE_GLYPH) && it->second.w > 0 && it->second.page == pen.page ? glyphs.erase(it) : std::next(it);
        pen.x = pen.y = 1;
        pen.shelf_h = 0;
    }

    // Reserves a w×h texel rect (with a 1 px gap) on the pen's page; returns the page index.
    int reserve(Pen& pen, int w, int h, int& x, int& y) {
        w = std::min(w, pen.size - 2);
        h = std::min(h, pen.size - 2);
        if (pen.page < 0) new_page(pen);
        if (pen.x + w + 1 > pen.size) {
            pen.x = 1;
            pen.y += pen.shelf_h + 1;
            pen.shelf_h = 0;
        }
        if (pen.y + h + 1 > pen.size) {
            if (&pen == &drawn_pen) new_page(pen);
            else start_picture_page_over(pen);
        }
        x = pen.x;
        y = pen.y;
        pen.x += w + 1;
        pen.shelf_h = std::max(pen.shelf_h, h);
        store_rows(pages[size_t(pen.page)], y + h);
        return pen.page;
    }

    void blit_gray(const FT_Bitmap& bm, AtlasGlyph& g) {
        AtlasPage& p = pages[g.page];
        const size_t n = size_t(p.channels);
        for (int row = 0; row < g.h; ++row) {
            const uint8_t* src = bm.buffer + row * bm.pitch;
            uint8_t* dst = &p.rgba[(size_t(g.y + row) * p.width + g.x) * n];
            for (int col = 0; col < g.w; ++col) {
                uint8_t a;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    a = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                else
                    a = src[col];
                uint8_t* texel = dst + size_t(col) * n;
                for (size_t c = 0; c + 1 < n; ++c) texel[c] = 255;
                texel[n - 1] = a;
            }
        }
        p.used_rows = std::max(p.used_rows, g.y + g.h);
        ++p.version;
    }

    // Colour strikes are premultiplied BGRA at the strike's size: scale down with a box filter and unpremultiply.
    void blit_color(const FT_Bitmap& bm, float scale, AtlasGlyph& g) {
        AtlasPage& p = pages[g.page];
        for (int row = 0; row < g.h; ++row) {
            for (int col = 0; col < g.w; ++col) {
                int sx0 = int(col / scale), sx1 = std::max(sx0 + 1, int((col + 1) / scale));
                int sy0 = int(row / scale), sy1 = std::max(sy0 + 1, int((row + 1) / scale));
                sx1 = std::min<int>(sx1, bm.width);
                sy1 = std::min<int>(sy1, bm.rows);
                double acc[4] = {0, 0, 0, 0};
                int n = 0;
                for (int sy = sy0; sy < sy1; ++sy)
                    for (int sx = sx0; sx < sx1; ++sx) {
                        const uint8_t* s = bm.buffer + sy * bm.pitch + sx * 4;
                        acc[0] += s[2], acc[1] += s[1], acc[2] += s[0], acc[3] += s[3];
                        ++n;
                    }
                uint8_t* dst = &p.rgba[(size_t(g.y + row) * p.width + g.x + col) * 4];
                if (n == 0 || acc[3] <= 0) {
                    dst[0] = dst[1] = dst[2] = dst[3] = 0;
                    continue;
                }
                for (int c = 0; c < 3; ++c) dst[c] = uint8_t(std::clamp(acc[c] / acc[3] * 255.0, 0.0, 255.0));
                dst[3] = uint8_t(std::clamp(acc[3] / n, 0.0, 255.0));
            }
        }
        p.used_rows = std::max(p.used_rows, g.y + g.h);
        ++p.version;
    }

    const AtlasGlyph& rasterise(char32_t cp, const FontSpec& font, int outline, bool picture) {
        // Code points take 21 bits above bit 32, so the top bit is free for the kind.
        const uint64_t key = glyph_key(cp, font.size, font.bold, outline) | (picture ? PICTURE_GLYPH : 0);
        Pen& pen = picture ? picture_pen : drawn_pen;
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return it->second;
        AtlasGlyph g;
        int fi = face_for(cp, font.bold);
        if (fi < 0 || cp == U' ' || cp == U'\t' || cp == U'\n' || cp == 0x3000) return glyphs[key] = g;
        Face& f = faces[fi];
        if (!load(f, cp, font.size, font.bold, true)) return glyphs[key] = g;
        FT_GlyphSlot slot = f.ft->glyph;

        if (f.info.color || slot->format == FT_GLYPH_FORMAT_BITMAP) {
            if (outline > 0) return glyphs[key] = g;  // emoji and bitmaps carry no outline
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 && slot->format != FT_GLYPH_FORMAT_BITMAP)
                return glyphs[key] = g;
            const FT_Bitmap& bm = slot->bitmap;
            float scale = f.strike_scale;
            g.w = std::max(0, int(std::lround(bm.width * scale)));
            g.h = std::max(0, int(std::lround(bm.rows * scale)));
            g.left = slot->bitmap_left * scale;
            g.top = slot->bitmap_top * scale;
            if (g.w > 0 && g.h > 0) {
                const bool colour = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
                Pen& placed = picture && colour ? picture_colour_pen : pen;
                g.page = reserve(placed, g.w, g.h, g.x, g.y);
                g.w = std::min(g.w, placed.size - 2);
                g.h = std::min(g.h, placed.size - 2);
                if (colour) {
                    g.color = true;
                    blit_color(bm, scale, g);
                } else {
                    blit_gray(bm, g);
                }
            }
            return glyphs[key] = g;
        }

        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(slot, &glyph) != 0) return glyphs[key] = g;
        if (outline > 0) {
            FT_Stroker_Set(stroker, FT_Fixed(outline * 64), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
        }
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
            g.w = int(bg->bitmap.width);
            g.h = int(bg->bitmap.rows);
            g.left = float(bg->left);
            g.top = float(bg->top);
            if (g.w > 0 && g.h > 0) {
                g.page = reserve(pen, g.w, g.h, g.x, g.y);
                g.w = std::min(g.w, pen.size - 2);
                g.h = std::min(g.h, pen.size - 2);
                blit_gray(bg->bitmap, g);
            }
        }
        FT_Done_Glyph(glyph);
        return glyphs[key] = g;
    }
};

namespace {

// The process-wide library, and the helper thread's work while it is being made.
struct SharedLibrary {
    std::once_flag made;
    std::unique_ptr<FontLibrary> lib;
    std::future<std::unique_ptr<FontLibrary>> pending;
    bool asked = false;  // discovery started (here or on the helper)
};

SharedLibrary& shared_library() {
    static SharedLibrary shared;
    return shared;
}

}  // namespace

void FontLibrary::discover_in_background() {
    SharedLibrary& s = shared_library();
    if (s.asked) return;
    s.asked = true;
    try {
        s.pending = std::async(std::launch::async, [] { return std::make_unique<FontLibrary>(); });
    } catch (const std::system_error&) {
        // No thread to spare: the first use discovers the fonts itself.
    }
}

FontLibrary& FontLibrary::instance() {
    SharedLibrary& s = shared_library();
    std::call_once(s.made, [&s] {
        s.asked = true;
        s.lib = s.pending.valid() ? s.pending.get() : std::make_unique<FontLibrary>();
    });
    return *s.lib;
}

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->ft) != 0) {
        log::error("[Font] FreeType could not start; texts will be empty");
        impl_->ft = nullptr;
    } else {
        FT_Stroker_New(impl_->ft, &impl_->stroker);
        impl_->discover();
        if (!has_cjk()) log::warning("[Font] no font with Chinese characters found (install fonts-noto-cjk)");
    }
    impl_->reset_atlas();
}

FontLibrary::~FontLibrary() {
    for (auto& f : impl_->faces)
        if (f.ft) FT_Done_Face(f.ft);
    if (impl_->stroker) FT_Stroker_Done(impl_->stroker);
    if (impl_->ft) FT_Done_FreeType(impl_->ft);
}

bool FontLibrary::add_font_file(const std::string& path, int face_index, bool front) {
    if (!impl_->ft) return false;
    int f = impl_->open_face(path, face_index, false);
    if (f < 0) return false;
    impl_->add_to_chain(f, front);
    impl_->face_of_cp.clear();
    impl_->metrics.clear();
    impl_->advances.clear();
    clear_atlas();
    return true;
}

bool FontLibrary::has_cjk() const {
    for (int f : impl_->chain)
        if (FT_Get_Char_Index(impl_->faces[f].ft, U'中') != 0) return true;
    return false;
}

const std::vector<FaceInfo>& FontLibrary::faces() const {
    static std::vector<FaceInfo> out;
    out.clear();
    for (int f : impl_->chain) out.push_back(impl_->faces[f].info);
    return out;
}

size_t FontLibrary::face_count() const { return impl_->chain.size(); }

FaceId FontLibrary::face_for(char32_t cp, bool bold) { return impl_->ft ? impl_->face_for(cp, bold) : -1; }

FontMetrics FontLibrary::metrics(const FontSpec& font) {
    int p = impl_->primary();
    uint64_t key = size_key(p, font.size, font.bold);
    auto it = impl_->metrics.find(key);
    if (it != impl_->metrics.end()) return it->second;
    FontMetrics m;
    if (p >= 0) {
        Face& f = impl_->faces[p];
        impl_->set_size(f, font.size);
        const FT_Size_Metrics& sm = f.ft->size->metrics;
        m.ascent = sm.ascender / 64.0f;
        m.descent = -sm.descender / 64.0f;
        m.line_height = std::max(sm.height / 64.0f, m.ascent + m.descent);
    } else {
        m.ascent = font.size * 0.88f;
        m.descent = font.size * 0.24f;
        m.line_height = font.size * 1.2f;
    }
    return impl_->metrics[key] = m;
}

float FontLibrary::advance(char32_t cp, const FontSpec& font) {
    uint64_t key = glyph_key(cp, font.size, font.bold, 0);
    auto it = impl_->advances.find(key);
    if (it != impl_->advances.end()) return it->second;
    float adv = 0;
    if (cp == U'\t') {
        adv = advance(U' ', font) * 4;
    } else if (cp == U'\n' || cp == U'\r' || (cp < 0x20) || cp == 0x200B || cp == 0xFEFF) {
        adv = 0;
    } else {
        int fi = face_for(cp, font.bold);
        if (fi >= 0) {
            Face& f = impl_->faces[fi];
            if (impl_->load(f, cp, font.size, font.bold, false))
                adv = std::round(f.ft->glyph->advance.x / 64.0f * f.strike_scale);
        } else {
            adv = font.size * 0.5f;
        }
    }
    return impl_->advances[key] = adv;
}

const AtlasGlyph& FontLibrary::glyph(char32_t cp, const FontSpec& font, int outline) {
    if (!impl_->ft) return impl_->empty;
    return impl_->rasterise(cp, font, outline, false);
}

const AtlasGlyph& FontLibrary::picture_glyph(char32_t cp, const FontSpec& font, int outline) {
    if (!impl_->ft) return impl_->empty;
    return impl_->rasterise(cp, font, outline, true);
}

int FontLibrary::page_count() const { return int(impl_->pages.size()); }
const AtlasPage& FontLibrary::page(int index) const { return impl_->pages.at(size_t(index)); }
void FontLibrary::clear_atlas() { impl_->reset_atlas(); }
uint64_t FontLibrary::atlas_generation() const { return impl_->atlas_generation; }

}  // namespace eng::fonts
