#pragma once
// Programs of the standard material with only the parts a draw uses. A software renderer
// (Mesa's llvmpipe) runs both sides of every branch of a shader, so the one program that
// serves every material pays for a texture look-up, the shadow filter, flat normals and
// the discards on every pixel of every material. Each draw instead takes the program
// built for what its material and frame use (see STANDARD_FRAGMENT's USE_… switches);
// the colour it gives is the whole program's. Programs are built the first time a
// combination is drawn and kept; one that fails to build leaves its draws on the whole
// program.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/gl_program.h"

namespace eng {

class StandardMaterial;

/// The parts of the standard program a draw needs, as bits.
namespace standard_parts {
constexpr uint32_t TEXTURE = 1u << 0;   ///< an albedo texture
constexpr uint32_t DISCARD = 1u << 1;   ///< blended, or cut by an alpha scissor
constexpr uint32_t LIGHTING = 1u << 2;  ///< not unshaded
constexpr uint32_t FLAT = 1u << 3;      ///< flat shading (lit only)
constexpr uint32_t SHADOW = 1u << 4;    ///< receives a sun shadow drawn this frame (lit only)
constexpr uint32_t FOG = 1u << 5;
constexpr uint32_t SKINNED = 1u << 6;
/// Point lights (lit only): a level in these bits, for a program that takes 0, 1, 2, 4 or
/// all (8) of the lights that reach the draw. A software renderer runs every light the
/// program has room for, lit or not, so the room follows the draw's own count.
constexpr uint32_t OMNI_SHIFT = 7;
constexpr uint32_t OMNI_LEVELS = 7u << OMNI_SHIFT;
/// Less to do, by what the frame has: a single sun (lit only), a single shadow cascade
/// and a shadow filter of one or two look-ups (with SHADOW only).
constexpr uint32_t ONE_SUN = 1u << 10;
constexpr uint32_t ONE_CASCADE = 1u << 11;
constexpr uint32_t ONE_TAP = 1u << 12;
constexpr uint32_t TWO_TAPS = 1u << 13;
constexpr uint32_t COUNT = 1u << 14;
}  // namespace standard_parts

/// What the frame's lights ask of every lit draw; the defaults are the whole program's.
struct FrameShading {
    int suns = 2;             ///< suns the frame lights with (the program takes two)
    int shadow_cascades = 4;  ///< cascades of the sun's shadow drawn this frame
    int shadow_taps = 4;      ///< look-ups of the shadow filter: 4, or 2 or 1 (a tier trading look for speed)
};

/// What a draw of `material` needs: `textured` when its texture is on the GPU, `blended` as
/// it is drawn, `shadows` when the frame has a sun shadow, `fog` when the frame fogs it,
/// `point_lights` of the frame's reach it, and `frame` what the frame's lights ask.
uint32_t standard_parts_for(const StandardMaterial& material, bool textured, bool blended, bool shadows, bool fog,
                            bool skinned, int point_lights = 0, const FrameShading& frame = {});

/// The parts of the program that draws a combination needing `parts`: a few combinations
/// share one program that holds a part some of them do not use, which its uniforms then
/// switch off (the colour stays the one the whole program gives). Every program a software
/// renderer links holds a megabyte or more, and more again for each state it is drawn in.
/// @note Unshaded draws all share one: a texture, discards and fog cost little without
/// lighting. Lit draws share theirs with flat-shaded ones: the face normal is a few steps.
/// Lit draws reached by no point light share the one with room for one light.
uint32_t standard_program_parts(uint32_t parts);

/// How many point lights the program for `parts` takes.
int omni_slots(uint32_t parts);

/// The "#define" lines that build the standard program with only `parts`.
std::string standard_parts_defines(uint32_t parts);
/// The standard program with only `parts`, after the renderer's `common_defines`.
ShaderSource standard_parts_source(uint32_t parts, const std::string& common_defines);

/// The built programs by parts.
class StandardVariants {
public:
    StandardVariants();
    ~StandardVariants();
    StandardVariants(const StandardVariants&) = delete;
    StandardVariants& operator=(const StandardVariants&) = delete;

    /// The program for a draw needing `parts` (the one for standard_program_parts()), built
    /// now if it is the first time; null when it does not build (the caller draws with the
    /// whole program). `common_defines` are the renderer's.
    GlProgram* get(uint32_t parts, const std::string& common_defines);

private:
    /// By the program's parts; a combination that failed to build keeps a null program. A
    /// frame uses a handful of the many combinations, so they are not kept in a table of all.
    std::unordered_map<uint32_t, std::unique_ptr<GlProgram>> programs_;
};

}  // namespace eng
