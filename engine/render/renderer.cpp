#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>

#include <epoxy/gl.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image_write.h>

#include "engine/core/files.h"
#include "engine/render/cascade_receivers.h"
#include "engine/render/draw_lights.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_program.h"
#include "engine/render/glow_passes.h"
#include "engine/render/kept_room.h"
#include "engine/render/kept_shadows.h"
#include "engine/render/label_atlas.h"
#include "engine/render/material_tint.h"
#include "engine/render/outline_radius.h"
#include "engine/render/render_shaders.h"
#include "engine/render/shared_parts.h"
#include "engine/render/standard_variants.h"
#include "engine/render/static_batches.h"
#include "engine/render/view_spheres.h"
#include "engine/render/surface_upload.h"
#include "engine/render/texture_storage.h"

namespace eng {

namespace {

/// The limits every program is built with. Made once: a draw asks for them to find its program.
const std::string& common_defines() {
    static const std::string defines = "#define MAX_BONES " + std::to_string(shaders::MAX_BONES) + "\n#define MAX_OMNI " +
                                       std::to_string(shaders::MAX_OMNI) + "\n#define MAX_CASCADES " +
                                       std::to_string(shaders::MAX_CASCADES) + "\n";
    return defines;
}

/// Points the instance attributes at a multi-mesh's buffer, or at the identity for a single draw.
void bind_instances(const MultiMesh* mm) {
    if (mm) {
        glBindBuffer(GL_ARRAY_BUFFER, mm->gpu_buffer());
        for (int k = 0; k < 4; ++k) {
            GLuint loc = GLuint(6 + k);
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(size_t(k) * sizeof(glm::vec4)));
            glVertexAttribDivisor(loc, 1);
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            GLuint loc = GLuint(6 + k);
            glDisableVertexAttribArray(loc);
            glVertexAttrib4f(loc, k == 0 ? 1.f : 0.f, k == 1 ? 1.f : 0.f, k == 2 ? 1.f : 0.f, k == 3 ? 1.f : 0.f);
        }
    }
}

/// Points the instance attributes at `count` transforms from `first` in a frame's buffer.
void bind_instance_range(GLuint buffer, int first) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (int k = 0; k < 4; ++k) {
        GLuint loc = GLuint(6 + k);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<void*>(size_t(first) * sizeof(glm::mat4) + size_t(k) * sizeof(glm::vec4)));
        glVertexAttribDivisor(loc, 1);
    }
}

constexpr GLuint TINT_LOCATION = TINT_ATTRIBUTE;

/// Points the tint attribute at the colours from `first` in a frame's buffer, or, with no
/// buffer, holds it white.
void bind_tints(GLuint buffer, int first) {
    if (!buffer) {
        glDisableVertexAttribArray(TINT_LOCATION);
        glVertexAttrib4f(TINT_LOCATION, 1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(TINT_LOCATION);
    glVertexAttribPointer(TINT_LOCATION, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4),
                          reinterpret_cast<void*>(size_t(first) * sizeof(glm::vec4)));
    glVertexAttribDivisor(TINT_LOCATION, 1);
}

constexpr GLuint STRETCH_LOCATION = STRETCH_ATTRIBUTE;

/// Points the stretch attribute at the stretches from `first` in a frame's buffer, or, with
/// no buffer, holds it at `single`. Returns whether it must go back to zero after the draw.
bool bind_stretches(GLuint buffer, int first, const glm::vec4& single) {
    if (buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableVertexAttribArray(STRETCH_LOCATION);
        glVertexAttribPointer(STRETCH_LOCATION, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4),
                              reinterpret_cast<void*>(size_t(first) * sizeof(glm::vec4)));
        glVertexAttribDivisor(STRETCH_LOCATION, 1);
        return true;
    }
    if (single == glm::vec4(0.0f)) return false;
    glVertexAttrib4f(STRETCH_LOCATION, single.x, single.y, single.z, single.w);
    return true;
}

/// Puts the stretch attribute back to zero, as every draw without stretches reads it.
void unbind_stretches() {
    glDisableVertexAttribArray(STRETCH_LOCATION);
    glVertexAttrib4f(STRETCH_LOCATION, 0.0f, 0.0f, 0.0f, 0.0f);
}

/// Fills a frame's stream buffer with `data` (a new store each time, so draws already
/// issued keep what they read).
template <class T>
void upload_instances(GLuint& buffer, const std::vector<T>& data) {
    if (!buffer) glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(T)), data.empty() ? nullptr : data.data(),
                 GL_STREAM_DRAW);
}

struct Frustum;
/// Whether a caster's shadow can fall inside the camera's view: its box swept along the
/// sun's direction down to the lowest caster, tested against the view.
struct ShadowReach {
    const Frustum* view = nullptr;
    glm::vec3 dir{0.0f, -1.0f, 0.0f};  ///< the way the light travels, unit length
    float floor_y = 0.0f;
    /// Whether the light runs so nearly level that a shadow would sweep without end.
    bool level() const { return dir.y > -0.05f; }
    /// The box and the room below it where its shadow can fall (when the light is not level).
    Aabb swept(const Aabb& box) const;
    bool reaches_view(const Aabb& box) const;
};

struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) : planes(clip_planes(m)) {}
    bool intersects(const Aabb& box) const {
        for (const glm::vec4& p : planes) {
            glm::vec3 n(p);
            glm::vec3 far = box.position + glm::vec3(n.x > 0 ? box.size.x : 0, n.y > 0 ? box.size.y : 0,
                                                     n.z > 0 ? box.size.z : 0);
            if (glm::dot(n, far) + p.w < 0.0f) return false;
        }
        return true;
    }
};

Aabb ShadowReach::swept(const Aabb& box) const {
    const float length = std::max(0.0f, box.end().y - floor_y) / -dir.y;
    return box.merged({box.position + dir * length, box.size});
}

bool ShadowReach::reaches_view(const Aabb& box) const {
    if (!view) return true;
    // A light that runs nearly level would sweep without end: keep such casters.
    if (level()) return true;
    return view->intersects(swept(box));
}

/// A convex solid of six four-cornered faces (a box, or a slice of the view frustum) by its
/// corners: bit 0 of a corner's index picks its x side, bit 1 its y side, bit 2 its z side.
using Corners = std::array<glm::vec3, 8>;
constexpr int FACES[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};

Corners corners_of(const Aabb& box) {
    Corners c;
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = box.position + box.size * glm::vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    return c;
}

/// The planes of a solid's faces, each facing inwards.
std::array<glm::vec4, 6> inward_planes(const Corners& c) {
    glm::vec3 mid(0.0f);
    for (const glm::vec3& p : c) mid += p * 0.125f;
    std::array<glm::vec4, 6> planes;
    for (int f = 0; f < 6; ++f) {
        const int* q = FACES[f];
        // The diagonals' cross product stays sound on a face narrowed to a triangle.
        const glm::vec3 n = glm::normalize(glm::cross(c[size_t(q[2])] - c[size_t(q[0])], c[size_t(q[3])] - c[size_t(q[1])]));
        glm::vec4 plane(n, -glm::dot(n, c[size_t(q[0])]));
        if (glm::dot(glm::vec3(plane), mid) + plane.w < 0.0f) plane = -plane;
        planes[size_t(f)] = plane;
    }
    return planes;
}

/// A face cut down by planes: four corners and at most one more per cut.
struct FacePolygon {
    std::array<glm::vec3, 16> points;
    int count = 0;
    void add(const glm::vec3& p) {
        if (count < int(points.size())) points[size_t(count++)] = p;
    }
};

/// Keeps the part of the polygon in front of the plane.
void cut(FacePolygon& poly, const glm::vec4& plane) {
    FacePolygon kept;
    for (int i = 0; i < poly.count; ++i) {
        const glm::vec3& a = poly.points[size_t(i)];
        const glm::vec3& b = poly.points[size_t((i + 1) % poly.count)];
        const float da = glm::dot(glm::vec3(plane), a) + plane.w, db = glm::dot(glm::vec3(plane), b) + plane.w;
        if (da >= 0.0f) kept.add(a);
        if ((da >= 0.0f) != (db >= 0.0f)) kept.add(a + (b - a) * (da / (da - db)));
    }
    poly = kept;
}

/// Calls `visit` with every corner of the solid where `a` and `b` overlap (none when they
/// do not): each one's faces cut by the other's planes.
template <class Visit>
void overlap_corners(const Corners& a, const Corners& b, Visit&& visit) {
    const std::array<glm::vec4, 6> planes_a = inward_planes(a), planes_b = inward_planes(b);
    const Corners* solids[2] = {&a, &b};
    const std::array<glm::vec4, 6>* cutters[2] = {&planes_b, &planes_a};
    for (int s = 0; s < 2; ++s)
        for (const auto& face : FACES) {
            FacePolygon poly;
            for (int k : face) poly.add((*solids[s])[size_t(k)]);
            for (const glm::vec4& plane : *cutters[s]) cut(poly, plane);
            for (int i = 0; i < poly.count; ++i) visit(poly.points[size_t(i)]);
        }
}

Aabb item_bounds(const DrawItem& item) {
    Aabb local = item.instances ? item.instances->aabb() : item.mesh->aabb();
    if (item.bones) {
        // A skinned mesh moves away from its bind pose; pad the box rather than skin it on the CPU.
        glm::vec3 pad = glm::max(local.size, glm::vec3(0.5f));
        local = {local.position - pad, local.size + pad * 2.0f};
    }
    return local.transformed(item.world);
}

struct Blend {
    bool blended = false;
    bool additive = false;
    bool depth_test = true;
    bool depth_write = true;
    StandardMaterial::Cull cull = StandardMaterial::Cull::Back;
};

Blend blend_of(const DrawItem& item) {
    Blend b;
    if (auto* sm = dynamic_cast<const StandardMaterial*>(item.material)) {
        b.additive = sm->blend_mode == StandardMaterial::Blend::Add;
        b.blended = sm->is_transparent() || item.alpha < 1.0f || item.modulate.a < 1.0f;
        b.depth_test = !sm->no_depth_test;
        b.depth_write = !sm->no_depth_write && !b.blended;
        b.cull = sm->cull_mode;
    } else if (auto* shm = dynamic_cast<const ShaderMaterial*>(item.material)) {
        const ShaderDefinition* def = shm->definition();
        b.additive = def && def->additive;
        b.blended = shm->is_transparent() || item.alpha < 1.0f;
        b.depth_write = def ? def->depth_write : true;
        b.cull = def && def->cull_back ? StandardMaterial::Cull::Back : StandardMaterial::Cull::Disabled;
    }
    return b;
}

/// An image to draw into and sample, RGBA8 or (`GL_RGB565`) 16 bits a pixel with no alpha.
GLuint make_texture(glm::ivec2 size, GLenum internal_format = GL_RGBA8) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    if (internal_format == GL_RGB565)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

// ---- RenderTarget -------------------------------------------------------------

RenderTarget::~RenderTarget() {
    if (!gpu_generation_alive(generation_)) return;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
}

bool RenderTarget::valid() const { return fbo_ && gpu_generation_alive(generation_); }

bool RenderTarget::resize(glm::ivec2 size) {
    if (!RenderContext::current()) return false;
    size = glm::max(size, glm::ivec2(1));
    if (valid() && size == size_) return true;
    if (valid()) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
    }
    color_ = make_texture(size);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    generation_ = RenderContext::generation();
    size_ = size;
    return true;
}

// ---- Renderer -----------------------------------------------------------------

namespace {

/// The 3D image of one view before it is composited: colour and (once a frame glows) glow,
/// optionally multisampled.
struct ViewBuffers {
    glm::ivec2 size{0};
    int samples = 0;
    GLuint ms_fbo = 0, ms_color = 0, ms_glow = 0, ms_depth = 0;  // multisampled (only when samples > 1)
    GLuint fbo = 0, color = 0, glow = 0, depth = 0;              // resolved, sampled by the composite
    GLuint glow_fbo[2] = {0, 0}, glow_tex[2] = {0, 0};
    glm::ivec2 glow_size{0};

