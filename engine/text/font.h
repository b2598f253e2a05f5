#pragma once
// Fonts for every text the game shows: a CJK face found through fontconfig,
// a fallback chain for symbols and emoji, FreeType rasterisation into a
// CPU-side glyph atlas (with outlines and synthetic bold), and metrics.
// The UI and the renderer's 3D labels share one library and one atlas.
// Main thread only (the process-wide library may be made on a helper thread, handed
// over before first use).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::fonts {

/// What a run of text is drawn with.
struct FontSpec {
    int size = 16;      ///< pixel size (em height)
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

/// Vertical metrics of a font size, in pixels (ascent above, descent below the baseline, both positive).
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float line_height = 0;  ///< ascent + descent + line gap
};

/// Index of a face in the library's chain.
using FaceId = int;

/// Where one glyph sits in the atlas and how it is placed on the pen.
struct AtlasGlyph {
    int page = 0;
    int x = 0, y = 0, w = 0, h = 0;  ///< texel rect in the page (w or h 0: nothing to draw)
    float left = 0;                  ///< from the pen position to the bitmap's left edge
    float top = 0;                   ///< from the baseline up to the bitmap's top edge
    bool color = false;              ///< the texels carry their own colours (emoji)
};

/// One page of the glyph atlas, RGBA8: plain glyphs are white with coverage in alpha. A page
/// of plain glyphs for pictures (`FontLibrary::picture_glyph`) holds coverage alone, one
/// channel.
struct AtlasPage {
    int width = 0, height = 0;
    int channels = 4;  ///< bytes a texel: 4 (RGBA), or 1 (coverage)
    /// Rows from the top, at least `used_rows` of them; the rows below are clear and not stored.
    std::vector<uint8_t> rgba;
    uint64_t version = 1;  ///< bumps whenever texels change (the GPU copy re-uploads)
    int used_rows = 0;     ///< rows from the top that may hold texels; the rest are clear
};

/// A font face in the chain.
struct FaceInfo {
    std::string file;
    int index = 0;
    std::string family;
    bool bold = false;   ///< a real bold face
    bool color = false;  ///< colour bitmap strikes (emoji)
};

/// The shared font library: faces, fallback chain, metrics cache and atlas.
class FontLibrary {
public:
    static constexpr int ATLAS_PAGE_SIZE = 1024;
    /// Texel rect of the opaque white block on page 0 that solid shapes sample.
    static constexpr int WHITE_X = 1, WHITE_Y = 1, WHITE_SIZE = 2;

    /// The process-wide library; discovers fonts on first use.
    static FontLibrary& instance();
    /// Starts discovering the process-wide library's fonts on a helper thread, so the
    /// first `instance()` (which waits for it) finds them ready. Once, before any
    /// `instance()`; later calls do nothing.
    static void discover_in_background();

    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// Puts a font file at the front of the chain (a font that ships with the game, or a test's).
    /// @note false when FreeType cannot open it; the chain is unchanged then.
    bool add_font_file(const std::string& path, int face_index = 0, bool front = true);
    /// True when the chain holds a face that covers CJK ideographs.
    bool has_cjk() const;
    const std::vector<FaceInfo>& faces() const;
    /// How many faces the chain holds (what `faces().size()` gives, without listing them).
    size_t face_count() const;

    /// The face that draws a code point (the first in the chain that covers it, else a
    /// fontconfig match for it, else the primary face, which draws a missing-glyph box).
    FaceId face_for(char32_t cp, bool bold);
    /// Metrics of the primary face at a size.
    FontMetrics metrics(const FontSpec& font);
    /// Horizontal advance of a code point in pixels.
    float advance(char32_t cp, const FontSpec& font);
    /// The atlas entry of a code point, rasterised on first use; `outline` > 0 gives the stroked border.
    const AtlasGlyph& glyph(char32_t cp, const FontSpec& font, int outline = 0);
    /// The same glyph for a picture made on the CPU (a 3D label's): kept on pages of their
    /// own, which nothing uploads, so the pages the UI draws from (and their GPU copies) hold
    /// only what the UI draws. Labels' glyphs are large and outlined: they filled a page.
    const AtlasGlyph& picture_glyph(char32_t cp, const FontSpec& font, int outline = 0);

    int page_count() const;
    const AtlasPage& page(int index) const;
    /// Drops every rasterised glyph (the atlas starts over; versions keep increasing).
    /// @note Glyph references and recorded drawings that point into the atlas are stale afterwards.
    void clear_atlas();
    /// Bumps with every `clear_atlas`, so drawings recorded before know to record again.
    uint64_t atlas_generation() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng::fonts
