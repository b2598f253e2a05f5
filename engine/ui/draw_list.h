#pragma once
// What the UI draws, as data: triangles with colour and texture coordinates,
// grouped into commands by texture (a glyph-atlas page or an image) and clip
// rectangle. The GL backend draws a list as it is; tests read it headless.
// `Canvas` is the drawing API a control's draw callback uses.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/picture_print.h"
#include "engine/text/text_layout.h"
#include "engine/ui/texture.h"
#include "engine/ui/types.h"

namespace eng::ui {

struct Vertex {
    glm::vec2 pos;
    glm::vec2 uv;
    Color color;
};

/// What a command samples: a page of the glyph atlas (solid shapes use page 0's white texels) or an image.
struct TextureSlot {
    int atlas_page = 0;
    const Texture* texture = nullptr;  ///< set for images; kept alive by the list's `textures`
    bool operator==(const TextureSlot&) const = default;
};

struct DrawCommand {
    TextureSlot texture;
    Rect2 clip;  ///< in canvas pixels
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

/// A batch of triangles ready for a backend.
class DrawList {
public:
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand> commands;
    std::vector<TexturePtr> textures;  ///< images referenced by the commands

    void clear();
    /// Appends triangles (indices relative to the given vertices) with a texture and a clip rect.
    void add(const Vertex* v, size_t nv, const uint32_t* idx, size_t ni, TextureSlot tex, const Rect2& clip);
    /// Number of triangles.
    size_t triangle_count() const { return indices.size() / 3; }
};

/// Writes what a list's picture is drawn from: its triangles, commands and clips, the version
/// of each glyph page it samples, and each image with its version and GL name. A caller that
/// compares prints of lists built at different times keeps the images of the older list
/// alive meanwhile (`DrawList::textures`), so that no other image takes one's address.
void print_picture(const DrawList& list, PicturePrint& out);

/// Shapes drawn by a control, in the control's own coordinates. The GUI records a control's
/// canvas only when it asks to be redrawn and places the recording every frame.
class Canvas {
public:
    struct Part {
        TextureSlot texture;
        TexturePtr keep;  ///< holds an image alive while the recording refers to it
        uint32_t first_index = 0, index_count = 0;
        /// Glyph quads (four vertices each): placed on whole screen pixels when drawn.
        bool glyphs = false;
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Part> parts;
    /// How many screen pixels one unit of this canvas covers (the scale of the control and
    /// every ancestor, and the UI's own). Text is laid out and rasterised at its font size
    /// times this, so a scaled control's text is as sharp as unscaled text of that size.
    float raster_scale = 1.0f;

    void clear();
    bool empty() const { return indices.empty(); }

    // ---- shapes ----
    void draw_rect(const Rect2& r, Color c, bool filled = true, float width = 1.0f);
    /// A line; antialiased lines get a soft one-pixel edge.
    void draw_line(glm::vec2 a, glm::vec2 b, Color c, float width = 1.0f, bool antialiased = false);
    void draw_polyline(const std::vector<glm::vec2>& points, Color c, float width = 1.0f, bool antialiased = false);
    void draw_circle(glm::vec2 center, float radius, Color c, bool filled = true, float width = 1.0f,
                     bool antialiased = true);
    /// An arc from `start` to `end` angle (radians, clockwise on screen since y points down).
    void draw_arc(glm::vec2 center, float radius, float start, float end, int points, Color c, float width = 1.0f,
                  bool antialiased = false);
    /// A filled fan: a pie slice from `start` to `end`.
    void draw_fan(glm::vec2 center, float radius, float start, float end, Color c, int points = 32);
    /// A filled polygon (convex or not) in one colour.
    void draw_colored_polygon(const std::vector<glm::vec2>& points, Color c);
    /// A filled polygon with a colour per point.
    void draw_polygon(const std::vector<glm::vec2>& points, const std::vector<Color>& colors);
    void draw_triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color);
    /// A rounded rectangle; radii per corner (top-left, top-right, bottom-right, bottom-left).
    void draw_rounded_rect(const Rect2& r, const float radii[4], Color c);
    /// A rounded rectangle's border with widths per side (left, top, right, bottom).
    void draw_rounded_border(const Rect2& r, const float radii[4], const float widths[4], Color c);
    /// A soft shadow around a rounded rectangle, fading out over `size` pixels.
    void draw_shadow(const Rect2& r, const float radii[4], float size, Color c);

    // ---- images and text ----
    /// An image scaled into a rect; `src` picks a region of it in texels (empty: all of it).
    void draw_texture_rect(const TexturePtr& tex, const Rect2& rect, Color modulate = Color(1), Rect2 src = {},
                           bool flip_h = false, bool flip_v = false);
    /// A laid-out text with its top-left at `pos`; `colors` gives each run's colour (by run tag).
    void draw_text(const fonts::TextLayout& layout, glm::vec2 pos, const std::vector<Color>& colors,
                   int outline = 0, Color outline_color = Color(0, 0, 0, 1));
    /// The same in one colour (a text redrawn often builds no list of colours).
    void draw_text(const fonts::TextLayout& layout, glm::vec2 pos, Color colour, int outline = 0,
                   Color outline_color = Color(0, 0, 0, 1));
    /// A single line of text with its baseline at `baseline`.
    void draw_string(glm::vec2 baseline, std::string_view text, int font_size, Color c, bool bold = false);

private:
    void draw_text_in(const fonts::TextLayout& layout, glm::vec2 pos, std::span<const Color> colors, int outline,
                      Color outline_color);
    uint32_t begin(TextureSlot slot, const TexturePtr& keep = nullptr, bool glyphs = false);
    void vertex(glm::vec2 p, Color c, glm::vec2 uv);
    void solid_vertex(glm::vec2 p, Color c);
    void tri(uint32_t a, uint32_t b, uint32_t c);
    void strip_ring(const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner, Color co, Color ci);
};

/// Points of a rounded rectangle's outline, clockwise from the top-left corner's start;
/// `per_corner` points on each corner (0: enough for the largest radius to look round).
std::vector<glm::vec2> rounded_rect_points(const Rect2& r, const float radii[4], int per_corner = 0);
/// The same points written into `out` (its contents replaced, its room reused).
void rounded_rect_points_into(std::vector<glm::vec2>& out, const Rect2& r, const float radii[4], int per_corner = 0);
/// Points per corner that keep a radius looking round.
int corner_points_for(const float radii[4]);

}  // namespace eng::ui