    void release() {
        GLuint fbos[] = {ms_fbo, fbo, glow_fbo[0], glow_fbo[1]};
        GLuint rbs[] = {ms_color, ms_glow, ms_depth, depth};
        GLuint texs[] = {color, glow, glow_tex[0], glow_tex[1]};
        for (GLuint f : fbos)
            if (f) glDeleteFramebuffers(1, &f);
        for (GLuint r : rbs)
            if (r) glDeleteRenderbuffers(1, &r);
        for (GLuint t : texs)
            if (t) glDeleteTextures(1, &t);
        *this = {};
    }
};


GLuint make_renderbuffer(GLenum format, glm::ivec2 size, int samples) {
    GLuint r = 0;
    glGenRenderbuffers(1, &r);
    glBindRenderbuffer(GL_RENDERBUFFER, r);
    if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
    else glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
    return r;
}

/// What every draw of one view shares: where the camera is and how it projects.
struct ViewInfo {
    float aspect = 1.0f;
    glm::mat4 view{1.0f}, proj{1.0f}, view_proj{1.0f};
    glm::vec3 cam_pos{0.0f};
    /// Pixels that one metre covers one metre from the camera (0: orthogonal, no size culling).
    float pixels_per_metre = 0.0f;
    /// What a size on screen is multiplied by before it picks a level of detail: 1 picks
    /// levels whose round outlines stray at most half a pixel; below 1, coarser ones.
    float detail_scale = 1.0f;
    /// The tier lets round outlines stray more than half a pixel. Levels then go by the widest
    /// round outline a thing can trace (outline_radius.h) rather than by its box, which
    /// overstates it (√3 times for a sphere, more for a post), and primitives draw their lean
    /// levels (Mesh::lean_level), which trade a little shading for fewer triangles. At the
    /// half-pixel rule every level is the one it has always been.
    bool coarse_outlines = false;
};

ViewInfo view_info(const CameraView& camera, glm::ivec2 size) {
    ViewInfo v;
    v.aspect = float(size.x) / float(size.y);
    v.view = camera.view();
    v.proj = camera.projection(v.aspect);
    v.view_proj = v.proj * v.view;
    v.cam_pos = camera.position();
    if (!camera.orthogonal) v.pixels_per_metre = 0.5f * float(size.y) / std::tan(glm::radians(camera.fov) * 0.5f);
    return v;
}

/// Below this many pixels of radius on screen a thing is not drawn: it would cover less than a pixel.
constexpr float SMALL_RADIUS_PIXELS = 0.5f;

/// The pixels that `box`, `depth` metres in front of the camera, covers from its centre
/// (a large figure when the camera is inside it or the view is orthogonal).
float radius_in_pixels(const Aabb& box, float depth, const ViewInfo& v) {
    const float radius = 0.5f * glm::length(box.size);
    if (v.pixels_per_metre <= 0.0f || depth <= radius) return 1e6f;
    return radius * v.pixels_per_metre / depth;
}

/// One shown instance of a multi-mesh item, as the camera sees it.
struct InstanceSeen {
    size_t index;      ///< in the multi-mesh
    glm::mat4 world;   ///< the item's transform times the instance's
    Aabb box;          ///< its bounds in world space
    float depth;       ///< of the box's centre in front of the camera
    float radius;      ///< pixels it covers on screen from its centre
};

/// Calls `take(index, world, box)` for each instance of `item`'s multi-mesh that is not
/// hidden and, given a frustum, inside it: the one walk every pass that takes instances one
/// by one makes (the shadow pass with the light's frustum).
template <class Take>
void for_each_instance_box(const DrawItem& item, const Frustum* frustum, Take take) {
    const Aabb local = item.mesh->aabb();
    const std::vector<glm::mat4>& xs = item.instances->transforms();
    for (size_t k = 0; k < xs.size(); ++k) {
        if (hidden_instance(xs[k])) continue;
        const glm::mat4 world = item.world * xs[k];
        const Aabb box = local.transformed(world);
        if (frustum && !frustum->intersects(box)) continue;
        take(k, world, box);
    }
}

/// The same walk, with each instance's depth and size as the camera sees it.
template <class Take>
void for_each_instance(const DrawItem& item, const ViewInfo& v, const Frustum* frustum, Take take) {
    for_each_instance_box(item, frustum, [&](size_t k, const glm::mat4& world, const Aabb& box) {
        const float depth = -(v.view * glm::vec4(box.center(), 1.0f)).z;
        take(InstanceSeen{k, world, box, depth, radius_in_pixels(box, depth, v)});
    });
}

/// The pixels the largest of a particle system's particles covers on screen, from its centre.
float largest_particle_pixels(const DrawItem& item, const ViewInfo& v) {
    float most = 0.0f;
    for_each_instance(item, v, nullptr, [&](const InstanceSeen& one) { most = std::max(most, one.radius); });
    return most;
}

/// The size that picks the colour-pass level of a mesh with bounds `local` drawn with `world`,
/// whose box `box` (`local` in world space) covers `radius` pixels: scaled by the view's rule
/// and, where it goes by outlines, by the widest round outline's share of the box's radius.
float detail_radius(float radius, const Aabb& local, const glm::mat4& world, const Aabb& box, const ViewInfo& v) {
    const float scaled = radius * v.detail_scale;
    if (!v.coarse_outlines) return scaled;
    const float half_diagonal = 0.5f * glm::length(box.size);
    if (!(half_diagonal > 0.0f)) return scaled;
    return scaled * std::min(outline_radius(local, world, box) / half_diagonal, 1.0f);
}

/// The geometry an item's mesh draws with at that size: a coarser copy for a small primitive,
/// and its lean level when `lean` (the view's `coarse_outlines`).
const Mesh& detail_for(const DrawItem& item, float radius, bool lean = false) {
    const Mesh* m = &item.mesh->level_of_detail(radius);
    if (lean) m = &m->lean_level();
    return item.surface < m->surface_count() ? *m : *item.mesh;
}

/// A merged mesh with each member at the detail it would draw with on its own at the size
/// `size_of(member)` gives (pixels or shadow texels), and left out where that is too small
/// to show. `picks` is scratch.
/// `view` given: each member's level goes by the view's rule (`detail_radius`); it picks the
/// level, not what shows.
template <class SizeOf>
const Mesh& merged_detail(const MergedMesh& merged, std::vector<const Mesh*>& picks, SizeOf size_of,
                          const ViewInfo* view = nullptr) {
    picks.clear();
    for (const MergedMesh::Member& m : merged.members()) {
        const float r = size_of(m);
        if (r < SMALL_RADIUS_PIXELS) {
            picks.push_back(nullptr);
            continue;
        }
        const Mesh& level = m.mesh->level_of_detail(view ? detail_radius(r, m.mesh->aabb(), m.world, m.box, *view) : r);
        picks.push_back(view && view->coarse_outlines ? &level.lean_level() : &level);
    }
    return merged.level_for(picks);
}

/// The radius of an entry whose mesh is already chosen (a merged mesh's members were sized one by one).
constexpr float CHOSEN_DETAIL = -1.0f;

/// One thing a colour pass draws: an item, or one instance of an item's multi-mesh, with how
/// it blends and how far it is from the camera.
struct PassEntry {
    const DrawItem* item;
    Blend blend;
    float depth;
    int instance = -1;  ///< the multi-mesh instance this entry is, or -1: the item as it stands
    int order = 0;      ///< where it came in the scene's list, so equal entries keep one order
    float radius = 0.0f;  ///< pixels it covers on screen from its centre
    const Mesh* mesh = nullptr;  ///< what it draws with: the item's mesh or a coarser copy
    /// A blended multi-mesh holder's instances in view: `range_count` transforms from
    /// `range_first` in the frame's instance buffer (-1: it draws every instance).
    int range_first = -1, range_count = 0;
    /// Opaque entries of one mesh whose materials differ only in colour share a draw, each
    /// with its own colour: `tinted` for a standard material, `look` equal for such
    /// materials (else the material's address), `tint` its albedo times the modulate.
    bool tinted = false;
    uint64_t look = 0;
    glm::vec4 tint{1.0f};
    /// Around what it draws (`bounded`; else it may draw anywhere), and the frame's point
    /// lights that reach it.
    Aabb box{};
    bool bounded = false;
    LightMask lights = ALL_LIGHTS;
};

/// Opaque entries that draw in one call: `count` entries from `first` in the opaque list.
struct Batch {
    int first = 0;
    int count = 0;
    int priority = 0;
    float depth = 0.0f;      ///< the nearest entry's
    int offset = -1;         ///< first transform in the frame's instance buffer, or -1: drawn as it stands
    LightMask lights = ALL_LIGHTS;  ///< the point lights that reach any of its entries
    bool underfoot = false;  ///< a floor the camera stands over (drawn last in its priority)
};

/// An instance of a blended multi-mesh holder in view: the detail it draws at, its size in
/// pixels, its distance and its whole transform.
struct HolderInstance {
    const Mesh* mesh;
    float radius, depth;
    glm::mat4 world;
};

const DrawItem& item_of(const DrawItem& item) { return item; }
const DrawItem& item_of(const DrawItem* item) { return *item; }

/// The most entries `items` (DrawItems or pointers to them) can bring into a pass: each item,
/// and each instance of a multi-mesh.
template <class Items>
size_t most_entries(const Items& items) {
    size_t entries = items.size();
    for (const auto& each : items)
        if (const DrawItem& item = item_of(each); item.instances) entries += size_t(item.instances->instance_count());
    return entries;
}

/// The frame's items by pass: opaque entries grouped into batches, blended in drawing order,
/// and every shadow caster. Kept from frame to frame so a frame allocates nothing.
struct SortedItems {
    std::vector<PassEntry> opaque, blended;
    std::vector<Batch> batches;
    std::vector<const DrawItem*> casters;
    std::vector<glm::mat4> instances;  ///< the batches' transforms, uploaded once a frame
    std::vector<glm::vec4> tints;      ///< beside `instances`: each one's colour in a tinted batch
    std::vector<glm::vec4> stretches;  ///< beside `instances`: each one's `stretch_attribute`
    std::vector<const Mesh*> coarsest_after;  ///< scratch of `split_by_detail`
    std::vector<HolderInstance> holder_scratch;  ///< a blended holder's instances in view
    std::vector<const Mesh*> member_picks;       ///< scratch of `merged_detail`
    bool coarse_outlines = false;      ///< the view's, for the picks made after sorting
    int objects = 0;                   ///< items with anything in view
    /// Around everything in view that shows the sun's shadow (`receivers_seen` when any does).
    Aabb receivers;
    bool receivers_seen = false;
    void clear() {
        opaque.clear(), blended.clear(), batches.clear(), casters.clear(), instances.clear(), tints.clear();
        stretches.clear();
        objects = 0;
        receivers_seen = false;
    }
    /// Room in every list for what `items` could bring into view at most (each item, and each
    /// instance of a multi-mesh, an entry) and as much again: what a view shows swings with the
    /// camera and the fight, what its items hold changes only as things come and go.
    void make_room(const std::vector<DrawItem>& items) {
        const size_t entries = most_entries(items);
        make_room_to_spare(opaque, entries), make_room_to_spare(blended, entries);
        make_room_to_spare(batches, entries), make_room_to_spare(casters, items.size());
        make_room_to_spare(instances, entries), make_room_to_spare(tints, entries);
        make_room_to_spare(stretches, entries), make_room_to_spare(coarsest_after, entries);
    }
    void add_seen(const DrawItem& item, const Aabb& box) {
        const auto* sm = dynamic_cast<const StandardMaterial*>(item.material);
        if (sm && (sm->unshaded || !sm->receive_shadows)) return;
        receivers = receivers_seen ? receivers.merged(box) : box;
        receivers_seen = true;
    }
};

int priority_of(const PassEntry& e) { return e.item->material ? e.item->material->render_priority : 0; }

const StandardMaterial& fallback_material();

/// The material an entry draws with, as far as batching goes: a standard one may share a
/// draw with others alike but for colour.
void set_look(PassEntry& e) {
    const DrawItem& i = *e.item;
    const Material* m = i.material ? i.material : &fallback_material();
    if (const auto* sm = dynamic_cast<const StandardMaterial*>(m)) {
        e.tinted = true;
        e.look = tint_class(*sm);
        e.tint = sm->albedo_color * i.modulate;
    } else {
        e.tinted = false;
        e.look = uint64_t(reinterpret_cast<uintptr_t>(m));
    }
}

const StandardMaterial& standard_of(const DrawItem& i) {
    return i.material ? static_cast<const StandardMaterial&>(*i.material) : fallback_material();
}

/// Whether an opaque entry may share a draw with others of its mesh and material: skinned
/// items have their own bones, billboards and particles their own camera-facing transforms.
bool batchable(const PassEntry& e) {
    const DrawItem& i = *e.item;
    return !(i.bones && !i.bones->empty()) && !i.skip_cull && (e.instance >= 0 || !i.instances);
}

/// The order that puts entries which can share a draw next to each other, nearest first.
bool batch_order(const PassEntry& a, const PassEntry& b) {
    const int pa = priority_of(a), pb = priority_of(b);
    if (pa != pb) return pa < pb;
    const bool ba = batchable(a), bb = batchable(b);
    if (ba != bb) return ba;
    if (!ba) return a.order < b.order;  // each its own batch
    const DrawItem &x = *a.item, &y = *b.item;
    if (x.mesh != y.mesh) return std::less<const Mesh*>()(x.mesh, y.mesh);
    if (x.surface != y.surface) return x.surface < y.surface;
    if (a.look != b.look) return a.look < b.look;
    if (a.tinted != b.tinted) return a.tinted;
    if (!a.tinted) {
        if (x.material != y.material) return std::less<const Material*>()(x.material, y.material);
        for (int k = 0; k < 4; ++k)
            if (x.modulate[k] != y.modulate[k]) return x.modulate[k] < y.modulate[k];
    }
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.order != b.order) return a.order < b.order;
    return a.instance < b.instance;
}

bool same_batch(const PassEntry& a, const PassEntry& b) {
    if (!batchable(a) || !batchable(b) || priority_of(a) != priority_of(b)) return false;
    const DrawItem &x = *a.item, &y = *b.item;
    if (x.mesh != y.mesh || x.surface != y.surface || a.look != b.look || a.tinted != b.tinted) return false;
    if (!a.tinted) return x.material == y.material && x.modulate == y.modulate;
    return alike_but_colour(standard_of(x), standard_of(y));
}

/// The transform an entry draws with: the item's, times its instance's when it is one.
glm::mat4 entry_world(const PassEntry& e) {
    return e.instance >= 0 ? e.item->world * e.item->instances->transforms()[size_t(e.instance)] : e.item->world;
}

