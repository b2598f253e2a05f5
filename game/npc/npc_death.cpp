// The end of a character body: its death (state, clean-up, the "die" animation, removed
// two seconds later) and the silent removal scene drivers and timers use.

#include "engine/core/scene_tree.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/skill_effects.h"
#include "game/npc/npc.h"

namespace game {

void Npc::_die() {
    // Kill credit, drops, experience and the codex come with the full death; every body
    // dies as a clone does for now.
    _state = S::DEAD;
    _target.reset();
    _pending_target.reset();
    _reacting = false;
    _threat.clear();
    _clear_shield();
    burn::clear(this);
    skill_effects::clear_lost(this);
    skill_effects::clear_mana_shield(this);
    skill_effects::clear_unload(this);
    _stun_timer = 0.0;
    _update_stun_label();
    _break_stealth();
    velocity = glm::vec3(0.0f);
    set_mana_shield_icon_visible(false);
    set_unload_icon_visible(false);
    _hide_bubble();
    _current_anim.clear();
    _play("die");

    // A body outside a scene belongs to whoever holds it and is not freed here.
    if (eng::SceneTree* t = tree()) t->create_timer(CORPSE_SECONDS, true)->timeout.connect([this] { queue_free(); }, this);
}

void Npc::despawn() {
    if (no_despawn || is_dead()) return;
    _state = S::DEAD;
    _target.reset();
    _pending_target.reset();
    _threat.clear();
    _clear_shield();
    velocity = glm::vec3(0.0f);
    set_physics_process(false);
    queue_free();
}

}  // namespace game
