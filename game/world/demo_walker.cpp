#include "game/world/demo_walker.h"

#include <cmath>

#include "engine/render/animation_player.h"
#include "engine/render/model_instance.h"

namespace game {

namespace {

// A finite number from the exports, else the fallback (a broken export must not fling the hero away).
float export_number(const eng::Dict& exports, const char* key, double fallback) {
    double v = eng::num(exports, key, fallback);
    return float(std::isfinite(v) && std::abs(v) < 1e6 ? v : fallback);
}

}  // namespace

DemoWalker::DemoWalker(const eng::Dict& exports)
    : eng::Node3D("Walker"),
      animation(eng::text(exports, "animation", "walk")),
      radius(export_number(exports, "radius", 2.2)),
      speed(export_number(exports, "speed", 0.5)),
      angle_(export_number(exports, "angle", 34.0) * 3.14159265f / 180.0f) {}

void DemoWalker::_ready() {
    // The file's position is the centre of the circle.
    center_ = position();
    place();
    if (eng::AnimationPlayer* player = eng::find_animation_player(this); player && !animation.empty())
        player->play(animation);
}

void DemoWalker::_process(double delta) {
    angle_ += float(delta) * speed;
    place();
}

void DemoWalker::place() {
    if (radius == 0.0f) return;
    set_position(center_ + glm::vec3(std::sin(angle_), 0.0f, std::cos(angle_)) * radius);
    // The walker's +z is the way it walks, which is the way models face.
    set_rotation(glm::vec3(0.0f, angle_ + (speed >= 0 ? 1.5707963f : -1.5707963f), 0.0f));
}

}  // namespace game
