#include "game/base/combat_unit.h"

#include <array>
#include <cstdint>

#include "engine/core/node.h"
#include "engine/scene/node3d.h"

namespace game {

namespace {

/// The roles of recently asked nodes. Rules ask for the role of the same few units many
/// times a hit, and the cast across the class tree costs more than the rule itself. An
/// entry counts only for the node it was made for: the id check refuses a new node that
/// happens to live at a freed one's address (ids are never reused).
struct RoleCacheEntry {
    const eng::Node* node = nullptr;
    eng::NodeId id = 0;
    CombatUnit* role = nullptr;
};
std::array<RoleCacheEntry, 256> g_roles;

}  // namespace

eng::Node* CombatUnit::unit_node() { return dynamic_cast<eng::Node*>(this); }
const eng::Node* CombatUnit::unit_node() const { return dynamic_cast<const eng::Node*>(this); }
eng::Node3D* CombatUnit::unit_body() { return dynamic_cast<eng::Node3D*>(this); }
const eng::Node3D* CombatUnit::unit_body() const { return dynamic_cast<const eng::Node3D*>(this); }

double CombatUnit::facing_yaw() const {
    const eng::Node3D* model = facing_model();
    if (!model) model = unit_body();
    return model ? double(model->rotation().y) - model_y_offset() : 0.0;
}

CombatUnit::~CombatUnit() {
    for (RoleCacheEntry& e : g_roles)
        if (e.role == this) e = {};
}

CombatUnit* combat_unit_of(eng::Node* node) {
    if (!node) return nullptr;
    RoleCacheEntry& e = g_roles[(reinterpret_cast<uintptr_t>(node) >> 4) % g_roles.size()];
    if (e.node != node || e.id != node->id()) e = {node, node->id(), dynamic_cast<CombatUnit*>(node)};
    return e.role;
}

const CombatUnit* combat_unit_of(const eng::Node* node) { return combat_unit_of(const_cast<eng::Node*>(node)); }

}  // namespace game
