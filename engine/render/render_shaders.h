/*
 * Holds the GLSL text for drawing meshes, filling depth, lighting, and the full-screen blur and
 * composite steps. The fragments are pieces to be joined: FRAGMENT_COMMON declares the inputs,
 * outputs and apply_fog that STANDARD_FRAGMENT and SHADER_MATERIAL_MAIN rely on, so it has to
 * precede either. No piece has a #version line or defines MAX_BONES, MAX_OMNI or MAX_CASCADES, so
 * the code that builds a program must put these in front. Material programs write colour to output
 * 0 and glow to output 1; the blur softens an image, and the composite adds the glow, times its
 * intensity, to the scene colour.
 */
#pragma once
// GLSL sources of the renderer, in the subset GL 3.3 core and GLES 3.0 share.
// Internal to the renderer.

namespace eng::shaders {

// Sizes u_bones in the skinned vertex program, so a vertex's bone indices must lie in 0 to 47.
// Each matrix takes four uniform vectors: 48 * 4 = 192, plus 12 for the three view and model
// matrices, is 204 of the 256 that GLES 3.0 guarantees a vertex shader. Check that sum before
// raising it.
constexpr int MAX_BONES = 48;
// Sizes the two point-light arrays of the standard material and is the default for OMNI_SLOTS. A
// program built with fewer slots stops its loop there even when u_omni_count is higher, so the
// slots must cover the lights of the draw.
constexpr int MAX_OMNI = 8;
// Sizes the matrix, tile, split and bias arrays of the sun's shadow. The split depths must ascend,
// as the shader takes the cascade after the last split the fragment lies beyond: with splits 10,
// 25, 60 and 100, depth 30 gives cascade 2, and depth 120 gives 4, which is past the end and
// counts as lit.
constexpr int MAX_CASCADES = 4;

// Applies skinning first, then the normal correction, the instance matrix and u_model. Weights
// should sum to 1, since the sum is tested but not divided out; a sum of zero leaves the vertex
// unskinned. For a stretch of (1, 2, 1), a_stretch is (-0.5, 0, -0.5) and inv is (2, 1, 2): the
// normal (0.707, 0.707, 0) becomes (1.789, 0.447, 0), and the matrix's own stretch turns that into
// (1.789, 0.894, 0), the sized shape's direction. Its length is not 1, so the fragment stage has
// to normalise it. v_view_depth is positive in front of the camera, as the shadow splits expect.
inline constexpr const char* MESH_VERTEX = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_bones;
layout(location = 5) in vec4 a_weights;
layout(location = 6) in vec4 a_inst0;
layout(location = 7) in vec4 a_inst1;
layout(location = 8) in vec4 a_inst2;
layout(location = 9) in vec4 a_inst3;
layout(location = 10) in vec4 a_tint;
layout(location = 11) in vec4 a_stretch;

uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat4 u_view;
#ifdef SKINNED
uniform mat4 u_bones[MAX_BONES];
#endif

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
flat out vec4 v_tint;
out float v_view_depth;

void main() {
    mat4 inst = mat4(a_inst0, a_inst1, a_inst2, a_inst3);
    vec4 p = vec4(a_pos, 1.0);
    vec3 n = a_normal;
#ifdef SKINNED
    float wsum = a_weights.x + a_weights.y + a_weights.z + a_weights.w;
    if (wsum > 0.0) {
        mat4 s = u_bones[int(a_bones.x)] * a_weights.x + u_bones[int(a_bones.y)] * a_weights.y
               + u_bones[int(a_bones.z)] * a_weights.z + u_bones[int(a_bones.w)] * a_weights.w;
        p = s * p;
        n = mat3(s) * n;
    }
#endif
    // A unit shape stretched to its part's size (a_stretch: the stretch over its largest
    // axis, less one; zero when it stretches evenly): its normals lean as the sized shape's,
    // so that `m`, which stretches them back, turns them as it does the unstretched part's.
    if (a_stretch.xyz != vec3(0.0)) {
        vec3 inv = 1.0 / (1.0 + a_stretch.xyz);
        n = inv * normalize(inv * n);
    }
    mat4 m = u_model * inst;
    vec4 w = m * p;
    v_world = w.xyz;
    v_normal = mat3(m) * n;
    v_uv = a_uv;
    v_color = a_color;
    v_tint = a_tint;
    v_view_depth = -(u_view * w).z;
    gl_Position = u_view_proj * w;
}
)";

