// The character's step, once per physics frame: timers, regeneration and statuses, the
// target, the state choice, then the state's movement and action. Everything a character
// does on its own happens here, in this order.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/random.h"
#include "engine/core/var.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/poison.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_effects.h"
#include "game/npc/npc.h"
#include "game/npc/npc_body.h"
#include "game/npc/steering.h"
#include "game/npc/unit_push.h"
#include "game/base/ground_snap.h"

namespace game {

namespace {

// Stands for "nothing measured": distances start here, so every "near enough" test fails without a
// target, and the isfinite checks keep it out of divisions.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = 3.14159265358979323846;

// Height is dropped so that facing, speed and distance are judged on the ground plane; a slope or
// a step does not change them.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// The shortest-arc step from one angle toward another by a weight in [0, 1].
double lerp_angle(double from, double to, double weight) {
    // fmod leaves a difference between -2π and 2π, so one correction is enough to reach the
    // shorter arc. From 3.0 to -3.0 the difference is -6.0, which becomes about 0.28: the turn
    // crosses the ±π seam instead of going back through zero.
    double diff = std::fmod(to - from, 2.0 * PI);
    if (diff > PI) diff -= 2.0 * PI;
    if (diff < -PI) diff += 2.0 * PI;
    return from + diff * weight;
}

}  // namespace

// Eases the model's yaw toward a direction by a share of the remaining angle: with rate 10 and
// delta 0.016 that is 16% per call. The clamp stops a long frame from turning past the heading. A
// near-zero direction has no heading, so the model keeps the one it has.
void Npc::_face_dir(const glm::vec3& direction, double rate, double delta) {
    eng::Node3D* model = _model.get();
    const glm::vec3 d = flat(direction);
    if (!model || glm::dot(d, d) < 1e-8f) return;
    // Both signs are negated because yaw zero faces -Z: the direction (0, 0, -1) gives an angle of
    // 0, to which the model's own offset is added.
    const double heading = std::atan2(-d.x, -d.z) + _model_y_offset;
    glm::vec3 r = model->rotation();
    r.y = float(lerp_angle(r.y, heading, std::clamp(rate * delta, 0.0, 1.0)));
    model->set_rotation(r);
}

// Sets the same heading as _face_dir but at once, for an aim that easing has not closed in time.
void Npc::_snap_face(const glm::vec3& direction) {
    eng::Node3D* model = _model.get();
    const glm::vec3 d = flat(direction);
    if (!model || glm::dot(d, d) < 1e-8f) return;
    glm::vec3 r = model->rotation();
    r.y = float(std::atan2(-d.x, -d.z) + _model_y_offset);
    model->set_rotation(r);
}

void Npc::_stand(double delta) { npc_body::stand(*this, delta); }

// Clears only the horizontal velocity; the vertical part is left to the ground snap, which has to
// run before the slide that uses it.
void npc_body::stand(Npc& body, double delta) {
    body.velocity.x = body.velocity.z = 0.0f;
    ground_snap::apply(body, delta);
    body.move_and_slide();
}

// Runs ahead of the recoil and stun checks, so these timers keep counting while the body cannot
// act.
void npc_body::tick_timers(Npc& body, double delta) {
    body._tick_stealth(delta);
    skill_effects::tick(&body, delta);
    body._tick_bubble(delta);
    // The outer test lets _clear_shield run once, on the frame the timer reaches zero, and not on
    // every later frame.
    if (body._shield_timer > 0.0) {
        body._shield_timer = std::max(0.0, body._shield_timer - delta);
        if (body._shield_timer <= 0.0) body._clear_shield();
    }
    body._cooldown = std::max(0.0, body._cooldown - delta);
}

// True means the stun has used up the frame: stand has already slid the body, so the caller must
// return or it would move twice. The frame in which the timer runs out still counts as stunned;
// with 0.01 s left and a delta of 0.016 the body is free on the next one.
bool npc_body::stunned(Npc& body, double delta) {
    if (!(body._stun_timer > 0.0)) return false;
    body._stun_timer = std::max(0.0, body._stun_timer - delta);
    body._update_stun_label();
    stand(body, delta);
    return true;
}

// Moves with the knock-back as it stood before this frame's decay, replacing the whole velocity.
void npc_body::recoil(Npc& body, double delta) {
    body._hit_timer = std::max(0.0, body._hit_timer - delta);
    body.velocity = body._knockback_vel;
    const float speed = glm::length(body._knockback_vel);
    // The speed drops by a fixed amount per second while the direction is kept: at speed 5 with a
    // loss of 1 the vector is scaled by 0.8. It stops at zero instead of reversing, and a zero
    // speed is kept out of the division.
    const float slower = std::max(0.0f, speed - float(Npc::KNOCKBACK_DECAY * delta));
    body._knockback_vel = speed > 0.0f ? body._knockback_vel * (slower / speed) : glm::vec3(0.0f);
    ground_snap::apply(body, delta);
    body.move_and_slide();
}

void npc_body::upkeep(Npc& body, double delta) {
    const double max_mana_now = body._total_max_mana();
    // Mana is only raised toward the maximum. A pool already above it, say after a buff ended, is
    // not cut down here.
    if (body._mana < max_mana_now) body._mana = std::min(max_mana_now, body._mana + body._total_mana_regen() * delta);
    skill_effects::tick_hp_regen(&body, delta);
    skill_effects::count_down_kept(body._skill_cooldowns, delta);
    body._decay_threat(delta);
    // The damaging statuses come last, and the caller tests for death straight afterwards, before
    // anything else acts for the body.
    poison::tick(&body, delta);
    burn::tick(&body, delta);
}

// Returns the horizontal velocity the body meant to take, after confusion but before the snap and
// the slide can change it, so that step_up works from the intended walk. It is a velocity, not a
// unit direction.
glm::vec3 npc_body::walk(Npc& body, double delta) {
    body.velocity = skill_effects::confused_dir(&body, body.velocity);
    const glm::vec3 step_dir = flat(body.velocity);
    ground_snap::apply(body, delta);
    body.move_and_slide();
    return step_dir;
}

// Leaves early for a corpse, a recoil, a death by status and a stun. Each frame reaches at most
// one slide, either in one of those helpers or in the walk at the end. The target is settled
// before the state is chosen, and the state before its behaviour, so each part works on this
// frame's values.
void Npc::_physics_process(double delta) {
    // 1-2. Twins, and the two status icons.
    _sync_twin_hp();
    set_mana_shield_icon_visible(skill_effects::has_mana_shield(this));
    set_unload_icon_visible(skill_effects::is_unloading(this));

    // 3. A corpse only settles onto the ground until it is removed.
    if (_state == S::DEAD) {
        _stand(delta);
        return;
    }

    // 4-5. Out of the player's body; home is where the first living frame finds it.
    _push_out_of_player();
    // The push comes first, so the recorded home is the spot after it.
    if (!_patrol_home_set) set_patrol_home(global_position());

    // 6-10. Timers.
    npc_body::tick_timers(*this, delta);
    // While _attacking is set the ATTACK state starts nothing new, so a flag that was never
    // cleared would leave the body standing idle in front of its target.
    if (_attacking) {
        // An action whose animation never reports its end is let go.
        _atk_lock_timer += delta;
        if (_atk_lock_timer >= ATTACK_ACTION_TIMEOUT) {
            _attacking = false;
            _atk_lock_timer = 0.0;
        }
    }
    // Counts down even during recoil and stun, but the waiting target is only taken up further
    // below, once the body can act again.
    _reaction_timer = std::max(0.0, _reaction_timer - delta);

    // 11. Recoiling from a hit: only the knock-back moves the body, nothing else runs.
    if (_hit_timer > 0.0) {
        npc_body::recoil(*this, delta);
        return;
    }

    // 12-15. Regeneration, skill cooldowns, threat decay, poison and burn.
    npc_body::upkeep(*this, delta);

    // 16. Killed by a status this frame.
    if (_state == S::DEAD) return;

    // 17. Stunned: stands still.
    if (npc_body::stunned(*this, delta)) return;

    // 18-20. Target scan, the end of a reaction delay, and a target that stopped counting.
    _scan_timer -= delta;
    if (_scan_timer <= 0.0) {
        _scan_timer = SCAN_INTERVAL;
        _acquire_target();
    }
    // The waiting target is tested again because it may have become invalid during the delay. If
    // it has, the reaction ends and the current target stays.
    if (_reacting && _reaction_timer <= 0.0) {
        eng::Node* pending = _pending_target.get();
        if (pending && _target_valid(pending)) _target = pending;
        _reacting = false;
        _pending_target.reset();
    }
    // Checked every frame and not just at scans, so a target lost between two scans is dropped
    // before anything below measures it.
    if (!_target_valid(_target.get())) _target.reset();

    // 21. Measures to the target, or to a building target.
    eng::Node* target = _target.get();
    // A building counts only when there is no target.
    eng::Node* build_target = target ? nullptr : _build_target.get();
    glm::vec3 to_target(0.0f);
    // dist runs between the two positions on the ground; reach is the gap used for melee and skill
    // range. For a building it is the stored _build_gap, not a fresh measure.
    double dist = INF, reach = INF;
    if (target) {
        to_target = flat(dynamic_cast<eng::Node3D*>(target)->global_position() - global_position());
        dist = glm::length(to_target);
        reach = unit_push::reach_gap(this, target);
    } else if (auto* b = dynamic_cast<eng::Node3D*>(build_target)) {
        to_target = flat(b->global_position() - global_position());
        dist = glm::length(to_target);
        reach = _build_gap;
    }

    // 22. Skills.
    _ready_now.assign(target ? std::string_view(_pick_ready_skill()) : std::string_view());
    // A reference to the member, not a copy: whatever rewrites _ready_now later in the step also
    // changes ready_skill.
    const std::string& ready_skill = _ready_now;
    const bool affordable = _has_affordable_skill();
    const double skill_range = _skill_engage_range();
    const eng::Dict ready_entry = ready_skill.empty() ? eng::Dict() : skill_db::get_skill_entry(ready_skill);
    // Either test is enough: the skill's own range check, or the gap lying within the general
    // engage range.
    const bool ready_castable =
        !ready_skill.empty() && (_skill_castable_at_current_range(ready_entry, reach) || reach <= skill_range);
    const bool need_aim = ready_castable && needs_aim_gate(ready_entry);
    // Without a need to aim this is true, so _aim_timer only builds up while a castable, aimed
    // skill has its target outside the cone.
    const bool aim_ok = !need_aim || _target_in_aim_cone(ready_entry);
    if (aim_ok) _aim_timer = 0.0;

    // 23. Stealth setup timer and the two stealth phases.
    const bool stealthed = is_stealthed();
    const bool pending_setup = _pending_stealth_setup();
    // The setup and the stealth itself share one timer, which is zeroed only when neither applies
    // or the setup times out. Time spent setting up therefore counts against the time allowed for
    // reaching the back spot.
    if (stealthed) {
        _flank_timer += delta;
    } else if (pending_setup && target) {
        _flank_timer += delta;
        if (_flank_timer >= STEALTH_FLANK_MAX) {
            // The setup failed: the stealth skill waits before the next try.
            const std::string stealth_id = _stealth_skill_id();
            if (!stealth_id.empty()) _skill_cooldowns.set(stealth_id, STEALTH_SETUP_RETRY);
            _flank_timer = 0.0;
        }
    } else {
        _flank_timer = 0.0;
    }
    const bool flank_phase = pending_setup && target && _flank_timer < STEALTH_FLANK_MAX;
    const bool stealth_setup = flank_phase && dist < STEALTH_KITE_GAP;
    const bool stealth_hold = stealthed && target && dist <= detection_radius && !_at_stealth_spot(target) &&
                              _flank_timer < STEALTH_FLANK_MAX;

    // 24. Building probe.
    const double melee = _melee_reach();
    _build_probe_timer -= delta;
    if (_build_probe_timer <= 0.0) {
        _build_probe_timer = BUILD_PROBE_INTERVAL;
        if (target) {
            _build_blocked = _blocking_build(target, melee + BUILD_HIT_MARGIN) != nullptr;
            _build_target.reset();
            _build_gap = INF;
        } else {
            _build_blocked = false;
            _refresh_build_target();
        }
    }
    // Done every frame, not only on a probe, so a lost target cannot leave an old block standing.
    // The ATTACK state relies on it: _build_blocked implies a target.
    if (!target) _build_blocked = false;

    // 25. State choice.
    const int previous = _state;
    const auto investigating = [&] {
        return _state == S::INVESTIGATE && glm::length(_investigate_target - global_position()) > ARRIVE_DIST;
    };
    if (!target) {
        // The empty branch keeps INVESTIGATE as it is until the body has arrived.
        if (investigating()) {
        } else if (build_target) {
            _state = _build_gap <= BUILD_SEEK_HIT_GAP ? S::ATTACK : S::CHASE;
        } else if (_guard_defend_building()) {
        } else {
            _state = S::IDLE;
        }
    } else if (_build_blocked) {
        // The first match wins from here on: a wall in the way outranks stealth, stealth outranks
        // a castable skill, and that outranks walking closer.
        _state = S::ATTACK;
    } else if (stealth_hold) {
        _state = S::CHASE;
    } else if (stealth_setup) {
        _state = S::KITE;
    } else if (ready_castable) {
        _state = S::ATTACK;
    } else if (!ready_skill.empty() && dist <= detection_radius) {
        _state = S::CHASE;
    } else if (reach <= melee) {
        _state = S::ATTACK;
    } else if (ready_skill.empty() && affordable && skill_range > 0.0 && dist <= detection_radius && _kite_worthy()) {
        // Nothing is ready yet but a skill can be paid for, so the body keeps its distance while
        // it waits.
        _state = S::KITE;
    } else if (dist <= detection_radius) {
        _state = S::CHASE;
    } else if (stealthed) {
        _state = S::CHASE;
    } else if (investigating()) {
    } else {
        _target.reset();
        // The local pointer is cleared along with the member, because the behaviour below reads
        // the local one.
        target = nullptr;
        _state = S::IDLE;
    }

    // 26. Name colour, an interrupted patrol walk, the bubbles of a new state.
    _update_name_color();
    if (_state != S::IDLE && _patrol_walking) _patrol_stop();
    if (_state != previous && _state == S::IDLE) {
        // Only a return to idle rearms the attack bubble, so switching between chase and attack in
        // one fight shows it once.
        _bubble_attack_shown = false;
        if (!bubble_idle.empty()) _bubble_idle_timer = eng::random::randf_range(BUBBLE_FIRST_MIN, BUBBLE_FIRST_MAX);
    }
    if (_state != previous && _state == S::ATTACK && !_bubble_attack_shown && !bubble_attack.empty()) {
        _show_bubble_random(bubble_attack);
        _bubble_attack_shown = true;
    }

    // 27. The state's behaviour.
    const glm::vec3 dir = dist > 0.0 && std::isfinite(dist) ? to_target / float(dist) : glm::vec3(0.0f);
    // dir is the unit direction to the target, or zero when the distance is zero or infinite.
    switch (_state) {
        case S::IDLE: {
            // Zeroed first, so that following or patrolling can set its own walk; idle plays when
            // they report that they did nothing.
            velocity.x = velocity.z = 0.0f;
            if (follow_enabled) {
                if (!_player.get() || !_update_follow(delta))
                    if (!_attacking) _play("idle");
            } else if (!_update_patrol(delta)) {
                if (!_attacking) _play("idle");
            }
            _tick_idle_bubble(delta);
            break;
        }
        case S::INVESTIGATE: {
            const glm::vec3 offset = flat(_investigate_target - global_position());
            const float d = glm::length(offset);
            if (d <= ARRIVE_DIST) {
                _state = S::IDLE;
                velocity.x = velocity.z = 0.0f;
                if (!_attacking) _play("idle");
            } else {
                const glm::vec3 walk = offset / d * float(_move_speed_now());
                velocity.x = walk.x;
                velocity.z = walk.z;
                _face_dir(walk, rotation_lerp, delta);
                if (!_attacking) _play("walk");
            }
            break;
        }
        case S::CHASE: {
            glm::vec3 chase = dir;
            // Under stealth the body heads for the point behind the target. Within tolerance of
            // it, it turns straight to the target, which also avoids normalizing a near-zero
            // vector.
            if (stealthed && target) {
                const glm::vec3 to_back = flat(_stealth_back_point(target) - global_position());
                if (glm::length(to_back) > BACK_SPOT_TOLERANCE) chase = glm::normalize(to_back);
            }
            // _stuck_time grows at the end of the step while the chase presses against a wall, so
            // the detour starts only after several such frames and never within melee distance.
            if (_stuck_time > STUCK_THRESHOLD && dist > melee) chase = steering::avoid_wall(*this, chase);
            const float speed = float(_move_speed_now());
            velocity.x = chase.x * speed;
            velocity.z = chase.z * speed;
            _face_dir(chase, rotation_lerp, delta);
            if (!_attacking) _play("walk");
            break;
        }
        case S::ATTACK: {
            velocity.x = velocity.z = 0.0f;
            const bool on_build = !target && build_target;
            if (_build_blocked && !_attacking && _cooldown <= 0.0) {
                // The probe's answer may be some frames old, so the wall is looked up again; if it
                // is gone, nothing is struck.
                if (eng::Node* wall = _blocking_build(target, melee + BUILD_HIT_MARGIN)) _do_attack(wall);
            } else if (on_build && !_attacking && _cooldown <= 0.0 && _build_gap <= BUILD_SEEK_HIT_GAP) {
                // The probe above may have replaced the building after build_target was read, so
                // the current one is fetched before the blow.
                if (eng::Node* building = _current_build_target()) _do_attack(building);
            }
            if (dist > 0.001 && std::isfinite(dist)) {
                _face_dir(dir, need_aim ? std::max(rotation_lerp, AIM_TURN_LERP) : rotation_lerp, delta);
                // aim_ok was measured before this turn, so even after a snap the cast waits for a
                // later frame's check.
                if (need_aim && !aim_ok && _aim_timer >= AIM_SNAP_TIME) _snap_face(dir);
            }
            // A ready skill that cannot be cast from here leaves a body in melee reach to its basic attacks.
            const bool basic_instead = !ready_castable && reach <= melee;
            if (_attacking) {
            } else if (_build_blocked || on_build) {
                _play("idle");
            } else if (ready_castable && aim_ok) {
                _cast_skill(ready_skill);
            } else if (need_aim) {
                _aim_timer += delta;
                _play("idle");
            } else if ((ready_skill.empty() || basic_instead) && _cooldown <= 0.0) {
                _do_attack();
            }
            break;
        }
        case S::KITE: {
            if (dist > 0.001 && std::isfinite(dist)) _face_dir(dir, rotation_lerp, delta);
            double kite_r = _kite_skill_range();
            // Without a kite range of its own the body falls back on the general engage range.
            if (kite_r <= 0.0) kite_r = skill_range;
            velocity.x = velocity.z = 0.0f;
            if (flank_phase) {
                // Backs away from the target until the gap or the time is reached, then casts the
                // stealth skill.
                if (dist < STEALTH_KITE_GAP && _flank_timer < STEALTH_KITE_TIME) {
                    const float speed = float(_move_speed_now());
                    velocity.x = -dir.x * speed;
                    velocity.z = -dir.z * speed;
                    _play("walk");
                } else {
                    _cast_skill(_stealth_skill_id());
                    _play("idle");
                }
                break;
            }
            const double standoff = kite_r * KITE_STANDOFF_MULT;
            // The zone is 1 to close in, -1 to back off and 0 to hold, and is kept between frames.
            // Leaving a zone takes a different distance than entering it, which stops jitter at
            // the edge. With a range of 10, a standoff of 7 and a hysteresis of 0.5, the body
            // closes in beyond 10.5 until 9.5, and backs off below 6.5 until 7.5.
            if (_kite_zone == 1) {
                if (dist <= kite_r - KITE_HYSTERESIS) _kite_zone = 0;
            } else if (_kite_zone == -1) {
                if (dist >= standoff + KITE_HYSTERESIS) _kite_zone = 0;
            } else if (dist > kite_r + KITE_HYSTERESIS) {
                _kite_zone = 1;
            } else if (dist < standoff - KITE_HYSTERESIS) {
                _kite_zone = -1;
            }
            // An attack under way keeps its animation, as in the chase.
            if (_kite_zone != 0) {
                // The zone doubles as the sign of the speed along dir.
                const float speed = float(_kite_zone) * float(_move_speed_now());
                velocity.x = dir.x * speed;
                velocity.z = dir.z * speed;
                if (!_attacking) _play("walk");
            } else if (!_attacking) {
                _play("idle");
            }
            break;
        }
        default: break;
    }

    // 28. Confusion turns the walk around; then the ground snap, the slide and a low step.
    ground_snap::step_up(*this, npc_body::walk(*this, delta));

    // 29. Pressed against a wall while chasing.
    if (_state == S::CHASE && is_on_wall() && dist > melee) _stuck_time += delta;
    else _stuck_time = 0.0;
}

}  // namespace game
