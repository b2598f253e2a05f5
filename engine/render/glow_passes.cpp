#include "engine/render/glow_passes.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

#include "engine/render/render_shaders.h"

namespace eng {

namespace {

// Five taps a direction, at 0, ±1.5 and ±3 texels of the small image (0, ±6 and ±12 of the
// whole-size one when it is four times as large). Each tap falls on the edge between two
// whole-size texels and reads both alike: the middle and outer taps read the middle pair
// of each 4-texel block, the ±1.5 ones its outer pair, and the weights give each pair half,
// so every whole-size texel counts the same wherever it sits in its block (nothing glowing
// flickers as it moves by a pixel). The spread is the two-pass blur's (about six texels).
// The square of these weighs each tap by the product of its two weights; the sum stays one.
constexpr const char* ONE_PASS_GLOW_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_step;
const float OFFSET[5] = float[5](-3.0, -1.5, 0.0, 1.5, 3.0);
const float WEIGHT[5] = float[5](0.07, 0.25, 0.36, 0.25, 0.07);
void main() {
    vec3 c = vec3(0.0);
    for (int y = 0; y < 5; ++y) {
        vec3 row = vec3(0.0);
        for (int x = 0; x < 5; ++x)
            row += texture(u_source, v_uv + vec2(OFFSET[x], OFFSET[y]) * u_step).rgb * WEIGHT[x];
        c += row * WEIGHT[y];
    }
    o_color = vec4(c, 1.0);
}
)";

// The widest reach of either blur, in texels of the small image each way: the one-pass taps
// reach 3 texels out and read a whole-size texel on each side of where they fall; the
// scaled-down copy reads a texel of the whole-size image each way and its two passes
// 3.23 texels out, plus one of the filter's. One more keeps rounding on the safe side.
constexpr float BLUR_REACH_TEXELS = 6.0f;

/// The cells of a grid of `to` cells that read any of the cells [lo, hi) of a grid of
/// `from` cells over the same span, when a cell reads the other grid from `reach` of its
/// own cells before its start to `reach` after its end, and a cell of that grid besides.
glm::ivec2 cells_reached(int lo, int hi, int from, int to, float reach) {
    const float ratio = float(to) / float(from);
    const int first = int(std::floor(float(lo - 1) * ratio - reach)) - 1;
    const int end = int(std::ceil(float(hi + 1) * ratio + reach)) + 1;
    return {first, end};
}

}  // namespace

PixelRect PixelRect::joined(const PixelRect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    return {glm::min(lo, o.lo), glm::max(hi, o.hi)};
}

PixelRect PixelRect::clamped(glm::ivec2 size) const {
    return {glm::clamp(lo, glm::ivec2(0), size), glm::clamp(hi, glm::ivec2(0), size)};
}

PixelRect box_pixels(const Aabb& box, const glm::mat4& view_proj, glm::ivec2 size) {
    const PixelRect whole{{0, 0}, size};
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 at = box.position + box.size * glm::vec3(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
        const glm::vec4 clip = view_proj * glm::vec4(at, 1.0f);
        // A corner at or behind the camera projects through it: its side of the view is unbounded.
        if (!(clip.w > 1e-4f)) return whole;
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    // A pixel is covered when its centre is inside: the one a corner falls in and its neighbour.
    if (!std::isfinite(lo.x + lo.y + hi.x + hi.y)) return whole;
    const glm::vec2 pixels(size);
    const glm::vec2 from = glm::clamp((lo * 0.5f + 0.5f) * pixels, glm::vec2(-2.0f), pixels + 2.0f);
    const glm::vec2 to = glm::clamp((hi * 0.5f + 0.5f) * pixels, glm::vec2(-2.0f), pixels + 2.0f);
    const PixelRect r{glm::ivec2(glm::floor(from)) - 1, glm::ivec2(glm::ceil(to)) + 1};
    return r.clamped(size);
}

PixelRect blur_reach(const PixelRect& drawn, glm::ivec2 whole, glm::ivec2 small) {
    if (drawn.empty() || whole.x <= 0 || whole.y <= 0) return {};
    const glm::ivec2 x = cells_reached(drawn.lo.x, drawn.hi.x, whole.x, small.x, BLUR_REACH_TEXELS);
    const glm::ivec2 y = cells_reached(drawn.lo.y, drawn.hi.y, whole.y, small.y, BLUR_REACH_TEXELS);
    return PixelRect{{x[0], y[0]}, {x[1], y[1]}}.clamped(small);
}

PixelRect composite_reach(const PixelRect& texels, glm::ivec2 small, glm::ivec2 target) {
    if (texels.empty() || small.x <= 0 || small.y <= 0) return {};
    // The composite's linear filter reads the texel a pixel falls in and one beside it.
    const glm::ivec2 x = cells_reached(texels.lo.x, texels.hi.x, small.x, target.x, float(target.x) / float(small.x));
    const glm::ivec2 y = cells_reached(texels.lo.y, texels.hi.y, small.y, target.y, float(target.y) / float(small.y));
    return PixelRect{{x[0], y[0]}, {x[1], y[1]}}.clamped(target);
}

ShaderSource one_pass_glow_source() {
    return {"glow blur (one pass)", shaders::FULLSCREEN_VERTEX, ONE_PASS_GLOW_FRAGMENT, ""};
}

bool OnePassGlow::draw(uint32_t source, glm::ivec2 out) {
    if (!built_) {
        built_ = true;
        std::string error;
        program_.compile(one_pass_glow_source(), &error);  // a failure leaves the glow out
    }
    if (!program_.valid() || out.x <= 0 || out.y <= 0) return false;
    program_.use();
    program_.set("u_source", 0);
    // One texel of the small image, in the source's coordinates (both span the whole view).
    program_.set("u_step", glm::vec2(1.0f / float(out.x), 1.0f / float(out.y)));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    return true;
}

}  // namespace eng