/// A batch split where the rest of it could draw coarser, when that saves this many triangles.
constexpr int64_t SPLIT_TRIANGLES = 4000;

int64_t triangles_of(const Mesh& mesh, int surface) { return int64_t(mesh.surface_triangle_count(surface)); }

/// Splits `n` draws of one mesh surface (in an order where the need for detail mostly falls:
/// nearest or largest first) into runs that each draw at the level their first member
/// needs, wherever the rest could draw so much coarser that a draw more is worth it.
/// `push(from, to, mesh)` takes each run; `need` is scratch.
template <class RadiusAt, class Push>
void split_runs_by_detail(const DrawItem& item, size_t n, std::vector<const Mesh*>& need, RadiusAt radius_at,
                          Push push, bool lean = false) {
    // need[k]: the finest level any entry from k on needs.
    need.assign(n, nullptr);
    const Mesh* finest = nullptr;
    for (size_t k = n; k-- > 0;) {
        const Mesh* m = &detail_for(item, radius_at(k), lean);
        if (!finest || triangles_of(*m, item.surface) > triangles_of(*finest, item.surface)) finest = m;
        need[k] = finest;
    }
    size_t start = 0;
    const Mesh* level = need[0];
    for (size_t k = 1; k < n; ++k) {
        const Mesh* rest = need[k];
        if (rest == level) continue;
        const int64_t saved = (triangles_of(*level, item.surface) - triangles_of(*rest, item.surface)) * int64_t(n - k);
        if (saved < SPLIT_TRIANGLES) continue;
        push(start, k, level);
        start = k;
        level = rest;
    }
    push(start, n, level);
}

/// Turns one run of entries that may share a draw (nearest first) into batches: one, at the
/// level of detail its largest entry needs, unless its far part could draw so much coarser
/// that a draw more is worth it.
void split_by_detail(SortedItems& out, size_t first, size_t end) {
    if (end - first == 1 && out.opaque[first].radius == CHOSEN_DETAIL) {
        const PassEntry& head = out.opaque[first];
        out.batches.push_back({int(first), 1, priority_of(head), head.depth, -1});
        return;
    }
    split_runs_by_detail(
        *out.opaque[first].item, end - first, out.coarsest_after,
        [&](size_t k) { return out.opaque[first + k].radius; },
        [&](size_t from, size_t to, const Mesh* mesh) {
            PassEntry& head = out.opaque[first + from];
            head.mesh = mesh;
            out.batches.push_back({int(first + from), int(to - from), priority_of(head), head.depth, -1});
        },
        out.coarse_outlines);
}

/// Most triangles a surface drawn last in its priority may have (a floor is a few).
constexpr int64_t FLOOR_TRIANGLES = 64;

/// A floor the camera stands over: a few triangles around the camera. It covers much of the
/// view, and most of what stands on it hides part of it, so it draws after them, where the
/// depth test turns its hidden pixels away before they are shaded.
bool underfoot(const PassEntry& e) {
    return e.bounded && e.instance < 0 && e.depth <= 0.5f * glm::length(e.box.size) &&
           triangles_of(*e.mesh, e.item->surface) <= FLOOR_TRIANGLES;
}

