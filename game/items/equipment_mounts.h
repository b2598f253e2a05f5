#pragma once
// How a worn item's model sits on a mini-character hero: for an item type, its
// model path and the offset, rotation and scale relative to the attachment
// point on the hand, head, torso or neck bone. The numbers are fixed per item
// family; no data file holds them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace eng {
class Node;
class Node3D;
}

namespace game::kenney_characters_mount {

/// A mount record, made fresh on every call.
struct Mount {
    std::string path;        ///< the item type's model path; empty when the type has no model
    std::string equip_type;  ///< the type asked for
    glm::vec3 offset{0.0f};
    glm::vec3 rot_deg{0.0f};  ///< degrees about x, y, z (each row turns about one axis at most)
    glm::vec3 scale{1.0f};
    bool scale_is_vector = false;  ///< false: `scale` holds one real on all three axes
};

/// Mount for a hand-held item; `hand` is "right" or "left" (a left hand mirrors x).
Mount get_weapon_mount(const std::string& type, const std::string& hand);
Mount get_hat_mount(const std::string& type = "hat");
Mount get_armor_mount(const std::string& type = "armor_golden");
Mount get_accessory_mount(const std::string& type = "necklace");

/// A model file (".glb", ".gltf") read directly, any other path loaded as a scene through the
/// tree `anchor` stands in; null for an empty path, a path that does not load, or a scene path
/// while `anchor` is outside a tree.
std::unique_ptr<eng::Node> load_model(const eng::Node& anchor, const std::string& path);
/// Frees what hangs on `point` and hangs the model file (or scene) at `path` there, as it
/// loads; null without a point or a path, and null with `load_error` followed by the path
/// logged when it does not load. The caller places the model.
eng::Node3D* hang_model(eng::Node3D* point, const std::string& path, std::string_view load_error);
/// `hang_model` of the record's path, placed at the record's offset, turn and scale, its
/// normals repaired with the material settings of the record's item type.
eng::Node3D* hang_mount(eng::Node3D* point, const Mount& record, std::string_view load_error);

/// Where mount records get model paths from instead of the item catalogue's `get_equip_model`
/// (tests); null goes back to the catalogue.
void set_model_lookup(std::function<std::string(const std::string& type)> lookup);

}  // namespace game::kenney_characters_mount
