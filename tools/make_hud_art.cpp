// Draws the HUD's own pictures and writes them where the game reads them:
//   asserts/UI/bag.png, skill.png, parchment-checklist-001@512.png, egg.png,
//   tiny-bookshelf-001.png, builder-hut-001.png   the launcher's six icons (128 × 128, drawn
//                                                  on the CPU with 4 × 4 supersampling)
//   asserts/UI/operation_guide.png                 the controls guide (four panels with Chinese
//                                                  text, laid out at 1600 × 900, drawn by the UI
//                                                  renderer on the offscreen driver and averaged
//                                                  down to 1248 × 702, the size it shows at in a
//                                                  1280 × 720 window)
//
// Usage: make_hud_art [--out DIR]   (default: the game's data root)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/ui_renderer.h"

namespace fs = std::filesystem;

namespace {

// ---- a small straight-alpha rasteriser for the icons ------------------------------------

constexpr int ICON = 128;
// Every pixel is tested at 4 × 4 = 16 points, so coverage moves in steps of 1/16.
constexpr int SS = 4;

// Straight alpha: r, g and b are not multiplied by a. Channels run from 0 to 1 and are clamped
// only when written out.
struct Rgba {
    float r, g, b, a;
};

// A canvas painted in call order, each shape blended over the earlier ones. outline() works from
// the alpha present when it is called, so it belongs last; a shape added after it would get no
// rim.
class Icon {
public:
    Icon() : px_(size_t(ICON) * ICON, Rgba{0, 0, 0, 0}) {}
    /// Fills every pixel whose supersampled points pass `inside` (coordinates 0..128).
    void fill(const std::function<bool(glm::vec2)>& inside, Rgba c) {
        for (int y = 0; y < ICON; ++y)
            for (int x = 0; x < ICON; ++x) {
                // The points sit at 0.125, 0.375, 0.625 and 0.875 within the pixel on each axis,
                // evenly about its centre.
                int hits = 0;
                for (int sy = 0; sy < SS; ++sy)
                    for (int sx = 0; sx < SS; ++sx)
                        if (inside({x + (sx + 0.5f) / SS, y + (sy + 0.5f) / SS})) ++hits;
                // Coverage scales the colour's alpha, which smooths edges: 8 hits of 16 blend at
                // half strength. Two shapes that merely share an edge through a pixel give 0.5 +
                // 0.5 × 0.5 = 0.75 alpha there, not 1, so neighbouring parts should overlap.
                if (hits) over(px_[size_t(y) * ICON + size_t(x)], c, float(hits) / (SS * SS));
            }
    }
    void circle(glm::vec2 c, float r, Rgba col) {
        fill([=](glm::vec2 p) { return glm::distance(p, c) <= r; }, col);
    }
    void ellipse(glm::vec2 c, glm::vec2 r, Rgba col) {
        // Dividing by the radii turns the ellipse into a unit circle; both radii must be non-zero.
        fill([=](glm::vec2 p) { return glm::length((p - c) / r) <= 1.0f; }, col);
    }
    void rect(glm::vec2 a, glm::vec2 b, Rgba col, float round = 0) {
        // A point is inside when it lies within `round` of the rectangle inset by `round`, which
        // cuts the corners to arcs. For {44, 46} to {84, 54} with round 3, the point (44.5, 46.5)
        // is about 3.5 from the inset corner (47, 49) and is left out. `round` may be at most half
        // the shorter side, or lo passes hi.
        fill([=](glm::vec2 p) {
            const glm::vec2 lo = a + round, hi = b - round;
            const glm::vec2 q = glm::clamp(p, lo, hi);
            return p.x >= a.x && p.y >= a.y && p.x <= b.x && p.y <= b.y && glm::distance(p, q) <= round;
        }, col);
    }
    void polygon(const std::vector<glm::vec2>& pts, Rgba col) {
        // Even-odd test: a ray towards larger x flips `in` at each edge it crosses. In the bag's
        // neck, (64, 40) crosses the right edge at x ≈ 79.6 but not the left one at 48.4, so one
        // flip puts it inside. Capturing by reference is fine because fill() finishes before pts
        // can go away.
        fill([&](glm::vec2 p) {
            bool in = false;
            // j trails i and starts at the last point, which closes the shape without repeating a
            // vertex. The y comparison also skips horizontal edges, so the division below never
            // has a zero divisor.
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
                if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
                    p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                    in = !in;
            return in;
        }, col);
    }
    void line(glm::vec2 a, glm::vec2 b, float w, Rgba col) {
        fill([=](glm::vec2 p) {
            const glm::vec2 ab = b - a;
            // t is the nearest place on the segment; clamping it gives round ends reaching w / 2
            // past a and b. The two points must differ, since their squared distance is the
            // divisor.
            const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            return glm::distance(p, a + t * ab) <= w / 2;
        }, col);
    }
    /// A dark outline around everything drawn so far, so the icon reads on any ground.
    void outline(Rgba col, int radius = 3) {
        // The rim goes to a second buffer: written into px_, it would be picked up by later pixels
        // and keep spreading.
        std::vector<Rgba> out(px_.size(), Rgba{0, 0, 0, 0});
        for (int y = 0; y < ICON; ++y)
            for (int x = 0; x < ICON; ++x) {
                float a = 0;
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        // The neighbourhood is a disc, so corners stay round: at radius 3 the
                        // offset (2, 2) counts (8 ≤ 9) and (3, 1) does not (10 > 9). Neighbours
                        // off the canvas are skipped.
                        if (xx < 0 || yy < 0 || xx >= ICON || yy >= ICON || dx * dx + dy * dy > radius * radius) continue;
                        // Taking the strongest alpha nearby carries the soft edge of the shape
                        // over to the outer edge of the rim.
                        a = std::max(a, px_[size_t(yy) * ICON + size_t(xx)].a);
                    }
                out[size_t(y) * ICON + size_t(x)] = Rgba{col.r, col.g, col.b, col.a * a};
            }
        // The old picture goes back on top of the rim. Opaque pixels come out unchanged, while
        // half-covered edge pixels get ink behind them instead of a pale fringe.
        for (size_t i = 0; i < px_.size(); ++i) {
            Rgba base = out[i];
            over(base, px_[i], 1.0f);
            px_[i] = base;
        }
    }
    bool write(const fs::path& file) const {
        std::vector<uint8_t> bytes;
        bytes.reserve(px_.size() * 4);
        // Clamping comes before the narrowing to a byte, which would otherwise wrap; 0.5 becomes
        // 128. PNG stores straight alpha too, so the colours go out as they are.
        for (const Rgba& p : px_)
            for (float v : {p.r, p.g, p.b, p.a}) bytes.push_back(uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
        fs::create_directories(file.parent_path());
        return eng::write_png(file.string(), bytes, {ICON, ICON});
    }

private:
    // Source-over for straight alpha: colours are weighted by alpha, summed, then divided by the
    // resulting alpha. A half-covered pixel on an empty canvas therefore keeps the full source
    // colour at alpha 0.5 instead of darkening towards black.
    static void over(Rgba& dst, Rgba src, float coverage) {
        const float a = src.a * coverage;
        const float out_a = a + dst.a * (1 - a);
        // Nothing on either side: leave dst alone and avoid dividing by zero.
        if (out_a <= 0) return;
        dst.r = (src.r * a + dst.r * dst.a * (1 - a)) / out_a;
        dst.g = (src.g * a + dst.g * dst.a * (1 - a)) / out_a;
        dst.b = (src.b * a + dst.b * dst.a * (1 - a)) / out_a;
        // Set last, because the three lines above still need the old alpha.
        dst.a = out_a;
    }
    std::vector<Rgba> px_;
};

constexpr Rgba INK{0.08f, 0.07f, 0.1f, 0.9f};

Icon bag() {
    Icon i;
    i.ellipse({64, 80}, {40, 36}, {0.62f, 0.4f, 0.2f, 1});
    i.polygon({{44, 52}, {84, 52}, {76, 30}, {52, 30}}, {0.62f, 0.4f, 0.2f, 1});
    i.ellipse({56, 70}, {14, 12}, {0.78f, 0.55f, 0.3f, 1});
    // The band spans y 46 to 54 and hides the join between the round body, whose top is at 44, and
    // the neck, which ends at 52.
    i.rect({44, 46}, {84, 54}, {0.9f, 0.75f, 0.35f, 1}, 3);
    i.polygon({{50, 30}, {58, 18}, {64, 28}, {70, 18}, {78, 30}}, {0.7f, 0.46f, 0.24f, 1});
    i.outline(INK);
    return i;
}

Icon skill() {
    Icon i;
    // Radii 46 and 38 leave a darker ring 8 wide around the inner disc.
    i.circle({64, 64}, 46, {0.2f, 0.35f, 0.75f, 1});
    i.circle({64, 64}, 38, {0.35f, 0.55f, 0.95f, 1});
    i.polygon({{72, 22}, {42, 70}, {62, 70}, {54, 106}, {88, 54}, {68, 54}}, {1.0f, 0.9f, 0.35f, 1});
    i.outline(INK);
    return i;
}

Icon checklist() {
    Icon i;
    i.rect({30, 18}, {98, 112}, {0.93f, 0.86f, 0.66f, 1}, 6);
    i.rect({24, 12}, {104, 24}, {0.8f, 0.68f, 0.45f, 1}, 6);
    i.rect({24, 106}, {104, 118}, {0.8f, 0.68f, 0.45f, 1}, 6);
    for (int row = 0; row < 3; ++row) {
        // Rows fall at y = 42, 66 and 90. The two strokes of each tick share the point (46, y +
        // 6), where their round ends merge.
        const float y = 42 + row * 24.0f;
        i.line({40, y}, {46, y + 6}, 5, {0.2f, 0.62f, 0.3f, 1});
        i.line({46, y + 6}, {56, y - 6}, 5, {0.2f, 0.62f, 0.3f, 1});
        i.line({62, y}, {88, y}, 4, {0.45f, 0.35f, 0.25f, 1});
    }
    i.outline(INK);
    return i;
}

Icon egg() {
    Icon i;
    i.fill([](glm::vec2 p) {
        const glm::vec2 d = p - glm::vec2(64, 70);
        // Two half ellipses meet at y = 70: the upper is 50 high and the lower 40, so the shape
        // runs from y = 20 to 110 with its narrower end up.
        const float rx = d.y < 0 ? 34.0f : 38.0f, ry = d.y < 0 ? 50.0f : 40.0f;
        return (d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry) <= 1.0f;
    }, {0.97f, 0.93f, 0.82f, 1});
    // Each vec3 packs a spot's centre x, centre y and radius.
    for (glm::vec3 s : {glm::vec3(52, 56, 6), glm::vec3(76, 72, 8), glm::vec3(58, 90, 5), glm::vec3(78, 46, 4)})
        i.circle({s.x, s.y}, s.z, {0.45f, 0.7f, 0.4f, 1});
    i.ellipse({52, 48}, {6, 10}, {1, 1, 1, 0.7f});
    i.outline(INK);
    return i;
}

Icon bookshelf() {
    Icon i;
    i.rect({18, 16}, {110, 114}, {0.45f, 0.28f, 0.15f, 1}, 4);
    i.rect({24, 22}, {104, 62}, {0.25f, 0.16f, 0.09f, 1});
    i.rect({24, 68}, {104, 108}, {0.25f, 0.16f, 0.09f, 1});
    const Rgba colours[] = {{0.8f, 0.25f, 0.25f, 1}, {0.3f, 0.55f, 0.85f, 1}, {0.35f, 0.7f, 0.35f, 1},
                            {0.9f, 0.75f, 0.3f, 1}, {0.6f, 0.4f, 0.8f, 1}};
    for (int k = 0; k < 5; ++k) {
        // Books are 12 wide at a pitch of 15, so the fifth ends at x = 100, inside the shelf's
        // 104. Heights alternate, in opposite phase on the two shelves, and the colour shift of 2
        // keeps the books above each other different.
        i.rect({28.0f + k * 15, 28.0f + (k % 2) * 4}, {40.0f + k * 15, 62}, colours[k], 1);
        i.rect({28.0f + k * 15, 76.0f + ((k + 1) % 2) * 5}, {40.0f + k * 15, 108}, colours[(k + 2) % 5], 1);
    }
    i.outline(INK);
    return i;
}

Icon builder_hut() {
    Icon i;
    i.rect({28, 60}, {100, 112}, {0.75f, 0.55f, 0.35f, 1}, 2);
    // Drawn after the wall, whose top at y = 60 it covers down to 64.
    i.polygon({{18, 64}, {64, 20}, {110, 64}}, {0.75f, 0.25f, 0.2f, 1});
    i.rect({54, 80}, {74, 112}, {0.4f, 0.25f, 0.12f, 1}, 2);
    i.rect({82, 72}, {96, 86}, {0.6f, 0.85f, 1.0f, 1}, 1);
    i.line({86, 112}, {112, 86}, 6, {0.55f, 0.38f, 0.2f, 1});
    i.rect({100, 70}, {122, 84}, {0.6f, 0.62f, 0.66f, 1}, 2);
    i.outline(INK);
    return i;
}

// ---- the controls guide ---------------------------------------------------------------------

constexpr glm::ivec2 GUIDE{1600, 900};
/// The picture written: a 1280 × 720 window shows it 1237 × 696 (inside the guide's margins),
/// so larger would only be GPU memory while it is open; larger windows stretch it smoothly.
constexpr glm::ivec2 GUIDE_PICTURE{1248, 702};

eng::ui::Label* text(eng::ui::Control& parent, const std::string& s, int size, eng::ui::Color c, glm::vec2 at,
                     float width) {
    auto* l = parent.make_child<eng::ui::Label>("", s);
    l->set_font_size(size);
    l->set_font_color(c);
    l->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    l->set_position(at);
    l->set_size({width, 10});
    return l;
}

// One card of the guide. Its place in the list gives both its number and its grid cell.
struct Panel {
    const char* title;
    std::vector<std::string> lines;
    std::function<void(eng::ui::Canvas&, glm::vec2)> picture;  ///< drawn around a centre
};

// Only sets up the controls; the pictures are drawn later, when write_guide renders the tree. That
// is why the picture lambdas capture their colours by value: these locals are gone by then.
void build_guide(eng::ui::Control& root) {
    using eng::ui::Color;
    const Color bg{0.1f, 0.13f, 0.19f, 1}, card{0.16f, 0.2f, 0.28f, 1}, gold{1.0f, 0.85f, 0.4f, 1},
        white{0.95f, 0.96f, 1.0f, 1}, soft{0.85f, 0.85f, 0.85f, 0.45f};
    auto* back = root.make_child<eng::ui::ColorRect>("Back", bg);
    back->set_full_rect();
    text(root, "操作说明", 44, gold, {0, 22}, float(GUIDE.x))->set_horizontal_alignment(eng::ui::HAlign::Center);

    const std::vector<Panel> panels = {
        {"移动",
         {"在屏幕左下方按住并拖动：出现虚拟摇杆，向哪边推就向哪边走。", "键盘：方向键移动，空格键射击。"},
         [=](eng::ui::Canvas& c, glm::vec2 o) {
             c.draw_circle(o, 90, soft, false, 4);
             c.draw_circle(o + glm::vec2(50, -30), 36, Color(0.9f, 0.9f, 0.9f, 0.7f));
             c.draw_line(o, o + glm::vec2(50, -30), gold, 4);
         }},
        {"视角",
         {"在屏幕右上方按住并拖动：转动相机。", "右上角的「相机距离」滑块：拉近或拉远镜头。"},
         [=](eng::ui::Canvas& c, glm::vec2 o) {
             // The arc ends at about (70, -38) from the centre, where the triangle sits as its
             // arrowhead.
             c.draw_arc(o, 80, -2.6f, -0.5f, 32, gold, 6);
             c.draw_triangle(o + glm::vec2(70, -52), o + glm::vec2(92, -28), o + glm::vec2(60, -24), gold);
             c.draw_rect(eng::ui::Rect2(o.x - 90, o.y + 50, 180, 10), soft);
             c.draw_circle(o + glm::vec2(-10, 55), 14, white);
         }},
        {"攻击与快捷栏",
         {"点右下角「攻击」进行普通攻击。", "把背包里的药水或技能拖到周围的小圆格上；", "点圆格或按数字键 1～9 使用，暗色扇形表示冷却中。"},
         [=](eng::ui::Canvas& c, glm::vec2 centre) {
             // Shifted right to balance the small circles on the left: the drawing spans -83 to
             // 125 about the centre, within the 260 wide picture area.
             const glm::vec2 o = centre + glm::vec2(55, 0);
             c.draw_circle(o, 70, soft);
             c.draw_circle(o, 70, white, false, 3);
             for (int k = 0; k < 5; ++k) {
                 // Five places 0.6 radians apart, centred on straight left. Neighbouring centres
                 // are about 64 apart, just over the 60 of a circle's diameter.
                 const float a = 3.14159f + (k - 2) * 0.6f;
                 const glm::vec2 q = o + 108.0f * glm::vec2(std::cos(a), std::sin(a));
                 c.draw_circle(q, 30, Color(0.55f, 0.7f, 1.0f, 0.5f));
                 c.draw_circle(q, 30, white, false, 2);
             }
             c.draw_fan(o, 70, -1.5708f, 0.6f, Color(0.05f, 0.05f, 0.08f, 0.55f), 32);
         }},
        {"界面",
         {"右侧按钮：背包(I)、技能(S)、任务、宠物、图鉴、建造(B)。", "点左上角头像打开设置；「自动：开/关」切换自动战斗(K)。",
          "地图(M)；屏幕下方的「信息记录」可以展开查看。"},
         [=](eng::ui::Canvas& c, glm::vec2 o) {
             for (int k = 0; k < 3; ++k)
                 for (int r = 0; r < 2; ++r)
                     c.draw_rect(eng::ui::Rect2(o.x - 100 + k * 70, o.y - 70 + r * 80, 56, 56), soft);
             c.draw_rect(eng::ui::Rect2(o.x - 100, o.y - 70, 56, 56), gold, false, 3);
         }},
    };
    const float margin = 40, gap = 30, top = 100;
    // Two columns and two rows: w = (1600 - 80 - 30) / 2 = 745 and h = (900 - 100 - 40 - 30) / 2 =
    // 365.
    const float w = (GUIDE.x - 2 * margin - gap) / 2, h = (GUIDE.y - top - margin - gap) / 2;
    for (size_t k = 0; k < panels.size(); ++k) {
        // k = 3 lands at (815, 495) and ends at (1560, 860), leaving the margin of 40. A fifth
        // panel would start at y = 890, so it needs a new layout.
        const glm::vec2 at(margin + float(k % 2) * (w + gap), top + float(k / 2) * (h + gap));
        auto* box = root.make_child<eng::ui::Panel>("Card");
        box->add_theme_stylebox_override("panel", eng::ui::make_flat_style(card, 16, 3, Color(0.45f, 0.55f, 0.75f, 1)));
        box->set_position(at);
        box->set_size({w, h});
        text(*box, std::to_string(k + 1) + "  " + panels[k].title, 34, gold, {28, 20}, w - 56);
        float y = 80;
        for (const std::string& line : panels[k].lines) {
            // Text takes x 300 to 715 of the card, right of the picture area that ends at 280.
            // Each entry has 80 units of height, which its wrapped lines must fit.
            text(*box, line, 24, white, {300, y}, w - 330);
            y += 80;
        }
        auto* pic = box->make_child<eng::ui::Control>("Picture");
        pic->set_position({20, 70});
        pic->set_size({260, h - 90});
        // Copied, because `panels` dies with this function while draw_fn runs later. The size is
        // read at drawing time, so the picture stays centred.
        const auto draw = panels[k].picture;
        pic->draw_fn = [draw, pic](eng::ui::Canvas& c) { draw(c, pic->get_size() * 0.5f); };
    }
}

/// `from` (RGBA, `size`) averaged down to `to`: every written pixel is the mean of the source
/// area it covers, partly covered pixels in proportion, so thin strokes and text keep their weight.
std::vector<uint8_t> average_down(const std::vector<uint8_t>& from, glm::ivec2 size, glm::ivec2 to) {
    // The source pixels, and how much of each, that one written column (or row) covers.
    struct Share {
        // weights[k] belongs to source pixel first + k, and the weights of one Share add up to 1.
        int first = 0;
        std::vector<float> weights;
    };
    auto shares = [](int src, int dst) {
        std::vector<Share> out(static_cast<size_t>(dst));
        // For 1600 to 1248 the step is about 1.282. Output column 1 covers 1.282 to 2.564, so
        // first = 1 and the weights are 0.56 for pixel 1 and 0.44 for pixel 2.
        const double step = double(src) / double(dst);
        for (int d = 0; d < dst; ++d) {
            const double a = d * step, b = (d + 1) * step;
            Share& s = out[size_t(d)];
            s.first = int(a);
            // The k < src test matters at the last output pixel, where rounding can put b slightly
            // past the source's end.
            for (int k = s.first; k < src && k < b; ++k)
                s.weights.push_back(float((std::min(b, k + 1.0) - std::max(a, double(k))) / step));
        }
        return out;
    };
    const std::vector<Share> cols = shares(size.x, to.x), rows = shares(size.y, to.y);
    // Columns first (one row of the source at a time), then rows.
    std::vector<float> narrow(size_t(to.x) * size_t(size.y) * 4, 0.0f);
    // Sums stay in float between the passes, so rounding happens once. Channels are averaged
    // separately, without weighting colour by alpha, which suits the opaque picture write_guide
    // passes in.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < to.x; ++x) {
            const Share& c = cols[size_t(x)];
            for (size_t k = 0; k < c.weights.size(); ++k)
                for (int ch = 0; ch < 4; ++ch)
                    narrow[(size_t(y) * size_t(to.x) + size_t(x)) * 4 + size_t(ch)] +=
                        c.weights[k] * from[(size_t(y) * size_t(size.x) + size_t(c.first) + k) * 4 + size_t(ch)];
        }
    std::vector<uint8_t> out(size_t(to.x) * size_t(to.y) * 4);
    for (int y = 0; y < to.y; ++y)
        for (int x = 0; x < to.x; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                const Share& r = rows[size_t(y)];
                float v = 0.0f;
                for (size_t k = 0; k < r.weights.size(); ++k)
                    v += r.weights[k] * narrow[((size_t(r.first) + k) * size_t(to.x) + size_t(x)) * 4 + size_t(ch)];
                // Adding 0.5 turns the cast's truncation into rounding: 99.6 becomes 100.
                out[(size_t(y) * size_t(to.x) + size_t(x)) * 4 + size_t(ch)] = uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
    return out;
}

// Needs a current GL context, which main obtains first. The order is fixed: viewport size,
// controls, step and layout, drawing, then reading the pixels back.
bool write_guide(const fs::path& file) {
    eng::SceneTree tree;
    auto* root = tree.root()->make_child<eng::ui::Control>("Guide");
    root->set_full_rect();
    eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(GUIDE));
    build_guide(*root);
    tree.step(0.0);
    eng::ui::GuiService::of(tree).ensure_layout();
    eng::RenderTarget target;
    target.resize(GUIDE);
    // glClear acts on the bound framebuffer, so the target is bound first.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glViewport(0, 0, GUIDE.x, GUIDE.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    eng::ui::UiRenderer ui;
    ui.draw(tree, target.framebuffer(), GUIDE);
    std::vector<uint8_t> px = eng::read_pixels(target.framebuffer(), GUIDE);
    // Index 3 is the first alpha byte; this discards whatever alpha the blending left.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // an opaque picture
    fs::create_directories(file.parent_path());
    return eng::write_png(file.string(), average_down(px, GUIDE, GUIDE_PICTURE), GUIDE_PICTURE);
}

}  // namespace

