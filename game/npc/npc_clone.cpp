// A clone: a plain character body made into a weaker copy of its caster (the player, a
// character or another clone) by the clone skill. Everything is taken from the caster
// once, at creation: its look, level, race, side and skills, and a snapshot of its stat
// totals times the skill's scale, so a clone of a clone is scaled again and keeps its
// side even when the clone between them dies.

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "game/base/character_catalog.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_fx.h"
#include "game/npc/npc.h"

namespace game {

namespace {

constexpr const char* CLONE_NAME = "分身";

/// The caster's model path: its own, else the catalogue's default.
std::string clone_model_path(const eng::Node* caster) {
    const CombatUnit* unit = combat_unit_of(caster);
    if (std::string path = unit ? unit->body_model_path() : std::string(); !path.empty()) return path;
    return character_catalog::default_model_path();
}

double clone_model_scale(const eng::Node* caster) {
    const CombatUnit* unit = combat_unit_of(caster);
    return unit ? unit->body_model_scale() : 1.0;
}

int64_t clone_level(const eng::Node* caster) {
    const CombatUnit* unit = combat_unit_of(caster);
    return unit ? unit->unit_level() : 1;
}

/// The caster's skills in order, without unknown and passive skills and without repeats.
eng::Array clone_skills(const eng::Node* caster) {
    eng::Array out;
    const CombatUnit* unit = combat_unit_of(caster);
    if (!unit) return out;
    for (const eng::Var& id : unit->skill_repo()) {
        if (!id.is_text() || out.has(id)) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (entry.empty() || eng::flag_true_only(entry, "passive")) continue;
        out.push_back(id);
    }
    return out;
}

}  // namespace

const std::vector<std::string>& Npc::clone_stat_keys() {
    static const std::vector<std::string> keys = {
        "magic_attack", "defense",    "magic_resist", "crit",     "crit_damage", "crit_resist",
        "crit_reduce",  "attack_speed", "move_speed", "hp_regen", "mana_regen",  "lifesteal",
        "thorns",       "dodge",      "range",        "stun_resist"};
    return keys;
}

double Npc::_clone_eff_stat(const eng::Node* caster, std::string_view key) {
    const CombatUnit* unit = caster && caster->is_inside_tree() ? combat_unit_of(caster) : nullptr;
    return unit ? unit->_total_stat(key) : 0.0;
}

double Npc::_clone_attack(const eng::Node* caster) {
    if (!caster || !caster->is_inside_tree()) return 0.0;
    if (const auto* n = dynamic_cast<const Npc*>(caster)) return n->_final_attack();
    return _clone_eff_stat(caster, "attack");
}

bool Npc::configure_as_clone(eng::Node* caster, double scale, double duration) {
    const CombatUnit* unit = caster && caster->is_inside_tree() ? combat_unit_of(caster) : nullptr;
    if (!unit) return false;

    _is_clone = true;
    _is_unique = false;
    _self_type_id.clear();
    model_path = clone_model_path(caster);
    model_scale = clone_model_scale(caster);
    scale_multiplier = 1.0;
    level = std::max<int64_t>(1, clone_level(caster));
    npc_name = CLONE_NAME;
    is_aggressive = true;
    _race = unit->race().empty() ? std::string("human") : unit->race();
    detection_radius = 12.0;
    reaction_time = 0.6;
    _attack_range = 1.5;
    attack_cooldown = 1.0;
    patrol_enabled = true;
    patrol_idle_min = 1.0;
    patrol_idle_max = 3.0;
    patrol_radius = 5.0;

    _owner = eng::NodeRef<>(caster);
    // The side as it stands now: clones of clones keep it after the clone between them is gone.
    _faction_group = skill_fx::_own_group(caster);
    const auto* caster_npc = dynamic_cast<const Npc*>(caster);
    eng::Node* player = caster_npc ? caster_npc->_player.get() : nullptr;
    _player = eng::NodeRef<>(player && player->is_inside_tree() ? player : caster);
    _skill_repo = clone_skills(caster);

    eng::Dict snapshot;
    snapshot.set("max_hp", std::max(1.0, unit->_total_max_hp() * scale));
    snapshot.set("max_mana", std::max(0.0, unit->_total_max_mana() * scale));
    snapshot.set("attack", std::max(0.0, _clone_attack(caster) * scale));
    for (const std::string& key : clone_stat_keys()) snapshot.set(key, std::max(0.0, _clone_eff_stat(caster, key) * scale));
    _clone_stat = snapshot;

    attack_damage = 0.0;
    max_hp = eng::num(snapshot, "max_hp", 1.0);
    max_mana = eng::num(snapshot, "max_mana", 0.0);
    _base_stats = eng::Dict();
    _growth_stats = eng::Dict();
    _clone_lifetime = duration;
    return true;
}

void Npc::_start_clone_lifetime() {
    if (!(_clone_lifetime > 0.0)) return;
    eng::SceneTree* t = tree();
    if (!t) return;
    t->create_timer(_clone_lifetime, true)->timeout.connect([this] { despawn(); }, this);
}

}  // namespace game