// The constant colour is a filler: what counts is the depth the rasteriser writes. It never
// discards, so a surface fills depth over its whole shape, including spots the standard material
// would cut out by alpha. It may follow MESH_VERTEX without declaring the v_ outputs, as GLSL
// allows a fragment stage to leave them unread.
inline constexpr const char* DEPTH_FRAGMENT = R"(
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

/// Shared lighting inputs of the standard material and the shader materials.
inline constexpr const char* FRAGMENT_COMMON = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in float v_view_depth;

layout(location = 0) out vec4 o_color;
layout(location = 1) out vec4 o_glow;

uniform vec3 u_cam_pos;
uniform float u_time;
uniform float u_alpha_mult;
uniform vec4 u_modulate;

uniform int u_fog;
uniform vec3 u_fog_color;
uniform float u_fog_density;

vec3 apply_fog(vec3 c) {
    if (u_fog == 0) return c;
    float d = length(u_cam_pos - v_world);
    float f = 1.0 - exp(-u_fog_density * d);
    return mix(c, u_fog_color, clamp(f, 0.0, 1.0));
}
)";

/// The standard material. Each `USE_…` switch (1 unless defined) keeps a part of it: a
/// program built with a part left out gives the same colour as the whole one for the
/// materials that do not use that part. A software renderer runs both sides of a branch,
/// so drawing with the program that has only the parts in use is what saves it the work.
inline constexpr const char* STANDARD_FRAGMENT = R"(
#ifndef USE_TEXTURE
#define USE_TEXTURE 1
#endif
#ifndef USE_DISCARD
#define USE_DISCARD 1
#endif
#ifndef USE_LIGHTING
#define USE_LIGHTING 1
#endif
#ifndef USE_FLAT
#define USE_FLAT 1
#endif
#ifndef USE_SHADOW
#define USE_SHADOW 1
#endif
#ifndef USE_FOG
#define USE_FOG 1
#endif
// How many point lights the program can take (those of the draw, at most MAX_OMNI).
#ifndef OMNI_SLOTS
#define OMNI_SLOTS MAX_OMNI
#endif
// How many suns it can take (those of the frame, at most 2).
#ifndef SUN_SLOTS
#define SUN_SLOTS 2
#endif
// 1: the frame's sun shadow has a single cascade, so nothing picks one per fragment.
#ifndef ONE_CASCADE
#define ONE_CASCADE 0
#endif
// Shadow-map look-ups a fragment takes: 4, or 2 or 1 on a tier that trades look for speed.
#ifndef SHADOW_TAPS
#define SHADOW_TAPS 4
#endif
// An instance's own colour in a batch of copies that differ only in colour (else white).
flat in vec4 v_tint;
uniform vec4 u_albedo;
uniform int u_has_texture;
uniform sampler2D u_texture;
uniform int u_use_vertex_color;
uniform float u_metallic;
uniform float u_roughness;
uniform int u_unshaded;
uniform vec3 u_emission;
uniform int u_flat;
uniform int u_receive_shadows;
uniform float u_alpha_scissor;
uniform int u_blended;
uniform int u_additive;

uniform vec3 u_ambient;
uniform int u_dir_count;
uniform vec3 u_dir_direction[2];
uniform vec3 u_dir_color[2];
uniform int u_omni_count;
uniform vec4 u_omni_pos_range[MAX_OMNI];
uniform vec3 u_omni_color[MAX_OMNI];

uniform int u_shadow_count;
uniform sampler2DShadow u_shadow_map;
uniform mat4 u_shadow_mats[MAX_CASCADES];
uniform vec4 u_shadow_tiles[MAX_CASCADES];
uniform float u_shadow_splits[MAX_CASCADES];
uniform float u_shadow_bias[MAX_CASCADES];
uniform vec2 u_shadow_texel;