// Returns 0 when all is written, 1 when a picture failed, and 2 for bad arguments or no GL
// context. The icons come first and need no GL, so they are written even where the guide cannot be
// drawn.
int main(int argc, char** argv) {
    fs::path out = eng::paths::data_root();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A trailing --out without a value falls through to the usage message; if the option is
        // repeated, the last one wins.
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: make_hud_art [--out DIR]\n");
            return 2;
        }
    }
    int failed = 0;
    const std::pair<const char*, Icon (*)()> icons[] = {
        {"asserts/UI/bag.png", bag},
        {"asserts/UI/skill.png", skill},
        {"asserts/UI/parchment-checklist-001@512.png", checklist},
        {"asserts/UI/egg.png", egg},
        {"asserts/UI/tiny-bookshelf-001.png", bookshelf},
        {"asserts/UI/builder-hut-001.png", builder_hut},
    };
    for (const auto& [path, draw] : icons)
        if (!draw().write(out / path)) {
            std::fprintf(stderr, "make-hud-art: cannot write %s\n", (out / path).string().c_str());
            ++failed;
        }

    // Must run before the context is created, since SDL picks its video driver when it starts up.
    // The final 0 keeps a driver already set in the environment.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!eng::shared_test_context()) {
        std::fprintf(stderr, "make-hud-art: no GL context: %s\n", eng::shared_context_error().c_str());
        return 2;
    }
    if (!write_guide(out / "asserts/UI/operation_guide.png")) {
        std::fprintf(stderr, "make-hud-art: cannot write the guide\n");
        ++failed;
    }
    // 7 is the six icons plus the guide; change it along with the `icons` table.
    std::printf("make-hud-art: %d pictures written under %s, %d failed\n", 7 - failed, out.string().c_str(), failed);
    return failed == 0 ? 0 : 1;
}
