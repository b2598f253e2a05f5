/*
 * Turns shapes, images and laid-out text into indexed triangles, and batches those triangles into
 * commands a backend can draw. The Canvas methods share one pattern: begin picks or opens the part
 * for a texture and returns the next vertex number, the vertices are pushed, then tri adds index
 * triples counted from that number. Rounded shapes first build outlines with the same number of
 * points, which strip_ring joins into a band, often fading to zero alpha for a soft edge.
 * DrawList::add does similar batching by texture and clip, and print_picture writes the finished
 * list out so that two lists can be compared.
 */
#include "engine/ui/draw_list.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace eng::ui {

namespace {

constexpr float PI = 3.14159265358979f;

// Gives the same coordinate on both axes, one texel in from WHITE_X, as a fraction of the page
// size. Solid shapes take it with the default slot, page 0, so they need no untextured drawing
// mode.
glm::vec2 white_uv() {
    float c = float(fonts::FontLibrary::WHITE_X + 1) / float(fonts::FontLibrary::ATLAS_PAGE_SIZE);
    return {c, c};
}

// Keeps the red, green and blue, so a fringe running from `c` to this changes only in alpha and
// does not darken on the way out.
Color clear_of(Color c) { return Color(c.r, c.g, c.b, 0); }

// Twice the signed area of the triangle, positive when a, b, c turn clockwise on screen (y points
// down). For (0,0), (1,0), (1,1) it is 1 * 1 - 0 * 1 = 1.
float cross(glm::vec2 a, glm::vec2 b, glm::vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Works for either winding: the point is outside only when it lies on different sides of two
// edges. A zero counts for neither side, so a point on an edge is inside.
bool inside_triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Ear clipping: triangles of a simple polygon, as index triples into `pts`.
std::vector<uint32_t> triangulate(const std::vector<glm::vec2>& pts) {
    std::vector<uint32_t> out;
    size_t n = pts.size();
    if (n < 3) return out;
    float area = 0;
    // The shoelace sum: twice the polygon's signed area, whose sign tells which way the points
    // run.
    for (size_t i = 0; i < n; ++i) area += pts[i].x * pts[(i + 1) % n].y - pts[(i + 1) % n].x * pts[i].y;
    std::vector<uint32_t> idx(n);
    // A polygon of negative area is walked backwards (four points give 3, 2, 1, 0), so below a
    // positive cross means a convex corner whichever way the caller listed the points.
    for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(area >= 0 ? i : n - 1 - i);
    size_t guard = 0;
    // Each pass cuts one corner or leaves the loop, so it ends after at most n - 3 passes.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            // A reflex corner, or one on a straight line, cannot be cut off as an ear.
            if (cross(pts[a], pts[b], pts[c]) <= 0) continue;
            bool ear = true;
            // Another remaining point in the triangle or on its edge means that cutting it could
            // cover area outside the polygon.
            for (uint32_t k : idx)
                if (k != a && k != b && k != c && inside_triangle(pts[k], pts[a], pts[b], pts[c])) {
                    ear = false;
                    break;
                }
            if (!ear) continue;
            out.insert(out.end(), {a, b, c});
            idx.erase(idx.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // degenerate: fall back to a fan of what is left
    }
    // Normally three indices are left and this adds the last triangle. Each cut gives one triangle
    // too, so the total is n - 2 either way: five points make two ears and one last triangle, nine
    // indices.
    for (size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
    return out;
}

}  // namespace

void DrawList::clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    textures.clear();
}

void print_picture(const DrawList& list, PicturePrint& out) {
    // The vertices are compared by their stored values; padding bytes would hold arbitrary
    // contents and make equal lists look different.
    static_assert(sizeof(Vertex) == 8 * sizeof(float), "a vertex is written whole: no padding in it");
    out.add_values(list.vertices.data(), list.vertices.size());
    out.add_values(list.indices.data(), list.indices.size());
    out.add(uint64_t(list.commands.size()));
    const fonts::FontLibrary& fonts = fonts::FontLibrary::instance();
    for (const DrawCommand& cmd : list.commands) {
        out.add(cmd.first_index);
        out.add(cmd.index_count);
        out.add_bits(&cmd.clip, sizeof cmd.clip);
        if (const Texture* tex = cmd.texture.texture) {
            out.add(tex);
            // The address alone would miss an image whose pixels changed in place; the version
            // tells those apart.
            out.add(tex->version());
            out.add(uint64_t(tex->gl_texture()));
            out.add(tex->flipped_y());
        } else {
            // The backend draws a page it does not know from page 0.
            const int page = cmd.texture.atlas_page >= 0 && cmd.texture.atlas_page < fonts.page_count()
                                 ? cmd.texture.atlas_page : 0;
            // The page actually drawn is written, not the one asked for: with three pages,
            // commands for page 7 and page 0 print alike.
            out.add(page);
            out.add(fonts.page_count() > 0 ? fonts.page(page).version : 0);
        }
    }
}

// Indices in `idx` count from 0 within `v` and must be below `nv`; with four vertices already
// stored, 0, 1, 2 become 4, 5, 6. Only the last command is tried for merging, since joining an
// earlier one would change the painting order. `textures` is not touched here: whoever adds an
// image also has to put its pointer there.
void DrawList::add(const Vertex* v, size_t nv, const uint32_t* idx, size_t ni, TextureSlot tex, const Rect2& clip) {
    // Leaving before the vertices are copied avoids both unused vertices and an empty command.
    if (ni == 0) return;
    uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), v, v + nv);
    if (commands.empty() || !(commands.back().texture == tex) || !(commands.back().clip == clip)) {
        DrawCommand cmd;
        cmd.texture = tex;
        cmd.clip = clip;
        cmd.first_index = uint32_t(indices.size());
        commands.push_back(cmd);
    }
    for (size_t i = 0; i < ni; ++i) indices.push_back(base + idx[i]);
    commands.back().index_count += uint32_t(ni);
}

