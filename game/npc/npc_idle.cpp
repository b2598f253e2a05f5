// What a character does when it is not fighting: the patrol walk about its home point,
// following the player as a companion, and the speech bubble's timing.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/random.h"
#include "engine/render/label3d.h"
#include "game/combat/skill_fx.h"
#include "game/npc/npc.h"

namespace game {

namespace {

// One full turn in radians, for drawing a walk's direction.
constexpr double TWO_PI = 6.283185307179586;

// Drops the height, so distances and directions are measured along the ground and a slope adds
// nothing to them.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

// ---- patrol -----------------------------------------------------------------------------------

void Npc::_patrol_reset_wait() {
    // The upper bound is lifted to the lower one, so the range handed over is never reversed: a
    // minimum of 3 with a maximum of 1 gives a wait of exactly 3.
    _patrol_wait = eng::random::randf_range(patrol_idle_min, std::max(patrol_idle_min, patrol_idle_max));
}

// Ends the walk and draws the next wait. Velocity and animation are left as they are.
void Npc::_patrol_stop() {
    _patrol_walking = false;
    _patrol_walk_time = 0.0;
    _patrol_reset_wait();
}

// May decline to walk: within PATROL_ARRIVE_DIST every point of the circle would count as reached
// at once. `_patrol_walking` is then still false, which `_update_patrol` checks after the call.
void Npc::_patrol_start_walk() {
    const double radius = std::max(0.0, patrol_radius);
    if (radius <= PATROL_ARRIVE_DIST) {
        _patrol_stop();
        return;
    }
    // The lower bound gives way to a radius smaller than PATROL_MIN_STEP, which keeps the range in
    // order.
    const double step = eng::random::randf_range(std::min(PATROL_MIN_STEP, radius), radius);
    const double angle = eng::random::randf_range(0.0, TWO_PI);
    const glm::vec3 here = global_position();
    glm::vec3 dest = here + glm::vec3(float(std::cos(angle)), 0.0f, float(std::sin(angle))) * float(step);

    // Pulled back onto the circle about home.
    glm::vec3 from_home = flat(dest - _patrol_home);
    // With a radius of 5, a point 8 from home moves in to 5 on the same bearing. The last term
    // puts the point's own height back, as only the ground distance is limited.
    if (glm::length(from_home) > radius)
        dest = _patrol_home + glm::normalize(from_home) * float(radius) + glm::vec3(0.0f, dest.y - _patrol_home.y, 0.0f);

    // Too short a walk is spent walking toward home instead.
    if (glm::length(flat(dest - here)) < 2.0 * PATROL_ARRIVE_DIST) {
        glm::vec3 home_dir = flat(_patrol_home - here);
        // Standing on home there is no direction to normalize, so a fixed one is used.
        home_dir = glm::length(home_dir) < 0.01f ? glm::vec3(0.0f, 0.0f, -1.0f) : glm::normalize(home_dir);
        // The walk may pass home: from 1 unit out, a step of 4 ends 3 units beyond it, still
        // inside the circle.
        dest = here + home_dir * float(std::min(step, radius));
    }
    _patrol_dest = dest;
    _patrol_walking = true;
    _patrol_walk_time = 0.0;
    // The time the step takes at the current speed, stretched by the slack and pad: 4 units at
    // speed 2 count as 2 seconds before both. The floor of 0.2 keeps a speed of zero from giving
    // an endless limit.
    _patrol_walk_limit = step / std::max(0.2, _move_speed) * PATROL_TIME_SLACK + PATROL_TIME_PAD;
}

// True while a walk is under way. The call that starts one only sets the animation; velocity
// follows from the next call on.
bool Npc::_update_patrol(double delta) {
    // A held walk is frozen, not ended: it resumes toward the same point.
    if (!patrol_enabled || _state != S::IDLE || patrol_hold) return false;
    if (!_patrol_walking) {
        _patrol_wait -= delta;
        if (_patrol_wait > 0.0) return false;
        _patrol_start_walk();
        if (!_patrol_walking) return false;
        _play("walk");
        return true;
    }
    _patrol_walk_time += delta;
    const glm::vec3 to_dest = flat(_patrol_dest - global_position());
    const float dist = glm::length(to_dest);
    // The time limit ends a walk that cannot arrive, such as one held up by an obstacle.
    if (dist <= PATROL_ARRIVE_DIST || _patrol_walk_time >= _patrol_walk_limit) {
        _patrol_stop();
        return false;
    }
    const glm::vec3 dir = to_dest / dist;
    const float speed = float(_move_speed_now());
    // Only the ground components are written, so a fall or a jump keeps its vertical speed.
    velocity.x = dir.x * speed;
    velocity.z = dir.z * speed;
    _face_dir(dir, rotation_lerp, delta);
    _play("walk");
    return true;
}

// ---- follow --------------------------------------------------------------------------------------

bool Npc::_update_follow(double delta) {
    auto* player = dynamic_cast<eng::Node3D*>(_player.get());
    if (!player) return false;
    // Points from the player to the body; walking toward the player needs it negated.
    const glm::vec3 offset = flat(global_position() - player->global_position());
    const double d = glm::length(offset);
    if (d > FOLLOW_TELEPORT) {
        // Lands beside the player on its own side, short of any wall between them.
        const glm::vec3 side = d < 1e-4 ? glm::vec3(0.0f, 0.0f, -1.0f) : offset / float(d);
        const glm::vec3 landing = player->global_position() + side * float(FOLLOW_LAND_GAP);
        set_global_position(skill_fx::clamp_displacement(player, landing));
        // Clears the vertical speed too, so no earlier motion is carried to the landing point.
        velocity = glm::vec3(0.0f);
        // An attack under way keeps its own animation, here and in the branches below.
        if (!_attacking) _play("idle");
        return false;
    }
    if (d <= FOLLOW_NEAR) {
        velocity.x = velocity.z = 0.0f;
        if (!_attacking) _play("idle");
        return false;
    }
    const glm::vec3 dir = -offset / float(d);
    const float speed = float(_move_speed_now());
    velocity.x = dir.x * speed;
    velocity.z = dir.z * speed;
    _face_dir(dir, rotation_lerp, delta);
    if (!_attacking) _play("walk");
    return true;
}

// ---- bubbles --------------------------------------------------------------------------------------

void Npc::_tick_bubble(double delta) {
    if (_bubble_timer > 0.0) {
        _bubble_timer -= delta;
        // Tested right after the subtraction, so the bubble is hidden once, on the tick the timer
        // runs out.
        if (_bubble_timer <= 0.0) _hide_bubble();
    }
    _bubble_hit_cd = std::max(0.0, _bubble_hit_cd - delta);
    // Placed anew each tick while visible, so it follows changes in `_bubble_y`.
    if (eng::Label3D* label = _bubble_label.get(); label && label->is_visible())
        label->set_position({0.0f, float(_bubble_y()), 0.0f});
}

// Without lines the timer does not run down. After a line is tried, the next interval is drawn
// whether or not a label was there to show it.
void Npc::_tick_idle_bubble(double delta) {
    if (bubble_idle.empty()) return;
    _bubble_idle_timer -= delta;
    if (_bubble_idle_timer > 0.0) return;
    _show_bubble_random(bubble_idle);
    _bubble_idle_timer = eng::random::randf_range(BUBBLE_IDLE_MIN, BUBBLE_IDLE_MAX);
}

}  // namespace game
