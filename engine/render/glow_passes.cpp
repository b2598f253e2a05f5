#include "engine/render/glow_passes.h"

#include <epoxy/gl.h>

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

}  // namespace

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