// About one point for every two pixels of the largest radius, between 3 and 12: radius 8 gives 4 +
// 1 = 5, radius 30 gives 16, cut to 12. Square corners need one point each.
int corner_points_for(const float radii[4]) {
    float m = std::max(std::max(radii[0], radii[1]), std::max(radii[2], radii[3]));
    if (m <= 0) return 1;
    return std::clamp(int(std::ceil(m / 2.0f)) + 1, 3, 12);
}

std::vector<glm::vec2> rounded_rect_points(const Rect2& r, const float radii[4], int per_corner) {
    std::vector<glm::vec2> pts;
    rounded_rect_points_into(pts, r, radii, per_corner);
    return pts;
}

// Every corner gets the same number of points, even one of radius 0, whose points all coincide.
// Two outlines made with the same `per_corner` therefore match index by index, which strip_ring
// relies on.
void rounded_rect_points_into(std::vector<glm::vec2>& pts, const Rect2& r, const float radii[4], int per_corner) {
    const int CORNER_POINTS = per_corner > 0 ? per_corner : corner_points_for(radii);
    pts.clear();
    pts.reserve(size_t(CORNER_POINTS) * 4);
    // No radius may pass half the shorter side, or neighbouring arcs would overlap: a 100 by 20
    // rectangle asked for radius 50 gets 10.
    float limit = std::max(0.0f, std::min(r.size.x, r.size.y) * 0.5f);
    const glm::vec2 corners[4] = {{r.position.x, r.position.y},
                                  {r.position.x + r.size.x, r.position.y},
                                  {r.position.x + r.size.x, r.position.y + r.size.y},
                                  {r.position.x, r.position.y + r.size.y}};
    const glm::vec2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        float rad = std::clamp(radii[k], 0.0f, limit);
        glm::vec2 c = corners[k] + inward[k] * rad;
        // The top-left arc starts pointing left (PI) and sweeps a quarter turn to point up; each
        // next corner starts where the previous one ended.
        float a0 = PI + k * PI * 0.5f;
        for (int i = 0; i < CORNER_POINTS; ++i) {
            float a = a0 + (PI * 0.5f) * (CORNER_POINTS > 1 ? float(i) / float(CORNER_POINTS - 1) : 0.5f);
            pts.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * rad);
        }
    }
}

