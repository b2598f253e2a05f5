/*
 * Builds character bodies for the town and finds those already in the tree. Both ways rest on
 * dynamic_cast between the node and its CitizenBody role, since the role interface is not itself a
 * node.
 */
#include "game/citizens/citizen_roles.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_files.h"
#include "game/base/data_loader.h"

namespace game::citizen_bodies {

namespace {
constexpr const char* CHARACTER_SCENE = "scenes/NPC";
constexpr const char* TYPES_PATH = "data/npc_types.json";
}  // namespace

bool known_type(std::string_view type_id) {
    if (type_id.empty()) return false;
    const eng::Var table = DataLoader::load_json(TYPES_PATH);
    if (!table.is_dict()) return false;
    const eng::Var types = table.as_dict().get("types");
    return types.is_dict() && types.as_dict().get(eng::Var(type_id)).is_dict();
}

// The type is checked before the scene is loaded, so an unknown one never creates a body.
std::unique_ptr<eng::Node3D> make(const eng::SceneTree* tree, std::string_view type_id, int64_t low, int64_t high) {
    if (!known_type(type_id)) {
        eng::log::warning(eng::format("[Town] 未登记的角色类型，跳过: %s", std::string(type_id)));
        return nullptr;
    }
    std::unique_ptr<eng::Node> made = tree ? tree->load_scene(CHARACTER_SCENE) : eng::scene_files::load(CHARACTER_SCENE);
    auto* body = dynamic_cast<CitizenBody*>(made.get());
    auto* node = dynamic_cast<eng::Node3D*>(made.get());
    if (!body || !node) {
        eng::log::warning(eng::format("[Town] 无法创建角色: %s", CHARACTER_SCENE));
        return nullptr;
    }
    // The range must be set before the type configuration, which rolls the level from it.
    body->set_level_range(low, high);
    body->apply_type_config(type_id);
    // Ownership passes from the Node pointer to the Node3D one only here; on the earlier returns
    // `made` still frees the body.
    made.release();
    return std::unique_ptr<eng::Node3D>(node);
}

std::vector<CitizenBody*> live(const eng::SceneTree* tree) {
    std::vector<CitizenBody*> out;
    if (!tree) return out;
    for (eng::Node* n : tree->get_nodes_in_group("npc")) {
        if (!n || n->is_queued_for_deletion()) continue;
        if (auto* body = dynamic_cast<CitizenBody*>(n)) out.push_back(body);
    }
    return out;
}

// A cross-cast through the object's real type; null in gives null out.
eng::Node3D* node_of(CitizenBody* body) { return dynamic_cast<eng::Node3D*>(body); }

}  // namespace game::citizen_bodies
