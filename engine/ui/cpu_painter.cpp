#include "engine/ui/cpu_painter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/text/font.h"

namespace eng::ui {

namespace {

int floor_int(float v) {
    const int i = int(v);
    return float(i) > v ? i - 1 : i;
}

/// A texture as the painter samples it: RGBA8 rows from the top; rows past the stored ones
/// are clear (a glyph page stores only the rows its glyphs reach).
struct Source {
    const uint8_t* texels = nullptr;
    int width = 0, height = 0;  ///< the texture's size (uv 1 is this far)
    int stored_rows = 0;
    bool filtered = false;

    glm::vec4 texel(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        if (y >= stored_rows) return glm::vec4(0.0f);
        const uint8_t* p = texels + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return glm::vec4(p[0], p[1], p[2], p[3]) * (1.0f / 255.0f);
    }

    /// What GL's sampler gives at `uv` with clamping to the edge: the nearest texel, or the
    /// four around it weighted.
    glm::vec4 sample(glm::vec2 uv) const {
        const float x = uv.x * float(width), y = uv.y * float(height);
        if (!filtered) return texel(floor_int(x), floor_int(y));
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int x0 = floor_int(fx), y0 = floor_int(fy);
        const float ax = fx - float(x0), ay = fy - float(y0);
        const glm::vec4 top = texel(x0, y0) * (1.0f - ax) + texel(x0 + 1, y0) * ax;
        const glm::vec4 bottom = texel(x0, y0 + 1) * (1.0f - ax) + texel(x0 + 1, y0 + 1) * ax;
        return top * (1.0f - ay) + bottom * ay;
    }
};

uint8_t to_byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

glm::vec4 in_order(glm::vec4 rgba, PixelOrder order) {
    return order == PixelOrder::Rgba ? rgba : glm::vec4(rgba.b, rgba.g, rgba.r, rgba.a);
}

/// One colour (in the frame's byte order) blended over a pixel: over what is there by its
/// alpha; alpha adds what shows through. Kept premultiplied, so a shape of one colour blends
/// without a division.
struct Blend {
    float premultiplied[4];  ///< colour times alpha (alpha itself last), in bytes
    float keep;              ///< share of what is there that stays
    uint8_t opaque_bytes[4] = {0, 0, 0, 255};
    bool opaque = false;

    explicit Blend(glm::vec4 src) {
        src = glm::clamp(src, glm::vec4(0.0f), glm::vec4(1.0f));
        for (int c = 0; c < 3; ++c) premultiplied[c] = src[c] * src.a * 255.0f;
        premultiplied[3] = src.a * 255.0f;
        keep = 1.0f - src.a;
        opaque = src.a >= 1.0f;
        if (opaque)
            for (int c = 0; c < 3; ++c) opaque_bytes[c] = to_byte(src[c]);
    }