namespace {
/// The outlines a rounded shape is drawn from: redrawn panels reuse their room. Each drawing
/// below fills them and is done with them before it returns.
struct Outlines {
    std::vector<glm::vec2> a, b, c;
};
// One set per thread, so a reference taken from it is overwritten by the next drawing on that
// thread that fills the same outline.
Outlines& outlines() {
    static thread_local Outlines kept;
    return kept;
}
}  // namespace

// `raster_scale` stays as it was; dropping the parts also releases the images they hold.
void Canvas::clear() {
    vertices.clear();
    indices.clear();
    parts.clear();
}

// Call it before pushing a shape's vertices, since the number returned is where the first of them
// will land. A part is reused only if it is the last one, so shapes keep their order. `keep` is
// stored only with a new part; a reused one has the same texture and already holds it.
uint32_t Canvas::begin(TextureSlot slot, const TexturePtr& keep, bool glyphs) {
    if (parts.empty() || !(parts.back().texture == slot) || parts.back().glyphs != glyphs) {
        Part p;
        p.texture = slot;
        p.keep = keep;
        p.glyphs = glyphs;
        p.first_index = uint32_t(indices.size());
        parts.push_back(std::move(p));
    }
    return uint32_t(vertices.size());
}

void Canvas::vertex(glm::vec2 p, Color c, glm::vec2 uv) { vertices.push_back({p, uv, c}); }
void Canvas::solid_vertex(glm::vec2 p, Color c) { vertices.push_back({p, white_uv(), c}); }
// Counts the triangle on the last part, so begin must have run first.
void Canvas::tri(uint32_t a, uint32_t b, uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
    parts.back().index_count += 3;
}

// Point i of the outlines lands at base + 2i (outer) and base + 2i + 1 (inner), and each step
// round adds two triangles. The modulo closes the ring: with n = 4 the last step joins vertices 6
// and 7 to 0 and 1. `inner` must have at least as many points as `outer`.
void Canvas::strip_ring(const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner, Color co, Color ci) {
    size_t n = outer.size();
    uint32_t base = begin({});
    for (size_t i = 0; i < n; ++i) {
        solid_vertex(outer[i], co);
        solid_vertex(inner[i], ci);
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t o0 = base + uint32_t(2 * i), i0 = o0 + 1;
        uint32_t o1 = base + uint32_t(2 * ((i + 1) % n)), i1 = o1 + 1;
        tri(o0, o1, i1);
        tri(o0, i1, i0);
    }
}

void Canvas::draw_rect(const Rect2& r, Color c, bool filled, float width) {
    if (!filled) {
        // The border lies inside the rectangle. The side bars leave out the top and bottom ones,
        // so a translucent colour is not laid twice at the corners: 100 by 50 with width 2 has
        // sides 46 high.
        float w = width;
        draw_rect(Rect2(r.position, {r.size.x, w}), c);
        draw_rect(Rect2(r.position.x, r.position.y + r.size.y - w, r.size.x, w), c);
        draw_rect(Rect2(r.position.x, r.position.y + w, w, r.size.y - 2 * w), c);
        draw_rect(Rect2(r.position.x + r.size.x - w, r.position.y + w, w, r.size.y - 2 * w), c);
        return;
    }
    if (r.size.x <= 0 || r.size.y <= 0) return;
    uint32_t b = begin({});
    solid_vertex(r.position, c);
    solid_vertex({r.position.x + r.size.x, r.position.y}, c);
    solid_vertex(r.end(), c);
    solid_vertex({r.position.x, r.position.y + r.size.y}, c);
    tri(b, b + 1, b + 2);
    tri(b, b + 2, b + 3);
}