float sun_shadow(vec3 n, vec3 l) {
#if USE_SHADOW
    if (u_shadow_count == 0 || u_receive_shadows == 0) return 1.0;
#if ONE_CASCADE
    const int c = 0;
    if (v_view_depth > u_shadow_splits[0]) return 1.0;
#else
    int c = 0;
    for (int i = 0; i < MAX_CASCADES; ++i)
        if (i < u_shadow_count && v_view_depth > u_shadow_splits[i]) c = i + 1;
    if (c >= u_shadow_count) return 1.0;
#endif
    float slope = 1.0 - clamp(dot(n, l), 0.0, 1.0);
    vec3 wp = v_world + n * u_shadow_bias[c] * (1.0 + 2.0 * slope);
    vec4 sp = u_shadow_mats[c] * vec4(wp, 1.0);
    vec3 s = sp.xyz / sp.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    vec4 tile = u_shadow_tiles[c];
    vec2 uv = tile.xy + s.xy * tile.zw;
#if SHADOW_TAPS == 1
    // The map compares and filters its four nearest texels itself.
    return texture(u_shadow_map, vec3(uv, s.z));
#elif SHADOW_TAPS == 2
    // Two of the four taps, one diagonal on even pixels and the other on odd ones: each
    // pair of neighbouring pixels together reads what the four taps read.
    float flip = mod(gl_FragCoord.x + gl_FragCoord.y - 1.0, 2.0) >= 1.0 ? -1.0 : 1.0;
    vec2 o = vec2(0.5, 0.5 * flip) * u_shadow_texel;
    return 0.5 * (texture(u_shadow_map, vec3(uv - o, s.z)) + texture(u_shadow_map, vec3(uv + o, s.z)));
#else
    float sum = 0.0;
    sum += texture(u_shadow_map, vec3(uv + vec2(-0.5, -0.5) * u_shadow_texel, s.z));
    sum += texture(u_shadow_map, vec3(uv + vec2(0.5, -0.5) * u_shadow_texel, s.z));
    sum += texture(u_shadow_map, vec3(uv + vec2(-0.5, 0.5) * u_shadow_texel, s.z));
    sum += texture(u_shadow_map, vec3(uv + vec2(0.5, 0.5) * u_shadow_texel, s.z));
    return sum * 0.25;
#endif
#else
    return 1.0;
#endif
}

void main() {
    vec4 albedo = u_albedo * u_modulate * v_tint;
#if USE_TEXTURE
    if (u_has_texture != 0) albedo *= texture(u_texture, v_uv);
#endif
    if (u_use_vertex_color != 0) albedo *= v_color;
    float a = albedo.a * u_alpha_mult;
#if USE_DISCARD
    if (u_alpha_scissor > 0.0 && a < u_alpha_scissor) discard;
#endif
    if (u_blended == 0) a = 1.0;
#if USE_DISCARD
    if (u_blended != 0 && a <= 0.002) discard;
#endif

    vec3 color;
#if USE_LIGHTING
    if (u_unshaded != 0) {
        color = albedo.rgb;
    } else {
        vec3 n = normalize(v_normal);
#if USE_FLAT
        if (u_flat != 0) n = normalize(cross(dFdx(v_world), dFdy(v_world)));
#endif
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(u_cam_pos - v_world);
        vec3 diffuse = u_ambient;
        vec3 specular = vec3(0.0);
        float shininess = mix(128.0, 6.0, clamp(u_roughness, 0.0, 1.0));
        float spec_strength = (0.04 + 0.6 * u_metallic) * (1.0 - 0.85 * u_roughness);
        // Only the first sun is shadowed: its shadow is looked up once, not once a light.
        float sun_sh = u_dir_count > 0 ? sun_shadow(n, -normalize(u_dir_direction[0])) : 1.0;
        for (int i = 0; i < SUN_SLOTS; ++i) {
            if (i >= u_dir_count) break;
            vec3 l = -normalize(u_dir_direction[i]);
            float ndl = max(dot(n, l), 0.0);
            float sh = i == 0 ? sun_sh : 1.0;
            diffuse += u_dir_color[i] * ndl * sh;
            if (ndl > 0.0) specular += u_dir_color[i] * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * spec_strength * sh;
        }
#if OMNI_SLOTS > 0
        for (int i = 0; i < OMNI_SLOTS; ++i) {
            if (i >= u_omni_count) break;
            vec3 d = u_omni_pos_range[i].xyz - v_world;
            float dist = length(d);
            float att = pow(max(1.0 - dist / u_omni_pos_range[i].w, 0.0), 2.0);
            vec3 l = d / max(dist, 1e-4);
            float ndl = max(dot(n, l), 0.0);
            diffuse += u_omni_color[i] * ndl * att;
            if (ndl > 0.0) specular += u_omni_color[i] * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * spec_strength * att;
        }
#endif
        color = albedo.rgb * diffuse * (1.0 - 0.5 * u_metallic) + specular;
        // A lit surface gives off its own light; an unshaded one already shows its full colour,
        // and its emission only glows around it (adding it here would wash it out to white).
        color += u_emission;
    }
#else
    color = albedo.rgb;
#endif
    vec3 glow = u_emission;
    if (u_additive != 0) glow += color * 0.5;
#if USE_FOG
    o_color = vec4(apply_fog(color), a);
#else
    o_color = vec4(color, a);
#endif
    o_glow = vec4(glow, a);
}
)";

