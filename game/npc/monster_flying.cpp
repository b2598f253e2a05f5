/*
 * Runs the shared character step, then moves a living body's model along a sine wave.
 */
#include "game/npc/monster_flying.h"

#include <cmath>

namespace game {

MonsterFlying::MonsterFlying(const eng::Dict& exports) : Monster(exports) { set_name("MonsterFlying"); }

void MonsterFlying::_physics_process(double delta) {
    Monster::_physics_process(delta);
    eng::Node3D* model = _model.get();
    if (!model || is_dead()) return;
    _hover_time += delta;
    glm::vec3 p = model->position();
    // Computed from model_y, not the current height, so nothing accumulates; 1.6 bobs per second
    // make one cycle 0.625 s.
    p.y = float(model_y + std::sin(_hover_time * 2.0 * 3.14159265358979323846 * HOVER_FREQUENCY) * HOVER_AMPLITUDE);
    model->set_position(p);
}

}  // namespace game
