// Whom a pet fights: threat in reach first, then the target its owner last hit, then the
// nearest non-human enemy in sight. The owner feeds it its hits and wounds and those of
// its other pets; the pet tells the owner of its own wounds.

#include <limits>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/core/scratch_lists.h"
#include "game/base/pet_owner.h"
#include "game/base/unit_grid.h"
#include "game/combat/skill_fx.h"
#include "game/pets/pet.h"

namespace game {

namespace {

bool gone(const eng::Node* unit) { return !unit || unit->is_queued_for_deletion(); }

bool can_take_damage(eng::Node* unit) { return !gone(unit) && combat_unit_of(unit) != nullptr; }

}  // namespace

void Pet::_acquire_target() {
    if (is_dead()) return;
    // Only the best entry counts: a stronger threat out of reach is not passed over for a weaker one.
    eng::Node* chosen = get_threat_target();
    if (chosen && (!_target_valid(chosen) || _flat_dist(chosen) > detection_radius)) chosen = nullptr;
    if (!chosen) chosen = _owner_attack_target();
    if (!chosen) chosen = _scan_proactive_target();
    _target = chosen;
}

eng::Node* Pet::_owner_attack_target() {
    eng::Node* remembered = _owner_target.get();
    if (!remembered) return nullptr;
    if (gone(remembered) || !_target_valid(remembered)) {
        _owner_target.reset();
        return nullptr;
    }
    // Too far for now, but still the owner's fight when it comes closer.
    if (_flat_dist(remembered) > detection_radius) return nullptr;
    return remembered;
}

eng::Node* Pet::_scan_proactive_target() {
    if (!get_pet_owner() || !tree()) return nullptr;
    eng::Node* best = nullptr;
    double best_dist = std::numeric_limits<double>::infinity();
    // Only the characters filed near enough can be chosen, met in the group's order.
    static eng::ScratchLists<eng::Node*> lists;
    auto near = lists.lease();
    UnitGrid::of(*tree()).gather_npcs(global_position(), detection_radius, *near);
    for (eng::Node* unit : *near) {
        if (unit == this || _race_of(unit) == "human") continue;
        const double d = _flat_dist(unit);
        if (d > detection_radius || d >= best_dist || !_can_engage(unit)) continue;
        best = unit;
        best_dist = d;
    }
    return best;
}

void Pet::on_owner_attack_target(eng::Node* target) {
    eng::Node* owner = get_pet_owner();
    if (is_dead() || gone(target) || target == this || target == owner || !can_take_damage(target)) return;
    if (!skill_fx::is_enemy_of(this, target)) return;
    const int64_t now = eng::clock::ticks_msec();
    eng::Node* held = _owner_target.get();
    if (!gone(held) && held != target && now - _owner_target_at < ASSIST_RETARGET_MS) return;
    _owner_target = eng::NodeRef<>(target);
    _owner_target_at = now;
    _scan_timer = 0.0;
}

void Pet::on_owner_damaged(eng::Node* attacker, double amount) {
    if (is_dead() || gone(attacker) || attacker == this || attacker == get_pet_owner() || !can_take_damage(attacker))
        return;
    _add_threat(attacker, std::max(0.0, amount) * _owner_hate);
}

void Pet::on_packmate_damaged(eng::Node* attacker, double amount) {
    if (is_dead() || gone(attacker) || attacker == this || attacker == get_pet_owner() || !can_take_damage(attacker))
        return;
    if (!_target_valid(attacker)) return;
    _add_threat(attacker, std::max(0.0, amount) * PACKMATE_HATE_MULT);
}

double Pet::take_damage(double amount, eng::Node* attacker, bool is_crit, std::string_view skill_id) {
    eng::NodeRef<> from(attacker);
    const double lost = Npc::take_damage(amount, attacker, is_crit, skill_id);
    if (lost > 0.0) _report_attacker(from.get(), lost);
    return lost;
}

double Pet::take_skill_damage(double phys, double magic, eng::Node* attacker, bool is_crit, std::string_view skill_id) {
    eng::NodeRef<> from(attacker);
    const double lost = Npc::take_skill_damage(phys, magic, attacker, is_crit, skill_id);
    if (lost > 0.0) _report_attacker(from.get(), lost);
    return lost;
}

void Pet::_report_attacker(eng::Node* attacker, double got) {
    if (gone(attacker)) return;
    if (PetOwner* owner = _owner_role()) owner->notify_pack_attacked(attacker, got, _pet_uid);
}

}  // namespace game
