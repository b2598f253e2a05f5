// Twin pairs: a type whose skills hold the twin-birth passive comes with a second body
// of the same type, level, gear, skills and hit points 10 m away. The two share one
// life: a blow that would kill only one is undone at the primary's next step, both take
// the higher hit points, and they die only when both fall in the same step.

#include <algorithm>
#include <optional>

#include "engine/core/scene_tree.h"
#include "game/base/launch_options.h"
#include "game/combat/passive_triggers.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"

namespace game {

namespace {

// The command line is read once per process.
std::optional<bool> g_script_run;
bool g_allow_in_regression = false;

int64_t physics_frame(const Npc& npc) { return npc.tree() ? npc.tree()->physics_frames() : -1; }

void unlink(Npc& a, Npc* b) {
    a._twin_partner.reset();
    if (b) b->_twin_partner.reset();
}

}  // namespace

bool Npc::_twin_in_regression() {
    if (g_allow_in_regression) return false;
    if (!g_script_run) g_script_run = launch_options::is_script_run();
    return *g_script_run;
}

void Npc::set_twin_allow_in_regression(bool allow) { g_allow_in_regression = allow; }

void Npc::_reset_twin_scan() {
    g_script_run.reset();
    g_allow_in_regression = false;
}

std::string Npc::_twin_scene_for(std::string_view type_id) { return npc::body_scene_for(type_id); }

void Npc::_spawn_twin_partner() {
    if (_twin_in_regression() || is_dead() || _self_type_id.empty()) return;
    if (Npc* partner = _twin_partner.get(); partner && !partner->is_dead()) return;
    eng::Node* parent_node = parent();
    if (!parent_node || !tree()) return;
    std::unique_ptr<eng::Node> made = tree()->load_scene(_twin_scene_for(_self_type_id));
    auto* twin = dynamic_cast<Npc*>(made.get());
    if (!twin) return;
    made.release();
    std::unique_ptr<Npc> body(twin);

    body->level_range[0] = body->level_range[1] = level;
    body->apply_type_config(_self_type_id);
    // Linked before it enters the world, so it spawns no twin of its own.
    body->_twin_partner = this;
    body->_twin_is_primary = false;

    const eng::Dict state = save_unit_state();
    Npc* placed = parent_node->add_child(std::move(body));
    placed->set_global_position(global_position() + glm::vec3(float(TWIN_SPAWN_GAP), 0.0f, 0.0f));
    placed->set_player(_player.get());
    placed->set_patrol_home(placed->global_position());
    placed->apply_unit_state(state);
    placed->_twin_partner = this;

    _twin_partner = placed;
    _twin_is_primary = true;
    _twin_last_sync_frame = -1;
}

bool Npc::_twin_shield_lethal() {
    Npc* partner = _twin_partner.get();
    if (!partner || partner->is_queued_for_deletion() || partner->is_dead()) return false;
    _twin_lethal_frame = physics_frame(*this);
    return true;
}

void Npc::_sync_twin_hp() {
    if (!_twin_is_primary || !_twin_partner.id()) return;
    Npc* partner = _twin_partner.get();
    if (!partner) {
        _twin_partner.reset();
        return;
    }
    const int64_t frame = physics_frame(*this);
    if (frame == _twin_last_sync_frame) return;
    _twin_last_sync_frame = frame;

    if (is_dead() || partner->is_dead()) {
        // The survivor lives on alone.
        unlink(*this, partner);
        return;
    }

    const bool struck_together = _twin_lethal_frame >= 0 && _twin_lethal_frame == partner->_twin_lethal_frame;
    _twin_lethal_frame = -1;
    partner->_twin_lethal_frame = -1;
    const double top = std::max(std::max(0.0, _hp), std::max(0.0, partner->_hp));
    if (struck_together || top <= 0.0) {
        unlink(*this, partner);
        _die();
        partner->_die();
        return;
    }
    for (Npc* body : {this, partner}) {
        body->_hp = top;
        body->_update_hp_label();
        body->_update_name_color();
    }
}

void Npc::_on_twin_primary_exiting() {
    Npc* partner = _twin_partner.get();
    _twin_partner.reset();
    if (!partner) return;
    partner->_twin_partner.reset();
    partner->queue_free();
}

}  // namespace game
