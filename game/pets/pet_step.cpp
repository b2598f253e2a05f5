// The pet's step, once per physics frame: the upkeep every fighting unit does, then one
// state chosen from the distances to the owner and the target (follow, guard, chase,
// kite, attack), and the state's movement and action; its basic attack and animations.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/random.h"
#include "engine/render/animation_player.h"
#include "engine/render/label3d.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/slows.h"
#include "game/combat/passive_skills.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/poison.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_fx.h"
#include "game/npc/npc_body.h"
#include "game/pets/pet.h"

namespace game {

namespace {

// Distances are measured, one state is picked from them, and that state sets the horizontal
// velocity that npc_body::walk receives at the end of the step. Death, recoil and stun leave the
// step early, before a state is chosen. The attack lock _attacking is shared by all states:
// _do_attack sets it, and the end of the clip or a time limit clears it. The guard and kite fields
// keep their values between frames, so a stroll or a retreat carries on where it was.
constexpr double INF = std::numeric_limits<double>::infinity();

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

const eng::Node3D* placed(const eng::Node* n) { return dynamic_cast<const eng::Node3D*>(n); }

// A dead owner never counts as still, while an owner without a character body always does if
// alive, having no velocity to test. Vertical speed counts too, so a falling owner is not still.
bool owner_alive_and_still(eng::Node* owner) {
    const auto* body = dynamic_cast<const eng::CharacterBody3D*>(owner);
    const CombatUnit* unit = combat_unit_of(owner);
    if (unit && unit->is_dead()) return false;
    return !body || glm::length(body->velocity) < Pet::OWNER_IDLE_SPEED;
}

}  // namespace

// The owner's distance is tested before the target, so a pet beyond _follow_range gives up a fight
// even with an enemy in reach.
void Pet::_physics_process(double delta) {
    // 1-2.
    set_mana_shield_icon_visible(skill_effects::has_mana_shield(this));
    if (_state == S::DEAD) {
        _stand(delta);
        return;
    }

    // 3. Timers.
    npc_body::tick_timers(*this, delta);

    // 4. Recoil from a hit.
    if (_hit_timer > 0.0) {
        // The return below skips upkeep and target choice, so regeneration and poison wait until
        // the recoil is over.
        npc_body::recoil(*this, delta);
        return;
    }

    // 5-6. Regeneration, cooldowns, threat, poison and burn.
    npc_body::upkeep(*this, delta);
    // Poison or burn in the upkeep may have just killed the pet, so death is tested a second time.
    if (_state == S::DEAD) return;

    // 7. Stunned.
    if (npc_body::stunned(*this, delta)) return;

    // 8-10. Target choice, the attack lock, a target that stopped counting.
    _scan_timer -= delta;
    if (_scan_timer <= 0.0) {
        _scan_timer = SCAN_INTERVAL;
        _acquire_target();
    }
    if (_attacking) {
        _attack_elapsed += delta;
        // This limit frees the pet when no finished clip ends the lock, as with a clip that is
        // missing or cut short.
        if (_attack_elapsed >= _attack_max_time) {
            _attacking = false;
            _attack_elapsed = 0.0;
        }
    }
    // Scans come only every SCAN_INTERVAL, so the target is tested each frame, before the pointer
    // is read below.
    if (!_target_valid(_target.get())) _target.reset();

    // 11. Measures.
    eng::Node* owner = get_pet_owner();
    eng::Node* target = _target.get();
    // An owner with no place in the world leaves this infinite, which picks FOLLOW, and there the
    // pet just stands.
    double owner_dist = INF;
    // Height counts in this distance, unlike in the flat distance to the target.
    if (const eng::Node3D* o = placed(owner)) owner_dist = glm::length(o->global_position() - global_position());
    glm::vec3 dir(0.0f);
    double dist = INF;
    if (const eng::Node3D* t = placed(target)) {
        const glm::vec3 to = flat(t->global_position() - global_position());
        dist = glm::length(to);
        // On the very spot of the target dir stays zero, which avoids a division by zero.
        if (dist > 0.0) dir = to / float(dist);
    }
    const bool owner_idle = owner && owner_alive_and_still(owner);

    // 12. Skills.
    _ready_now.clear();
    // A reference, so it shows the skill assigned further down.
    const std::string& ready = _ready_now;
    double engage = 0.0;
    bool affordable = false, castable = false;
    if (target) {
        _ready_now.assign(_pick_ready_skill());
        engage = _skill_engage_range();
        affordable = _has_affordable_skill();
        if (!ready.empty()) {
            const eng::Dict entry = skill_db::get_skill_entry(ready);
            castable = _skill_castable_at_current_range(entry, dist) || dist <= engage;
        }
    }

    // 13. The state and its action.
    const double reach = _melee_reach();
    if (!owner) {
        _state = S::IDLE;
        // Only the horizontal parts are cleared; velocity.y is left as it was.
        velocity.x = velocity.z = 0.0f;
        if (!_attacking) _play("idle");
    } else if (owner_dist > _follow_range) {
        _state = FOLLOW;
        if (_guard_walking) _guard_walking = false;
        _follow_owner(delta);
    } else if (target) {
        // An attack begins within reach but holds a little farther out, so a target on the edge
        // does not flip the state each frame. If ATTACK_HOLD_MULT were 1.2, a reach of 2 would
        // hold to 2.4.
        if (castable || dist <= reach || (_state == S::ATTACK && dist <= reach * ATTACK_HOLD_MULT)) {
            _state = S::ATTACK;
        } else if (ready.empty() && affordable && dist <= detection_radius && _kite_worthy()) {
            // Kiting bridges the time when no skill is ready but one is affordable; without such a
            // skill the pet closes in.
            _state = S::KITE;
        } else if (dist <= detection_radius) {
            _state = S::CHASE;
        } else {
            _state = GUARD;
        }
        // Dropping the stroll this way does not renew _guard_wait, which had already run out, so
        // the next calm guard picks a fresh spot at once.
        if (_state != GUARD && _guard_walking) _guard_walking = false;
        switch (_state) {
            case S::ATTACK: _attack_state(delta, dir, dist, ready, castable); break;
            case S::KITE: _kite(delta, dir, dist, engage); break;
            case S::CHASE: {
                const float speed = float(_move_speed_now());
                velocity.x = dir.x * speed;
                velocity.z = dir.z * speed;
                _face_dir(dir, rotation_lerp, delta);
                if (!_attacking) _play("run");
                break;
            }
            default: _guard(delta, owner_dist, owner_idle); break;
        }
    } else {
        _state = GUARD;
        _guard(delta, owner_dist, owner_idle);
    }

    // 14-15.
    _update_name_color();
    // Last, because it needs the velocity the chosen state has just set.
    npc_body::walk(*this, delta);
}

void Pet::_update_name_color() {
    eng::Label3D* label = _name_label.get();
    if (!label) return;
    // Having a target is not enough: a pet that follows or guards with a target still set keeps
    // the calm colour.
    const bool hunting = _target.get() && (_state == S::CHASE || _state == S::ATTACK || _state == S::KITE);
    label->modulate = hunting ? NAME_HOSTILE_COLOR : NAME_CALM_COLOR;
}

// ---- follow and guard ---------------------------------------------------------------------------

void Pet::_follow_owner(double delta) {
    const eng::Node3D* owner = placed(get_pet_owner());
    if (!owner) {
        velocity.x = velocity.z = 0.0f;
        if (!_attacking) _play("idle");
        return;
    }
    const glm::vec3 offset = flat(owner->global_position() - global_position());
    const float len = glm::length(offset);
    if (len > _follow_range * RECALL_MULT) {
        // Back beside the owner, on the side it was left behind, short of any wall between.
        glm::vec3 away = len > 0.0f ? -offset / len : glm::vec3(1.0f, 0.0f, 0.0f);
        const double turn = eng::random::randf_range(-RECALL_LAND_JITTER, RECALL_LAND_JITTER);
        const float c = float(std::cos(turn)), s = float(std::sin(turn));
        // Turns the unit vector by the random angle around the vertical axis, which keeps its
        // length at 1.
        away = {away.x * c - away.z * s, 0.0f, away.x * s + away.z * c};
        const double land = eng::random::randf_range(RECALL_LAND_MIN_MULT, RECALL_LAND_MAX_MULT) * _follow_range;
        const glm::vec3 from = owner->global_position();
        // The path starts at the owner, not at the pet, so a wall stops the landing spot on the
        // owner's side.
        const glm::vec3 spot = skill_fx::clamp_displacement(owner, from + away * float(land), {this});
        set_global_position({spot.x, from.y, spot.z});
        ++blinks;
        // Any speed left from before the jump would push the pet off its landing spot in this same
        // step.
        velocity.x = velocity.z = 0.0f;
        if (!_attacking) _play("idle");
        return;
    }
    if (len > FOLLOW_ARRIVE) {
        const glm::vec3 d = offset / len;
        const float speed = float(_move_speed_now());
        velocity.x = d.x * speed;
        velocity.z = d.z * speed;
        _face_dir(d, rotation_lerp, delta);
        // Running is asked for even during an attack lock, unlike the idle clips in this method.
        _play("run");
        return;
    }
    // This length leaves out height, so the pet can stand here under a high owner while still in
    // FOLLOW.
    velocity.x = velocity.z = 0.0f;
    if (!_attacking) _play("idle");
}

// Cases go by rank: far from the owner it walks back, beside a moving owner it waits, and beside a
// still one it strolls between pauses.
void Pet::_guard(double delta, double owner_dist, bool owner_idle) {
    velocity.x = velocity.z = 0.0f;
    // The pause countdown and the walk clock also stop during the attack lock.
    if (_attacking) return;
    const eng::Node3D* owner = placed(get_pet_owner());
    if (!owner) {
        _play("idle");
        return;
    }
    // With a follow range of 10 and a share of 0.6, the walk back would start beyond 6, well
    // before FOLLOW takes over at 10.
    if (owner_dist > _follow_range * GUARD_RETURN_SHARE) {
        _guard_walking = false;
        const glm::vec3 offset = flat(owner->global_position() - global_position());
        const float len = glm::length(offset);
        if (len > FOLLOW_ARRIVE) {
            const glm::vec3 d = offset / len;
            const float speed = float(_move_speed_now() * GUARD_RETURN_SPEED);
            velocity.x = d.x * speed;
            velocity.z = d.z * speed;
            _face_dir(d, rotation_lerp, delta);
            _play("run");
        } else {
            _play("idle");
        }
        return;
    }
    if (!owner_idle) {
        _guard_walking = false;
        _play("idle");
        return;
    }
    if (!_guard_walking) {
        // Counts down only while the owner is still, and the walk starts in the very frame the
        // wait ends.
        _guard_wait -= delta;
        if (_guard_wait <= 0.0) _guard_start();
        if (!_guard_walking) {
            _play("idle");
            return;
        }
    }
    _guard_walk_time += delta;
    const glm::vec3 offset = flat(_guard_dest - global_position());
    const float len = glm::length(offset);
    // The time limit ends a walk whose spot cannot be reached, such as one behind a wall.
    if (len <= PATROL_ARRIVE_DIST || _guard_walk_time >= _guard_walk_limit) {
        _guard_stop();
        _play("idle");
        return;
    }
    const glm::vec3 d = offset / len;
    const float speed = float(_move_speed_now() * GUARD_WANDER_SPEED);
    velocity.x = d.x * speed;
    velocity.z = d.z * speed;
    _face_dir(d, rotation_lerp, delta);
    _play("walk");
}

void Pet::_guard_start() {
    const eng::Node3D* owner = placed(get_pet_owner());
    if (!owner) return;
    // Slots 0, 1 and 2 look toward 0, 120 and 240 degrees before the jitter, which spreads the
    // pets around their owner; slot 3 would share the direction of slot 0.
    const double angle =
        eng::random::randf_range(-WANDER_JITTER, WANDER_JITTER) + follow_slot_index * 2.0 * std::numbers::pi / 3.0;
    // The inner max keeps the range in order: a patrol radius below the minimum gives exactly the
    // minimum.
    const double r = eng::random::randf_range(WANDER_MIN_RADIUS, std::max(WANDER_MIN_RADIUS, _patrol_radius));
    const glm::vec3 from = owner->global_position();
    _guard_dest = from + glm::vec3(float(std::cos(angle) * r), 0.0f, float(std::sin(angle) * r));
    _guard_walking = true;
    _guard_walk_time = 0.0;
    // Walking time for the chosen radius, then stretched and padded. At radius 4, a wander speed
    // of 1 gives 4 seconds before slack, and a speed of 0.2 gives 8, not 20, because of the 0.5
    // floor.
    _guard_walk_limit = glm::length(_guard_dest - from) / std::max(0.5, _move_speed * GUARD_WANDER_SPEED) *
                            PATROL_TIME_SLACK +
                        PATROL_TIME_PAD;
}

void Pet::_guard_stop() {
    _guard_walking = false;
    _guard_walk_time = 0.0;
    _guard_wait = eng::random::randf_range(patrol_idle_min, patrol_idle_max);
}

// ---- kite and attack ------------------------------------------------------------------------------

bool Pet::_can_back_off(const glm::vec3& dir) const {
    const eng::Node3D* owner = placed(get_pet_owner());
    if (!owner) return false;
    // Tests a spot half a unit farther from the target, so the retreat is refused before it
    // strains the tie to the owner.
    const glm::vec3 next = global_position() - dir * 0.5f;
    return glm::length(next - owner->global_position()) <= _follow_range * KITE_OWNER_SLACK;
}

// Zone 1 closes in, -1 backs off and 0 holds, each with a margin so the pet does not jitter on a
// border. With range 10, standoff 7 and hysteresis 0.5, it closes in from beyond 10.5 until 9.5,
// and backs off from below 6.5 until 7.5.
void Pet::_kite(double delta, const glm::vec3& dir, double dist, double engage_range) {
    if (dist > 0.001) _face_dir(dir, rotation_lerp, delta);
    double kite_r = _kite_skill_range();
    if (kite_r <= 0.0) kite_r = engage_range;
    const double standoff = kite_r * KITE_STANDOFF_MULT;
    if (_kite_zone == 1) {
        if (dist <= kite_r - KITE_HYSTERESIS) _kite_zone = 0;
    } else if (_kite_zone == -1) {
        if (dist >= standoff + KITE_HYSTERESIS) _kite_zone = 0;
    } else if (dist > kite_r + KITE_HYSTERESIS) {
        _kite_zone = 1;
    } else if (dist < standoff - KITE_HYSTERESIS) {
        _kite_zone = -1;
    }
    const float speed = float(_move_speed_now());
    velocity.x = velocity.z = 0.0f;
    if (_kite_zone == 1) {
        velocity.x = dir.x * speed;
        velocity.z = dir.z * speed;
        if (!_attacking) _play("walk");
    } else if (_kite_zone == -1 && _can_back_off(dir)) {
        // Steps backward while still facing the target, as the turn above used dir unreversed.
        velocity.x = -dir.x * speed;
        velocity.z = -dir.z * speed;
        if (!_attacking) _play("walk");
    } else if (!_attacking) {
        // Also reached when the owner's distance forbids backing off; the zone stays -1, so the
        // retreat resumes once there is room.
        _play("idle");
    }
}

void Pet::_attack_state(double delta, const glm::vec3& dir, double dist, const std::string& ready, bool castable) {
    velocity.x = velocity.z = 0.0f;
    const eng::Dict entry = ready.empty() ? eng::Dict() : skill_db::get_skill_entry(ready);
    // Aim matters only for a skill that can be cast now; a basic attack skips this gate.
    const bool need_aim = castable && needs_aim_gate(entry);
    const bool aim_ok = !need_aim || _target_in_aim_cone(entry);
    if (aim_ok) _aim_timer = 0.0;
    if (dist > 0.001 && std::isfinite(dist)) {
        _face_dir(dir, need_aim ? std::max(rotation_lerp, AIM_TURN_LERP) : rotation_lerp, delta);
        // aim_ok keeps its earlier value after the snap, so the cast comes at the earliest on the
        // next frame.
        if (need_aim && !aim_ok && _aim_timer >= AIM_SNAP_TIME) _snap_face(dir);
    }
    // Turning goes on during the lock, but casting, aiming time and new swings wait.
    if (_attacking) return;
    _play("idle");
    // A ready cast comes first. A skill still waiting for its aim holds back the basic attack too.
    if (castable && aim_ok) _cast_skill(ready);
    else if (need_aim) _aim_timer += delta;
    else if (_cooldown <= 0.0 && dist <= _melee_reach() * ATTACK_HOLD_MULT) _do_attack();
}

void Pet::_do_attack(eng::Node*) {
    eng::Node* target = _target.get();
    if (!target || _attacking) return;
    // Stealth, cooldown and lock are spent before the range test below, so a swing that falls
    // short still costs them.
    _break_stealth();
    // A cooldown of 2 seconds at an attack speed of 1.25 becomes 1.6.
    _cooldown = attack_cooldown / skill_effects::total_attack_speed(this);
    _attacking = true;
    _attack_elapsed = 0.0;
    double length = NO_ANIM_LOCK;
    if (eng::AnimationPlayer* anim = _anim.get()) {
        const std::string clip = _resolve_anim(_attack_anim);
        if (!clip.empty())
            if (eng::AnimationPtr a = anim->get_animation(clip)) length = a->length;
    }
    // The limit runs past the clip's length, so the finished clip normally ends the lock first.
    _attack_max_time = std::max(MIN_LOCK, length) + LOCK_PAD;
    _current_anim.clear();
    _play(_attack_anim);

    const CritRoll crit = roll_crit_damage(_final_attack(), target);
    double dmg = crit.dmg;
    dmg *= passive_skills::roll_proc(this, target).mult;
    CombatUnit* victim = combat_unit_of(target);
    const eng::Node3D* at = placed(target);
    if (!victim || !at) return;
    // With an attack range of 2 and a bonus of 1, the blow lands up to 3.5 away, height included.
    if (glm::length(at->global_position() - global_position()) > _attack_range + _total_stat("melee_range") + 0.5)
        return;
    const double taken = victim->take_damage(dmg, this, crit.crit);
    if (taken > 0.0) {
        ++hits;
        // Poison works from the damage dealt out, while lifesteal below uses what take_damage
        // returned.
        poison::on_physical_damage(this, target, dmg);
    }
    passive_skills::on_basic_hit(this, target);
    const double lifesteal = _total_stat("lifesteal");
    // A pet that died in the course of its own hit must not be healed. At lifesteal 0.1, 80 damage
    // taken heals 8.
    if (lifesteal > 0.0 && taken > 0.0 && !is_dead()) {
        skill_effects::heal_unit(this, taken * lifesteal);
        _update_hp_label();
    }
}

// ---- animations ------------------------------------------------------------------------------------

void Pet::_play(std::string_view name) {
    // Every swing of a skill shows the pet's own attack.
    if (name.starts_with("attack-melee") || name.starts_with("holding")) name = _attack_anim;
    Npc::_play(name);
}

// Cuts after the last bar, then after the last slash, and lowers the case: "Rig|Pet/Bite" becomes
// "bite".
std::string Pet::_anim_tail(std::string_view full) {
    std::string_view tail = full;
    if (const size_t bar = tail.rfind('|'); bar != std::string_view::npos) tail = tail.substr(bar + 1);
    if (const size_t slash = tail.rfind('/'); slash != std::string_view::npos) tail = tail.substr(slash + 1);
    std::string out(tail);
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void Pet::_on_anim_finished(std::string_view anim_name) {
    const std::string tail = _anim_tail(anim_name);
    // An attack clip whose tail is not listed here leaves the lock to the time limit in
    // _physics_process.
    if (tail == "eat" || tail == "attack" || tail == "melee" || tail == "bite" || tail == "hit") {
        _attacking = false;
        _attack_elapsed = 0.0;
        _current_anim.clear();
    } else if (tail == "run" || tail == "walk" || tail == "idle") {
        _current_anim.clear();
    }
}

}  // namespace game
