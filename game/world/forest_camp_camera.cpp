// The outdoor scene driver's camera: it follows the player every physics frame, turned
// by drags in the fixed mode or kept behind the player's back in the follow mode,
// pulled in front of obstacles when asked, fading the one between camera and player,
// and shaken by skills and heavy blows.

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/render/camera3d.h"
#include "game/base/combat_unit.h"
#include "game/settings/camera_placement.h"
#include "game/settings/settings.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

// Into -π..π.
double wrap_angle(double a) {
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0) a += 2.0 * PI;
    return a - PI;
}

}  // namespace

void ForestCamp::_physics_process(double delta) { _update_camera(delta); }

void ForestCamp::_update_camera(double delta) {
    eng::Node3D* player = _player.get();
    eng::Camera3D* camera = _camera.get();
    if (!player || !camera) return;

    // 1, 2. Read every frame, so a change of mode or a drag applies at once; a drag made in
    // the follow mode is taken and thrown away.
    const int mode = settings::camera_mode();
    const glm::vec2 drag = scene_bodies::take_camera_drag(player);

    // 3.
    if (mode == settings::CAMERA_FIXED) {
        _fixed_yaw = wrap_angle(_fixed_yaw - double(drag.x) * settings::CAMERA_DRAG_SENS);
        _fixed_pitch = std::clamp(_fixed_pitch + double(drag.y) * settings::CAMERA_PITCH_SENS, camera_pitch_min, camera_pitch_max);
    }

    // 4, 5. The shorter way round toward the wanted yaw.
    double wanted = _fixed_yaw;
    if (mode == settings::CAMERA_FOLLOW && combat_unit_of(player)) wanted = scene_bodies::facing_yaw(player);
    const double weight = std::clamp(camera_lerp * delta, 0.0, 1.0);
    _cam_yaw = wrap_angle(_cam_yaw + wrap_angle(wanted - _cam_yaw) * weight);

    // 6.
    scene_bodies::set_camera_yaw(player, _cam_yaw);

    // 7. The follow mode keeps the pitch last set in the fixed mode.
    const glm::vec3 offset =
        settings::camera_offset_for(mode, camera_offset * float(settings::camera_distance()), _cam_yaw, _fixed_pitch);

    // 8 to 10.
    _cam_focus = settings::camera_focus_step(_cam_focus, player->global_position(), camera_dead_zone, camera_dead_zone_y);
    const glm::vec3 eye = _cam_focus + glm::vec3(0.0f, 0.8f, 0.0f);
    const glm::vec3 desired = _cam_focus + offset;
    // Kept across frames: the camera asks every frame.
    static std::vector<const eng::Node*> ignored;
    ignored.clear();
    scene_bodies::camera_ignored(player, ignored);

    // 11.
    glm::vec3 target = desired;
    if (settings::camera_occlusion_zoom())
        target = settings::resolve_camera_occlusion(this, eye, desired, ignored, 0.4, 0.5, settings::OBSTACLE_LAYER);

    // 12. One obstacle faded at a time; a clear ray gives the last one its look back.
    if (settings::obstacle_fade()) {
        std::optional<settings::OcclusionHit> hit = settings::camera_occlusion_hit(this, eye, desired, ignored);
        _occluder_fade.apply(hit ? hit->collider.get() : nullptr);
    } else {
        _occluder_fade.clear();
    }

    // 13.
    const glm::vec3 from = camera->global_position();
    camera->set_global_position(from + (target - from) * float(weight));
    camera->look_at(eye);

    // 14.
    _apply_camera_shake(delta);
}

void ForestCamp::shake_camera(double strength, double duration) {
    const double base = _shake_left > 0.0 ? _shake_strength : 0.0;
    _shake_strength = std::max(base, strength);
    // Never reset: the fade divides by the longest shake asked for in this scene.
    _shake_total = std::max(_shake_total, duration);
    _shake_left = std::max(_shake_left, duration);
}

void ForestCamp::_apply_camera_shake(double delta) {
    eng::Camera3D* camera = _camera.get();
    if (!camera || _shake_left <= 0.0) return;
    _shake_left = std::max(0.0, _shake_left - delta);
    const double k = _shake_left / _shake_total;
    const glm::vec3 jolt(float(eng::random::randf_range(-1.0, 1.0)), float(eng::random::randf_range(-0.4, 0.4)),
                         float(eng::random::randf_range(-1.0, 1.0)));
    // Into the position itself: the next frame's smoothing starts from the displaced point.
    camera->set_global_position(camera->global_position() + jolt * float(_shake_strength * k));
}

}  // namespace game
