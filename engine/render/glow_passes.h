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

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/render/aabb.h"
#include "engine/render/gl_program.h"

namespace eng {

/// Pixels of an image, from `lo` up to (not including) `hi`, counted from its lower left
/// corner as GL counts them.
struct PixelRect {
    glm::ivec2 lo{0}, hi{0};
    bool empty() const { return hi.x <= lo.x || hi.y <= lo.y; }
    /// Whether it holds every pixel of an image `size` pixels.
    bool covers(glm::ivec2 size) const { return lo.x <= 0 && lo.y <= 0 && hi.x >= size.x && hi.y >= size.y; }
    /// The smallest rectangle holding both (an empty one adds nothing).
    PixelRect joined(const PixelRect& o) const;
    /// The part inside an image `size` pixels.
    PixelRect clamped(glm::ivec2 size) const;
};

// Most frames glow in a few small places (a fire, a spell), but the glow's blur and the
// composite that adds it would read the glow image over the whole view. Outside the reach
// of what glows the blurred glow is exactly zero, so the blur is drawn only where that
// reach falls and the rest of the view is composited without reading the glow at all: the
// picture is the same to the bit, and a software renderer saves most of the work.

/// The pixels of an image `size` pixels that a thing inside `box` (world space) can cover,
/// seen through `view_proj`: the whole image when the box reaches behind the camera.
PixelRect box_pixels(const Aabb& box, const glm::mat4& view_proj, glm::ivec2 size);
/// The texels of the small blurred glow image (`small` texels, spanning the view as the
/// whole-size glow image of `whole` pixels does) whose blur reads any pixel of `drawn`
/// (either blur: one pass or scaled down and blurred twice).
PixelRect blur_reach(const PixelRect& drawn, glm::ivec2 whole, glm::ivec2 small);
/// The pixels of a `target` the composite scales the small glow image onto whose colour
/// reads any texel of `texels` of it.
PixelRect composite_reach(const PixelRect& texels, glm::ivec2 small, glm::ivec2 target);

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
