#pragma once
// The glow's blur in a single pass. Each framebuffer a frame switches to starts a new batch
// of a software renderer's work, and it keeps only a few of them in flight, so the usual
// glow (the colour pass's glow image scaled down by a blit, then blurred across and down in
// two passes) makes the main thread wait on three batches that hold almost no work. This
// pass reads the whole-size glow image straight from the colour pass and writes the small,
// blurred one in one go: twenty-five filtered taps a pixel, each reading a 2×2 block of the
// whole-size image, weighed so that every whole-size pixel counts alike wherever it falls
// (the blit read only the middle of each 4×4 block: a small glowing thing could vanish).

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/render/gl_program.h"

namespace eng {

/// The program's sources (also checked with the renderer's other programs).
ShaderSource one_pass_glow_source();

/// The program, built the first time a frame blurs its glow this way.
class OnePassGlow {
public:
    /// Draws the glow image `source` (a texture with linear filtering), blurred, over the
    /// whole of the bound framebuffer's viewport, `out` pixels. Needs a vertex array bound;
    /// leaves `source` bound on texture unit 0. False when the program could not be built
    /// (nothing drawn).
    bool draw(uint32_t source, glm::ivec2 out);

private:
    GlProgram program_;
    bool built_ = false;
};

}  // namespace eng
