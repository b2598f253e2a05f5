/*
 * Keeps the instance transforms on the CPU and derives their bounds and GL buffer on demand. Each
 * edit takes a new version number, and both derived results are redone only when the version they
 * were made from no longer matches.
 */
#include "engine/render/multi_mesh.h"

#include <atomic>

#include <epoxy/gl.h>

#include "engine/render/gl_context.h"

namespace eng {

// Numbers start at 1, so the 0 in uploaded_ and aabb_version_ means not made yet.
uint64_t MultiMesh::next_version() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

MultiMesh::~MultiMesh() {
    // A buffer whose context generation is gone is not deleted, as its name could now belong to
    // something else.
    if (vbo_ && gpu_generation_alive(generation_)) glDeleteBuffers(1, &vbo_);
}

void MultiMesh::set_instance_count(int count) {
    transforms_.resize(size_t(std::max(count, 0)), glm::mat4(1.0f));
    version_ = next_version();
}

void MultiMesh::set_instance_transform(int index, const glm::mat4& xform) {
    if (index < 0 || index >= instance_count()) return;
    transforms_[size_t(index)] = xform;
    version_ = next_version();
}

glm::mat4 MultiMesh::get_instance_transform(int index) const {
    if (index < 0 || index >= instance_count()) return glm::mat4(1.0f);
    return transforms_[size_t(index)];
}

Aabb MultiMesh::aabb() const {
    uint64_t mv = mesh ? mesh->version() : 0;
    if (aabb_version_ == version_ && aabb_mesh_version_ == mv) return aabb_;
    aabb_ = {};
    if (mesh) {
        Aabb local = mesh->aabb();
        bool first = true;
        for (const glm::mat4& m : transforms_) {
            // A hidden instance would still stretch the box to the point it collapsed to.
            if (hidden_instance(m)) continue;
            Aabb b = local.transformed(m);
            aabb_ = first ? b : aabb_.merged(b);
            first = false;
        }
    }
    aabb_version_ = version_;
    aabb_mesh_version_ = mv;
    return aabb_;
}

uint32_t MultiMesh::gpu_buffer() const {
    if (!RenderContext::current()) return 0;
    if (!gpu_generation_alive(generation_)) vbo_ = 0;
    if (!vbo_) {
        glGenBuffers(1, &vbo_);
        generation_ = RenderContext::generation();
        // A new buffer is empty, so the transforms must be uploaded even if they have not changed.
        uploaded_ = 0;
    }
    if (uploaded_ != version_) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(transforms_.size() * sizeof(glm::mat4)), transforms_.data(),
                     GL_DYNAMIC_DRAW);
        uploaded_ = version_;
    }
    return vbo_;
}

}  // namespace eng
