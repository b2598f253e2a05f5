/*
 * Turns the property dictionaries of scene nodes into configured physics nodes. Each registered
 * reader refuses unknown keys, reads the values and returns false with a message in the error
 * string when something does not fit. The collision objects share one layer and mask reader, and
 * shapes go through a reader that checks their dimensions.
 */
#include "engine/physics/physics_node_kinds.h"

#include <cmath>

#include "engine/physics/area_3d.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/node_kinds.h"

namespace eng {

namespace {

using namespace node_kinds;

// Both values are read before either is set, so a bad mask leaves the layer as it was.
bool read_layers(CollisionObject3D& o, const Dict& p, std::string* e) {
    uint32_t layer = o.collision_layer(), mask = o.collision_mask();
    if (!read_bits(p, "layer", &layer, e) || !read_bits(p, "mask", &mask, e)) return false;
    o.set_collision_layer(layer);
    o.set_collision_mask(mask);
    return true;
}

// Fills a local shape and copies it to `out` only once it has passed every check, so a failure
// leaves `out` untouched. The error pointer may be null.
bool read_shape(const Var& v, Shape* out, std::string* e) {
    if (!v.is_dict()) {
        if (e) *e = "\"shape\" is missing or not an object";
        return false;
    }
    Dict d = v.as_dict();
    ShapeType type;
    if (!shape_type_from_name(text(d, "type"), &type)) {
        if (e) *e = "unknown shape type \"" + text(d, "type") + "\" (box, cylinder, sphere or capsule)";
        return false;
    }
    Shape s;
    s.type = type;
    // Reports a missing dimension by name, so that a shape does not quietly keep its default size.
    auto need = [&](const char* key) {
        if (d.has(key)) return true;
        if (e) *e = std::string("the ") + shape_type_name(type) + " shape has no \"" + key + "\"";
        return false;
    };
    bool ok = true;
    switch (type) {
    case ShapeType::Box:
        ok = only_keys(d, {"type", "size"}, e) && need("size") && read_vec3(d.get("size"), "size", &s.size, e);
        break;
    case ShapeType::Sphere: ok = only_keys(d, {"type", "radius"}, e) && need("radius") && read_number(d, "radius", &s.radius, e); break;
    case ShapeType::Cylinder:
    case ShapeType::Capsule:
        ok = only_keys(d, {"type", "radius", "height"}, e) && need("radius") && need("height") &&
             read_number(d, "radius", &s.radius, e) && read_number(d, "height", &s.height, e);
        break;
    }
    if (!ok) return false;
    // Numbers can be readable and still make no shape: a capsule of radius 0.5 and height 0.8 is
    // shorter than its two caps, which need 1.0.
    if (!s.valid()) {
        if (e) *e = std::string("the ") + shape_type_name(type) + " shape has a size that is not positive" +
                    (type == ShapeType::Capsule ? " (or is shorter than its two caps)" : "");
        return false;
    }
    *out = s;
    return true;
}

}  // namespace

void register_physics_node_kinds() {
    register_kind("StaticBody3D", kind_of<StaticBody3D>([](StaticBody3D& n, const Dict& p, std::string* e) {
                      return only_keys(p, {"layer", "mask"}, e) && read_layers(n, p, e);
                  }));
    register_kind("Area3D", kind_of<Area3D>([](Area3D& n, const Dict& p, std::string* e) {
                      bool monitoring = n.is_monitoring();
                      if (!only_keys(p, {"layer", "mask", "monitoring"}, e) || !read_layers(n, p, e) ||
                          !read_flag(p, "monitoring", &monitoring, e))
                          return false;
                      // Set last, when the layer and mask are already in place.
                      n.set_monitoring(monitoring);
                      return true;
                  }));
    register_kind("CharacterBody3D", kind_of<CharacterBody3D>([](CharacterBody3D& n, const Dict& p, std::string* e) {
                      // Scene files give the angle in degrees while the node keeps radians. The
                      // node's present angle is the starting value, and the result is converted
                      // back after all reads succeed: 60 becomes about 1.047.
                      float angle_deg = n.floor_max_angle * 180.0f / 3.14159265f;
                      if (!only_keys(p, {"layer", "mask", "floor_max_angle", "gravity", "safe_margin", "floor_snap_length"}, e) ||
                          !read_layers(n, p, e) || !read_number(p, "floor_max_angle", &angle_deg, e) ||
                          !read_number(p, "gravity", &n.gravity, e) || !read_number(p, "safe_margin", &n.safe_margin, e) ||
                          !read_number(p, "floor_snap_length", &n.floor_snap_length, e))
                          return false;
                      n.floor_max_angle = angle_deg * 3.14159265f / 180.0f;
                      return true;
                  }));
    register_kind("CollisionShape3D", kind_of<CollisionShape3D>([](CollisionShape3D& n, const Dict& p, std::string* e) {
                      Shape shape;
                      bool disabled = n.is_disabled();
                      if (!only_keys(p, {"shape", "disabled"}, e) || !read_shape(p.get("shape"), &shape, e) ||
                          !read_flag(p, "disabled", &disabled, e))
                          return false;
                      // Both properties are parsed before the node is touched, because each setter
                      // can make the owner rebuild its shapes.
                      n.set_shape(shape);
                      n.set_disabled(disabled);
                      return true;
                  }));
}

}  // namespace eng
