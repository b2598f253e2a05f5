#pragma once
// What one view draws in one frame: camera, environment, lights and draw items.
// The scene nodes fill it (render_world.h); the renderer only reads it, so it
// can also be filled by hand (tests, benchmarks).

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/camera_view.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"

namespace eng {

enum class ShadowCasting { Off, On, DoubleSided, ShadowsOnly };

struct EnvironmentSettings {
    glm::vec4 background{0.32f, 0.40f, 0.52f, 1.0f};
    glm::vec3 ambient_color{0.55f, 0.58f, 0.65f};
    float ambient_energy = 0.6f;
    bool fog_enabled = false;
    glm::vec3 fog_color{0.55f, 0.62f, 0.72f};
    float fog_density = 0.01f;     ///< exponential fog: the share of light lost per metre
    bool glow_enabled = true;      ///< bloom around emissive materials
    float glow_intensity = 0.9f;
};

struct DirectionalLightInfo {
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  ///< the way the light travels
    glm::vec3 color{1.0f};
    float energy = 1.0f;
    bool shadow = false;
    int shadow_splits = 4;                 ///< 1, 2 or 4 cascades
    float shadow_max_distance = 100.0f;
};

struct OmniLightInfo {
    glm::vec3 position{0.0f};
    glm::vec3 color{1.0f};
    float energy = 1.0f;
    float range = 5.0f;
};

struct DrawItem {
    const Mesh* mesh = nullptr;
    int surface = 0;
    const Material* material = nullptr;   ///< resolved: override, surface or default
    glm::mat4 world{1.0f};
    /// The part of `world` that stretches a unit shape to its size (see
    /// MeshInstance3D::mesh_scale): normals are drawn as under `world` without it.
    glm::vec3 mesh_scale{1.0f};
    const MultiMesh* instances = nullptr; ///< draws every instance (transforms relative to `world`)
    const std::vector<glm::mat4>* bones = nullptr;  ///< skinning matrices in mesh space
    ShadowCasting shadow = ShadowCasting::On;
    float alpha = 1.0f;                   ///< node transparency: below 1 draws blended
    glm::vec4 modulate{1.0f};             ///< multiplies the albedo (labels, sprites)
    bool skip_cull = false;               ///< faces the camera (billboards, particles): never batched or thinned out; particles skip the box test
    /// What drew the item (its node) and which of its draws it is, so the renderer can tell
    /// the same draw from frame to frame; null when the item was filled in by hand.
    const void* source = nullptr;
    int part = 0;
    /// A label drawn from a shared atlas page (the material's texture): where its picture is on
    /// the page (u0, v0, u1, v1). Consecutive ones of one material draw in one call.
    bool from_atlas = false;
    glm::vec4 atlas_uv{0.0f};
};

struct RenderScene {
    CameraView camera;
    EnvironmentSettings environment;
    std::vector<DirectionalLightInfo> directional_lights;
    std::vector<OmniLightInfo> omni_lights;
    std::vector<DrawItem> items;
    double time = 0.0;  ///< seconds, for animated shaders
};

/// Per-view switches chosen by quality settings.
struct ViewportSettings {
    float render_scale = 1.0f;  ///< 3D resolution relative to the target, per axis
    int msaa = 0;               ///< multisample count (0 or 1: off)
};

/// Caps that a quality tier puts over what the views and the scene's suns ask for
/// (the tier for software renderers). The defaults cap nothing.
struct RenderLimits {
    static constexpr int FULL_SHADOW_MAP = 2048;
    float max_render_scale = 2.0f;  ///< the main view's render scale at most this
    int max_shadow_cascades = 4;    ///< a sun's 4 or 2 cascades become at most this many (1, 2 or 4)
    int shadow_map_size = FULL_SHADOW_MAP;  ///< pixels a side of the sun's shadow atlas
    /// How many shadow texels a caster's shadow outline may stray from its true shape when
    /// a coarser level of detail draws it (1: within the shadow filter's own blur).
    float shadow_outline_texels = 1.0f;
    /// Flushes spread through the opaque pass: a software renderer bins on the calling thread
    /// and rasterises only what was flushed, so a flush lets its threads draw the first part
    /// while the rest is still being binned. The picture is the same.
    int opaque_flushes = 0;
    /// Keep each shadow cascade's still casters (merged cells) from frame to frame and draw
    /// only the moving ones over them while the cascade stays put (kept_shadows.h). The
    /// picture is the same; it costs a copy of the shadow map kept beside it.
    bool keep_still_shadows = false;
    /// Look-ups of the sun shadow's filter a fragment: 4 (a soft edge over three texels), 2
    /// (two of those four, the other two on the neighbouring pixels) or 1 (the map's own
    /// filter over two texels: harder, stepped edges).
    int shadow_filter_taps = 4;
    /// Texels of room a sun's cascade is padded by each way (at most an eighth of a tile).
    /// Above 1, each view holds its cascades as fitted while all they must cover stays inside
    /// them, so a walking or turning camera keeps them (and `keep_still_shadows` pays) for
    /// many frames, for texels that much larger; the still casters (merged cells) are then
    /// picked and sized by the cascade alone, not by the view, so that they stay the same too.
    int shadow_slack_texels = 1;
    /// Blur the glow in one pass read straight from the colour pass's glow image (a
    /// software renderer starts a batch of work at each framebuffer switch: glow_passes.h)
    /// instead of a scaled-down copy blurred across and then down. A little smoother.
    bool one_pass_glow = false;
    /// How many pixels a round thing's outline may stray from its true shape when a coarser
    /// level of detail draws it in the colour pass (0.5: within the pixel it falls in; more
    /// draws things with fewer vertices, their silhouettes that much coarser).
    float outline_pixels = 0.5f;
    /// The sun's shadow atlas (and its kept copy) in 16-bit depth instead of 24 (stored in
    /// 32 by the driver): half the memory, depth steps of 1/65536 of a cascade's depth range.
    bool shadow_depth_16 = false;
    bool operator==(const RenderLimits&) const = default;
};

struct RenderCounters {
    int draw_calls = 0;
    int objects = 0;        ///< items drawn after culling (a multi-mesh counts once)
    int64_t primitives = 0; ///< triangles submitted
    int shadow_draw_calls = 0;       ///< the part of `draw_calls` the sun's shadow pass made
    int64_t shadow_primitives = 0;   ///< the part of `primitives` it submitted
    int kept_shadow_tiles = 0;       ///< shadow tiles whose still casters came from their kept copy
    void clear() { *this = {}; }
};

}  // namespace eng
