#include "engine/render/surface_upload.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

#include "engine/render/gl_context.h"
#include "engine/render/mesh.h"
#include "engine/render/render_shaders.h"

namespace eng {

namespace {

enum Attribute { POSITION, NORMAL, UV, COLOUR, BONES, WEIGHTS, ATTRIBUTES };
constexpr int SIZES[ATTRIBUTES] = {3, 3, 2, 4, 4, 4};

/// What a vertex reads for an array its buffer does not hold. These generic values are the
/// context's, not a vertex array's, and no other draw sets them, so once per context does.
void hold_missing_attributes() {
    static uint64_t done_for = 0;
    if (done_for == RenderContext::generation()) return;
    done_for = RenderContext::generation();
    glVertexAttrib4f(NORMAL, 0.0f, 1.0f, 0.0f, 1.0f);
    glVertexAttrib4f(UV, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(COLOUR, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(BONES, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(WEIGHTS, 0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

int vertex_stride(bool normals, bool uvs, bool colours, bool bones) {
    const bool has[ATTRIBUTES] = {true, normals, uvs, colours, bones, bones};
    int floats = 0;
    for (int k = 0; k < ATTRIBUTES; ++k)
        if (has[k]) floats += SIZES[k];
    return floats * int(sizeof(float));
}

void upload_surface(const Mesh& mesh, int surface) {
    GpuSurface& gpu = mesh.gpu_surface(surface);
    if (gpu_generation_alive(gpu.generation) && gpu.version == mesh.version()) return;
    gpu.release();
    hold_missing_attributes();
    const SurfaceArrays& a = mesh.surface_arrays(surface);
    const size_t n = a.positions.size();
    // An optional array shorter than the positions is filled in as before: the missing
    // vertices read the constant the attribute holds when the array is left out.
    const bool has[ATTRIBUTES] = {true, !a.normals.empty(), !a.uvs.empty(), !a.colors.empty(),
                                  !a.bones.empty() && !a.weights.empty(), !a.bones.empty() && !a.weights.empty()};
    const int stride = vertex_stride(has[NORMAL], has[UV], has[COLOUR], has[BONES]) / int(sizeof(float));
    // Kept from upload to upload: merged cells bake and upload again as the view changes.
    thread_local std::vector<float> data;
    thread_local std::vector<uint32_t> indices;
    data.assign(n * size_t(stride), 0.0f);
    for (size_t i = 0; i < n; ++i) {
        float* v = &data[i * size_t(stride)];
        *v++ = a.positions[i].x, *v++ = a.positions[i].y, *v++ = a.positions[i].z;
        if (has[NORMAL]) {
            const glm::vec3 nn = i < a.normals.size() ? a.normals[i] : glm::vec3(0, 1, 0);
            *v++ = nn.x, *v++ = nn.y, *v++ = nn.z;
        }
        if (has[UV]) {
            if (i < a.uvs.size()) v[0] = a.uvs[i].x, v[1] = a.uvs[i].y;
            v += 2;
        }
        if (has[COLOUR]) {
            const glm::vec4 c = i < a.colors.size() ? a.colors[i] : glm::vec4(1.0f);
            *v++ = c.r, *v++ = c.g, *v++ = c.b, *v++ = c.a;
        }
        if (has[BONES]) {
            if (i < a.bones.size() && i < a.weights.size()) {
                for (int k = 0; k < 4; ++k) {
                    const int b = a.bones[i][k];
                    const bool usable = b >= 0 && b < shaders::MAX_BONES;
                    v[k] = usable ? float(b) : 0.0f;
                    v[4 + k] = usable ? a.weights[i][k] : 0.0f;
                }
            }
        }
    }
    indices.assign(a.indices.begin(), a.indices.end());
    if (indices.empty())
        for (uint32_t i = 0; i < n; ++i) indices.push_back(i);
    indices.erase(std::remove_if(indices.begin(), indices.end(), [&](uint32_t i) { return i >= n; }),
                  indices.end());
    indices.resize(indices.size() / 3 * 3);

    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    int offset = 0;
    for (int k = 0; k < ATTRIBUTES; ++k) {
        if (!has[k]) continue;  // a new vertex array has it off: the constant above is read
        glEnableVertexAttribArray(GLuint(k));
        glVertexAttribPointer(GLuint(k), SIZES[k], GL_FLOAT, GL_FALSE, stride * int(sizeof(float)),
                              reinterpret_cast<void*>(size_t(offset) * sizeof(float)));
        offset += SIZES[k];
    }
    glGenBuffers(1, &gpu.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    gpu.index_count = int32_t(indices.size());
    gpu.generation = RenderContext::generation();
    gpu.version = mesh.version();
    mesh.arrays_uploaded(surface);
}

}  // namespace eng