/// Drops what cannot be drawn, is outside the view or would cover less than a pixel, and
/// orders each pass: opaque entries of one mesh, surface and material become one instanced
/// batch (when `batching`), the batches by render priority and front to back (floors under
/// the camera last); blended entries by priority and back to front.
void sort_items(const std::vector<DrawItem>& items, const ViewInfo& v, bool batching, SortedItems& out) {
    out.clear();
    out.coarse_outlines = v.coarse_outlines;
    Frustum frustum(v.view_proj);
    int order = 0;
    for (const DrawItem& item : items) {
        if (!item.mesh || item.surface < 0 || item.surface >= item.mesh->surface_count()) continue;
        if (item.instances && item.instances->instance_count() == 0) continue;
        if (item.shadow != ShadowCasting::Off) out.casters.push_back(&item);
        if (item.shadow == ShadowCasting::ShadowsOnly) continue;
        const Blend b = blend_of(item);
        ++order;
        if (batching && item.instances && !b.blended && !item.skip_cull) {
            // Each instance is culled on its own and may join the batch of its mesh.
            bool any = false;
            for_each_instance(item, v, &frustum, [&](const InstanceSeen& one) {
                if (one.radius < SMALL_RADIUS_PIXELS) return;
                out.opaque.push_back({&item, b, one.depth, int(one.index), order,
                                      detail_radius(one.radius, item.mesh->aabb(), one.world, one.box, v), item.mesh});
                out.opaque.back().box = one.box;
                out.opaque.back().bounded = true;
                out.add_seen(item, one.box);
                any = true;
            });
            out.objects += any;
            continue;
        }
        if (batching && item.instances && !item.skip_cull) {
            // A blended holder draws its instances in view, in one draw per level of detail.
            std::vector<HolderInstance>& seen = out.holder_scratch;
            seen.clear();
            for_each_instance(item, v, &frustum, [&](const InstanceSeen& one) {
                if (one.radius < SMALL_RADIUS_PIXELS) return;
                const float detail = detail_radius(one.radius, item.mesh->aabb(), one.world, one.box, v);
                seen.push_back({&detail_for(item, detail, v.coarse_outlines), detail, one.depth, one.world});
                out.add_seen(item, one.box);
            });
            if (seen.empty()) continue;
            const Aabb holder_box = item_bounds(item);
            std::sort(seen.begin(), seen.end(), [](const HolderInstance& a, const HolderInstance& b) {
                return a.radius > b.radius;
            });
            for (size_t i = 0; i < seen.size();) {
                PassEntry e{&item, b, seen[i].depth, -1, order, seen[i].radius, seen[i].mesh};
                e.box = holder_box;
                e.bounded = true;
                e.range_first = int(out.instances.size());
                for (; i < seen.size() && seen[i].mesh == e.mesh; ++i) {
                    out.instances.push_back(seen[i].world);
                    out.tints.emplace_back(1.0f);
                    out.stretches.emplace_back(0.0f);
                    e.depth = std::max(e.depth, seen[i].depth);
                    ++e.range_count;
                }
                out.blended.push_back(e);
            }
            ++out.objects;
            continue;
        }
        const Aabb box = item_bounds(item);
        // A billboard's transform already faces the camera, so its box is the quad it draws;
        // only particles (whose instances face the camera on their own) skip the test.
        if (!(item.skip_cull && item.instances) && !frustum.intersects(box)) continue;
        const float depth = -(v.view * glm::vec4(box.center(), 1.0f)).z;
        // Multi-mesh holders and billboards keep their full detail; particles take the detail
        // their largest one on screen needs (a spell's spheres are a few pixels across, and
        // at full detail one burst was over 100k triangles); anything else may thin out.
        const bool sized = !item.skip_cull && !item.instances;
        const bool particles = item.skip_cull && item.instances;
        float radius = sized ? radius_in_pixels(box, depth, v)
                             : particles ? std::max(largest_particle_pixels(item, v), SMALL_RADIUS_PIXELS) : 1e6f;
        if (radius < SMALL_RADIUS_PIXELS) continue;
        // From here on it only picks the detail (a skinned mesh's box is padded: by the box alone).
        radius = sized && !item.bones ? detail_radius(radius, item.mesh->aabb(), item.world, box, v)
                                      : radius * v.detail_scale;
        const Mesh* mesh = item.mesh;
        if (const auto* merged = sized ? dynamic_cast<const MergedMesh*>(item.mesh) : nullptr) {
            // Each member as near as it stands, as it would draw on its own: left out when
            // outside the view, as a holder's instance is.
            mesh = &merged_detail(
                *merged, out.member_picks,
                [&](const MergedMesh::Member& m) {
                    if (!frustum.intersects(m.box)) return 0.0f;
                    return radius_in_pixels(m.box, -(v.view * glm::vec4(m.box.center(), 1.0f)).z, v);
                },
                &v);
            if (triangles_of(*mesh, item.surface) == 0) continue;
            radius = CHOSEN_DETAIL;
        }
        PassEntry& entry = (b.blended ? out.blended : out.opaque).emplace_back(PassEntry{&item, b, depth, -1, order, radius, mesh});
        // Particles turn each instance to the camera, so their box holds no light test.
        entry.box = box;
        entry.bounded = !(item.skip_cull && item.instances);
        if (item.instances && !item.skip_cull) {
            // A holder shows shadows where its instances in view are, as when batched.
            for_each_instance(item, v, &frustum, [&](const InstanceSeen& one) { out.add_seen(item, one.box); });
        } else if (!item.skip_cull) {
            out.add_seen(item, box);
        }
        ++out.objects;
    }

    for (PassEntry& e : out.opaque) set_look(e);
    // std::sort with a full order: a stable sort would ask the heap for room every frame.
    std::sort(out.opaque.begin(), out.opaque.end(), batch_order);
    for (size_t i = 0; i < out.opaque.size();) {
        size_t j = i + 1;
        if (batching)
            while (j < out.opaque.size() && same_batch(out.opaque[i], out.opaque[j])) ++j;
        split_by_detail(out, i, j);
        i = j;
    }
    for (Batch& batch : out.batches) batch.underfoot = underfoot(out.opaque[size_t(batch.first)]);
    std::sort(out.batches.begin(), out.batches.end(), [&](const Batch& a, const Batch& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.underfoot != b.underfoot) return b.underfoot;
        if (a.depth != b.depth) return a.depth < b.depth;
        return out.opaque[size_t(a.first)].order < out.opaque[size_t(b.first)].order;
    });
    for (Batch& batch : out.batches) {
        const PassEntry& head = out.opaque[size_t(batch.first)];
        if (batch.count == 1 && head.instance < 0) continue;
        batch.offset = int(out.instances.size());
        for (int k = 0; k < batch.count; ++k) {
            const PassEntry& e = out.opaque[size_t(batch.first + k)];
            out.instances.push_back(entry_world(e));
            out.tints.push_back(e.tint);
            out.stretches.push_back(stretch_attribute(e.item->mesh_scale));
        }
    }
    for (PassEntry& e : out.blended)
        if (e.radius != CHOSEN_DETAIL) e.mesh = &detail_for(*e.item, e.radius, out.coarse_outlines);
    std::sort(out.blended.begin(), out.blended.end(), [&](const PassEntry& a, const PassEntry& b) {
        const int pa = priority_of(a), pb = priority_of(b);
        if (pa != pb) return pa < pb;
        // Things drawn over everything go last so nothing blends over them.
        if (a.blend.depth_test != b.blend.depth_test) return a.blend.depth_test;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
}

/// The first directional light that casts shadows, or null.
const DirectionalLightInfo* shadow_sun(const RenderScene& scene) {
    for (const DirectionalLightInfo& l : scene.directional_lights)
        if (l.shadow) return &l;
    return nullptr;
}

/// The sun's shadow cascades as the colour passes read them.
struct ShadowCascades {
    int count = 0;
    std::array<glm::mat4, shaders::MAX_CASCADES> mats{};
    std::array<glm::vec4, shaders::MAX_CASCADES> tiles{};
    std::array<float, shaders::MAX_CASCADES> splits{};
    std::array<float, shaders::MAX_CASCADES> biases{};
};

/// How far towards the sun a cascade reaches for casters above what it covers, at most.
constexpr float MAX_CASTER_REACH = 200.0f;

/// Half the width and height of a cascade that must hold `half` each way: padded by `slack`
/// texels (the snap of its centre, or the room it is held with) and three texels of the
/// shader's filter, and rounded up to one of eight steps an octave, so the texels keep their
/// size while the view changes a little.
glm::vec2 cascade_extent(glm::vec2 half, int tile_px, int slack) {
    glm::vec2 out;
    // Room of more than a texel takes that many texels more each side; the texels are the
    // padded extent's, hence the division.
    const float wider = 1.0f - 2.0f * float(slack - 1) / float(tile_px);
    for (int k = 0; k < 2; ++k) {
        const float padded = std::max(half[k], 0.5f) * (1.0f + 8.0f / float(tile_px)) / wider + 0.05f;
        out[k] = std::exp2(std::ceil(std::log2(padded) * 8.0f) / 8.0f);
    }
    return out;
}

/// The lights as the standard shader reads them.
struct FrameLights {
    static constexpr int MAX_DIR = 2;
    glm::vec3 ambient{0.0f};
    int dir_count = 0, omni_count = 0;
    std::array<glm::vec3, MAX_DIR> dir_dirs{}, dir_cols{};
    std::array<glm::vec4, shaders::MAX_OMNI> omni_pos{};
    std::array<glm::vec3, shaders::MAX_OMNI> omni_col{};
};

FrameLights frame_lights(const RenderScene& scene, const DirectionalLightInfo* sun) {
    FrameLights l;
    l.ambient = scene.environment.ambient_color * scene.environment.ambient_energy;
    for (const DirectionalLightInfo& d : scene.directional_lights) {
        if (l.dir_count >= FrameLights::MAX_DIR) break;
        // The shadowed sun takes slot 0, which is the one the shader shadows.
        int slot = l.dir_count;
        if (&d == sun) {
            for (int k = l.dir_count; k > 0; --k) l.dir_dirs[size_t(k)] = l.dir_dirs[size_t(k - 1)], l.dir_cols[size_t(k)] = l.dir_cols[size_t(k - 1)];
            slot = 0;
        }
        l.dir_dirs[size_t(slot)] = d.direction;
        l.dir_cols[size_t(slot)] = d.color * d.energy;
        ++l.dir_count;
    }
    for (const OmniLightInfo& o : scene.omni_lights) {
        if (l.omni_count >= shaders::MAX_OMNI) break;
        l.omni_pos[size_t(l.omni_count)] = glm::vec4(o.position, std::max(o.range, 0.001f));
        l.omni_col[size_t(l.omni_count)] = o.color * o.energy;
        ++l.omni_count;
    }
    return l;
}

/// How many of the frame's point lights `lights` holds.
int point_lights_in(LightMask lights, const FrameLights& l) {
    return std::popcount(lights & ((LightMask(1) << l.omni_count) - 1));
}

/// Each batch's and blended entry's point lights: those that reach what it draws.
void assign_lights(SortedItems& items, const FrameLights& l) {
    if (l.omni_count == 0) return;
    auto reaching = [&](const PassEntry& e) {
        return e.bounded ? lights_reaching(l.omni_pos.data(), l.omni_count, e.box) : ALL_LIGHTS;
    };
    for (Batch& b : items.batches) {
        b.lights = 0;
        for (int k = 0; k < b.count; ++k) b.lights |= reaching(items.opaque[size_t(b.first + k)]);
    }
    for (PassEntry& e : items.blended) e.lights = reaching(e);
}

/// What every draw of the colour passes reads besides its own item.
struct ColourPassInputs {
    const RenderScene& scene;
    const ViewInfo& view;
    const FrameLights& lights;
    const ShadowCascades& shadows;
};

/// The uniforms every colour-pass program takes, whatever its material.
void set_common_uniforms(GlProgram& p, const DrawItem& item, const glm::mat4& model, bool fog,
                         const ColourPassInputs& in) {
    const EnvironmentSettings& env = in.scene.environment;
    p.set("u_view_proj", in.view.view_proj);
    p.set("u_view", in.view.view);
    p.set("u_model", model);
    p.set("u_cam_pos", in.view.cam_pos);
    p.set("u_time", float(in.scene.time));
    p.set("u_alpha_mult", item.alpha);
    p.set("u_modulate", item.modulate);
    p.set("u_fog", fog ? 1 : 0);
    p.set("u_fog_color", env.fog_color);
    p.set("u_fog_density", env.fog_density);
    if (item.bones && !item.bones->empty())
        p.set_array("u_bones", item.bones->data(), std::min(int(item.bones->size()), shaders::MAX_BONES));
}

/// Depth test and write, face culling and blending for one entry.
void apply_blend_state(const Blend& blend) {
    if (blend.depth_test) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(blend.depth_write ? GL_TRUE : GL_FALSE);
    switch (blend.cull) {
        case StandardMaterial::Cull::Back: glEnable(GL_CULL_FACE), glCullFace(GL_BACK); break;
        case StandardMaterial::Cull::Front: glEnable(GL_CULL_FACE), glCullFace(GL_FRONT); break;
        case StandardMaterial::Cull::Disabled: glDisable(GL_CULL_FACE); break;
    }
    if (blend.blended) {
        glEnable(GL_BLEND);
        if (blend.additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

/// Transforms of a frame's buffer that one draw reads instead of an item's own.
struct InstanceRange {
    GLuint buffer = 0;
    int first = 0;
    int count = 0;
    GLuint tints = 0;  ///< each instance's colour from `first` in this buffer, or 0: white
    GLuint stretches = 0;  ///< each instance's stretch from `first` in this buffer, or 0: none
};

/// Draws one surface of a mesh with the program in use: every instance of `instances`,
/// the range's transforms, or once.
void draw_mesh_surface(const Mesh& mesh, int surface, const MultiMesh* instances, const InstanceRange* range,
                       RenderCounters& counters, const glm::vec4& stretch = glm::vec4(0.0f)) {
    upload_surface(mesh, surface);
    const GpuSurface& gs = mesh.gpu_surface(surface);
    glBindVertexArray(gs.vao);
    int count;
    if (range) {
        bind_instance_range(range->buffer, range->first);
        count = range->count;
    } else {
        bind_instances(instances);
        count = instances ? instances->instance_count() : 1;
    }
    bind_tints(range ? range->tints : 0, range ? range->first : 0);
    const bool stretched = bind_stretches(range ? range->stretches : 0, range ? range->first : 0, stretch);
    glDrawElementsInstanced(GL_TRIANGLES, gs.index_count, GL_UNSIGNED_INT, nullptr, count);
    if (stretched) unbind_stretches();
    counters.draw_calls++;
    counters.primitives += int64_t(gs.index_count / 3) * count;
}

/// The material an item without one is drawn with.
const StandardMaterial& fallback_material() {
    static const StandardMaterial m;
    return m;
}

/// Magenta, unlit: what a material the renderer cannot draw shows as.
const StandardMaterial& missing_material() {
    static const StandardMaterial m = [] {
        StandardMaterial x;
        x.albedo_color = {1.0f, 0.0f, 1.0f, 1.0f};
        x.unshaded = true;
        return x;
    }();
    return m;
}

/// Fills the target with the background as the composite of a view with nothing in it
/// would: the colour, and its alpha only where the background is see-through.
void clear_to_background(uint32_t target, glm::ivec2 size, const EnvironmentSettings& env) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const glm::vec4 bg = env.background;
    glClearColor(bg.r, bg.g, bg.b, bg.a < 1.0f ? bg.a : 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

struct Renderer::Impl {
    GlProgram depth, composite, composite_plain;
    /// A program built the first time a draw asks for it, from its entry in
    /// builtin_shader_sources(); a failed build is not tried again and leaves it drawing nothing.
    struct Later {
        size_t source;
        GlProgram program;
        bool built = false;
        GlProgram& get() {
            if (!built) {
                built = true;
                std::string error;
                program.compile(builtin_shader_sources()[source], &error);
            }
            return program;
        }
    };
    Later standard{0}, standard_skinned{1}, depth_skinned{3}, blur{5};
    std::map<std::string, std::unique_ptr<GlProgram>> shader_programs;  // by shader path (+ skinning)
    std::map<uint32_t, ViewBuffers> views;  // by target framebuffer
    GLuint shadow_fbo = 0, shadow_tex = 0;
    int shadow_size = 0;  // pixels a side of the atlas; 0 until a frame first draws something
    GLenum shadow_format = GL_DEPTH_COMPONENT24;
    GLuint empty_vao = 0;
    GLuint white_tex = 0;
    uint64_t generation = 0;
    bool batching = true;
    /// Standard programs with only the parts a draw needs.
    StandardVariants variants;
    bool use_variants = true;
    bool glow_bounds = true;
    std::function<void(RenderPass)> pass_hook;
    void pass_ended(RenderPass pass) const {
        if (pass_hook) pass_hook(pass);
    }
    /// The whole standard program (or its skinned twin), built the first time a draw needs it:
    /// draws take the programs with only their parts, so on most frames it is never used, and
    /// the software renderer keeps megabytes for every program it has built.
    GlProgram& whole_standard(bool skinned);
    /// The skinned depth program, built with the first skinned shadow caster.
    GlProgram& skinned_depth();
    /// The glow's two-pass blur, built the first time a view blurs its glow in two passes.
    GlProgram& two_pass_blur();
    /// The frame's stream buffers of batch transforms: the colour passes' and the shadow pass's.
    GLuint colour_instances = 0, shadow_instances = 0;
    GLuint colour_tints = 0;  ///< beside `colour_instances`: the tinted batches' colours
    GLuint colour_stretches = 0;  ///< beside `colour_instances`: each one's stretch
    /// Geometry that stays put, merged, per target framebuffer (each view its own scene).
    std::map<uint32_t, StaticBatches> statics;
    /// Kept between frames so drawing one allocates nothing.
    std::vector<DrawItem> frame_items;
    SortedItems sorted;
    /// A view sorted by `Renderer::prepare` for the render that follows, and what for.
    struct Ahead {
        std::vector<DrawItem> frame_items;
        SortedItems sorted;
        const RenderScene* scene = nullptr;  ///< null: nothing prepared
        uint32_t target = 0;
        glm::ivec2 size{0};
        float scale = 0.0f;
        bool batching = false, variants = false;
    } ahead;
    /// The render's view (counted in the pixels of the 3D image), its merged and sorted
    /// items, and each draw's lights: the part of a render that makes no GL call.
    ViewInfo sort_view(const RenderScene& scene, uint32_t target, glm::ivec2 size, float scale,
                       std::vector<DrawItem>& items_out, SortedItems& sorted_out);
    struct ShadowEntry {
        const DrawItem* item;
        float radius;  ///< texels or pixels (the fewer) its shadow covers from its centre
        glm::mat4 world;
        const Mesh* chosen = nullptr;  ///< a merged mesh's members sized one by one
    };
    std::vector<ShadowEntry> shadow_entries;
    /// Casters drawn each on its own (skinned ones, and every one without batching), with
    /// the geometry each draws.
    struct LoneCaster {
        const DrawItem* item;
        const Mesh* mesh;
    };
    std::vector<LoneCaster> shadow_lone;
    std::vector<glm::mat4> shadow_data;
    /// Each view's kept shadows, by target framebuffer (when the tier keeps them).
    std::map<uint32_t, KeptShadows> kept_shadows;
    KeptShadows* keeping = nullptr;  ///< this render's, or null
    /// Each view's cascades as last fitted, by target framebuffer (when the tier gives them
    /// room to be held), and this render's.
    using HeldCascades = std::array<HeldCascade, ShadowKeepPlan::MAX_TILES>;
    std::map<uint32_t, HeldCascades> held_cascades;
    HeldCascades* hold = nullptr;
    std::vector<StillCaster> still_casters;  ///< scratch: a tile's still casters
    std::vector<const Mesh*> shadow_need;  ///< scratch of splitting casters by detail
    std::vector<const Mesh*> shadow_picks;  ///< scratch of sizing a merged caster's members
    /// Programs by definition, in front of the look-up by path (which would build a string a draw).
    struct KnownProgram {
        std::string path;
        GlProgram* program;
    };
    std::map<std::pair<const ShaderDefinition*, bool>, KnownProgram> programs_by_definition;

    ~Impl() {
        if (!gpu_generation_alive(generation)) return;
        if (colour_instances) glDeleteBuffers(1, &colour_instances);
        if (colour_tints) glDeleteBuffers(1, &colour_tints);
        if (colour_stretches) glDeleteBuffers(1, &colour_stretches);
        if (shadow_instances) glDeleteBuffers(1, &shadow_instances);
        for (auto& [_, v] : views) v.release();
        for (auto& [_, k] : kept_shadows) k.release();
        if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
        if (shadow_tex) glDeleteTextures(1, &shadow_tex);
        if (empty_vao) glDeleteVertexArrays(1, &empty_vao);
        if (white_tex) glDeleteTextures(1, &white_tex);
    }

    ViewBuffers& view_buffers(uint32_t target, glm::ivec2 size, int samples, bool glow) {
        ViewBuffers& v = views[target];
        if (!v.fbo || v.size != size || v.samples != samples) {
            v.release();
            v.size = size;
            v.samples = samples;
            if (samples > 1) {
                v.ms_color = make_renderbuffer(GL_RGBA8, size, samples);
                v.ms_depth = make_renderbuffer(GL_DEPTH_COMPONENT24, size, samples);
                glGenFramebuffers(1, &v.ms_fbo);
                glBindFramebuffer(GL_FRAMEBUFFER, v.ms_fbo);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, v.ms_color);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.ms_depth);
            }
            v.color = make_texture(size);
            v.depth = make_renderbuffer(GL_DEPTH_COMPONENT24, size, 0);
            glGenFramebuffers(1, &v.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, v.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.color, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.depth);
        }
        if (glow && !v.glow) add_glow(v);
        return v;
    }

    /// The glow image beside the colour one, and the two quarter-size images its blur uses.
    /// The full-size glow is only ever shrunk, blurred and added, and it has no use for alpha:
    /// it is kept at 16 bits a pixel where the GL takes RGB565 (which every such GL can draw
    /// into; a software renderer holds the image in memory: 1 MB less at 960 × 540).
    void add_glow(ViewBuffers& v) {
        const GLenum format = has_rgb565() ? GL_RGB565 : GL_RGBA8;
        if (v.samples > 1) {
            v.ms_glow = make_renderbuffer(format, v.size, v.samples);
            glBindFramebuffer(GL_FRAMEBUFFER, v.ms_fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, v.ms_glow);
        }
        v.glow = make_texture(v.size, format);
        glBindFramebuffer(GL_FRAMEBUFFER, v.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, v.glow, 0);
        v.glow_size = glm::max(v.size / 4, glm::ivec2(1));
        for (int i = 0; i < 2; ++i) {
            v.glow_tex[i] = make_texture(v.glow_size);
            glGenFramebuffers(1, &v.glow_fbo[i]);
            glBindFramebuffer(GL_FRAMEBUFFER, v.glow_fbo[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.glow_tex[i], 0);
        }
    }

    /// The sun's depth atlas at `size` pixels a side, made or remade when it differs.
    void ensure_shadow_atlas(int size, GLenum depth_format) {
        if (shadow_tex && shadow_size == size && shadow_format == depth_format) return;
        if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
        if (shadow_tex) glDeleteTextures(1, &shadow_tex);
        shadow_size = size;
        shadow_format = depth_format;
        glGenTextures(1, &shadow_tex);
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(depth_format), size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadow_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    /// Whether drawing the entry adds to the glow: an emissive standard material or an
    /// additive blend on the standard program (a shader material that builds draws no glow).
    bool entry_glows(const PassEntry& e) {
        const DrawItem& item = *e.item;
        const Material* mat = item.material ? item.material : &fallback_material();
        if (auto* shm = dynamic_cast<const ShaderMaterial*>(mat)) {
            std::string err;
            if (shader_program(*shm, item.bones && !item.bones->empty(), &err)) return false;
        }
        auto* sm = dynamic_cast<const StandardMaterial*>(mat);
        if (!sm) sm = &missing_material();
        const bool emissive = sm->emission_enabled && sm->emission * sm->emission_energy != glm::vec3(0.0f);
        return emissive || e.blend.additive;
    }
    /// Whether anything drawn adds to the glow, and where in a view of `size` pixels it can
    /// (`drawn`). A batch or a run of labels glows as its first entry does, all over.
    bool glow_drawn(const SortedItems& items, const ViewInfo& view, glm::ivec2 size, PixelRect& drawn) {
        drawn = {};
        bool any = false;
        auto add = [&](const PassEntry& e) {
            drawn = drawn.joined(e.bounded ? box_pixels(e.box, view.view_proj, size) : PixelRect{{0, 0}, size});
        };
        for (const Batch& b : items.batches) {
            if (!entry_glows(items.opaque[size_t(b.first)])) continue;
            any = true;
            for (int k = 0; k < b.count; ++k) add(items.opaque[size_t(b.first + k)]);
        }
        for (size_t i = 0; i < items.blended.size();) {
            size_t end = i + 1;
            if (items.blended[i].item->from_atlas)
                while (end < items.blended.size() && items.blended[end].item->from_atlas) ++end;
            if (entry_glows(items.blended[i])) {
                any = true;
                for (size_t k = i; k < end; ++k) add(items.blended[k]);
            }
            i = end;
        }
        return any;
    }

    GlProgram* shader_program(const ShaderMaterial& m, bool skinned, std::string* error) {
        const ShaderDefinition* def = m.definition();
        if (!def) return nullptr;
        auto known = programs_by_definition.find({def, skinned});
        if (known != programs_by_definition.end() && known->second.path == def->path) return known->second.program;
        GlProgram* program = shader_program_by_path(def, skinned, error);
        programs_by_definition[{def, skinned}] = {def->path, program};
        return program;
    }
    GlProgram* shader_program_by_path(const ShaderDefinition* def, bool skinned, std::string* error) {
        std::string key = def->path + (skinned ? "#skinned" : "");
        auto it = shader_programs.find(key);
        if (it != shader_programs.end()) return it->second.get();
        auto program = std::make_unique<GlProgram>();
        if (!program->compile(shader_material_source(*def, skinned), error)) program.reset();
        GlProgram* raw = program.get();
        shader_programs[key] = std::move(program);
        return raw;
    }

    /// The tier's caps: the renderer's own, read where they are used.
    const RenderLimits* limits = nullptr;
    /// Texels a shadow's outline may stray from its caster's true shape.
    float shadow_outline_texels() const { return std::max(limits->shadow_outline_texels, 1.0f); }
    /// Pixels a round outline in the colour pass may stray from its true shape (half a pixel at least).
    float outline_pixels() const {
        const float px = limits->outline_pixels;
        return px > 0.5f && px <= 8.0f ? px : 0.5f;
    }
    /// Whether the tier draws round outlines coarser than the half-pixel rule (ViewInfo::coarse_outlines).
    bool coarse_outlines() const { return outline_pixels() > 0.5f; }
    /// Flushes through the opaque pass.
    int opaque_flushes() const { return std::clamp(limits->opaque_flushes, 0, 8); }
    /// The shadow filter's look-ups.
    int shadow_taps() const {
        const int taps = limits->shadow_filter_taps;
        return taps == 1 || taps == 2 ? taps : 4;
    }
    /// Texels of room a cascade has each way, on a tile `tile_px` a side.
    int shadow_slack(int tile_px) const { return std::clamp(limits->shadow_slack_texels, 1, tile_px / 8); }
    /// The glow blurred in one pass (glow_passes.h).
    bool one_pass_glow() const { return limits->one_pass_glow; }
    OnePassGlow glow_once;
    FrameShading frame_shading(const ColourPassInputs& in) const {
        return {in.lights.dir_count, in.shadows.count, shadow_taps()};
    }
    /// The sun's cascades, each fitted to where its slice of the view meets what shows shadows.
    ShadowCascades draw_shadow_cascades(const RenderScene& scene, const DirectionalLightInfo* sun,
                                        const SortedItems& items, const ViewInfo& view, int max_cascades,
                                        RenderCounters& counters);
    /// The opaque pass, then the blended one, into colour and (when `glow`) glow.
    void draw_colour_passes(const SortedItems& items, const ColourPassInputs& in, GLuint fbo, glm::ivec2 size,
                            bool glow, RenderCounters& counters);
    void draw_entry(const PassEntry& e, const ColourPassInputs& in, const InstanceRange* range, LightMask lights,
                    RenderCounters& counters);
    /// Labels next to each other in the blended order, one call per page and look where
    /// their overlaps allow.
    void draw_labels(const PassEntry* labels, size_t count, const ColourPassInputs& in, glm::ivec2 size,
                     RenderCounters& counters);
    /// Labels of one atlas page and look, in this order, in one call.
    void draw_label_run(const std::vector<const PassEntry*>& run, const ColourPassInputs& in, RenderCounters& counters);
    LabelQuadBatch label_quads;
    std::vector<glm::vec4> label_rects;
    std::vector<char> label_done;
    std::vector<const PassEntry*> label_run;
    /// Draws a pass's casters of one cascade (tile `tile` at `rect` of the atlas; `whole`:
    /// the tile is all of it): skinned ones each on its own, the rest in one instanced call
    /// per mesh surface. When keeping, the still ones may come from the kept copy instead.
    void draw_casters(const std::vector<const DrawItem*>& casters, const Frustum& light_frustum,
                      const ShadowReach& reach, const CascadeReceivers& receivers, float texel,
                      const ViewInfo& view, const glm::mat4& lvp, const glm::mat4& light_view, int tile,
                      const glm::ivec4& rect, bool whole, RenderCounters& counters);
    /// The gathered batched casters from `first` to `end` (whole runs of one mesh surface).
    void draw_shadow_entries(size_t first, size_t end, const glm::mat4& lvp, const glm::mat4& light_view,
                             RenderCounters& counters);
    void draw_lone_casters(const glm::mat4& lvp, const glm::mat4& light_view, RenderCounters& counters);
    /// Turns the standard program `p` to the entry's material, lights and shadows.
    void set_standard_uniforms(GlProgram& p, const StandardMaterial& sm, const PassEntry& e,
                               const ColourPassInputs& in, LightMask lights);
    /// Resolves a multisampled view and, when `glow`, blurs its glow buffer at a quarter size
    /// (at least over `blurred`, its texels that can differ from zero).
    void resolve_and_blur_glow(ViewBuffers& vb, glm::ivec2 inner, int samples, bool glow, const PixelRect& blurred,
                               RenderCounters& counters);
    /// Scales the view's image (and, where `blurred` reaches, its glow) onto framebuffer `target`.
    void composite_onto(const ViewBuffers& vb, uint32_t target, glm::ivec2 size, bool glow, const PixelRect& blurred,
                        const EnvironmentSettings& env, RenderCounters& counters);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
    impl_->limits = &limits_;
    if (!RenderContext::current()) {
        error_ = "no render context";
        built_ = true;
        return;
    }
    impl_->generation = RenderContext::generation();
    glGenVertexArrays(1, &impl_->empty_vao);
    uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &impl_->white_tex);
    glBindTexture(GL_TEXTURE_2D, impl_->white_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
}

bool Renderer::ok() const {
    if (built_) return ok_;
    built_ = true;
    if (!RenderContext::current() || !gpu_generation_alive(impl_->generation)) {
        error_ = "no render context";
        return false;
    }
    // The whole standard programs, the skinned depth program and the two-pass blur (a tier
    // that blurs in one pass never draws it) wait for a draw that needs them (Impl::Later):
    // each program a software renderer links holds a megabyte or more for as long as it lives.
    const std::vector<ShaderSource> sources = builtin_shader_sources();
    const std::pair<GlProgram*, size_t> at_start[] = {
        {&impl_->depth, 2}, {&impl_->composite, 4}, {&impl_->composite_plain, 6}};
    bool good = true;
    for (const auto& [program, source] : at_start)
        if (good) good = program->compile(sources[source], &error_);
    ok_ = good;
    return ok_;
}

Renderer::~Renderer() = default;

void Renderer::set_batching(bool on) { impl_->batching = on; }
void Renderer::set_program_variants(bool on) { impl_->use_variants = on; }
void Renderer::set_glow_bounds(bool on) { impl_->glow_bounds = on; }
void Renderer::set_pass_hook(std::function<void(RenderPass)> hook) { impl_->pass_hook = std::move(hook); }
bool Renderer::batching() const { return impl_->batching; }

void Renderer::forget_targets_but(const std::vector<uint32_t>& live) {
    Impl& im = *impl_;
    const bool gl = gpu_generation_alive(im.generation);
    auto gone = [&](uint32_t t) { return std::find(live.begin(), live.end(), t) == live.end(); };
    // What holds GL objects of its own frees them first (while their context is live).
    auto drop = [&](auto& by_target) {
        for (auto it = by_target.begin(); it != by_target.end();) {
            if (!gone(it->first)) {
                ++it;
                continue;
            }
            if (gl) it->second.release();
            it = by_target.erase(it);
        }
    };
    drop(im.kept_shadows);
    drop(im.views);
    std::erase_if(im.statics, [&](const auto& entry) { return gone(entry.first); });
    std::erase_if(im.held_cascades, [&](const auto& entry) { return gone(entry.first); });
}

int Renderer::held_targets() const {
    std::vector<uint32_t> held;
    for (const auto& [t, _] : impl_->kept_shadows) held.push_back(t);
    for (const auto& [t, _] : impl_->views) held.push_back(t);
    for (const auto& [t, _] : impl_->statics) held.push_back(t);
    for (const auto& [t, _] : impl_->held_cascades) held.push_back(t);
    std::sort(held.begin(), held.end());
    return int(std::unique(held.begin(), held.end()) - held.begin());
}

void Renderer::render(const RenderScene& scene, uint32_t target, glm::ivec2 size, const ViewportSettings& settings) {
    Impl& im = *impl_;
    const float scale = std::clamp(settings.render_scale, 0.1f, 2.0f);
    Impl::Ahead& ahead = im.ahead;
    const bool prepared = ahead.scene == &scene && ahead.target == target && ahead.size == size &&
                          ahead.scale == scale && ahead.batching == im.batching && ahead.variants == im.use_variants;
    // Used once; and a view prepared for this scene or this target is out of date now.
    if (ahead.scene == &scene || ahead.target == target) ahead.scene = nullptr;
    if ((built_ && !ok_) || size.x <= 0 || size.y <= 0 || !gpu_generation_alive(impl_->generation)) return;
    SortedItems& items = im.sorted;
    ViewInfo view;
    if (prepared) {
        // Swapped, not copied: the sorted entries point into the merged items.
        std::swap(im.frame_items, ahead.frame_items);
        std::swap(items, ahead.sorted);
        view = view_info(scene.camera, size);
        view.pixels_per_metre *= scale;
    } else {
        view = im.sort_view(scene, target, size, scale, im.frame_items, items);
        im.pass_ended(RenderPass::Sort);
    }
    if (items.opaque.empty() && items.blended.empty()) {
        // What the composite of an image cleared to the background would give.
        last_cascades_ = 0;
        clear_to_background(target, size, scene.environment);
        return;
    }
    if (!ok()) return;

    glm::ivec2 inner = glm::max(glm::ivec2(glm::vec2(size) * scale + 0.5f), glm::ivec2(1));
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    int samples = settings.msaa > 1 ? std::min(settings.msaa, int(max_samples)) : 0;
    PixelRect glowing;
    const bool glow = scene.environment.glow_enabled && im.glow_drawn(items, view, inner, glowing);
    ViewBuffers& vb = im.view_buffers(target, inner, samples, glow);
    im.ensure_shadow_atlas(std::clamp(limits_.shadow_map_size, 256, 8192),
                           limits_.shadow_depth_16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24);

    const DirectionalLightInfo* sun = shadow_sun(scene);
    const int calls_before = counters_.draw_calls;
    const int64_t primitives_before = counters_.primitives;
    im.keeping = limits_.keep_still_shadows && im.batching ? &im.kept_shadows[target] : nullptr;
    im.hold = limits_.shadow_slack_texels > 1 ? &im.held_cascades[target] : nullptr;
    const ShadowCascades shadows =
        im.draw_shadow_cascades(scene, sun, items, view, limits_.max_shadow_cascades, counters_);
    counters_.shadow_draw_calls += counters_.draw_calls - calls_before;
    counters_.shadow_primitives += counters_.primitives - primitives_before;
    last_cascades_ = shadows.count;
    im.pass_ended(RenderPass::Shadow);

    const FrameLights lights = frame_lights(scene, sun);
    const ColourPassInputs inputs{scene, view, lights, shadows};
    counters_.objects += items.objects;
    upload_instances(im.colour_instances, items.instances);
    upload_instances(im.colour_tints, items.tints);
    upload_instances(im.colour_stretches, items.stretches);
    im.draw_colour_passes(items, inputs, samples > 1 ? vb.ms_fbo : vb.fbo, inner, glow, counters_);

    const PixelRect blurred = !glow            ? PixelRect{}
                              : im.glow_bounds ? blur_reach(glowing, inner, vb.glow_size)
                                               : PixelRect{{0, 0}, vb.glow_size};
    im.resolve_and_blur_glow(vb, inner, samples, glow, blurred, counters_);
    im.pass_ended(RenderPass::Glow);
    im.composite_onto(vb, target, size, glow, blurred, scene.environment, counters_);
    im.pass_ended(RenderPass::Composite);
}

void Renderer::prepare(const RenderScene& scene, uint32_t target, glm::ivec2 size, const ViewportSettings& settings) {
    Impl& im = *impl_;
    Impl::Ahead& a = im.ahead;
    a.scene = nullptr;
    if ((built_ && !ok_) || size.x <= 0 || size.y <= 0) return;
    a.scale = std::clamp(settings.render_scale, 0.1f, 2.0f);
    im.sort_view(scene, target, size, a.scale, a.frame_items, a.sorted);
    a.scene = &scene;
    a.target = target;
    a.size = size;
    a.batching = im.batching;
    a.variants = im.use_variants;
}

void Renderer::drop_prepared() { impl_->ahead.scene = nullptr; }

ViewInfo Renderer::Impl::sort_view(const RenderScene& scene, uint32_t target, glm::ivec2 size, float scale,
                                   std::vector<DrawItem>& items_out, SortedItems& sorted_out) {
    // Sizes on screen are counted in the pixels the 3D image has, not the target's: at a
    // render scale below 1 a thing under half a pixel of the image does not show.
    ViewInfo view = view_info(scene.camera, size);
    view.pixels_per_metre *= scale;
    view.detail_scale = 0.5f / outline_pixels();
    view.coarse_outlines = coarse_outlines();
    const std::vector<DrawItem>* drawn = &scene.items;
    if (batching) {
        statics[target].update(scene.items, items_out);
        drawn = &items_out;
    }
    sorted_out.make_room(*drawn);
    sort_items(*drawn, view, batching, sorted_out);
    if (use_variants) assign_lights(sorted_out, frame_lights(scene, shadow_sun(scene)));
    return view;
}

ShadowCascades Renderer::Impl::draw_shadow_cascades(const RenderScene& scene, const DirectionalLightInfo* sun,
                                                    const SortedItems& items, const ViewInfo& view,
                                                    int max_cascades, RenderCounters& counters) {
    const std::vector<const DrawItem*>& casters = items.casters;
    const float aspect = view.aspect;
    const Frustum view_frustum(view.view_proj);
    ShadowCascades out;
    if (!sun || casters.empty() || scene.camera.orthogonal) return out;
    const int splits = std::min(sun->shadow_splits, max_cascades);
    const int cascades = splits >= 4 ? 4 : splits >= 2 ? 2 : 1;
    out.count = cascades;
    float max_d = std::max(sun->shadow_max_distance, 1.0f);
    static const float ratios4[4] = {0.1f, 0.2f, 0.5f, 1.0f};
    static const float ratios2[2] = {0.2f, 1.0f};
    static const float ratios1[1] = {1.0f};
    const float* ratios = cascades == 4 ? ratios4 : cascades == 2 ? ratios2 : ratios1;
    const int atlas = shadow_size;
    int tile_px = cascades == 1 ? atlas : atlas / 2;
    const int slack = shadow_slack(tile_px);
    if (keeping) keeping->ensure(atlas, shadow_format);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, atlas, atlas);
    glDepthMask(GL_TRUE);
    // When keeping, each tile is cleared (or copied over) as it is drawn.
    if (!keeping) glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glm::vec3 dir = glm::normalize(sun->direction);
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    float tan_y = std::tan(glm::radians(scene.camera.fov) * 0.5f), tan_x = tan_y * aspect;
    float prev = scene.camera.near;
    // Casters whose shadow cannot reach the view are left out of every cascade: a shadow
    // falls at most as low as the lowest thing in view that shows it.
    ShadowReach reach;
    reach.view = &view_frustum;
    reach.dir = dir;
    reach.floor_y = std::numeric_limits<float>::max();
    float caster_top = std::numeric_limits<float>::lowest();
    for (const DrawItem* item : casters) {
        const Aabb box = item_bounds(*item);
        reach.floor_y = std::min(reach.floor_y, box.position.y);
        caster_top = std::max(caster_top, box.end().y);
    }
    // Where shadows can show: the things in view that receive them, a little padded so the
    // shader's offset along the normal stays inside.
    constexpr float PAD = 0.1f;
    const Aabb shown{items.receivers.position - glm::vec3(PAD), items.receivers.size + glm::vec3(2.0f * PAD)};
    if (items.receivers_seen) reach.floor_y = shown.position.y;
    const Corners shown_corners = corners_of(shown);
    const glm::mat4 light_view = glm::lookAt(glm::vec3(0.0f), dir, up);
    // How far towards the sun a caster can stand above what shows its shadow.
    const float towards_sun =
        std::clamp((caster_top - shown.position.y) / std::max(-dir.y, 0.05f), 1.0f, MAX_CASTER_REACH);
    for (int c = 0; c < cascades; ++c) {
        const float far_d = max_d * ratios[c];
        // This slice of the view frustum where it meets what shows shadows, in light space.
        Corners slice;
        for (int i = 0; i < 8; ++i) {
            const float d = (i & 4) ? far_d : prev;
            const glm::vec3 corner((i & 1) ? tan_x * d : -tan_x * d, (i & 2) ? tan_y * d : -tan_y * d, -d);
            slice[size_t(i)] = glm::vec3(scene.camera.transform * glm::vec4(corner, 1.0f));
        }
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        auto take = [&](const glm::vec3& p) {
            const glm::vec3 l(light_view * glm::vec4(p, 1.0f));
            lo = glm::min(lo, l), hi = glm::max(hi, l);
        };
        if (items.receivers_seen) overlap_corners(slice, shown_corners, take);
        // Nothing in this slice shows a shadow: its tile stays empty.
        const bool empty = lo.x > hi.x;
        if (empty)
            for (const glm::vec3& p : slice) take(p);
        glm::vec2 extent = cascade_extent(glm::vec2(hi - lo) * 0.5f, tile_px, slack);
        glm::vec2 texel = 2.0f * extent / float(tile_px);
        // Snap the centre to whole texels so the shadows do not crawl as the camera moves.
        glm::vec2 centre = glm::vec2(lo + hi) * 0.5f;
        centre = glm::floor(centre / texel) * texel;
        float near_z = -hi.z - towards_sun, far_z = -lo.z + 1.0f;
        HeldCascade* held = hold ? &(*hold)[size_t(c)] : nullptr;
        if (held && held->holds(glm::vec2(lo), glm::vec2(hi), 3.0f * std::max(texel.x, texel.y), near_z, far_z,
                                extent, tile_px)) {
            // Last frame's fit still holds all it must (its `slack` texels of room let it).
            centre = held->centre, extent = held->extent, near_z = held->near_z, far_z = held->far_z;
            texel = 2.0f * extent / float(tile_px);
        } else if (held) {
            // Outward to whole steps of four metres, so that a walking camera keeps the depth
            // range as long as the rest: the depth's steps change by millionths.
            near_z = 4.0f * std::floor(near_z / 4.0f), far_z = 4.0f * std::ceil(far_z / 4.0f);
            *held = {true, tile_px, centre, extent, near_z, far_z};
        } else if (keeping) {
            // Whole metres, so a camera that barely moves keeps the same depth range (and the
            // kept copy stays the map's): the depth's steps change by a few millionths.
            near_z = std::floor(near_z), far_z = std::ceil(far_z);
        }
        glm::mat4 light_proj = glm::ortho(centre.x - extent.x, centre.x + extent.x, centre.y - extent.y,
                                          centre.y + extent.y, near_z, far_z);
        glm::mat4 lvp = light_proj * light_view;
        glm::mat4 to_unit = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
        out.mats[c] = to_unit * lvp;
        int tx = cascades == 1 ? 0 : (c % 2), ty = cascades == 1 ? 0 : (c / 2);
        out.tiles[c] = glm::vec4(float(tx * tile_px) / atlas, float(ty * tile_px) / atlas, float(tile_px) / atlas,
                                 float(tile_px) / atlas);
        out.splits[c] = far_d;
        out.biases[c] = std::max(texel.x, texel.y) * 1.5f;
        prev = far_d;
        const glm::ivec4 rect(tx * tile_px, ty * tile_px, tile_px, tile_px);
        if (empty) {
            if (keeping) {
                keeping->plan.skip(c);
                clear_depth_tile(rect, cascades == 1);
            }
            continue;
        }

        glViewport(rect.x, rect.y, rect.z, rect.w);
        // Only casters whose shadow can land where this cascade is read: the margin holds the
        // lookup's offset along the normal (up to three biases) and its filter.
        const CascadeReceivers receivers(inward_planes(slice), items.receivers_seen ? &shown : nullptr, dir,
                                         reach.floor_y, 3.0f * out.biases[c] + 2.0f * std::max(texel.x, texel.y));
        draw_casters(casters, Frustum(lvp), reach, receivers, std::min(texel.x, texel.y), view, lvp, light_view, c,
                     rect, cascades == 1, counters);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return out;
}

void Renderer::Impl::draw_casters(const std::vector<const DrawItem*>& casters, const Frustum& light_frustum,
                                  const ShadowReach& reach, const CascadeReceivers& receivers, float texel,
                                  const ViewInfo& view, const glm::mat4& lvp, const glm::mat4& light_view, int tile,
                                  const glm::ivec4& rect, bool whole, RenderCounters& counters) {
    // A caster narrower than a texel of the shadow map leaves no shadow worth a draw.
    auto too_thin = [&](const Aabb& box) { return std::max({box.size.x, box.size.y, box.size.z}) < texel; };
    const bool by_cascade = shadow_slack(rect.z) > 1;
    // How large its outline needs to be: in pixels where the shadow is seen nearest to the
    // camera, or in units of two shadow texels, whichever is coarser (the shader's filter
    // spreads a shadow's edge over two texels, so an outline up to a texel off does not show).
    // Whether it is drawn at all goes by its box; its level of detail by the widest round
    // outline it can trace (`outline`, in metres), which its segments must follow.
    // `by_view` false: by shadow texels alone.
    auto detail = [&](const Aabb& box, float outline, bool by_view) {
        const float r = 0.5f * glm::length(box.size);
        float on_screen = 1e6f;
        if (by_view && view.pixels_per_metre > 0.0f && !reach.level()) {
            const Aabb s = reach.swept(box);
            const float d = glm::distance(view.cam_pos, glm::clamp(view.cam_pos, s.position, s.end()));
            if (d > r) on_screen = r * view.pixels_per_metre / d;
        }
        const float size = std::min(r / (2.0f * texel * shadow_outline_texels()), on_screen);
        if (size < SMALL_RADIUS_PIXELS || r <= 0.0f) return size;
        return std::max(size * std::min(outline / r, 1.0f), SMALL_RADIUS_PIXELS);
    };
    shadow_entries.clear();
    shadow_lone.clear();
    // Room for every caster and instance there is, as the view's lists have (a turning
    // camera or a cascade moving with the hero changes which of them are in reach).
    const size_t cast = most_entries(casters);
    make_room_to_spare(shadow_entries, cast), make_room_to_spare(shadow_lone, casters.size());
    make_room_to_spare(shadow_need, cast), make_room_to_spare(shadow_data, cast);
    make_room_to_spare(still_casters, cast);
    for (const DrawItem* item : casters) {
        const bool skinned = item->bones && !item->bones->empty();
        if (batching && !skinned && item->instances && !item->skip_cull) {
            const Aabb local = item->mesh->aabb();
            for_each_instance_box(*item, &light_frustum, [&](size_t, const glm::mat4& world, const Aabb& box) {
                if (too_thin(box) || !reach.reaches_view(box) || !receivers.reached_by(box)) return;
                const float radius = detail(box, outline_radius(local, world), true);
                if (radius >= SMALL_RADIUS_PIXELS) shadow_entries.push_back({item, radius, world});
            });
            continue;
        }
        const Aabb box = item_bounds(*item);
        // Batched or not, a lone caster leaves out and thins out alike.
        const bool lone = !skinned && !item->instances;
        const auto* merged = batching && lone ? dynamic_cast<const MergedMesh*>(item->mesh) : nullptr;
        // With the cascade held while the view moves, merged cells go by the cascade alone, so that they
        // stay the same (and kept) while the view moves inside it.
        const bool by_view = !merged || !by_cascade;
        auto shows = [&](const Aabb& b) {
            return light_frustum.intersects(b) && (!by_view || (reach.reaches_view(b) && receivers.reached_by(b)));
        };
        if (!shows(box)) continue;
        float radius = 1e6f;
        if (lone) radius = too_thin(box) ? 0.0f : detail(box, outline_radius(item->mesh->aabb(), item->world), by_view);
        if (radius < SMALL_RADIUS_PIXELS) continue;
        if (batching && lone) {
            const Mesh* chosen = nullptr;
            if (merged) {
                chosen = &merged_detail(*merged, shadow_picks, [&](const MergedMesh::Member& m) {
                    if (!shows(m.box)) return 0.0f;
                    return too_thin(m.box) ? 0.0f : detail(m.box, outline_radius(m.mesh->aabb(), m.world), by_view);
                });
                if (triangles_of(*chosen, item->surface) == 0) continue;
            }
            shadow_entries.push_back({item, radius, item->world, chosen});
            continue;
        }
        shadow_lone.push_back({item, lone ? &detail_for(*item, radius) : item->mesh});
    }
    // Depth needs no material: the casters of one mesh surface share a call, largest first,
    // split where the smaller ones could draw so much coarser that a call more is worth it.
    // Merged cells (what stays put) come first, each its own call.
    std::sort(shadow_entries.begin(), shadow_entries.end(), [](const ShadowEntry& a, const ShadowEntry& b) {
        if ((a.chosen != nullptr) != (b.chosen != nullptr)) return a.chosen != nullptr;
        if (a.item->mesh != b.item->mesh) return std::less<const Mesh*>()(a.item->mesh, b.item->mesh);
        if (a.item->surface != b.item->surface) return a.item->surface < b.item->surface;
        return a.radius > b.radius;
    });
    size_t still = 0;
    while (still < shadow_entries.size() && shadow_entries[still].chosen) ++still;
    TileKeeping keep = TileKeeping::DrawAll;
    if (keeping) {
        still_casters.clear();
        for (size_t i = 0; i < still; ++i) {
            const ShadowEntry& e = shadow_entries[i];
            still_casters.push_back({e.chosen, e.chosen->version(), e.item->surface, e.world});
        }
        keep = keeping->plan.plan(tile, lvp, rect, shadow_size, still_casters, by_cascade);
    }
    shadow_data.clear();
    for (const ShadowEntry& e : shadow_entries) shadow_data.push_back(e.world);
    if (!shadow_data.empty()) upload_instances(shadow_instances, shadow_data);
    switch (keep) {
        case TileKeeping::DrawAll:
            if (keeping) clear_depth_tile(rect, whole);
            draw_shadow_entries(0, shadow_entries.size(), lvp, light_view, counters);
            break;
        case TileKeeping::KeepNow:
            keeping->begin_keeping(rect, whole);
            draw_shadow_entries(0, still, lvp, light_view, counters);
            keeping->copy_into(shadow_fbo, rect);
            draw_shadow_entries(still, shadow_entries.size(), lvp, light_view, counters);
            break;
        case TileKeeping::CopyKept:
            ++counters.kept_shadow_tiles;
            keeping->copy_into(shadow_fbo, rect);
            draw_shadow_entries(still, shadow_entries.size(), lvp, light_view, counters);
            break;
    }
    draw_lone_casters(lvp, light_view, counters);
}

void Renderer::Impl::draw_shadow_entries(size_t first, size_t end, const glm::mat4& lvp, const glm::mat4& light_view,
                                         RenderCounters& counters) {
    if (first >= end) return;
    auto same = [](const ShadowEntry& a, const ShadowEntry& b) {
        return a.item->mesh == b.item->mesh && a.item->surface == b.item->surface;
    };
    depth.use();
    depth.set("u_view_proj", lvp);
    depth.set("u_view", light_view);
    depth.set("u_model", glm::mat4(1.0f));
    for (size_t i = first; i < end;) {
        size_t j = i + 1;
        while (j < end && same(shadow_entries[i], shadow_entries[j])) ++j;
        const DrawItem& head = *shadow_entries[i].item;
        if (j - i == 1 && shadow_entries[i].chosen) {
            const InstanceRange range{shadow_instances, int(i), 1};
            draw_mesh_surface(*shadow_entries[i].chosen, head.surface, nullptr, &range, counters);
            i = j;
            continue;
        }
        split_runs_by_detail(
            head, j - i, shadow_need, [&](size_t k) { return shadow_entries[i + k].radius; },
            [&](size_t from, size_t to, const Mesh* mesh) {
                const InstanceRange range{shadow_instances, int(i + from), int(to - from)};
                draw_mesh_surface(*mesh, head.surface, nullptr, &range, counters);
            });
        i = j;
    }
}

void Renderer::Impl::draw_lone_casters(const glm::mat4& lvp, const glm::mat4& light_view, RenderCounters& counters) {
    for (const LoneCaster& c : shadow_lone) {
        const DrawItem* item = c.item;
        const bool skinned = item->bones && !item->bones->empty();
        GlProgram& p = skinned ? skinned_depth() : depth;
        p.use();
        p.set("u_view_proj", lvp);
        p.set("u_view", light_view);
        p.set("u_model", item->world);
        if (skinned)
            p.set_array("u_bones", item->bones->data(), std::min(int(item->bones->size()), shaders::MAX_BONES));
        draw_mesh_surface(*c.mesh, item->surface, item->instances, nullptr, counters);
    }
}

void Renderer::Impl::draw_colour_passes(const SortedItems& items, const ColourPassInputs& in, GLuint fbo,
                                        glm::ivec2 size, bool glow, RenderCounters& counters) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Without glow in the frame the shaders' glow output goes nowhere: nothing to clear or fill.
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, glow ? GLenum(GL_COLOR_ATTACHMENT1) : GLenum(GL_NONE)};
    glDrawBuffers(2, buffers);
    glViewport(0, 0, size.x, size.y);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glm::vec4 bg = in.scene.environment.background;
    glm::vec4 clear_glow(0.0f);
    glClearBufferfv(GL_COLOR, 0, &bg.x);
    if (glow) glClearBufferfv(GL_COLOR, 1, &clear_glow.x);
    glClear(GL_DEPTH_BUFFER_BIT);

    glDepthFunc(GL_LEQUAL);
    // The opaque batches in equal parts, a flush between each (none without a tier asking).
    const int opaque_flushes = this->opaque_flushes();
    const size_t part = opaque_flushes > 0 ? items.batches.size() / size_t(opaque_flushes + 1) : 0;
    size_t drawn = 0;
    auto draw_batch = [&](const Batch& b) {
        if (part > 0 && drawn > 0 && drawn % part == 0 && drawn / part <= size_t(opaque_flushes)) glFlush();
        ++drawn;
        const PassEntry& e = items.opaque[size_t(b.first)];
        if (b.offset < 0) {
            draw_entry(e, in, nullptr, b.lights, counters);
        } else {
            const InstanceRange range{colour_instances, b.offset, b.count, e.tinted ? colour_tints : 0,
                                      colour_stretches};
            draw_entry(e, in, &range, b.lights, counters);
        }
    };
    if (!glow) {
        for (const Batch& b : items.batches) draw_batch(b);
    } else {
        // Most opaque things give off no glow, and writing their zeros into the glow image
        // costs a software renderer as much as a second colour image. Of each render priority,
        // those go first with the glow image left out, then what glows: the depth test keeps
        // its glow off whatever hides it, so each pixel's glow is still that of what shows there.
        bool writing_glow = true;
        auto write_glow = [&](bool on) {
            if (on == writing_glow) return;
            writing_glow = on;
            const GLenum out[2] = {GL_COLOR_ATTACHMENT0, on ? GLenum(GL_COLOR_ATTACHMENT1) : GLenum(GL_NONE)};
            glDrawBuffers(2, out);
        };
        for (size_t first = 0; first < items.batches.size();) {
            size_t end = first + 1;
            while (end < items.batches.size() && items.batches[end].priority == items.batches[first].priority) ++end;
            for (const bool glowing : {false, true})
                for (size_t k = first; k < end; ++k) {
                    const Batch& b = items.batches[k];
                    if (entry_glows(items.opaque[size_t(b.first)]) != glowing) continue;
                    write_glow(glowing);
                    draw_batch(b);
                }
            first = end;
        }
        // Blended things dim the glow behind them as they dim the colour.
        write_glow(true);
    }
    pass_ended(RenderPass::Opaque);
    // The labels' lists take as many as the blended list has room for, which no run outgrows.
    make_room_for(label_done, items.blended.capacity()), make_room_for(label_rects, items.blended.capacity());
    make_room_for(label_run, items.blended.capacity());
    for (size_t i = 0; i < items.blended.size();) {
        const PassEntry& e = items.blended[i];
        if (e.item->from_atlas) {
            size_t end = i + 1;
            while (end < items.blended.size() && items.blended[end].item->from_atlas) ++end;
            draw_labels(&e, end - i, in, size, counters);
            i = end;
            continue;
        }
        const InstanceRange range{colour_instances, e.range_first, e.range_count};
        draw_entry(e, in, e.range_first < 0 ? nullptr : &range, e.lights, counters);
        ++i;
    }
    pass_ended(RenderPass::Blended);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

void Renderer::Impl::draw_entry(const PassEntry& e, const ColourPassInputs& in, const InstanceRange* range,
                                LightMask lights, RenderCounters& counters) {
    const DrawItem& item = *e.item;
    bool skinned = item.bones && !item.bones->empty();
    // A batch's transforms are whole world transforms.
    static const glm::mat4 identity(1.0f);
    const glm::mat4& model = range ? identity : item.world;
    GlProgram* p = nullptr;
    const Material* mat = item.material ? item.material : &fallback_material();
    if (auto* shm = dynamic_cast<const ShaderMaterial*>(mat)) {
        std::string err;
        p = shader_program(*shm, skinned, &err);
        if (p) {
            p->use();
            set_common_uniforms(*p, item, model, false, in);
            const ShaderDefinition* def = shm->definition();
            for (const auto& parameter : def->defaults) {
                const std::string& name = parameter.first;  // a lambda may not capture a structured binding in clang 14
                ShaderValue v = shm->get_shader_parameter(name);
                std::visit([&](const auto& x) { p->set(name.c_str(), x); }, v);
            }
            p->set(shader_registry::ALPHA_PARAM, std::get<float>(shm->get_shader_parameter(shader_registry::ALPHA_PARAM)));
        }
    }
    if (!p) {
        auto* sm = dynamic_cast<const StandardMaterial*>(mat);
        if (!sm) sm = &missing_material();
        const bool fog = in.scene.environment.fog_enabled && !sm->disable_fog;
        const bool textured = sm->albedo_texture && sm->albedo_texture->gpu_handle();
        if (use_variants)
            p = variants.get(standard_parts_for(*sm, textured, e.blend.blended, in.shadows.count > 0, fog, skinned,
                                                point_lights_in(lights, in.lights), frame_shading(in)),
                             common_defines());
        if (!p) p = &whole_standard(skinned);
        p->use();
        set_common_uniforms(*p, item, model, fog, in);
        set_standard_uniforms(*p, *sm, e, in, lights);
        if (range && range->tints) {
            // Each instance brings its own albedo times modulate.
            p->set("u_albedo", glm::vec4(1.0f));
            p->set("u_modulate", glm::vec4(1.0f));
        }
    }

    apply_blend_state(e.blend);
    draw_mesh_surface(e.mesh ? *e.mesh : *item.mesh, item.surface, item.instances, range, counters,
                      range ? glm::vec4(0.0f) : stretch_attribute(item.mesh_scale));
}

void Renderer::Impl::draw_labels(const PassEntry* labels, size_t count, const ColourPassInputs& in, glm::ivec2 size,
                                 RenderCounters& counters) {
    // Labels are blended and write no depth, so the order of two of them matters only where
    // they cover the same pixels: a label joins an earlier one of its page and look when it
    // overlaps none of those it would jump over (each one's box on screen, a little padded).
    std::vector<glm::vec4>& rects = label_rects;
    std::vector<char>& done = label_done;
    rects.clear();
    done.assign(count, 0);
    const glm::vec2 pad = 4.0f / glm::vec2(glm::max(size, glm::ivec2(1)));
    for (size_t k = 0; k < count; ++k) {
        glm::vec4 r(1e9f, 1e9f, -1e9f, -1e9f);
        for (const glm::vec2 c : {glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f), glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, 0.5f)}) {
            const glm::vec4 clip = in.view.view_proj * labels[k].item->world * glm::vec4(c, 0.0f, 1.0f);
            if (clip.w <= 1e-6f) {
                r = glm::vec4(-1e9f, -1e9f, 1e9f, 1e9f);  // reaches behind the camera: keeps its place
                break;
            }
            const glm::vec2 p = glm::vec2(clip) / clip.w;
            r = glm::vec4(glm::min(glm::vec2(r), p - pad), glm::max(glm::vec2(r.z, r.w), p + pad));
        }
        rects.push_back(r);
    }
    auto overlap = [&](size_t a, size_t b) {
        return rects[a].x < rects[b].z && rects[b].x < rects[a].z && rects[a].y < rects[b].w && rects[b].y < rects[a].w;
    };
    // Many labels all on top of each other would make the search slow: past this many, only
    // neighbours in the order share a call.
    constexpr size_t MAX_REORDERED = 512;
    std::vector<const PassEntry*>& run = label_run;
    for (size_t k = 0; k < count; ++k) {
        if (done[k]) continue;
        const Material* look = labels[k].item->material;
        run.clear();
        run.push_back(&labels[k]);
        done[k] = 1;
        for (size_t j = k + 1; j < count; ++j) {
            if (done[j] || labels[j].item->material != look) {
                if (count > MAX_REORDERED && !done[j]) break;
                continue;
            }
            bool free = true;
            for (size_t q = k + 1; q < j && free; ++q) free = done[q] || !overlap(q, j);
            if (!free) continue;
            run.push_back(&labels[j]);
            done[j] = 1;
        }
        draw_label_run(run, in, counters);
    }
}

GlProgram& Renderer::Impl::whole_standard(bool skinned) { return (skinned ? standard_skinned : standard).get(); }
GlProgram& Renderer::Impl::skinned_depth() { return depth_skinned.get(); }
GlProgram& Renderer::Impl::two_pass_blur() { return blur.get(); }

void Renderer::Impl::draw_label_run(const std::vector<const PassEntry*>& run, const ColourPassInputs& in,
                                    RenderCounters& counters) {
    // The tint and fade of each label ride in its vertices; the page and the look are shared.
    DrawItem shared = *run.front()->item;
    shared.alpha = 1.0f;
    shared.modulate = glm::vec4(1.0f);
    static const glm::mat4 identity(1.0f);
    const auto& look = static_cast<const StandardMaterial&>(*shared.material);
    const bool fog = in.scene.environment.fog_enabled && !look.disable_fog;
    GlProgram* p = nullptr;
    if (use_variants)
        p = variants.get(standard_parts_for(look, look.albedo_texture && look.albedo_texture->gpu_handle(),
                                            run.front()->blend.blended, in.shadows.count > 0, fog, false,
                                            point_lights_in(ALL_LIGHTS, in.lights), frame_shading(in)),
                         common_defines());
    if (!p) p = &whole_standard(false);
    p->use();
    set_common_uniforms(*p, shared, identity, fog, in);
    set_standard_uniforms(*p, look, *run.front(), in, ALL_LIGHTS);
    apply_blend_state(run.front()->blend);
    label_quads.clear();
    for (const PassEntry* e : run) {
        const DrawItem& item = *e->item;
        label_quads.add(item.world, item.atlas_uv, item.modulate * glm::vec4(1.0f, 1.0f, 1.0f, item.alpha));
    }
    label_quads.draw(*look.albedo_texture, counters);
}

void Renderer::Impl::set_standard_uniforms(GlProgram& p, const StandardMaterial& sm, const PassEntry& e,
                                           const ColourPassInputs& in, LightMask lights) {
    p.set("u_albedo", sm.albedo_color);
    GLuint tex = sm.albedo_texture ? sm.albedo_texture->gpu_handle() : 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white_tex);
    p.set("u_texture", 0);
    p.set("u_has_texture", tex ? 1 : 0);
    p.set("u_use_vertex_color", sm.vertex_color_use_as_albedo ? 1 : 0);
    p.set("u_metallic", sm.metallic);
    p.set("u_roughness", sm.roughness);
    p.set("u_unshaded", sm.unshaded ? 1 : 0);
    glm::vec3 emission = sm.emission_enabled ? sm.emission * sm.emission_energy : glm::vec3(0.0f);
    p.set("u_emission", emission);
    p.set("u_flat", sm.flat_shading ? 1 : 0);
    p.set("u_receive_shadows", sm.receive_shadows ? 1 : 0);
    p.set("u_alpha_scissor", sm.alpha_scissor);
    p.set("u_blended", e.blend.blended ? 1 : 0);
    p.set("u_additive", e.blend.additive ? 1 : 0);

    const FrameLights& l = in.lights;
    p.set("u_ambient", l.ambient);
    p.set("u_dir_count", l.dir_count);
    if (l.dir_count > 0) {
        glUniform3fv(p.location("u_dir_direction"), GLsizei(l.dir_count), &l.dir_dirs[0].x);
        glUniform3fv(p.location("u_dir_color"), GLsizei(l.dir_count), &l.dir_cols[0].x);
    }
    // Only the point lights that reach the draw: the rest would add nothing to any of its pixels.
    std::array<glm::vec4, shaders::MAX_OMNI> omni_pos;
    std::array<glm::vec3, shaders::MAX_OMNI> omni_col;
    const int omni_count =
        pick_lights(lights, l.omni_pos.data(), l.omni_col.data(), l.omni_count, omni_pos.data(), omni_col.data());
    p.set("u_omni_count", omni_count);
    if (omni_count > 0) {
        p.set_array("u_omni_pos_range", omni_pos.data(), omni_count);
        glUniform3fv(p.location("u_omni_color"), GLsizei(omni_count), &omni_col[0].x);
    }

    const ShadowCascades& s = in.shadows;
    p.set("u_shadow_count", s.count);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
    p.set("u_shadow_map", 1);
    if (s.count > 0) {
        p.set_array("u_shadow_mats", s.mats.data(), s.count);
        p.set_array("u_shadow_tiles", s.tiles.data(), s.count);
        p.set_array("u_shadow_splits", s.splits.data(), s.count);
        p.set_array("u_shadow_bias", s.biases.data(), s.count);
        p.set("u_shadow_texel", glm::vec2(1.0f / float(shadow_size)));
    }
}

void Renderer::Impl::resolve_and_blur_glow(ViewBuffers& vb, glm::ivec2 inner, int samples, bool glow,
                                           const PixelRect& blurred, RenderCounters& counters) {
    if (samples > 1) {
        for (int k = 0; k < (glow ? 2 : 1); ++k) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, vb.ms_fbo);
            glReadBuffer(GL_COLOR_ATTACHMENT0 + k);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, vb.fbo);
            GLenum bufs[2] = {k == 0 ? GLenum(GL_COLOR_ATTACHMENT0) : GLenum(GL_NONE),
                              k == 1 ? GLenum(GL_COLOR_ATTACHMENT1) : GLenum(GL_NONE)};
            glDrawBuffers(2, bufs);
            glBlitFramebuffer(0, 0, inner.x, inner.y, 0, 0, inner.x, inner.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    glBindVertexArray(empty_vao);
    if (!glow) return;
    if (one_pass_glow()) {
        glBindFramebuffer(GL_FRAMEBUFFER, vb.glow_fbo[0]);
        glViewport(0, 0, vb.glow_size.x, vb.glow_size.y);
        // Outside what glows, the blur of zeros: cleared, not drawn (a few texels across
        // when a fire is all that glows).
        const bool part = !blurred.covers(vb.glow_size);
        if (part) {
            const glm::vec4 none(0.0f);
            glDisable(GL_SCISSOR_TEST);
            glClearBufferfv(GL_COLOR, 0, &none.x);
            glEnable(GL_SCISSOR_TEST);
            glScissor(blurred.lo.x, blurred.lo.y, blurred.hi.x - blurred.lo.x, blurred.hi.y - blurred.lo.y);
        }
        const bool drew = !blurred.empty() && glow_once.draw(vb.glow, vb.glow_size);
        glDisable(GL_SCISSOR_TEST);
        if (drew || (part && blurred.empty())) {
            counters.draw_calls += drew;
            return;
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, vb.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, vb.glow_fbo[0]);
    glBlitFramebuffer(0, 0, inner.x, inner.y, 0, 0, vb.glow_size.x, vb.glow_size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, vb.glow_size.x, vb.glow_size.y);
    GlProgram& two_pass = two_pass_blur();
    if (!two_pass.valid()) return;  // the glow shows unblurred
    two_pass.use();
    two_pass.set("u_source", 0);
    glActiveTexture(GL_TEXTURE0);
    for (int pass = 0; pass < 2; ++pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, vb.glow_fbo[1 - pass]);
        glBindTexture(GL_TEXTURE_2D, vb.glow_tex[pass]);
        two_pass.set("u_step", pass == 0 ? glm::vec2(1.0f / vb.glow_size.x, 0.0f) : glm::vec2(0.0f, 1.0f / vb.glow_size.y));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        counters.draw_calls++;
    }
}

void Renderer::Impl::composite_onto(const ViewBuffers& vb, uint32_t target, glm::ivec2 size, bool glow,
                                    const PixelRect& blurred, const EnvironmentSettings& env,
                                    RenderCounters& counters) {
    glBindVertexArray(empty_vao);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glow ? vb.glow_tex[0] : white_tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, vb.color);
    const float keep_alpha = env.background.a < 1.0f ? 1.0f : 0.0f;
    const PixelRect lit = glow ? composite_reach(blurred, vb.glow_size, size) : PixelRect{};
    // The pixels the glow reaches, with it; the bands around them without (the same colour
    // where the glow is zero, for a texture look-up less a pixel).
    GlProgram* with_glow = &composite;
    GlProgram* plain = composite_plain.valid() ? &composite_plain : &composite;
    auto draw = [&](GlProgram& p, const PixelRect& r, bool scissor) {
        if (r.empty()) return;
        p.use();
        p.set("u_scene", 0);
        p.set("u_glow", 1);
        p.set("u_glow_intensity", glow ? env.glow_intensity : 0.0f);
        p.set("u_keep_alpha", keep_alpha);
        if (scissor) glEnable(GL_SCISSOR_TEST), glScissor(r.lo.x, r.lo.y, r.hi.x - r.lo.x, r.hi.y - r.lo.y);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        counters.draw_calls++;
    };
    const PixelRect whole{{0, 0}, size};
    if (lit.covers(size)) {
        draw(*with_glow, whole, false);
    } else if (lit.empty()) {
        draw(*plain, whole, false);
    } else {
        draw(*with_glow, lit, true);
        draw(*plain, {{0, 0}, {size.x, lit.lo.y}}, true);
        draw(*plain, {{0, lit.hi.y}, size}, true);
        draw(*plain, {{0, lit.lo.y}, {lit.lo.x, lit.hi.y}}, true);
        draw(*plain, {{lit.hi.x, lit.lo.y}, {size.x, lit.hi.y}}, true);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

std::vector<ShaderSource> builtin_shader_sources() {
    const std::string defs = common_defines();
    const std::string skinned = defs + "#define SKINNED\n";
    const std::string standard = std::string(shaders::FRAGMENT_COMMON) + shaders::STANDARD_FRAGMENT;
    return {{"standard", shaders::MESH_VERTEX, standard, defs},
            {"standard (skinned)", shaders::MESH_VERTEX, standard, skinned},
            {"depth", shaders::MESH_VERTEX, shaders::DEPTH_FRAGMENT, defs},
            {"depth (skinned)", shaders::MESH_VERTEX, shaders::DEPTH_FRAGMENT, skinned},
            {"composite", shaders::FULLSCREEN_VERTEX, shaders::COMPOSITE_FRAGMENT, ""},
            {"glow blur", shaders::FULLSCREEN_VERTEX, shaders::BLUR_FRAGMENT, ""},
            {"composite (no glow)", shaders::FULLSCREEN_VERTEX, shaders::COMPOSITE_FRAGMENT, "#define WITH_GLOW 0\n"}};
}

ShaderSource shader_material_source(const ShaderDefinition& def, bool skinned) {
    std::string uniforms;
    for (const auto& [name, value] : def.defaults) {
        if (name == shader_registry::ALPHA_PARAM) continue;
        const char* type = std::holds_alternative<float>(value)       ? "float"
                           : std::holds_alternative<glm::vec2>(value) ? "vec2"
                           : std::holds_alternative<glm::vec3>(value) ? "vec3"
                                                                       : "vec4";
        uniforms += std::string("uniform ") + type + " " + name + ";\n";
    }
    return {def.path + (skinned ? " (skinned)" : ""), shaders::MESH_VERTEX,
            std::string(shaders::FRAGMENT_COMMON) + shaders::SURFACE_STRUCT + uniforms + def.fragment +
                shaders::SHADER_MATERIAL_MAIN,
            common_defines() + (skinned ? "#define SKINNED\n" : "")};
}

std::vector<ShaderSource> renderer_shader_sources() {
    std::vector<ShaderSource> all = builtin_shader_sources();
    all.push_back(one_pass_glow_source());
    // The standard program's parts left out one at a time, and the leanest ones.
    namespace sp = standard_parts;
    const uint32_t whole = sp::SKINNED - 1;
    std::vector<uint32_t> parts = {0, sp::SKINNED};
    for (uint32_t bit = 1; bit < sp::SKINNED; bit <<= 1) parts.push_back(whole & ~bit);
    for (uint32_t v : parts) all.push_back(standard_parts_source(v, common_defines()));
    for (const ShaderDefinition* def : shader_registry::all())
        for (bool skinned : {false, true}) all.push_back(shader_material_source(*def, skinned));
    return all;
}

std::vector<uint8_t> read_pixels(uint32_t fbo, glm::ivec2 size) {
    std::vector<uint8_t> rows(size_t(std::max(size.x, 0)) * size_t(std::max(size.y, 0)) * 4);
    if (rows.empty() || !RenderContext::current()) return rows;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    if (fbo != 0) glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> raw(rows.size());
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    size_t stride = size_t(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
        std::copy_n(&raw[size_t(size.y - 1 - y) * stride], stride, &rows[size_t(y) * stride]);
    return rows;
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0 || rgba.size() < size_t(size.x) * size_t(size.y) * 4) return false;
    std::string png;
    const auto append = [](void* out, void* data, int n) { static_cast<std::string*>(out)->append(static_cast<const char*>(data), size_t(n)); };
    if (stbi_write_png_to_func(append, &png, size.x, size.y, 4, rgba.data(), size.x * 4) == 0 || png.empty()) return false;

    // A device (/dev/stdout, /dev/full) is written in place, since a rename would replace it,
    // and every step is checked: the library's own writer ignores a failed flush or close.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
        return ok;
    }
    return files::write_atomic(path, png);
}

}  // namespace eng