void Canvas::draw_line(glm::vec2 a, glm::vec2 b, Color c, float width, bool aa) {
    glm::vec2 d = b - a;
    float len = glm::length(d);
    if (len <= 1e-6f) return;
    // Half the width, at right angles to the line; from (0,0) to (10,0) with width 4 it is (0, 2).
    // The length check above keeps the division from being by zero.
    glm::vec2 n = glm::vec2(-d.y, d.x) / len * (std::max(width, 0.5f) * 0.5f);
    uint32_t base = begin({});
    solid_vertex(a + n, c);
    solid_vertex(b + n, c);
    solid_vertex(b - n, c);
    solid_vertex(a - n, c);
    tri(base, base + 1, base + 2);
    tri(base, base + 2, base + 3);
    if (aa) {
        // One unit outwards on each long side; the two ends get no fringe.
        glm::vec2 f = n / glm::length(n);
        uint32_t e = begin({});
        solid_vertex(a + n + f, clear_of(c));
        solid_vertex(b + n + f, clear_of(c));
        solid_vertex(b - n - f, clear_of(c));
        solid_vertex(a - n - f, clear_of(c));
        tri(base, e, e + 1), tri(base, e + 1, base + 1);
        tri(base + 3, base + 2, e + 2), tri(base + 3, e + 2, e + 3);
    }
}

void Canvas::draw_polyline(const std::vector<glm::vec2>& pts, Color c, float width, bool aa) {
    for (size_t i = 1; i < pts.size(); ++i) draw_line(pts[i - 1], pts[i], c, width, aa);
    // Round the joints a little so thick lines do not show notches.
    if (width > 2)
        for (size_t i = 1; i + 1 < pts.size(); ++i) draw_circle(pts[i], width * 0.5f, c, true, 1, false);
}

void Canvas::draw_circle(glm::vec2 center, float radius, Color c, bool filled, float width, bool aa) {
    if (!filled) {
        // 48 points over a full turn make 47 segments, the last point falling on the first.
        draw_arc(center, radius, 0, 2 * PI, 48, c, width, aa);
        return;
    }
    // Radius 20 gives 30 sides; radius 100 would give 150 and is held to 96.
    int n = std::clamp(int(radius * 1.5f), 12, 96);
    std::vector<glm::vec2> pts;
    for (int i = 0; i < n; ++i) {
        float a = 2 * PI * float(i) / float(n);
        pts.push_back(center + glm::vec2(std::cos(a), std::sin(a)) * radius);
    }
    uint32_t base = begin({});
    solid_vertex(center, c);
    for (auto& p : pts) solid_vertex(p, c);
    for (int i = 0; i < n; ++i) tri(base, base + 1 + uint32_t(i), base + 1 + uint32_t((i + 1) % n));
    if (aa) {
        std::vector<glm::vec2> outer;
        // Pushes each point out by one unit, a factor of 1.05 at radius 20; the floor avoids
        // dividing by zero at radius 0.
        for (auto& p : pts) outer.push_back(center + (p - center) * ((radius + 1) / std::max(radius, 0.001f)));
        strip_ring(outer, pts, clear_of(c), c);
    }
}

void Canvas::draw_arc(glm::vec2 center, float radius, float start, float end, int points, Color c, float width,
                      bool aa) {
    // Two points at least, so that points - 1 below is never zero.
    points = std::max(points, 2);
    std::vector<glm::vec2> pts;
    for (int i = 0; i < points; ++i) {
        float a = start + (end - start) * float(i) / float(points - 1);
        pts.push_back(center + glm::vec2(std::cos(a), std::sin(a)) * radius);
    }
    draw_polyline(pts, c, width, aa);
}

