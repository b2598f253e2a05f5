#include "engine/render/kept_shadows.h"

#include <epoxy/gl.h>

namespace eng {

namespace {

bool overlap(const glm::ivec4& a, const glm::ivec4& b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

}  // namespace

TileKeeping ShadowKeepPlan::plan(int tile, const glm::mat4& light_view_proj, const glm::ivec4& rect, int atlas,
                                 const std::vector<StillCaster>& still, bool at_once) {
    if (tile < 0 || tile >= MAX_TILES) return TileKeeping::DrawAll;
    Record& last = last_[size_t(tile)];
    if (still.empty()) {
        last.set = false;
        return TileKeeping::DrawAll;
    }
    if (kept_[size_t(tile)].same(light_view_proj, rect, atlas, still)) {
        last.set = false;
        return TileKeeping::CopyKept;
    }
    const bool steady = last.same(light_view_proj, rect, atlas, still) ||
                        (at_once && last.set && last.rect == rect && last.atlas == atlas && last.still == still);
    last.set = true;
    last.light_view_proj = light_view_proj;
    last.rect = rect;
    last.atlas = atlas;
    last.still = still;  // reuses its room
    if (!steady) return TileKeeping::DrawAll;
    // Drawing this tile's copy overwrites whatever another tile kept where they overlap
    // (a view whose cascades changed in number lays its tiles out anew).
    for (Record& other : kept_)
        if (other.set && overlap(other.rect, rect)) other.set = false;
    kept_[size_t(tile)] = last;
    last.set = false;
    return TileKeeping::KeepNow;
}

bool HeldCascade::holds(glm::vec2 lo, glm::vec2 hi, float margin, float near, float far, glm::vec2 fitted,
                        int tile) const {
    if (!set || tile != tile_px) return false;
    // One step of the fit: an eighth of an octave.
    constexpr float STEP = 1.0905077f;
    // Depth held at most this much beyond what is needed either way (metres).
    constexpr float SLACK_Z = 8.0f;
    for (int k = 0; k < 2; ++k) {
        if (extent[k] < fitted[k] * 0.9999f || extent[k] > fitted[k] * STEP * 1.0001f) return false;
        if (lo[k] - margin < centre[k] - extent[k] || hi[k] + margin > centre[k] + extent[k]) return false;
    }
    return near >= near_z && far <= far_z && near - near_z <= SLACK_Z && far_z - far <= SLACK_Z;
}

void ShadowKeepPlan::skip(int tile) {
    if (tile >= 0 && tile < MAX_TILES) last_[size_t(tile)].set = false;
}

void ShadowKeepPlan::forget() {
    for (Record& r : kept_) r.set = false;
    for (Record& r : last_) r.set = false;
}

void KeptShadows::ensure(int size, unsigned depth_format) {
    if (tex_ && size_ == size && format_ == depth_format) return;
    release();
    size_ = size;
    format_ = depth_format;
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    // The shadow atlas's own format: a depth copy between the two is then an exact one.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(depth_format), size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    plan.forget();
}

void clear_depth_tile(const glm::ivec4& rect, bool whole) {
    if (!whole) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.x, rect.y, rect.z, rect.w);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    if (!whole) glDisable(GL_SCISSOR_TEST);
}

void KeptShadows::begin_keeping(const glm::ivec4& rect, bool whole) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(rect.x, rect.y, rect.z, rect.w);
    clear_depth_tile(rect, whole);
}

void KeptShadows::copy_into(unsigned atlas_fbo, const glm::ivec4& rect) {
    // Same format, same place, no scaling: the driver copies the depth as it is.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, atlas_fbo);
    const int x1 = rect.x + rect.z, y1 = rect.y + rect.w;
    glBlitFramebuffer(rect.x, rect.y, x1, y1, rect.x, rect.y, x1, y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, atlas_fbo);
    glViewport(rect.x, rect.y, rect.z, rect.w);
}

void KeptShadows::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (tex_) glDeleteTextures(1, &tex_);
    fbo_ = tex_ = 0;
    size_ = 0;
}

}  // namespace eng
