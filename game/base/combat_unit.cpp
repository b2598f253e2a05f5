#include "game/base/combat_unit.h"

#include "engine/scene/node3d.h"

namespace game {

eng::Node* CombatUnit::unit_node() { return dynamic_cast<eng::Node*>(this); }
const eng::Node* CombatUnit::unit_node() const { return dynamic_cast<const eng::Node*>(this); }
eng::Node3D* CombatUnit::unit_body() { return dynamic_cast<eng::Node3D*>(this); }
const eng::Node3D* CombatUnit::unit_body() const { return dynamic_cast<const eng::Node3D*>(this); }

double CombatUnit::facing_yaw() const {
    const eng::Node3D* model = facing_model();
    if (!model) model = unit_body();
    return model ? double(model->rotation().y) - model_y_offset() : 0.0;
}

CombatUnit* combat_unit_of(eng::Node* node) { return dynamic_cast<CombatUnit*>(node); }
const CombatUnit* combat_unit_of(const eng::Node* node) { return dynamic_cast<const CombatUnit*>(node); }

}  // namespace game