void Canvas::draw_fan(glm::vec2 center, float radius, float start, float end, Color c, int points) {
    points = std::max(points, 2);
    uint32_t base = begin({});
    solid_vertex(center, c);
    for (int i = 0; i < points; ++i) {
        float a = start + (end - start) * float(i) / float(points - 1);
        solid_vertex(center + glm::vec2(std::cos(a), std::sin(a)) * radius, c);
    }
    for (int i = 0; i + 1 < points; ++i) tri(base, base + 1 + uint32_t(i), base + 2 + uint32_t(i));
}

void Canvas::draw_colored_polygon(const std::vector<glm::vec2>& pts, Color c) {
    draw_polygon(pts, std::vector<Color>(pts.size(), c));
}

// A list of colours shorter than the points repeats its last colour, so it must hold at least one.
// Vertices are stored in the caller's order, whatever the winding; only the triangulation's
// indices take it into account.
void Canvas::draw_polygon(const std::vector<glm::vec2>& pts, const std::vector<Color>& colors) {
    if (pts.size() < 3) return;
    std::vector<uint32_t> tris = triangulate(pts);
    uint32_t base = begin({});
    for (size_t i = 0; i < pts.size(); ++i) solid_vertex(pts[i], i < colors.size() ? colors[i] : colors.back());
    for (size_t i = 0; i + 2 < tris.size(); i += 3) tri(base + tris[i], base + tris[i + 1], base + tris[i + 2]);
}

void Canvas::draw_triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color) {
    uint32_t base = begin({});
    solid_vertex(a, color);
    solid_vertex(b, color);
    solid_vertex(c, color);
    tri(base, base + 1, base + 2);
}

void Canvas::draw_rounded_rect(const Rect2& r, const float radii[4], Color c) {
    if (!r.has_area()) return;
    // With no rounded corner a plain quad is enough, and it gets no fringe.
    bool square = radii[0] <= 0 && radii[1] <= 0 && radii[2] <= 0 && radii[3] <= 0;
    if (square) {
        draw_rect(r, c);
        return;
    }
    // The fill stops half a pixel inside; a fringe fades to the edge half a pixel outside.
    float in[4], out[4];
    // The radii move with the edges, so the arcs stay concentric: 8 becomes 7.5 inside and 8.5
    // outside.
    for (int k = 0; k < 4; ++k) in[k] = std::max(0.0f, radii[k] - 0.5f), out[k] = radii[k] + 0.5f;
    int n_corner = corner_points_for(out);
    std::vector<glm::vec2>& inner = outlines().a;
    std::vector<glm::vec2>& outer = outlines().b;
    rounded_rect_points_into(inner, r.grow(-0.5f), in, n_corner);
    rounded_rect_points_into(outer, r.grow(0.5f), out, n_corner);
    uint32_t base = begin({});
    // A rounded rectangle is convex, so a fan from its centre covers it without ear clipping.
    solid_vertex(r.center(), c);
    for (auto& p : inner) solid_vertex(p, c);
    uint32_t n = uint32_t(inner.size());
    for (uint32_t i = 0; i < n; ++i) tri(base, base + 1 + i, base + 1 + (i + 1) % n);
    strip_ring(outer, inner, clear_of(c), c);
}