/// Wraps a registered shader's `shade` function.
inline constexpr const char* SHADER_MATERIAL_MAIN = R"(
uniform float alpha;
void main() {
    Surface s;
    s.world_pos = v_world;
    s.normal = gl_FrontFacing ? normalize(v_normal) : -normalize(v_normal);
    s.view_dir = normalize(u_cam_pos - v_world);
    s.uv = v_uv;
    s.color = v_color;
    s.time = u_time;
    vec4 c = shade(s) * u_modulate;
    c.a *= alpha * u_alpha_mult;
    if (c.a <= 0.002) discard;
    o_color = vec4(c.rgb, c.a);
    o_glow = vec4(0.0);
}
)";

// The argument of a registered `shade` function, so it must be declared before that function, and
// the function before SHADER_MATERIAL_MAIN. The wrapper fills it: `normal` has unit length and is
// flipped on back faces, `view_dir` points from the surface to the camera, and `color` is the bare
// vertex colour. Modulate and alpha are multiplied in after `shade` returns, so a shader should
// not apply them itself. The wrapper adds no fog either.
inline constexpr const char* SURFACE_STRUCT = R"(
struct Surface {
    vec3 world_pos;
    vec3 normal;
    vec3 view_dir;
    vec2 uv;
    vec4 color;
    float time;
};
)";

// Makes one triangle from gl_VertexID alone, so a draw of three vertices needs no vertex buffer.
// The ids 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), hence the clip positions (-1, -1), (3,
// -1) and (-1, 3). The part inside the screen is the whole square, with v_uv running from 0 to 1
// across it, and there is no diagonal seam as with two triangles. Its clip depth is 0, so a depth
// test left on would compare it with what the buffer holds.
inline constexpr const char* FULLSCREEN_VERTEX = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

/// WITH_GLOW 0 leaves the glow out: the same colour where the glow image is zero, for a
/// texture look-up less a pixel.
inline constexpr const char* COMPOSITE_FRAGMENT = R"(
#ifndef WITH_GLOW
#define WITH_GLOW 1
#endif
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_scene;
#if WITH_GLOW
uniform sampler2D u_glow;
uniform float u_glow_intensity;
#endif
uniform float u_keep_alpha;
void main() {
    vec4 s = texture(u_scene, v_uv);
#if WITH_GLOW
    vec3 c = s.rgb + texture(u_glow, v_uv).rgb * u_glow_intensity;
#else
    vec3 c = s.rgb;
#endif
    // Views cleared to transparent (previews over the UI) keep their coverage.
    o_color = vec4(c, mix(1.0, s.a, u_keep_alpha));
}
)";

// Blurs along one direction a pass: u_step is one source texel in texture coordinates, for example
// (1/256, 0) across an image 256 wide. Five look-ups cover nine texels because each outer one
// falls between two: at 1.384615 the linear filter mixes 61.5% of texel 1 with 38.5% of texel 2.
// The source therefore needs linear filtering, or the weights no longer fit. They add up to
// 0.227027 + 2 * 0.316216 + 2 * 0.070270, about 1, so brightness is kept; change one and the
// others must make up for it.
inline constexpr const char* BLUR_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_step;
void main() {
    vec3 c = texture(u_source, v_uv).rgb * 0.227027;
    c += texture(u_source, v_uv + u_step * 1.384615).rgb * 0.316216;
    c += texture(u_source, v_uv - u_step * 1.384615).rgb * 0.316216;
    c += texture(u_source, v_uv + u_step * 3.230769).rgb * 0.070270;
    c += texture(u_source, v_uv - u_step * 3.230769).rgb * 0.070270;
    o_color = vec4(c, 1.0);
}
)";

}  // namespace eng::shaders
