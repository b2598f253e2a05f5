// A character's levels: experience and levelling with each level's growth, the kill
// experience the body is worth and how it is shared among those who fought it, and what
// the apprentice knight and citizens report of their levels.

#include <algorithm>
#include <cmath>

#include "game/base/game_state.h"
#include "game/citizens/citizen_team.h"
#include "game/combat/level_system.h"
#include "game/effects/level_up_effect.h"
#include "engine/core/node_registry.h"
#include "engine/core/scratch_lists.h"
#include "engine/core/stable_sort.h"
#include "game/npc/npc.h"
#include "game/quests/quest_system.h"

namespace game {

namespace {

constexpr std::string_view APPRENTICE_KNIGHT = "apprentice_knight";
/// The level-up effect's height over a plain body of scale 1.
constexpr double LEVEL_UP_HEIGHT = 1.9;

}  // namespace

int64_t Npc::get_exp_to_next() const { return level_system::exp_to_next(int(std::clamp<int64_t>(level, 1, 100000))); }

eng::Dict Npc::get_growth_per_level() const { return level_system::growth_for("npc", growth_override); }

int64_t Npc::get_kill_exp_value() const {
    const std::optional<double> own = kill_exp_value >= 0.0 ? std::optional<double>(kill_exp_value) : std::nullopt;
    return level_system::kill_exp(int(std::clamp<int64_t>(level, 1, 100000)), own);
}

void Npc::_apply_level_growth() {
    _refresh_growth();
    const eng::Dict step = get_growth_per_level();
    _hp = std::min(_hp + eng::num(step, "hp", 0.0), _total_max_hp());
    _mana = std::min(_mana + eng::num(step, "mana", 0.0), _total_max_mana());
    _update_hp_label();
}

void Npc::gain_exp(int64_t amount) {
    const int64_t cap = level_system::max_level();
    if (amount <= 0 || is_dead() || level >= cap) return;

    _exp += amount;
    int gained = 0;
    while (level < cap) {
        const int64_t need = level_system::exp_to_next(int(level));
        if (need <= 0 || _exp < need) break;
        _exp -= need;
        ++level;
        ++gained;
        _apply_level_growth();
    }
    if (level >= cap) _exp = 0;

    if (gained > 0) {
        _update_name_text();
        level_up_effect::spawn_level_up_effect(eng::NodeRef<eng::Node3D>(this), int(level),
                                               LEVEL_UP_HEIGHT * scale_multiplier);
    }
    if (_self_type_id == APPRENTICE_KNIGHT) {
        if (gained > 0) game_state::set_unique_state(_self_type_id, save_unit_state());
        // Every gain, so a quest accepted at this level is seen through as well.
        quest_system::notify_npc_reach_level(_self_type_id, level);
    }
    if (_is_citizen && !citizen_uid.empty()) {
        eng::Dict record = citizen_team::citizen_by_uid(tree(), citizen_uid);
        if (!record.empty()) {
            record.set("level", level);
            record.set("exp", _exp);
        }
    }
}

namespace {
// The kill-experience split's lists, borrowed for each death.
eng::ScratchLists<const Npc::ThreatEntry*> row_lists;
eng::ScratchLists<double> score_lists;
eng::ScratchLists<int64_t> exp_lists;
eng::ScratchLists<eng::NodeId> id_lists;
/// Units a threat table usually holds at a death; a bigger one grows the lists then.
constexpr size_t KILL_SPLIT_ROOM = 32;
}  // namespace

void Npc::reserve_kill_split() {
    row_lists.reserve(1, KILL_SPLIT_ROOM);
    score_lists.reserve(1, KILL_SPLIT_ROOM);
    exp_lists.reserve(1, KILL_SPLIT_ROOM);
    id_lists.reserve(1, KILL_SPLIT_ROOM);
    level_system::reserve_exp_split(KILL_SPLIT_ROOM);
}

void Npc::_distribute_kill_exp() {
    // The threat list as `get_threat_list` gives it (valid units, highest score first), read
    // into borrowed lists: a death in a long fight makes no tables.
    const auto rows_lease = row_lists.lease();
    std::vector<const ThreatEntry*>& rows = *rows_lease;
    rows.reserve(_threat.size());
    for (const ThreatEntry& e : _threat)
        if (_target_valid(e.node.get())) rows.push_back(&e);
    if (rows.empty()) return;
    eng::stable_sort_small(rows.begin(), rows.end(), [](const ThreatEntry* a, const ThreatEntry* b) { return a->score > b->score; });
    const auto scores_lease = score_lists.lease();
    const auto ids_lease = id_lists.lease();
    scores_lease->reserve(rows.size());
    ids_lease->reserve(rows.size());
    for (const ThreatEntry* e : rows) {
        scores_lease->push_back(e->score);
        ids_lease->push_back(e->node.id());
    }
    const auto exp_lease = exp_lists.lease();
    level_system::split_exp_shares(*scores_lease, get_kill_exp_value(), *exp_lease);
    // Each share goes to the unit by id, looked up as it is handed out.
    for (size_t i = 0; i < exp_lease->size(); ++i)
        if (CombatUnit* unit = combat_unit_of(eng::node_from_id((*ids_lease)[i]))) unit->gain_exp((*exp_lease)[i]);
}

}  // namespace game