void Canvas::draw_rounded_border(const Rect2& r, const float radii[4], const float w[4], Color c) {
    if (w[0] <= 0 && w[1] <= 0 && w[2] <= 0 && w[3] <= 0) return;
    Rect2 inner_rect(r.position.x + w[0], r.position.y + w[1], r.size.x - w[0] - w[2], r.size.y - w[1] - w[3]);
    // Borders wider than the rectangle would give a negative size; at zero the inner outline
    // shrinks to a line or a point.
    inner_rect.size = glm::max(inner_rect.size, glm::vec2(0));
    // Corner k sits between sides: 0 left/top, 1 top/right, 2 right/bottom, 3 bottom/left.
    const int side_a[4] = {0, 1, 2, 3}, side_b[4] = {1, 2, 3, 0};
    float inner_r[4];
    // The thicker of the two sides meeting at a corner sets how much rounding is left inside:
    // radius 10 between widths 2 and 4 leaves 6, and a radius thinner than the border leaves a
    // square inner corner.
    for (int k = 0; k < 4; ++k) inner_r[k] = std::max(0.0f, radii[k] - std::max(w[side_a[k]], w[side_b[k]]));
    int n_corner = corner_points_for(radii);
    std::vector<glm::vec2>& outer = outlines().a;
    std::vector<glm::vec2>& inner = outlines().b;
    rounded_rect_points_into(outer, r, radii, n_corner);
    rounded_rect_points_into(inner, inner_rect, inner_r, n_corner);
    strip_ring(outer, inner, c, c);
    bool rounded = radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0;
    if (rounded) {
        float o[4];
        for (int k = 0; k < 4; ++k) o[k] = radii[k] + 0.75f;
        // A third outline, because `outer` is still needed as the fringe's inner edge.
        std::vector<glm::vec2>& fringe = outlines().c;
        rounded_rect_points_into(fringe, r.grow(0.75f), o, n_corner);
        strip_ring(fringe, outer, clear_of(c), c);
    }
}

void Canvas::draw_shadow(const Rect2& r, const float radii[4], float size, Color c) {
    if (size <= 0 || c.a <= 0) return;
    float o[4];
    // The outer radii grow by the same distance as the rectangle, so the fade is equally wide
    // around the corners and along the sides.
    for (int k = 0; k < 4; ++k) o[k] = radii[k] + size;
    int n_corner = corner_points_for(o);
    // The body first: it fills the kept outlines too.
    draw_rounded_rect(r, radii, c);
    std::vector<glm::vec2>& inner = outlines().a;
    std::vector<glm::vec2>& outer = outlines().b;
    rounded_rect_points_into(inner, r, radii, n_corner);
    rounded_rect_points_into(outer, r.grow(size), o, n_corner);
    strip_ring(outer, inner, clear_of(c), c);
}

void Canvas::draw_texture_rect(const TexturePtr& tex, const Rect2& rect, Color m, Rect2 src, bool flip_h, bool flip_v) {
    if (!tex || tex->width() <= 0 || tex->height() <= 0 || !rect.has_area()) return;
    if (!src.has_area()) src = Rect2({0, 0}, tex->size());
    glm::vec2 uv0 = src.position / tex->size(), uv1 = src.end() / tex->size();
    // For an image stored bottom up, v is mirrored: the top quarter, 0 to 0.25, becomes 1 to 0.75.
    // The flips below swap the ends afterwards, so they work the same for both kinds.
    if (tex->flipped_y()) uv0.y = 1 - uv0.y, uv1.y = 1 - uv1.y;
    if (flip_h) std::swap(uv0.x, uv1.x);
    if (flip_v) std::swap(uv0.y, uv1.y);
    TextureSlot slot;
    slot.atlas_page = -1;
    slot.texture = tex.get();
    // The slot holds a bare pointer; passing `tex` as well makes the part keep the image alive.
    uint32_t b = begin(slot, tex);
    vertex(rect.position, m, uv0);
    vertex({rect.end().x, rect.position.y}, m, {uv1.x, uv0.y});
    vertex(rect.end(), m, uv1);
    vertex({rect.position.x, rect.end().y}, m, {uv0.x, uv1.y});
    tri(b, b + 1, b + 2);
    tri(b, b + 2, b + 3);
}

void Canvas::draw_text(const fonts::TextLayout& layout, glm::vec2 pos, const std::vector<Color>& colors, int outline,
                       Color outline_color) {
    draw_text_in(layout, pos, std::span<const Color>(colors), outline, outline_color);
}

