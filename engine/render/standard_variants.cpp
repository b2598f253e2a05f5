#include "engine/render/standard_variants.h"

#include "engine/render/material.h"
#include "engine/render/render_shaders.h"

namespace eng {

namespace sp = standard_parts;

uint32_t standard_parts_for(const StandardMaterial& m, bool textured, bool blended, bool shadows, bool fog,
                            bool skinned) {
    uint32_t parts = 0;
    if (textured) parts |= sp::TEXTURE;
    if (blended || m.alpha_scissor > 0.0f) parts |= sp::DISCARD;
    if (!m.unshaded) {
        parts |= sp::LIGHTING;
        if (m.flat_shading) parts |= sp::FLAT;
        if (shadows && m.receive_shadows) parts |= sp::SHADOW;
    }
    if (fog) parts |= sp::FOG;
    if (skinned) parts |= sp::SKINNED;
    return parts;
}

std::string standard_parts_defines(uint32_t parts) {
    auto flag = [&](const char* name, uint32_t bit) {
        return std::string("#define ") + name + ((parts & bit) ? " 1\n" : " 0\n");
    };
    std::string d = flag("USE_TEXTURE", sp::TEXTURE) + flag("USE_DISCARD", sp::DISCARD) +
                    flag("USE_LIGHTING", sp::LIGHTING) + flag("USE_FLAT", sp::FLAT) +
                    flag("USE_SHADOW", sp::SHADOW) + flag("USE_FOG", sp::FOG);
    if (parts & sp::SKINNED) d += "#define SKINNED\n";
    return d;
}

ShaderSource standard_parts_source(uint32_t parts, const std::string& common_defines) {
    return {"standard (parts " + std::to_string(parts) + ")", shaders::MESH_VERTEX,
            std::string(shaders::FRAGMENT_COMMON) + shaders::STANDARD_FRAGMENT,
            common_defines + standard_parts_defines(parts)};
}

StandardVariants::StandardVariants() = default;
StandardVariants::~StandardVariants() = default;

GlProgram* StandardVariants::get(uint32_t parts, const std::string& common_defines) {
    if (parts >= sp::COUNT || failed_[parts]) return nullptr;
    std::unique_ptr<GlProgram>& slot = programs_[parts];
    if (slot) return slot.get();
    auto program = std::make_unique<GlProgram>();
    std::string error;
    if (!program->compile(standard_parts_source(parts, common_defines), &error)) {
        failed_[parts] = true;
        return nullptr;
    }
    slot = std::move(program);
    return slot.get();
}

}  // namespace eng
