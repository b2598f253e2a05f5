#include "game/siege/siege_state.h"

#include "engine/core/scene_tree.h"
#include "game/town/build_placer.h"

namespace game {

namespace {

std::string_view file_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SiegeSystem::set_phase(std::string_view new_phase, std::string_view new_target) {
    phase = std::string(new_phase);
    target = std::string(new_target);
    countdown = phase == WARN ? WARN_COUNTDOWN : 0.0;
    _refresh_gates();
}

bool SiegeSystem::is_siege_active_for_scene(std::string_view scene_path) const {
    if (phase != WARN && phase != BATTLE) return false;
    if (target.empty() || scene_path.empty()) return false;
    return file_name(target) == file_name(scene_path);
}

void SiegeSystem::reset_countdown() {
    if (phase == WARN) countdown = WARN_COUNTDOWN;
    _refresh_gates();
}

void SiegeSystem::_refresh_gates() {
    if (BuildPlacer* placer = build_placer_ref::get_placer(is_inside_tree() ? tree() : nullptr))
        placer->refresh_gate_states();
}

namespace siege_state {

SiegeSystem* find(const eng::SceneTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<SiegeSystem*>(tree->root()->find_child(std::string(SiegeSystem::NODE_NAME), false));
}

SiegeSystem* get_system(eng::SceneTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    if (SiegeSystem* found = find(tree)) return found;
    return tree->add_shared_node(std::make_unique<SiegeSystem>());
}

bool is_siege_active_here(const eng::SceneTree* tree) {
    return tree && is_siege_active_for_scene(tree, tree->current_scene_path());
}

bool is_siege_active_for_scene(const eng::SceneTree* tree, std::string_view scene_path) {
    const SiegeSystem* system = find(tree);
    return system && system->is_siege_active_for_scene(scene_path);
}

}  // namespace siege_state

}  // namespace game
