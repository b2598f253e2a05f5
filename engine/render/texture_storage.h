#pragma once
// Room for a texture's levels in one piece. Given level by level, a driver that keeps
// textures in system memory (llvmpipe) first guesses a whole chain down to 1 × 1 for
// level 0 and later copies the levels into a chain of the length asked for, holding both
// for a while; immutable storage is made once, at its final size.

namespace eng {

/// Allocates `levels` RGBA8 levels of w × h (halving) for the texture bound to
/// GL_TEXTURE_2D, contents undefined; GL_TEXTURE_MAX_LEVEL is levels - 1 afterwards.
void allocate_rgba8_levels(int w, int h, int levels);
/// The same with two bytes a texel (RG8: grey and alpha) for pictures that have no hue.
void allocate_rg8_levels(int w, int h, int levels);

/// Whether the current GL takes 16-bit RGB565 textures and draws into them: core in OpenGL ES
/// and OpenGL 4.1, and older desktop contexts with GL_ARB_ES2_compatibility.
bool has_rgb565();

}  // namespace eng
