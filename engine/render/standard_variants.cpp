/*
 * Turns what a draw needs into a bit mask, and that mask into a compiled program. The mask from
 * standard_parts_for is widened by standard_program_parts inside StandardVariants::get, so draws
 * with different needs can land on one cached program. The text of its defines comes from the
 * widened mask, never from the draw's own.
 */
#include "engine/render/standard_variants.h"

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/render_shaders.h"

namespace eng {

namespace sp = standard_parts;

uint32_t standard_parts_for(const StandardMaterial& m, bool textured, bool blended, bool shadows, bool fog,
                            bool skinned, int point_lights, const FrameShading& frame) {
    uint32_t parts = 0;
    if (textured) parts |= sp::TEXTURE;
    if (blended || m.alpha_scissor > 0.0f) parts |= sp::DISCARD;
    if (!m.unshaded) {
        parts |= sp::LIGHTING;
        if (m.flat_shading) parts |= sp::FLAT;
        // Counts 0 to 2 are their own level, 3 and 4 share level 3, and more take level 4. Three
        // lights give level 3, which omni_slots turns into room for 4.
        const uint32_t level = point_lights <= 2 ? uint32_t(std::max(point_lights, 0)) : point_lights <= 4 ? 3u : 4u;
        parts |= level << sp::OMNI_SHIFT;
        if (frame.suns <= 1) parts |= sp::ONE_SUN;
        if (shadows && m.receive_shadows) {
            parts |= sp::SHADOW;
            if (frame.shadow_cascades == 1) parts |= sp::ONE_CASCADE;
            if (frame.shadow_taps == 1) parts |= sp::ONE_TAP;
            else if (frame.shadow_taps == 2) parts |= sp::TWO_TAPS;
        }
    }
    if (fog) parts |= sp::FOG;
    if (skinned) parts |= sp::SKINNED;
    return parts;
}

uint32_t standard_program_parts(uint32_t parts) {
    // With these bits forced on, masks from standard_parts_for differ here only by SKINNED, as the
    // lit-only bits are unset without LIGHTING.
    if (!(parts & sp::LIGHTING)) return parts | sp::TEXTURE | sp::DISCARD | sp::FOG;
    if ((parts & sp::OMNI_LEVELS) == 0) parts |= (1u << sp::OMNI_SHIFT);
    return parts | sp::FLAT;
}

int omni_slots(uint32_t parts) {
    // The level field is three bits wide, so entries 5 to 7 keep any masked index inside the
    // table.
    static constexpr int SLOTS[8] = {0, 1, 2, 4, shaders::MAX_OMNI, shaders::MAX_OMNI, shaders::MAX_OMNI, shaders::MAX_OMNI};
    return SLOTS[(parts & sp::OMNI_LEVELS) >> sp::OMNI_SHIFT];
}

std::string standard_parts_defines(uint32_t parts) {
    auto flag = [&](const char* name, uint32_t bit) {
        return std::string("#define ") + name + ((parts & bit) ? " 1\n" : " 0\n");
    };
    std::string d = flag("USE_TEXTURE", sp::TEXTURE) + flag("USE_DISCARD", sp::DISCARD) +
                    flag("USE_LIGHTING", sp::LIGHTING) + flag("USE_FLAT", sp::FLAT) +
                    flag("USE_SHADOW", sp::SHADOW) + flag("USE_FOG", sp::FOG);
    // Unlike the switches above, which are written as 0 or 1, these lines are left out when their
    // bit is unset.
    if (parts & sp::SKINNED) d += "#define SKINNED\n";
    if (parts & sp::ONE_SUN) d += "#define SUN_SLOTS 1\n";
    if (parts & sp::ONE_CASCADE) d += "#define ONE_CASCADE 1\n";
    if (parts & sp::ONE_TAP) d += "#define SHADOW_TAPS 1\n";
    if (parts & sp::TWO_TAPS) d += "#define SHADOW_TAPS 2\n";
    d += "#define OMNI_SLOTS " + std::to_string(omni_slots(parts)) + "\n";
    return d;
}

ShaderSource standard_parts_source(uint32_t parts, const std::string& common_defines) {
    return {"standard (parts " + std::to_string(parts) + ")", shaders::MESH_VERTEX,
            std::string(shaders::FRAGMENT_COMMON) + shaders::STANDARD_FRAGMENT,
            common_defines + standard_parts_defines(parts)};
}

StandardVariants::StandardVariants() = default;
StandardVariants::~StandardVariants() = default;

// The key holds only the parts, so common_defines must stay the same between calls: a cached
// program ignores later ones.
GlProgram* StandardVariants::get(uint32_t parts, const std::string& common_defines) {
    if (parts >= sp::COUNT) return nullptr;
    parts = standard_program_parts(parts);
    if (auto it = programs_.find(parts); it != programs_.end()) return it->second.get();
    auto program = std::make_unique<GlProgram>();
    std::string error;
    // The null is stored too, so a failed combination is found above and not compiled again on
    // each draw.
    if (!program->compile(standard_parts_source(parts, common_defines), &error)) program.reset();
    return (programs_[parts] = std::move(program)).get();
}

}  // namespace eng
