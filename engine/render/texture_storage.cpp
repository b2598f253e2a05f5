/*
 * Reserves a bound texture's mip levels without filling them, through immutable storage where the
 * context has it and level by level otherwise.
 */
#include "engine/render/texture_storage.h"

#include <algorithm>

#include <epoxy/gl.h>

namespace eng {

namespace {

bool immutable_storage() {
    // Core in OpenGL ES 3.0 and OpenGL 4.2; older desktop contexts may have the extension.
    static const bool has = !epoxy_is_desktop_gl() || epoxy_gl_version() >= 42 ||
                            epoxy_has_gl_extension("GL_ARB_texture_storage");
    return has;
}

// Immutable storage cannot be allocated twice for one texture, so a new size needs a new texture
// name.
void allocate_levels(GLenum internal_format, GLenum format, int w, int h, int levels) {
    levels = std::max(levels, 1);
    if (immutable_storage()) {
        glTexStorage2D(GL_TEXTURE_2D, levels, internal_format, w, h);
    } else {
        // Halving stops at 1 on each side: 8 × 2 with 4 levels gives 8 × 2, 4 × 1, 2 × 1 and 1 ×
        // 1.
        for (int level = 0; level < levels; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, GLint(internal_format), std::max(w >> level, 1), std::max(h >> level, 1),
                         0, format, GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
}

}  // namespace

void allocate_rgba8_levels(int w, int h, int levels) { allocate_levels(GL_RGBA8, GL_RGBA, w, h, levels); }

void allocate_rg8_levels(int w, int h, int levels) { allocate_levels(GL_RG8, GL_RG, w, h, levels); }

bool has_rgb565() {
    return !epoxy_is_desktop_gl() || epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility");
}

}  // namespace eng
