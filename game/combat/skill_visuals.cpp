#include "game/combat/skill_visuals.h"

#include "engine/core/node.h"

namespace game::skill_effects {

namespace {

void free_child_named(eng::Node* unit, std::string_view name) {
    if (!unit) return;
    if (eng::Node* child = unit->find_child(name, false)) child->queue_free();
}

}  // namespace

void _remove_invincible_visual(eng::Node* unit) { free_child_named(unit, INV_VISUAL_NAME); }
void _clear_weaken_mark(eng::Node* unit) { free_child_named(unit, WEAKEN_MARK_NAME); }
void _clear_lost_mark(eng::Node* unit) { free_child_named(unit, LOST_MARK_NAME); }

void emergency_pillar(eng::Node*) {}

void blocked_heal_text(eng::Node*) {}

eng::TexturePtr taiji_icon_texture() { return nullptr; }
eng::TexturePtr mana_shield_icon_texture() { return nullptr; }

}  // namespace game::skill_effects