    void over(uint8_t* dst) const {
        if (opaque) {
            std::memcpy(dst, opaque_bytes, 4);
            return;
        }
        for (int c = 0; c < 4; ++c) dst[c] = uint8_t(std::min(255.0f, premultiplied[c] + float(dst[c]) * keep + 0.5f));
    }
};

struct PixelBox {
    int x0, y0, x1, y1;  ///< pixels x0..x1-1, rows y0..y1-1
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

/// Whether an edge owns the pixel centres that lie exactly on it: GL's rule, a shape's left
/// and top edges do (with the corners turning the way `paint_triangle` turns them, a left
/// edge runs up the screen and a top edge to the right). Of two triangles that share an
/// edge, each walks it the other way, so exactly one of them owns it and no centre is
/// painted twice (a see-through quad's diagonal would show otherwise).
bool owns_ties(glm::vec2 a, glm::vec2 b) { return b.y < a.y || (b.y == a.y && b.x > a.x); }

float edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

/// The pixels a triangle may reach inside the scissor.
PixelBox reach(const Vertex& a, const Vertex& b, const Vertex& c, const PixelBox& clip) {
    const float lo_x = std::min({a.pos.x, b.pos.x, c.pos.x}), hi_x = std::max({a.pos.x, b.pos.x, c.pos.x});
    const float lo_y = std::min({a.pos.y, b.pos.y, c.pos.y}), hi_y = std::max({a.pos.y, b.pos.y, c.pos.y});
    if (!std::isfinite(lo_x) || !std::isfinite(hi_x) || !std::isfinite(lo_y) || !std::isfinite(hi_y))
        return {0, 0, 0, 0};
    const float x0 = std::max(float(clip.x0), std::floor(lo_x)), x1 = std::min(float(clip.x1), std::ceil(hi_x) + 1.0f);
    const float y0 = std::max(float(clip.y0), std::floor(lo_y)), y1 = std::min(float(clip.y1), std::ceil(hi_y) + 1.0f);
    if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};
    return {int(x0), int(y0), int(x1), int(y1)};
}

/// One texel and one colour across the triangle (a filled shape): blended the same everywhere.
bool constant(const Vertex& a, const Vertex& b, const Vertex& c) {
    return a.uv == b.uv && a.uv == c.uv && a.color == b.color && a.color == c.color;
}

void paint_triangle(const Vertex& va, const Vertex& vb, const Vertex& vc, const Source& src, const PixelBox& clip,
                    PaintedFrame& frame) {
    const Vertex* v[3] = {&va, &vb, &vc};
    float area = edge(va.pos, vb.pos, vc.pos);
    if (area == 0.0f || !std::isfinite(area)) return;
    if (area < 0.0f) {
        std::swap(v[1], v[2]);
        area = -area;
    }
    const PixelBox box = reach(va, vb, vc, clip);
    if (box.empty()) return;

    // Edge k is the one facing vertex k; its weight is that vertex's share.
    const glm::vec2 from[3] = {v[1]->pos, v[2]->pos, v[0]->pos}, to[3] = {v[2]->pos, v[0]->pos, v[1]->pos};
    bool ties[3];
    for (int k = 0; k < 3; ++k) ties[k] = owns_ties(from[k], to[k]);
    const auto inside = [&](int x, float py) {
        const glm::vec2 p(float(x) + 0.5f, py);
        for (int k = 0; k < 3; ++k) {
            const float w = edge(from[k], to[k], p);
            if (!(w > 0.0f || (w == 0.0f && ties[k]))) return false;
        }
        return true;
    };
    const PixelOrder order = frame.order;
    const bool flat_shape = constant(va, vb, vc);
    const Blend flat(flat_shape ? in_order(src.sample(va.uv) * va.color, order) : glm::vec4(0.0f));
    const float inv = 1.0f / area;
    for (int y = box.y0; y < box.y1; ++y) {
        const float py = float(y) + 0.5f;
        // The row's span from where each edge crosses it, then settled on the exact test at
        // both ends, so the span holds just the centres the test takes.
        float lo = float(box.x0), hi = float(box.x1);
        bool empty = false;
        for (int k = 0; k < 3 && !empty; ++k) {
            const float dy = to[k].y - from[k].y;
            if (dy == 0.0f) {
                const float w = edge(from[k], to[k], {0.0f, py});
                empty = !(w > 0.0f || (w == 0.0f && ties[k]));
                continue;
            }
            const float cross = from[k].x + (to[k].x - from[k].x) * (py - from[k].y) / dy;
            if (dy < 0.0f) lo = std::max(lo, std::ceil(cross - 0.5f));
            else hi = std::min(hi, std::floor(cross - 0.5f) + 1.0f);
        }
        if (empty || lo >= hi + 1.0f) continue;
        int a = std::max(box.x0, int(lo) - 1), b = std::min(box.x1, int(hi) + 1);
        while (a < b && !inside(a, py)) ++a;
        while (b > a && !inside(b - 1, py)) --b;
        uint8_t* px = frame.at(a, y);
        if (flat_shape) {
            for (int x = a; x < b; ++x, px += 4) flat.over(px);
            continue;
        }
        // Texture coordinates and colour are linear across the triangle: stepped along the row.
        const glm::vec2 start(float(a) + 0.5f, py);
        const float wa = edge(from[0], to[0], start) * inv, wb = edge(from[1], to[1], start) * inv;
        const float da = -(to[0].y - from[0].y) * inv, db = -(to[1].y - from[1].y) * inv;
        glm::vec2 uv = v[2]->uv + (v[0]->uv - v[2]->uv) * wa + (v[1]->uv - v[2]->uv) * wb;
        const glm::vec2 duv = (v[0]->uv - v[2]->uv) * da + (v[1]->uv - v[2]->uv) * db;
        glm::vec4 colour = v[2]->color + (v[0]->color - v[2]->color) * wa + (v[1]->color - v[2]->color) * wb;
        const glm::vec4 dcolour = (v[0]->color - v[2]->color) * da + (v[1]->color - v[2]->color) * db;
        for (int x = a; x < b; ++x, px += 4, uv += duv, colour += dcolour) {
            const glm::vec4 texel = src.sample(uv);
            // A clear texel (most of a glyph's box) leaves the pixel as it is.
            if (texel.a <= 0.0f) continue;
            Blend(in_order(texel * colour, order)).over(px);
        }
    }
}

/// Whether two triangles make one rectangle of one opaque colour over the whole frame (a
/// backdrop): it leaves nothing of what was under it.
bool covers_frame(const Vertex* tri, const Source& src, const PixelBox& clip, glm::ivec2 size, uint8_t colour[4],
                  PixelOrder order) {
    if (clip.x0 != 0 || clip.y0 != 0 || clip.x1 != size.x || clip.y1 != size.y) return false;
    for (int i = 1; i < 6; ++i)
        if (tri[i].uv != tri[0].uv || tri[i].color != tri[0].color) return false;
    glm::vec2 lo = tri[0].pos, hi = tri[0].pos;
    for (int i = 1; i < 6; ++i) {
        lo = glm::min(lo, tri[i].pos);
        hi = glm::max(hi, tri[i].pos);
    }
    if (lo.x > 0.0f || lo.y > 0.0f || hi.x < float(size.x) || hi.y < float(size.y)) return false;
    // Each half takes three corners of the box, and the two share a diagonal: then they tile it.
    unsigned halves[2] = {0, 0};
    for (int i = 0; i < 6; ++i) {
        const glm::vec2 p = tri[i].pos;
        if ((p.x != lo.x && p.x != hi.x) || (p.y != lo.y && p.y != hi.y)) return false;
        halves[i / 3] |= 1u << ((p.x == hi.x ? 1 : 0) + (p.y == hi.y ? 2 : 0));
    }
    const auto corners = [](unsigned set) { return std::popcount(set); };
    const unsigned shared = halves[0] & halves[1];
    if (corners(halves[0]) != 3 || corners(halves[1]) != 3 || (shared != 0b1001u && shared != 0b0110u)) return false;
    const Blend blend(in_order(src.sample(tri[0].uv) * tri[0].color, order));
    if (!blend.opaque) return false;
    std::memcpy(colour, blend.opaque_bytes, 4);
    return true;
}

}  // namespace

std::vector<uint8_t> PaintedFrame::whole() const {
    std::vector<uint8_t> out(size_t(std::max(size.x, 0)) * size_t(std::max(size.y, 0)) * 4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            std::memcpy(out.data() + (size_t(y) * size_t(size.x) + size_t(x)) * 4, inside ? at(x, y) : clear, 4);
        }
    return out;
}

namespace {

/// A triangle of a command, and the command's sampled texture and scissor.
struct Shape {
    Vertex corners[3];
    const Source* source;
    PixelBox scissor;
};

}  // namespace

bool paint_draw_list(const DrawList& list, glm::ivec2 size, Color background, PixelOrder order, PaintedFrame& out) {
    if (size.x <= 0 || size.y <= 0) return false;
    const fonts::FontLibrary& lib = fonts::FontLibrary::instance();
    // Every source first: a frame the painter cannot finish is not begun.
    std::vector<Source> sources(list.commands.size());
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const TextureSlot& slot = list.commands[i].texture;
        Source& s = sources[i];
        if (slot.texture) {
            const std::vector<uint8_t>* px = slot.texture->pixels();
            if (slot.texture->gl_texture() || !px || slot.texture->width() <= 0 || slot.texture->height() <= 0 ||
                px->size() < size_t(slot.texture->width()) * size_t(slot.texture->height()) * 4)
                return false;
            s = {px->data(), slot.texture->width(), slot.texture->height(), slot.texture->height(), true};
        } else {
            const int index = slot.atlas_page >= 0 && slot.atlas_page < lib.page_count() ? slot.atlas_page : 0;
            if (index >= lib.page_count()) return false;
            const fonts::AtlasPage& page = lib.page(index);
            if (page.channels != 4 || page.width <= 0 || page.height <= 0) return false;
            s = {page.rgba.data(), page.width, page.height, int(page.rgba.size() / (size_t(page.width) * 4)), false};
        }
    }

