// The player's side of a hit: the intake hooks the shared damage intake calls (stealth
// ends, the pets hear of it, the shield takes its share, the number, the knock-back),
// stuns, poison and burn, death, and the two direct restores that potions, lifesteal and
// regeneration use.

#include <algorithm>

#include "engine/render/animation_player.h"
#include "game/base/floating_text.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/poison.h"
#include "game/combat/skill_visuals.h"
#include "game/player/player.h"

namespace game {

// ---- the intake hooks ---------------------------------------------------------------------------

void Player::_end_stealth_by_hit() { _break_stealth("受到攻击，潜行解除"); }

void Player::_on_hit_counted(eng::Node* attacker, double amount) {
    // Pets hear of every hit that got past the mana shield, one the shield swallows included.
    _for_each_active_pet([attacker, amount](eng::Node* pet) {
        if (CombatUnit* unit = combat_unit_of(pet)) unit->on_owner_damaged(attacker, amount);
    });
}

void Player::_on_hp_lost(const HitReport& hit) {
    // What got past the shields, not the loss: an overkill shows more than was left.
    _spawn_damage_text(hit.remainder, hit.is_crit, hit.element);
    _update_hud();
}

void Player::_apply_hit_react(eng::Node* attacker) {
    _knockback_vel = _hit_react_dir(attacker) * float(KNOCKBACK_SPEED);
    _hit_timer = HIT_RECOVER_TIME;
}

glm::vec3 Player::_hit_react_dir(eng::Node* attacker) const {
    if (const auto* from = dynamic_cast<const eng::Node3D*>(attacker)) {
        glm::vec3 away = global_position() - from->global_position();
        away.y = 0.0f;
        if (glm::dot(away, away) >= 0.00001f) return glm::normalize(away);
    }
    glm::vec3 facing = _model ? _model->global_basis()[2] : glm::vec3(0.0f, 0.0f, 1.0f);
    facing.y = 0.0f;
    return glm::dot(facing, facing) > 1e-12f ? glm::normalize(facing) : glm::vec3(0.0f, 0.0f, 1.0f);
}

// ---- damage, stun and drains --------------------------------------------------------------------

void Player::apply_stun(double seconds) {
    if (_dead) return;
    _stun_timer = std::max(_stun_timer, seconds);
    _update_stun_label();
}

// ---- death --------------------------------------------------------------------------------------

void Player::_die() {
    if (_dead) return;

    _dead = true;

    _sfx_play("player_death");

    velocity = glm::vec3(0.0f);

    _close_other_panels("");

    if (_anim) _play("die");

    // The physics step stays off until a revive: a dead body neither moves nor settles.
    set_physics_process(false);

    _update_stun_label();

    poison::clear(this);
    burn::clear(this);
    skill_effects::clear_lost(this);
    skill_effects::clear_mana_shield(this);
    skill_effects::clear_unload(this);
    set_mana_shield_icon_visible(false);
    set_unload_icon_visible(false);

    died.emit();
}

// ---- healing and mana ---------------------------------------------------------------------------

void Player::_heal(double amount) {
    // A dead hero stays dead: hit points given now would leave a corpse with health.
    if (_dead || !(amount > 0.0)) return;
    if (skill_effects::is_forbid_heal(this)) {
        skill_effects::blocked_heal_text(this);
        return;
    }
    const double before = _hp;
    _hp = std::min(_hp + amount, _total_max_hp());
    const double healed = _hp - before;
    if (healed > 0.001) _spawn_heal_text(healed);
    _update_hud();
}

void Player::_restore_mana(double amount, bool throttled) {
    if (!(amount > 0.0)) return;
    const double before = _mana;
    _mana = std::min(_mana + amount, _total_max_mana());
    const double gained = _mana - before;
    if (gained > 0.001) {
        if (throttled) floating_text::regen(this, "mp", gained);
        else _spawn_mana_text(gained);
    }
    _update_hud();
}

}  // namespace game
