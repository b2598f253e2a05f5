// Casting a skill of the repository: the refusals in their order, the mana and the
// cooldown, then the effect: the three buffs the body carries out itself (shield,
// stealth, clone), every other non-damaging kind through the skill rules, or the effect
// object a damaging skill names, aimed at the lock or automatic combat's target. A paid
// cast may refund mana and repeat once for free.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "game/combat/control_effects.h"
#include "game/combat/passive_skills.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_fx.h"
#include "game/effects/effect_registry.h"
#include "game/effects/skill_effect_object.h"
#include "game/npc/clone_spawner.h"
#include "game/player/player.h"

namespace game {

bool Player::cast_skill(const std::string& skill_id, bool free_cast) {
    const bool ok = _cast_skill_impl(skill_id, free_cast);

    // A free repeat rolls neither hook, so it never repeats itself.
    if (ok && !free_cast) {
        passive_skills::on_skill_cast(this);
        if (passive_skills::roll_combo(this) && is_inside_tree()) {
            const eng::NodeRef<Player> self(this);
            tree()->create_timer(SKILL_COMBO_DELAY)->timeout.connect([self, skill_id] {
                Player* p = self.get();
                if (!p || p->_dead || p->gameplay_locked()) return;
                p->cast_skill(skill_id, true);
            });
        }
    }
    return ok;
}

bool Player::_cast_skill_impl(const std::string& skill_id, bool free_cast) {
    if (_dead || gameplay_locked()) return false;
    if (_stun_timer > 0.0) {
        _show_toast("眩晕中，无法施法");
        return false;
    }
    if (!skill_repo_.has(skill_id)) {
        _show_toast("未习得该技能");
        return false;
    }
    const eng::Dict entry = skill_db::get_skill_entry(skill_id);
    if (entry.empty()) return false;
    if (passive_skills::is_passive(entry)) {
        _show_toast("被动技能，无需施放");
        return false;
    }
    if (skill_effects::is_silenced(this)) {
        _show_toast("沉默中，无法施放技能");
        return false;
    }
    if (eng::num(entry, "mana_cost_percent") > 0.0 && _mana <= 0.0) {
        _show_toast("魔法不足");
        return false;
    }
    if (eng::num(entry, "hp_cost_percent") > 0.0 && _hp <= 1.0) {
        _show_toast("生命不足");
        return false;
    }
    // A free repeat costs nothing and ignores the cooldown.
    const double mana_cost = free_cast ? 0.0 : eng::num(entry, "mana_cost");
    const double cooldown_left = free_cast ? 0.0 : eng::num(_skill_cooldowns, skill_id);
    if (cooldown_left > 0.0) {
        _show_toast(eng::format("技能冷却中: %.1fs", cooldown_left));
        return false;
    }
    if (_mana < mana_cost) {
        _show_toast("魔法不足");
        return false;
    }

    _mana = std::max(0.0, _mana - mana_cost);

    _sfx_play_skill(skill_id);

    if (!free_cast) _skill_cooldowns.set(skill_id, eng::num(entry, "cooldown"));

    const std::string name = skill_db::get_skill_name(skill_id);
    const std::string buff = eng::text(entry, "buff");
    if (buff == "shield") {
        const double amount = _total_max_hp() * eng::num(entry, "shield_percent");
        _apply_shield(amount);
        // Set even for a shield of nothing: the cast decides the shield's life, not its size.
        _shield_timer = eng::num(entry, "shield_duration");
        _show_toast(eng::format("施放 %s（护盾 %d）", name, int64_t(std::trunc(std::clamp(amount, -9.0e18, 9.0e18)))));
        _update_hud();
        return true;
    }
    if (buff == "stealth") {
        const double duration = eng::num(entry, "stealth_duration");
        _apply_stealth(duration);
        _show_toast(eng::format("施放 %s（潜行 %.0fs）", name, duration));
        _update_hud();
        return true;
    }
    if (buff == "clone") {
        clone_spawner::spawn_clone(this, entry);
        _show_toast(eng::format("施放 %s", name));
        _update_hud();
        return true;
    }
    if (skill_effects::apply(this, skill_id)) {
        _show_toast(eng::format("施放 %s", name));
        _update_hud();
        return true;
    }

    // A damaging skill: its effect object flies. Only these end stealth.
    _break_stealth();

    // The budgets and reach every caster hands its object; the player keeps the hit mask 6.
    effect_registry::CastShot shot = effect_registry::cast_shot(entry, _total_attack(), _total_stat("magic_attack"),
                                                                _total_stat("range"), SkillEffectObject::DEFAULT_HIT_MASK);

    // `projectile_script` is a key of the effect registry: one that names no effect object spawns nothing.
    const std::string script = eng::text(entry, "projectile_script");
    eng::Node3D* model = _model.get();
    if (model && parent() && !script.empty()) {
        glm::vec3 forward = model->global_basis()[2];
        forward.y = 0.0f;
        forward = glm::dot(forward, forward) > 1e-12f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, -1.0f);

        if (eng::Node3D* target = _skill_aim_target()) {
            forward = _aim_dir_to(target);
            // A ground effect lands on the target instead of behind it.
            if (std::find(LOCK_GROUND_DIST_SCRIPTS.begin(), LOCK_GROUND_DIST_SCRIPTS.end(), script) !=
                LOCK_GROUND_DIST_SCRIPTS.end())
                shot.dist = std::min(shot.dist, skill_fx::flat_dist(this, target));
        }

        if (SkillEffectObject* effect = effect_registry::spawn(
                script, parent(), global_position() + forward * 0.6f + glm::vec3(0.0f, 1.2f, 0.0f))) {
            effect->skill_id = skill_id;
            effect->shoot(forward, shot.phys, shot.magic, shot.dist, this, shot.bounce_count, shot.bounce_decay,
                          shot.bounce_range);
        }
    }

    _show_toast(eng::format("施放 %s", name));
    _update_hud();
    return true;
}

void Player::clear_skill_cooldowns(std::string_view keep) {
    for (const eng::Var& id : _skill_cooldowns.keys())
        if (!id.is_text() || id.text_ref() != keep) _skill_cooldowns.erase(id);
}

}  // namespace game
