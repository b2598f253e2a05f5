/*
 * Holds the geometry, damage and camera helpers that effect objects call on their way from a cast
 * to a hit. A cast direction is flattened and turned into an upright frame, and each victim then
 * passes through `strike`, which rolls the critical and hands the scaled budgets to `skill_fx`.
 * The helpers keep no state, and missing nodes or unusable directions mostly lead to a fallback or
 * to nothing being done.
 */
#include "game/effects/skill_effect_object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_fx.h"
#include "game/effects/camera_shake.h"

namespace game {

void SkillEffectObject::shoot_with_defaults(const glm::vec3& dir, double phys, double magic, eng::Node* shooter) {
    const ShotDefaults d = shot_defaults();
    shoot(dir, phys, magic, d.dist, shooter, d.bounce_count, d.bounce_decay, d.bounce_range, DEFAULT_HIT_MASK);
}

// A cross cast: this class is no node itself, so it succeeds only when the complete object also
// derives from `Node3D`.
eng::Node3D* SkillEffectObject::effect_node() { return dynamic_cast<eng::Node3D*>(this); }

eng::Dict effect_entry(std::string_view skill_id) { return skill_db::get_skill_entry(skill_id); }

CameraShaker* camera_shaker_of(const eng::Node* node) {
    eng::SceneTree* tree = node ? node->tree() : nullptr;
    return tree ? dynamic_cast<CameraShaker*>(tree->current_scene()) : nullptr;
}

namespace effect_shot {

glm::vec3 flat_dir(const glm::vec3& dir) {
    glm::vec3 flat(dir.x, 0.0f, dir.z);
    const float len = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    // Written as a negated comparison so that a NaN length is caught too. Otherwise (3, 5, 4)
    // becomes (0.6, 0, 0.8).
    if (!(len > 1e-6f) || !std::isfinite(len)) return {0.0f, 0.0f, 1.0f};
    return flat / len;
}

glm::vec3 origin_of(const eng::Node3D* effect, const eng::Node* shooter) {
    if (const auto* s = dynamic_cast<const eng::Node3D*>(shooter); s && s->is_inside_tree()) return s->global_position();
    return effect ? effect->global_position() : glm::vec3(0.0f);
}

eng::Transform3D flat_frame(const glm::vec3& origin, const glm::vec3& forward) {
    const glm::vec3 z = flat_dir(forward);
    const glm::vec3 y(0.0f, 1.0f, 0.0f);
    // The order matters: up cross forward keeps the basis right-handed, while swapping the two
    // would mirror whatever is placed in it.
    const glm::vec3 x = glm::cross(y, z);
    return eng::Transform3D(glm::mat3(x, y, z), origin);
}

double strike(eng::Node* victim, double phys, double magic, eng::Node* shooter, double base, std::string_view skill_id,
              Delivery how) {
    // `base` goes into the roll, so a caller's own factor, such as a wave's, reaches both budgets
    // through `roll.dmg`.
    const CritRoll roll = skill_fx::roll_crit(shooter, base, victim);
    const double p = phys * roll.dmg, m = magic * roll.dmg;
    return how == Delivery::Deal ? skill_fx::deal_damage(victim, p, m, shooter, roll.crit, skill_id)
                                 : skill_fx::hit_skill(victim, p, m, shooter, roll.crit, skill_id);
}

double placement_distance(const eng::Dict& entry, double dist, double fallback) {
    const double range = eng::num(entry, "range", 0.0);
    const double place = eng::num(entry, "field_distance", eng::num(entry, "range", fallback));
    // With `range` 5, `field_distance` 3 and `dist` 7 the area lands at 3 + 2 = 5. Without a
    // `range` key all of `dist` counts as the bonus.
    return std::max(0.0, place + std::max(0.0, dist - range));
}

void shake_camera(const eng::Node* effect, double strength, double duration) {
    if (CameraShaker* shaker = camera_shaker_of(effect)) shaker->shake_camera(strength, duration);
}

void face_toward(eng::Node3D* unit, const glm::vec3& direction) {
    if (!unit || !(direction.x * direction.x + direction.z * direction.z > 1e-12f)) return;
    const CombatUnit* role = combat_unit_of(unit);
    eng::Node3D* model = role ? role->facing_model() : nullptr;
    glm::vec3 rot = (model ? model : unit)->rotation();
    if (model) {
        // Both parts are negated because a model looks along its -z. Only the yaw changes; the
        // other two angles keep their values.
        rot.y = float(std::atan2(-direction.x, -direction.z) + role->model_y_offset());
        model->set_rotation(rot);
        return;
    }
    // A body without a model faces along its own +z, as its facing is read.
    rot.y = float(std::atan2(direction.x, direction.z));
    unit->set_rotation(rot);
}

}  // namespace effect_shot

}  // namespace game
