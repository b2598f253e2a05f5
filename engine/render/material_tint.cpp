/*
 * Groups standard materials for shared instanced calls by one list of fields, read both by a quick
 * digest and by an exact comparison. A drawn field left out of that list would let materials that
 * look different pass as alike.
 */
#include "engine/render/material_tint.h"

#include <cstdint>
#include <tuple>

#include "engine/scene/state_digest.h"

namespace eng {

namespace {

/// Everything of a standard material that reaches the draw besides its albedo colour.
auto drawn_fields(const StandardMaterial& m) {
    // The tuple holds references into `m`, so nothing is copied and `m` must outlive it. Textures
    // compare by pointer: two texture objects with the same pixels count as different.
    return std::tie(m.albedo_texture, m.metallic, m.roughness, m.unshaded, m.transparency, m.blend_mode, m.cull_mode,
                    m.no_depth_test, m.no_depth_write, m.emission_enabled, m.emission, m.emission_energy,
                    m.disable_fog, m.flat_shading, m.receive_shadows, m.vertex_color_use_as_albedo,
                    m.alpha_scissor, m.render_priority);
}

/// Folds one field into the digest.
struct Fold {
    StateDigest& d;
    void operator()(float v) const { d.add(double(v)); }
    void operator()(const glm::vec3& v) const { d.add(v); }
    void operator()(const TexturePtr& t) const { d.add(int64_t(reinterpret_cast<uintptr_t>(t.get()))); }
    template <class T>
    void operator()(const T& v) const {
        d.add(int64_t(v));
    }
};

}  // namespace

uint64_t tint_class(const StandardMaterial& m) {
    StateDigest d;
    const Fold fold{d};
    std::apply([&](const auto&... f) { (fold(f), ...); }, drawn_fields(m));
    return d.value();
}

bool alike_but_colour(const StandardMaterial& a, const StandardMaterial& b) {
    return &a == &b || drawn_fields(a) == drawn_fields(b);
}

}  // namespace eng
