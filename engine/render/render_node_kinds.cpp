/*
 * Turns the property dictionaries of a scene file into set-up render nodes: meshes, lights,
 * cameras, sprites, labels, particles and the environment. register_render_node_kinds hands over
 * one reader per node kind, and those readers call the shared property helpers, which in turn call
 * read_mesh and read_material for nested objects. A reader first refuses unknown keys, then reads
 * values in a short-circuit chain, so the first failure stops it and leaves its reason in the
 * error string. An absent optional key counts as success and keeps the value already there, which
 * is how defaults survive. Nested failures get the outer key put before their message.
 */
#include "engine/render/render_node_kinds.h"

#include <cmath>

#include "engine/core/paths.h"
#include "engine/render/camera3d.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/label3d.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/sprite3d.h"
#include "engine/scene/node_kinds.h"

namespace eng {

namespace {

using namespace node_kinds;

// Scene files give rotations in degrees while Node3D takes radians, so a file value of 90 becomes
// about 1.5708.
constexpr float DEG = 3.14159265358979323846f / 180.0f;

// Puts "<what>: " before a reason found inside a nested object, so the message says where.
bool inside(const char* what, bool ok, std::string* e) {
    // The nested reader must have written its reason before this runs, because the old text is
    // kept after the prefix. A bad shader name under "material_override" ends up as
    // "material_override": unknown shader "x".
    if (!ok && e) *e = std::string("\"") + what + "\": " + *e;
    return ok;
}

// A missing key is a success that leaves *out alone, so the caller sets the default before
// calling. False means the key was there but its value could not be read.
bool vec3_prop(const Dict& p, const char* key, glm::vec3* out, std::string* e) {
    const Var* v = p.find(key);
    return !v || read_vec3(*v, key, out, e);
}

// Same contract as vec3_prop. with_alpha is handed on to read_color, so each property decides
// whether its colour takes an alpha part.
bool color_prop(const Dict& p, const char* key, bool with_alpha, glm::vec4* out, std::string* e) {
    const Var* v = p.find(key);
    return !v || read_color(*v, key, with_alpha, out, e);
}

// Reads through a four-part colour seeded from *out. A missing key therefore writes the same
// colour back, and a bad value returns before *out is touched.
bool rgb_prop(const Dict& p, const char* key, glm::vec3* out, std::string* e) {
    glm::vec4 c(*out, 1.0f);
    if (!color_prop(p, key, false, &c, e)) return false;
    *out = glm::vec3(c);
    return true;
}

// Checks the type before taking the dictionary. `what` serves the error message and nothing else,
// so callers pass the key or a label such as "instance 3".
bool object_of(const Var& v, const char* what, Dict* out, std::string* e) {
    if (!v.is_dict()) {
        if (e) *e = std::string("\"") + what + "\" is not an object: " + v.to_string();
        return false;
    }
    *out = v.as_dict();
    return true;
}

// ---- meshes ----

MeshPtr box_mesh(const Dict& d, std::string* e) {
    // No default is given because "size" is required: the chain below returns before size is used
    // if the key is missing or unreadable.
    glm::vec3 size;
    if (!only_keys(d, {"type", "size"}, e) || !require(d, "size", "box mesh", e) || !read_vec3(d.get("size"), "size", &size, e))
        return nullptr;
    // Zero is refused along with negative sides, so a size of (1, 0, 1) fails here; a flat surface
    // is the plane mesh's job.
    if (size.x <= 0 || size.y <= 0 || size.z <= 0) {
        if (e) *e = "the box mesh has a size that is not positive: " + d.get("size").to_string();
        return nullptr;
    }
    return std::make_shared<BoxMesh>(size);
}

// Only "radius" is required. The segment counts have lower limits of 3 around and 2 rings, and
// share MAX_SEGMENTS as their upper limit.
MeshPtr sphere_mesh(const Dict& d, std::string* e) {
    float radius = 0.5f, height = 0.0f;
    int segments = 64, rings = 32;
    if (!only_keys(d, {"type", "radius", "height", "radial_segments", "rings"}, e) || !require(d, "radius", "sphere mesh", e) ||
        !read_positive(d, "radius", &radius, e))
        return nullptr;
    // Must sit between the two reads: radius has to be known, and "height" may still replace the
    // result. With radius 2 and no "height" the sphere is 4 high, a true ball, instead of taking
    // SphereMesh's own default height of 1.
    height = radius * 2.0f;
    if (!read_positive(d, "height", &height, e) || !read_whole(d, "radial_segments", 3, render_kinds::MAX_SEGMENTS, &segments, e) ||
        !read_whole(d, "rings", 2, render_kinds::MAX_SEGMENTS, &rings, e))
        return nullptr;
    return std::make_shared<SphereMesh>(radius, height, segments, rings);
}

// The radii are read with a range that starts at 0 instead of with read_positive, because a zero
// radius at one end makes a cone. Rings may also be 0 here, unlike for the sphere and capsule,
// which need at least 2.
MeshPtr cylinder_mesh(const Dict& d, std::string* e) {
    float top = 0.5f, bottom = 0.5f, height = 1.0f;
    int segments = 64, rings = 4;
    bool cap_top = true, cap_bottom = true;
    if (!only_keys(d, {"type", "top_radius", "bottom_radius", "height", "radial_segments", "rings", "cap_top", "cap_bottom"}, e) ||
        !require(d, "top_radius", "cylinder mesh", e) || !require(d, "bottom_radius", "cylinder mesh", e) ||
        !require(d, "height", "cylinder mesh", e) || !read_number_in(d, "top_radius", 0.0f, 1e6f, &top, e) ||
        !read_number_in(d, "bottom_radius", 0.0f, 1e6f, &bottom, e) || !read_positive(d, "height", &height, e) ||
        !read_whole(d, "radial_segments", 3, render_kinds::MAX_SEGMENTS, &segments, e) ||
        !read_whole(d, "rings", 0, render_kinds::MAX_SEGMENTS, &rings, e) || !read_flag(d, "cap_top", &cap_top, e) ||
        !read_flag(d, "cap_bottom", &cap_bottom, e))
        return nullptr;
    // One zero radius is a cone and passes, such as top 0 with bottom 0.5. Two zero radii would
    // leave no surface around the axis, so that pair is refused.
    if (top <= 0 && bottom <= 0) {
        if (e) *e = "the cylinder mesh has no radius above 0";
        return nullptr;
    }
    return std::make_shared<CylinderMesh>(top, bottom, height, segments, rings, cap_top, cap_bottom);
}

// The two numbers of "size" are the extents along x and z, since PlaneMesh lies flat and faces +y;
// size.y is therefore the depth, not a height.
MeshPtr plane_mesh(const Dict& d, std::string* e) {
    glm::vec2 size;
    if (!only_keys(d, {"type", "size"}, e) || !require(d, "size", "plane mesh", e) || !read_vec2(d.get("size"), "size", &size, e))
        return nullptr;
    if (size.x <= 0 || size.y <= 0) {
        if (e) *e = "the plane mesh has a size that is not positive: " + d.get("size").to_string();
        return nullptr;
    }
    return std::make_shared<PlaneMesh>(size);
}

// An inner radius of 0 is accepted, which closes the hole to a point. Both segment counts need at
// least 3, as each goes around a closed circle.
MeshPtr torus_mesh(const Dict& d, std::string* e) {
    float inner = 0.5f, outer = 1.0f;
    int rings = 64, segments = 32;
    if (!only_keys(d, {"type", "inner_radius", "outer_radius", "rings", "ring_segments"}, e) ||
        !require(d, "inner_radius", "torus mesh", e) || !require(d, "outer_radius", "torus mesh", e) ||
        !read_number_in(d, "inner_radius", 0.0f, 1e6f, &inner, e) || !read_positive(d, "outer_radius", &outer, e) ||
        !read_whole(d, "rings", 3, render_kinds::MAX_SEGMENTS, &rings, e) ||
        !read_whole(d, "ring_segments", 3, render_kinds::MAX_SEGMENTS, &segments, e))
        return nullptr;
    // This compares the final values after both reads. Equal radii are refused too, as the ring
    // would have no thickness between them.
    if (inner >= outer) {
        if (e) *e = "the torus mesh's inner radius is not below its outer radius";
        return nullptr;
    }
    return std::make_shared<TorusMesh>(inner, outer, rings, segments);
}

MeshPtr capsule_mesh(const Dict& d, std::string* e) {
    float radius = 0.5f, height = 2.0f;
    int segments = 32, rings = 8;
    if (!only_keys(d, {"type", "radius", "height", "radial_segments", "rings"}, e) || !require(d, "radius", "capsule mesh", e) ||
        !require(d, "height", "capsule mesh", e) || !read_positive(d, "radius", &radius, e) || !read_positive(d, "height", &height, e) ||
        !read_whole(d, "radial_segments", 3, render_kinds::MAX_SEGMENTS, &segments, e) ||
        !read_whole(d, "rings", 2, render_kinds::MAX_SEGMENTS, &rings, e))
        return nullptr;
    // The height of a capsule includes its caps, so it must be at least twice the radius. With
    // radius 0.5 a height of 1.0 just passes and leaves no straight part, while 0.9 fails.
    if (height < radius * 2.0f) {
        if (e) *e = "the capsule mesh is shorter than its two caps";
        return nullptr;
    }
    return std::make_shared<CapsuleMesh>(radius, height, segments, rings);
}

// ---- materials ----

bool texture_prop(const Dict& p, const char* key, TexturePtr* out, std::string* e) {
    const Var* v = p.find(key);
    if (!v) return true;
    // The order of the tests matters: front() may not be called on an empty string, so emptiness
    // is checked first. Values that are not text, are empty or start with '/' skip paths::resolve
    // and share the failure branch below with paths that resolve to nothing.
    std::string real = v->is_text() && !v->text_ref().empty() && v->text_ref().front() != '/' ? paths::resolve(v->text_ref()) : "";
    if (real.empty()) {
        if (e) *e = std::string("\"") + key + "\" is not a relative file path: " + v->to_string();
        return false;
    }
    // The loader's reason goes into its own string so that it can be added in brackets after the
    // path as the file wrote it, and left out when the loader gave none.
    std::string why;
    TexturePtr tex = Texture::load(real, &why);
    if (!tex) {
        if (e) *e = std::string("\"") + key + "\": texture \"" + v->text_ref() + "\" could not be read" + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    *out = std::move(tex);
    return true;
}

// Values are read straight into a new material. When a read fails, the half-filled object is
// dropped with the return, so callers get either a complete material or null.
MaterialPtr standard_material(const Dict& d, std::string* e) {
    auto m = std::make_shared<StandardMaterial>();
    // The -1 marks "transparency" as not given, which the step after the chain needs to tell apart
    // from an explicit "disabled" (0). Blend and cull can start at 0, as their first choices,
    // "mix" and "back", are the defaults.
    int transparency = -1, blend = 0, cull = 0;
    glm::vec3 emission(0.0f);
    if (!only_keys(d, {"albedo_color", "albedo_texture", "metallic", "roughness", "unshaded", "transparency", "blend_mode",
                       "cull_mode", "no_depth_test", "no_depth_write", "emission", "emission_energy", "disable_fog",
                       "flat_shading", "receive_shadows", "vertex_color_use_as_albedo", "alpha_scissor", "render_priority"},
                   e) ||
        !color_prop(d, "albedo_color", true, &m->albedo_color, e) || !texture_prop(d, "albedo_texture", &m->albedo_texture, e) ||
        !read_number_in(d, "metallic", 0.0f, 1.0f, &m->metallic, e) || !read_number_in(d, "roughness", 0.0f, 1.0f, &m->roughness, e) ||
        !read_flag(d, "unshaded", &m->unshaded, e) || !read_choice(d, "transparency", {"disabled", "alpha"}, &transparency, e) ||
        !read_choice(d, "blend_mode", {"mix", "add"}, &blend, e) || !read_choice(d, "cull_mode", {"back", "front", "disabled"}, &cull, e) ||
        !read_flag(d, "no_depth_test", &m->no_depth_test, e) || !read_flag(d, "no_depth_write", &m->no_depth_write, e) ||
        !rgb_prop(d, "emission", &emission, e) || !read_number_in(d, "emission_energy", 0.0f, 1e4f, &m->emission_energy, e) ||
        !read_flag(d, "disable_fog", &m->disable_fog, e) || !read_flag(d, "flat_shading", &m->flat_shading, e) ||
        !read_flag(d, "receive_shadows", &m->receive_shadows, e) ||
        !read_flag(d, "vertex_color_use_as_albedo", &m->vertex_color_use_as_albedo, e) ||
        !read_number_in(d, "alpha_scissor", 0.0f, 1.0f, &m->alpha_scissor, e) ||
        !read_whole(d, "render_priority", -128, 127, &m->render_priority, e))
        return nullptr;
    // A see-through colour is drawn blended unless the file says otherwise, as in code.
    if (transparency < 0) transparency = m->albedo_color.a < 1.0f ? 1 : 0;
    // An albedo alpha of 0.5 without a "transparency" key has become 1 by now and gives Alpha. An
    // explicit "disabled" stays 0 and wins even with that same alpha.
    m->transparency = transparency ? StandardMaterial::Transparency::Alpha : StandardMaterial::Transparency::Disabled;
    m->blend_mode = blend ? StandardMaterial::Blend::Add : StandardMaterial::Blend::Mix;
    // The index is cast directly, so the choice names "back", "front", "disabled" must stay in the
    // order of the Cull enumerators.
    m->cull_mode = StandardMaterial::Cull(cull);
    // The presence of the key switches emission on, whatever its colour. A file that gives just
    // "emission_energy" stores the energy but leaves emission off.
    m->emission_enabled = d.has("emission");
    m->emission = emission;
    return m;
}

// Converts a number to a float and a list of 2 to 4 numbers to the vector of that length, then
// compares the shape with `like`. *out may already be written when the shape check fails, so
// callers must not use it after false.
bool shader_value(const Var& v, const std::string& name, const ShaderValue* like, ShaderValue* out, std::string* e) {
    // Infinite and not-a-number values are turned away along with magnitudes above 1e9. Such a
    // number is not an array either, so it falls through to the error at the end of the chain.
    if (v.is_num() && std::isfinite(v.as_real()) && std::abs(v.as_real()) <= 1e9) {
        *out = float(v.as_real());
    } else if (v.is_array() && v.as_array().size() >= 2 && v.as_array().size() <= 4) {
        // Elements are gathered in a vec4 and cut down afterwards: [1, 2, 3] fills (1, 2, 3, 0)
        // and is stored as a vec3.
        glm::vec4 c(0.0f);
        for (int64_t i = 0; i < v.as_array().size(); ++i) {
            const Var& x = v.as_array()[i];
            if (!x.is_num() || !std::isfinite(x.as_real()) || std::abs(x.as_real()) > 1e9) {
                if (e) *e = "shader parameter \"" + name + "\" is not a number or a list of 2 to 4 numbers: " + v.to_string();
                return false;
            }
            c[int(i)] = float(x.as_real());
        }
        int64_t n = v.as_array().size();
        if (n == 2) *out = glm::vec2(c);
        else if (n == 3) *out = glm::vec3(c);
        else *out = c;
    } else {
        if (e) *e = "shader parameter \"" + name + "\" is not a number or a list of 2 to 4 numbers: " + v.to_string();
        return false;
    }
    // The variant's index stands for the shape, so SHAPES must follow the order of ShaderValue's
    // alternatives. A parameter whose default is a float (index 0) given [1, 2] (index 1) fails
    // with "takes a number". A null `like` accepts any of the shapes.
    if (like && like->index() != out->index()) {
        static const char* SHAPES[] = {"a number", "2 numbers", "3 numbers", "4 numbers"};
        if (e) *e = "shader parameter \"" + name + "\" takes " + SHAPES[like->index()] + ": " + v.to_string();
        return false;
    }
    return true;
}

// Reads a material that names a registered shader. The definition is looked up before anything is
// made, because its defaults are what the parameters are checked against.
MaterialPtr shader_material(const Dict& d, std::string* e) {
    if (!only_keys(d, {"shader", "parameters", "render_priority"}, e)) return nullptr;
    const Var& path = d.get("shader");
    // Text is looked up and anything else becomes null, so a wrong type and an unregistered name
    // end in the same error.
    const ShaderDefinition* def = path.is_text() ? shader_registry::find(path.text_ref()) : nullptr;
    if (!def) {
        if (e) *e = "unknown shader \"" + path.as_text() + "\"";
        return nullptr;
    }
    auto m = std::make_shared<ShaderMaterial>(path.text_ref());
    if (!read_whole(d, "render_priority", -128, 127, &m->render_priority, e)) return nullptr;
    if (const Var* p = d.find("parameters")) {
        Dict params;
        if (!object_of(*p, "parameters", &params, e)) return nullptr;
        // Stands in as the expected shape for ALPHA_PARAM, which is accepted as a single number
        // even when the shader's defaults do not list it.
        const ShaderValue alpha_like = 1.0f;
        for (const auto& [key, value] : params) {
            std::string name = key.as_text();
            // The defaults double as the list of allowed parameters and their shapes. A default is
            // looked for first, so a shader that lists ALPHA_PARAM itself decides its shape.
            auto known = def->defaults.find(name);
            const ShaderValue* like = known != def->defaults.end() ? &known->second
                                      : name == shader_registry::ALPHA_PARAM ? &alpha_like
                                                                              : nullptr;
            // A misspelled parameter fails the whole material instead of being ignored without a
            // word.
            if (!like) {
                if (e) *e = "the shader \"" + def->path + "\" has no parameter \"" + name + "\"";
                return nullptr;
            }
            // Made anew for each parameter and passed on after shader_value succeeds, so a value
            // of the wrong shape never reaches the material.
            ShaderValue sv;
            if (!shader_value(value, name, like, &sv, e)) return nullptr;
            m->set_shader_parameter(name, sv);
        }
    }
    return m;
}

// ---- the properties every geometry node shares ----

const std::initializer_list<const char*> SHADOW_CHOICES = {"off", "on", "double_sided", "shadows_only"};

// Follows the contract of the other property helpers: a missing key succeeds, and *out is replaced
// only by a material that was read in full.
bool material_prop(const Dict& p, const char* key, MaterialPtr* out, std::string* e) {
    const Var* v = p.find(key);
    if (!v) return true;
    // The dictionary itself is not needed. read_material makes the same test, but testing here
    // first lets the message name this key, such as "material_overlay", instead of the general
    // word "material".
    Dict unused;
    if (!object_of(*v, key, &unused, e)) return false;
    MaterialPtr m = render_kinds::read_material(*v, e);
    if (!inside(key, m != nullptr, e)) return false;
    *out = std::move(m);
    return true;
}

// The mesh counterpart of material_prop, with the same early object test and the same prefix on
// nested errors.
bool mesh_prop(const Dict& p, const char* key, MeshPtr* out, std::string* e) {
    const Var* v = p.find(key);
    if (!v) return true;
    Dict unused;
    if (!object_of(*v, key, &unused, e)) return false;
    MeshPtr m = render_kinds::read_mesh(*v, e);
    if (!inside(key, m != nullptr, e)) return false;
    *out = std::move(m);
    return true;
}

// Reads the properties named in GEOMETRY_KEYS. They are written one after another, so a false
// return can leave earlier ones already changed on the node.
bool read_geometry(GeometryInstance3D& n, const Dict& p, std::string* e) {
    // Starts from the node's present setting so that a missing key casts back to the same value.
    // The cast both ways needs SHADOW_CHOICES to keep the order of the ShadowCasting enumerators.
    int shadow = int(n.cast_shadow);
    if (!read_choice(p, "cast_shadow", SHADOW_CHOICES, &shadow, e) || !read_number_in(p, "transparency", 0.0f, 1.0f, &n.transparency, e) ||
        !material_prop(p, "material_override", &n.material_override, e) || !material_prop(p, "material_overlay", &n.material_overlay, e))
        return false;
    n.cast_shadow = ShadowCasting(shadow);
    return true;
}

// Must match what read_geometry reads: a property added there but not here would be refused as
// unknown before it is ever read.
constexpr std::initializer_list<const char*> GEOMETRY_KEYS = {"cast_shadow", "transparency", "material_override", "material_overlay"};

// The kind's own keys followed by the shared ones.
bool only_keys_with(const Dict& p, std::initializer_list<const char*> own, std::initializer_list<const char*> shared, std::string* e) {
    // Two initializer lists cannot be joined, so both are copied into one vector of pointers. The
    // strings themselves are literals and outlive the call.
    std::vector<const char*> all(own);
    all.insert(all.end(), shared);
    for (const auto& [key, value] : p) {
        std::string k = key.as_text();
        bool known = false;
        // k is a std::string, so == compares the characters and not the pointers. The lists are
        // short enough for a plain scan per key.
        for (const char* a : all) known = known || k == a;
        if (!known) {
            if (e) *e = "unknown property \"" + k + "\"";
            return false;
        }
    }
    return true;
}

// The mesh with the file's `material` as the material of its surfaces.
bool mesh_with_material(const Dict& p, MeshPtr* out, std::string* e) {
    // Starts from the mesh the caller already holds, so "material" without "mesh" still works on a
    // node that has one. *out is assigned at the end, after both reads have passed.
    MeshPtr mesh = *out;
    MaterialPtr material;
    if (!mesh_prop(p, "mesh", &mesh, e) || !material_prop(p, "material", &material, e)) return false;
    if (material) {
        if (!mesh) {
            if (e) *e = "\"material\" without a \"mesh\" to carry it";
            return false;
        }
        // The material is set on the mesh itself, not on the node, so whoever shares this mesh
        // object sees it as well. A mesh read from the file was made just now and has no other
        // users yet.
        for (int s = 0; s < mesh->surface_count(); ++s) mesh->surface_set_material(s, material);
    }
    *out = std::move(mesh);
    return true;
}

// Fills the MultiMesh from a list of placements. False can leave some transforms set, so the
// caller keeps the object to itself until this succeeds.
bool read_instances(MultiMesh& mm, const Var& v, std::string* e) {
    if (!v.is_array()) {
        if (e) *e = "\"instances\" is not a list: " + v.to_string();
        return false;
    }
    Array list = v.as_array();
    // The limit is tested before set_instance_count, so an oversized list is refused before room
    // is made for it. Exactly MAX_INSTANCES entries still pass.
    if (list.size() > render_kinds::MAX_INSTANCES) {
        if (e) *e = "\"instances\" holds more than " + std::to_string(render_kinds::MAX_INSTANCES) + " entries";
        return false;
    }
    mm.set_instance_count(int(list.size()));
    for (int64_t i = 0; i < list.size(); ++i) {
        Dict d;
        // Declared inside the loop so that each entry starts from the origin, unrotated and at
        // scale 1. An empty object is thus a valid instance, and nothing carries over from the one
        // before.
        glm::vec3 pos(0.0f), rot(0.0f), scale(1.0f);
        // Kept in a named string because object_of gets its c_str(). If entry 3 is the number 5,
        // the message reads "instances": "instance 3" is not an object: 5.
        std::string where = "instance " + std::to_string(i);
        bool ok = object_of(list[i], where.c_str(), &d, e) && only_keys(d, {"position", "rotation", "scale"}, e) &&
                  vec3_prop(d, "position", &pos, e) && vec3_prop(d, "rotation", &rot, e) && vec3_prop(d, "scale", &scale, e);
        if (!inside("instances", ok, e)) return false;
        Node3D placement;  // the same Euler order as a node's rotation in the file
        placement.set_position(pos);
        // DEG turns the file's degrees into radians, so a rotation of (0, 90, 0) is passed as
        // about (0, 1.5708, 0).
        placement.set_rotation(rot * DEG);
        placement.set_scale(scale);
        mm.set_instance_transform(int(i), placement.transform().to_mat4());
    }
    return true;
}

// The part shared by Sprite3D and Label3D, geometry properties first. "offset" needs its own has()
// test because read_vec2 takes a value and not a key, so it cannot skip a missing one by itself.
bool read_sprite_base(SpriteBase3D& n, const Dict& p, std::string* e) {
    return read_geometry(n, p, e) && read_positive(p, "pixel_size", &n.pixel_size, e) && read_flag(p, "billboard", &n.billboard, e) &&
           read_flag(p, "no_depth_test", &n.no_depth_test, e) && color_prop(p, "modulate", true, &n.modulate, e) &&
           read_flag(p, "centered", &n.centered, e) && (!p.has("offset") || read_vec2(p.get("offset"), "offset", &n.offset, e)) &&
           read_flag(p, "double_sided", &n.double_sided, e) && read_flag(p, "shaded", &n.shaded, e);
}

// Repeats the GEOMETRY_KEYS names because only_keys_with takes a single shared list and
// read_sprite_base also reads those properties. A new geometry property has to be added to both
// lists.
constexpr std::initializer_list<const char*> SPRITE_KEYS = {"cast_shadow",  "transparency", "material_override", "material_overlay",
                                                          "pixel_size",   "billboard",    "no_depth_test",     "modulate",
                                                          "centered",     "offset",       "double_sided",      "shaded"};

// Shared by the directional and omni lights. Both keys must also stand in each light's own
// only_keys list.
bool read_light(Light3D& n, const Dict& p, std::string* e) {
    return rgb_prop(p, "light_color", &n.light_color, e) && read_number_in(p, "light_energy", 0.0f, 1e4f, &n.light_energy, e);
}

}  // namespace

namespace render_kinds {

// Picks the builder by "type" and passes the whole dictionary on, which is why the builders list
// "type" among their allowed keys. A new type needs a branch here and a place in the error text.
MeshPtr read_mesh(const Var& value, std::string* error) {
    Dict d;
    if (!object_of(value, "mesh", &d, error)) return nullptr;
    std::string type = text(d, "type");
    if (type == "box") return box_mesh(d, error);
    if (type == "sphere") return sphere_mesh(d, error);
    if (type == "cylinder") return cylinder_mesh(d, error);
    if (type == "plane") return plane_mesh(d, error);
    if (type == "torus") return torus_mesh(d, error);
    if (type == "capsule") return capsule_mesh(d, error);
    if (error) *error = "unknown mesh type \"" + type + "\" (box, sphere, cylinder, plane, torus or capsule)";
    return nullptr;
}

// The presence of "shader" alone decides the kind. An object with both "shader" and "albedo_color"
// goes to shader_material and fails there on the unknown key, while an empty object gives a
// standard material with its defaults.
MaterialPtr read_material(const Var& value, std::string* error) {
    Dict d;
    if (!object_of(value, "material", &d, error)) return nullptr;
    return d.has("shader") ? shader_material(d, error) : standard_material(d, error);
}

}  // namespace render_kinds

// Registers a reader for each node kind here. A reader returns false with a reason on bad input,
// and its key list must name each property it reads.
void register_render_node_kinds() {
    register_kind("MeshInstance3D", kind_of<MeshInstance3D>([](MeshInstance3D& n, const Dict& p, std::string* e) {
                      return only_keys_with(p, {"mesh", "material"}, GEOMETRY_KEYS, e) && mesh_with_material(p, &n.mesh, e) &&
                             read_geometry(n, p, e);
                  }));
    register_kind("MultiMeshInstance3D", kind_of<MultiMeshInstance3D>([](MultiMeshInstance3D& n, const Dict& p, std::string* e) {
                      if (!only_keys_with(p, {"mesh", "material", "instances"}, GEOMETRY_KEYS, e) || !read_geometry(n, p, e))
                          return false;
                      // The MultiMesh is filled in a local and handed to the node last, so a bad
                      // mesh or instance leaves the node's earlier multimesh in place.
                      auto mm = std::make_shared<MultiMesh>();
                      if (!mesh_with_material(p, &mm->mesh, e)) return false;
                      if (p.has("instances") && !read_instances(*mm, p.get("instances"), e)) return false;
                      n.multimesh = std::move(mm);
                      return true;
                  }));
    register_kind("DirectionalLight3D", kind_of<DirectionalLight3D>([](DirectionalLight3D& n, const Dict& p, std::string* e) {
                      // The present mode is turned into its choice index by hand, so nothing here
                      // depends on the enumerators' values. If "shadow_mode" is missing, the index
                      // maps back to the same mode below.
                      int mode = n.shadow_mode == DirectionalLight3D::ShadowMode::Orthogonal        ? 0
                                 : n.shadow_mode == DirectionalLight3D::ShadowMode::Parallel2Splits ? 1
                                                                                                    : 2;
                      if (!only_keys(p, {"light_color", "light_energy", "shadow_enabled", "shadow_mode", "shadow_max_distance"}, e) ||
                          !read_light(n, p, e) || !read_flag(p, "shadow_enabled", &n.shadow_enabled, e) ||
                          !read_choice(p, "shadow_mode", {"orthogonal", "parallel_2_splits", "parallel_4_splits"}, &mode, e) ||
                          !read_positive(p, "shadow_max_distance", &n.shadow_max_distance, e))
                          return false;
                      // Must follow the order of the choice names: "parallel_2_splits" reads as
                      // index 1 and picks Parallel2Splits.
                      static const DirectionalLight3D::ShadowMode MODES[] = {DirectionalLight3D::ShadowMode::Orthogonal,
                                                                              DirectionalLight3D::ShadowMode::Parallel2Splits,
                                                                              DirectionalLight3D::ShadowMode::Parallel4Splits};
                      n.shadow_mode = MODES[mode];
                      return true;
                  }));
    register_kind("OmniLight3D", kind_of<OmniLight3D>([](OmniLight3D& n, const Dict& p, std::string* e) {
                      return only_keys(p, {"light_color", "light_energy", "omni_range"}, e) && read_light(n, p, e) &&
                             read_positive(p, "omni_range", &n.omni_range, e);
                  }));
    register_kind("WorldEnvironment", kind_of<WorldEnvironment>(
                                          [](WorldEnvironment& n, const Dict& p, std::string* e) {
                                              // A reference into the node, so the chain writes its
                                              // settings directly. The background colour is read
                                              // with alpha, the ambient and fog colours without.
                                              EnvironmentSettings& s = n.environment;
                                              return only_keys(p, {"background", "ambient_color", "ambient_energy", "fog_enabled",
                                                                   "fog_color", "fog_density", "glow_enabled", "glow_intensity"},
                                                               e) &&
                                                     color_prop(p, "background", true, &s.background, e) &&
                                                     rgb_prop(p, "ambient_color", &s.ambient_color, e) &&
                                                     read_number_in(p, "ambient_energy", 0.0f, 1e4f, &s.ambient_energy, e) &&
                                                     read_flag(p, "fog_enabled", &s.fog_enabled, e) &&
                                                     rgb_prop(p, "fog_color", &s.fog_color, e) &&
                                                     read_number_in(p, "fog_density", 0.0f, 1.0f, &s.fog_density, e) &&
                                                     read_flag(p, "glow_enabled", &s.glow_enabled, e) &&
                                                     read_number_in(p, "glow_intensity", 0.0f, 1e4f, &s.glow_intensity, e);
                                          },
                                          false));
    register_kind("Camera3D", kind_of<Camera3D>([](Camera3D& n, const Dict& p, std::string* e) {
                      if (!only_keys(p, {"fov", "near", "far", "current"}, e) || !read_number_in(p, "fov", 1.0f, 179.0f, &n.fov, e) ||
                          !read_positive(p, "near", &n.near, e) || !read_positive(p, "far", &n.far, e) ||
                          !read_flag(p, "current", &n.current, e))
                          return false;
                      // Tested after both reads, because either distance may come from the node's
                      // default. A file that gives just "near" is still checked against the far
                      // distance the node already has, and equal distances are refused.
                      if (n.far <= n.near) {
                          if (e) *e = "\"far\" is not beyond \"near\"";
                          return false;
                      }
                      return true;
                  }));
    register_kind("Label3D", kind_of<Label3D>([](Label3D& n, const Dict& p, std::string* e) {
                      // Seeded from the node so that a missing key keeps its alignment. The cast
                      // back further down needs "left", "center", "right" to follow the order of
                      // label_text::Align.
                      int align = int(n.horizontal_alignment);
                      if (!only_keys_with(p, {"text", "font_size", "outline_size", "outline_modulate", "width", "horizontal_alignment"},
                                          SPRITE_KEYS, e) ||
                          !read_sprite_base(n, p, e) || !read_whole(p, "font_size", 1, 200, &n.font_size, e) ||
                          !read_whole(p, "outline_size", 0, 100, &n.outline_size, e) ||
                          !color_prop(p, "outline_modulate", true, &n.outline_modulate, e) ||
                          !read_number_in(p, "width", 0.0f, 16384.0f, &n.width, e) ||
                          !read_choice(p, "horizontal_alignment", {"left", "center", "right"}, &align, e))
                          return false;
                      if (const Var* t = p.find("text")) {
                          // A number is not turned into text: a label that should show 5 has to
                          // give it as a string.
                          if (!t->is_text()) {
                              if (e) *e = "\"text\" is not a text: " + t->to_string();
                              return false;
                          }
                          n.text = t->text_ref();
                      }
                      n.horizontal_alignment = label_text::Align(align);
                      return true;
                  }));
    register_kind("Sprite3D", kind_of<Sprite3D>([](Sprite3D& n, const Dict& p, std::string* e) {
                      return only_keys_with(p, {"texture"}, SPRITE_KEYS, e) && read_sprite_base(n, p, e) &&
                             texture_prop(p, "texture", &n.texture, e);
                  }));
    register_kind("CPUParticles3D", kind_of<CPUParticles3D>([](CPUParticles3D& n, const Dict& p, std::string* e) {
                      // The colour is read into a local and stored at the very end, once the range
                      // checks below have passed too.
                      glm::vec4 color = n.color;
                      if (!only_keys_with(p,
                                          {"amount", "lifetime", "one_shot", "explosiveness", "direction", "spread",
                                           "initial_velocity_min", "initial_velocity_max", "gravity", "scale_amount_min",
                                           "scale_amount_max", "emission_box_extents", "color", "mesh", "quad_size", "emitting"},
                                          GEOMETRY_KEYS, e) ||
                          !read_geometry(n, p, e) || !read_whole(p, "amount", 1, render_kinds::MAX_PARTICLES, &n.amount, e) ||
                          !read_positive(p, "lifetime", &n.lifetime, e) || !read_flag(p, "one_shot", &n.one_shot, e) ||
                          !read_number_in(p, "explosiveness", 0.0f, 1.0f, &n.explosiveness, e) ||
                          !vec3_prop(p, "direction", &n.direction, e) || !read_number_in(p, "spread", 0.0f, 180.0f, &n.spread, e) ||
                          !read_number(p, "initial_velocity_min", &n.initial_velocity_min, e) ||
                          !read_number(p, "initial_velocity_max", &n.initial_velocity_max, e) ||
                          !vec3_prop(p, "gravity", &n.gravity, e) ||
                          !read_number_in(p, "scale_amount_min", 0.0f, 1e6f, &n.scale_amount_min, e) ||
                          !read_number_in(p, "scale_amount_max", 0.0f, 1e6f, &n.scale_amount_max, e) ||
                          !vec3_prop(p, "emission_box_extents", &n.emission_box_extents, e) ||
                          !color_prop(p, "color", true, &color, e) || !mesh_prop(p, "mesh", &n.mesh, e) ||
                          !read_positive(p, "quad_size", &n.quad_size, e) || !read_flag(p, "emitting", &n.emitting, e))
                          return false;
                      // Compared after the whole chain, since a file may give one end and leave
                      // the other at the node's value. A minimum of 10 alone fails if the node's
                      // maximum is 5; equal ends pass.
                      if (n.initial_velocity_min > n.initial_velocity_max || n.scale_amount_min > n.scale_amount_max) {
                          if (e) *e = "a \"_min\" value is above its \"_max\"";
                          return false;
                      }
                      glm::vec3 box = n.emission_box_extents;
                      // Zero is allowed on any axis, which flattens the emission box to a sheet, a
                      // line or a single point; negative extents are refused.
                      if (box.x < 0 || box.y < 0 || box.z < 0) {
                          if (e) *e = "\"emission_box_extents\" has a value below 0";
                          return false;
                      }
                      n.color = color;
                      return true;
                  }));
    install_model_instancer();
}

}  // namespace eng