    // What shows: the shapes after the last backdrop (which sets the clear colour), and the
    // rectangle they reach, the only pixels kept.
    const glm::vec4 backdrop = in_order(background, order);
    for (int c = 0; c < 4; ++c) out.clear[c] = to_byte(backdrop[c]);
    std::vector<Shape> shown;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& cmd = list.commands[i];
        // The GL backend's scissor: the clip's pixels, rounded outwards.
        const Rect2 clip = cmd.clip.intersection(Rect2({0, 0}, glm::vec2(size)));
        if (!clip.has_area()) continue;
        const PixelBox scissor{int(std::floor(clip.position.x)), int(std::floor(clip.position.y)),
                               std::min(size.x, int(std::ceil(clip.end().x))),
                               std::min(size.y, int(std::ceil(clip.end().y)))};
        const size_t end = std::min(list.indices.size(), size_t(cmd.first_index) + cmd.index_count);
        const auto corner = [&](size_t at, Vertex& v) {
            if (list.indices[at] >= list.vertices.size()) return false;
            v = list.vertices[list.indices[at]];
            return true;
        };
        for (size_t t = cmd.first_index; t + 3 <= end; t += 3) {
            Vertex tri[6];
            if (!corner(t, tri[0]) || !corner(t + 1, tri[1]) || !corner(t + 2, tri[2])) continue;
            uint8_t colour[4];
            if (t + 6 <= end && corner(t + 3, tri[3]) && corner(t + 4, tri[4]) && corner(t + 5, tri[5]) &&
                covers_frame(tri, sources[i], scissor, size, colour, order)) {
                std::memcpy(out.clear, colour, 4);
                shown.clear();
                t += 3;
                continue;
            }
            shown.push_back({{tri[0], tri[1], tri[2]}, &sources[i], scissor});
        }
    }
    PixelBox painted{size.x, size.y, 0, 0};
    for (const Shape& s : shown) {
        const PixelBox box = reach(s.corners[0], s.corners[1], s.corners[2], s.scissor);
        if (box.empty()) continue;
        painted = {std::min(painted.x0, box.x0), std::min(painted.y0, box.y0), std::max(painted.x1, box.x1),
                   std::max(painted.y1, box.y1)};
    }
    out.size = size;
    out.order = order;
    if (painted.empty()) painted = {0, 0, 0, 0};
    out.x0 = painted.x0, out.y0 = painted.y0, out.x1 = painted.x1, out.y1 = painted.y1;
    const size_t count = size_t(painted.x1 - painted.x0) * size_t(painted.y1 - painted.y0);
    out.pixels = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1) * 4);
    for (size_t i = 0; i < count; ++i) std::memcpy(out.pixels.get() + i * 4, out.clear, 4);
    for (const Shape& s : shown) paint_triangle(s.corners[0], s.corners[1], s.corners[2], *s.source, s.scissor, out);
    return true;
}

}  // namespace eng::ui