void Canvas::draw_text(const fonts::TextLayout& layout, glm::vec2 pos, Color colour, int outline, Color outline_color) {
    // A span over the parameter itself, valid until the call returns; with one entry, every run
    // picks it.
    draw_text_in(layout, pos, std::span<const Color>(&colour, 1), outline, outline_color);
}

void Canvas::draw_text_in(const fonts::TextLayout& layout, glm::vec2 pos, std::span<const Color> colors, int outline,
                          Color outline_color) {
    fonts::FontLibrary& lib = fonts::FontLibrary::instance();
    const float page = float(fonts::FontLibrary::ATLAS_PAGE_SIZE);
    // Glyphs come from the font at the size the text has on screen; their quads are that
    // bitmap's size in screen pixels, so no texel is stretched or squeezed.
    const float k = raster_scale > 0.01f ? raster_scale : 1.0f;
    const bool scaled = std::abs(k - 1.0f) > 1e-3f;
    // A wanted outline never rounds away: 1 at scale 0.25 still gives 1 screen pixel.
    const int screen_outline = outline > 0 ? std::max(1, int(std::lround(float(outline) * k))) : 0;
    auto emit = [&](bool outline_pass) {
        for (const fonts::PlacedGlyph& pg : layout.glyphs) {
            fonts::FontSpec font = layout.fonts[size_t(pg.run)];
            // Size 16 at scale 1.5 asks for a glyph of size 24; dividing its bitmap's measures by
            // k below brings them back to canvas units, so 18 pixels take 12 units.
            if (scaled) font.size = std::max(1, int(std::lround(float(font.size) * k)));
            const fonts::AtlasGlyph& g = lib.glyph(pg.cp, font, outline_pass ? screen_outline : 0);
            if (g.w <= 0 || g.h <= 0) continue;
            // Run numbers past the end of the list wrap round to its start, and an empty list
            // means white.
            Color c = outline_pass ? outline_color : (colors.empty() ? Color(1) : colors[size_t(pg.run) % colors.size()]);
            // A glyph with colours of its own is not tinted; only the alpha applies.
            if (g.color) c = Color(1, 1, 1, c.a);
            if (c.a <= 0) continue;
            glm::vec2 p(pos.x + pg.x + g.left / k, pos.y + pg.baseline - g.top / k);
            // Only at scale 1 is a canvas unit a screen pixel, so rounding here would shift scaled
            // glyphs unevenly.
            if (!scaled) p = glm::round(p);
            const glm::vec2 size(float(g.w) / k, float(g.h) / k);
            TextureSlot slot;
            slot.atlas_page = g.page;
            uint32_t b = begin(slot, nullptr, /*glyphs=*/true);
            glm::vec2 uv0(g.x / page, g.y / page), uv1((g.x + g.w) / page, (g.y + g.h) / page);
            vertex(p, c, uv0);
            vertex({p.x + size.x, p.y}, c, {uv1.x, uv0.y});
            vertex(p + size, c, uv1);
            vertex({p.x, p.y + size.y}, c, {uv0.x, uv1.y});
            tri(b, b + 1, b + 2);
            tri(b, b + 2, b + 3);
        }
    };
    // All outlines go down before any fill, so one glyph's outline cannot cover its neighbour.
    if (outline > 0 && outline_color.a > 0) emit(true);
    emit(false);
}

void Canvas::draw_string(glm::vec2 baseline, std::string_view s, int font_size, Color c, bool bold) {
    fonts::FontSpec f{font_size, bold};
    fonts::TextLayout l = fonts::layout(s, f);
    // draw_text places the top of the layout, so the first line's ascent is taken off: baseline
    // 100 with ascent 12 starts at 88.
    float asc = l.lines.empty() ? 0 : l.lines.front().ascent;
    draw_text(l, {baseline.x, baseline.y - asc}, {c});
}

}  // namespace eng::ui
