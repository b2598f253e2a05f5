// The end of a character body: its death in a fixed order (the town and unique-character
// hooks, the quest notice, the clean-up, the kill experience, the drops with the
// world-boss and demon-lord guarantees, the schedulers and the codex, the "die"
// animation, removal two seconds later), a clone's short death, and the silent removal
// scene drivers and timers use.

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/drop_placement.h"
#include "game/base/game_state.h"
#include "game/citizens/citizen_team.h"
#include "game/codex/codex_state.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_effects.h"
#include "game/items/item_db.h"
#include "game/items/pickup.h"
#include "game/npc/npc.h"
#include "game/world_events/boss_scheduler.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr std::string_view APPRENTICE_KNIGHT = "apprentice_knight";
/// Drops spread round the body in eighths of a turn, a little off the exact spoke.
constexpr double DROP_SPOKES = 8.0;
constexpr double DROP_ANGLE_JITTER = 0.3;
constexpr double DROP_RADIUS_MIN = 0.4;
constexpr double DROP_RADIUS_MAX = 1.2;

}  // namespace

void Npc::_die() {
    // Whatever asks for it, a body dies once.
    if (is_dead()) return;

    if (_is_clone) {
        // A clone leaves nothing and tells nobody.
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
        velocity = glm::vec3(0.0f);
        set_mana_shield_icon_visible(false);
        set_unload_icon_visible(false);
        _current_anim.clear();
        _play("die");
        if (eng::SceneTree* t = tree()) t->create_timer(CORPSE_SECONDS, true)->timeout.connect([this] { queue_free(); }, this);
        return;
    }

    // 1-2. Dead, then the town and the unique characters hear of it.
    _state = S::DEAD;
    if (_is_citizen) {
        citizen_team::on_citizen_died(tree(), citizen_uid, npc_name, _player.get());
    } else if (_is_unique && !_self_type_id.empty()) {
        game_state::register_slain(_self_type_id);
        if (_self_type_id == APPRENTICE_KNIGHT) {
            // The knight comes back, a level lower, with what it wore and carried: its
            // stored state keeps the gear, so it drops nothing.
            eng::Dict state = take_refreshed_unit_state();
            state.set("teamed", false);
            state.set("level", std::max<int64_t>(1, level - 1));
            state.set("hp", _total_max_hp());
            state.set("shield", 0.0);
            state.set("shield_max", 0.0);
            follow_enabled = false;
            game_state::set_unique_state(_self_type_id, state);
            // The slot lets him go as if his following were switched off.
            citizen_team::on_knight_follow_changed(tree(), false);
        } else {
            game_state::clear_unique_state(_self_type_id);
        }
    }

    // 3. The player's kill quests.
    _notify_quest_kill();

    // 4-7. Statuses, labels, stealth and the target.
    burn::clear(this);
    skill_effects::clear_lost(this);
    skill_effects::clear_mana_shield(this);
    _stun_timer = 0.0;
    _update_stun_label();
    set_mana_shield_icon_visible(false);
    _break_stealth();
    _target.reset();
    _pending_target.reset();
    _reacting = false;
    _hide_bubble();

    // 8-10. Experience by the threat table as it stands, the credit, then the table goes.
    _distribute_kill_exp();
    const bool credited = _killed_by_player_or_pet();
    _threat.clear();
    _clear_shield();
    velocity = glm::vec3(0.0f);

    // 11-12. The drops.
    if (_self_type_id == APPRENTICE_KNIGHT && _is_unique) {
        // Nothing falls: the stored state revives the knight with all of it.
        for (std::string_view slot : GIFT_SLOTS) *_slot_stats(slot) = eng::Dict();
        _inventory.clear();  // the body's own list (states hold copies), emptied in place
        _last_dropped_types.clear();
    } else {
        _drop_all_items();
    }
    _god_hand_target.reset();

    // 13-15. The schedulers and the codex.
    const eng::SceneTree* t = tree();
    if (credited && !_self_type_id.empty() && codex_state::is_world_boss(_self_type_id)) {
        if (BossScheduler* boss = world_events::find_scheduler(t, world_events::WORLD_BOSS_NODE)) {
            const eng::Var region = get_meta(std::string(world_events::REGION_META), eng::Var(""));
            boss->mark_defeated(region.is_text() ? region.text_ref() : std::string());
        }
    }
    // Whoever made the kill: the demon lord is gone either way.
    if (!_self_type_id.empty() && codex_state::is_demon_lord(_self_type_id))
        if (BossScheduler* lord = world_events::find_scheduler(t, world_events::DEMON_LORD_NODE)) lord->mark_defeated("");
    if (credited && !_self_type_id.empty() && !codex_state::is_excluded(_self_type_id)) {
        const eng::Array pool = codex_state::drop_union(_self_type_id);
        eng::Array dropped;
        for (const std::string& type : _last_dropped_types)
            if (pool.has(eng::Var(type)) && !dropped.has(eng::Var(type))) dropped.push_back(type);
        codex_state::unlock_monster(_self_type_id, _current_scene_id(), dropped);
    }

    // 16-17. The fall, and the corpse gone two seconds later.
    _current_anim.clear();
    _play("die");
    // A body outside a scene belongs to whoever holds it and is not freed here.
    if (eng::SceneTree* running = tree())
        running->create_timer(CORPSE_SECONDS, true)->timeout.connect([this] { queue_free(); }, this);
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

// ---- kill credit --------------------------------------------------------------------------------

bool Npc::_killed_by_player_or_pet() const {
    eng::Node* player = _player.get();
    if (!player || player->is_queued_for_deletion()) return false;
    // A stealthed or dead player still counts: the entry, not its state.
    for (const ThreatEntry& e : _threat)
        if (e.node.id() == player->id()) return true;
    for (const ThreatEntry& e : _threat) {
        const CombatUnit* u = combat_unit_of(e.node.get());
        if (u && u->get_pet_owner() == player) return true;
    }
    return false;
}

void Npc::_notify_quest_kill() {
    eng::Node* player = _player.get();
    if (!player || !_killed_by_player_or_pet()) return;
    if (CombatUnit* p = combat_unit_of(player)) p->notify_quest_kill(_self_type_id);
}

// ---- drops -----------------------------------------------------------------------------------------

void Npc::_drop_all_items() {
    if (!tree() || !tree()->load_scene(PICKUP_SCENE_PATH)) return;

    _god_hand_target = passive_skills::god_hand_beneficiary(_last_attacker.get());
    int64_t idx = 0;
    _dropped_equip_slots.clear();
    _dropped_inv_indices.clear();
    _last_dropped_types.clear();

    struct Row {
        std::string type;
        eng::Dict stats;
        int64_t count = 1;
        bool dropped = false;
        bool equipment = false;
    };
    std::vector<Row> rows;
    for (std::string_view slot : GIFT_SLOTS) {
        const eng::Dict& stats = *_slot_stats(slot);
        const std::string type = eng::text(stats, "type");
        if (!type.empty()) rows.push_back({type, stats, std::max<int64_t>(1, *_slot_count(slot)), false, true});
    }
    const size_t first_backpack = rows.size();
    for (const eng::Var& item : _inventory) {
        const eng::Dict d = item.as_dict();
        const std::string type = eng::text(d, "type");
        if (type.empty()) continue;
        rows.push_back({type, eng::dict_of(d, "stats"), std::max<int64_t>(1, eng::whole(d, "count", 1)), false, false});
    }

    // Equipment: every slot is emptied; an item falls by its drop chance.
    size_t row = 0;
    for (std::string_view slot : GIFT_SLOTS) {
        eng::Dict& stats = *_slot_stats(slot);
        if (eng::text(stats, "type").empty()) continue;
        if (slot == "right" || slot == "left") _unequip_weapon(slot);
        else if (slot == "hat") _unequip_hat_model();
        else if (slot == "armor") _unequip_armor_model();
        else if (slot == "accessory") _unequip_accessory_model();
        stats = eng::Dict();
        *_slot_count(slot) = 0;
        Row& r = rows[row++];
        if (no_equip_drop) continue;
        if (eng::random::randf() <= item_db::get_drop_chance(r.type)) {
            _spawn_pickup(r.type, r.stats, r.count, idx++);
            _dropped_equip_slots.push_back(std::string(slot));
            r.dropped = true;
        }
    }
    // The backpack goes whole, dropped or not: a body keeps nothing.
    int64_t index = 0;
    for (size_t i = first_backpack; i < rows.size(); ++i, ++index) {
        Row& r = rows[i];
        if (no_equip_drop) continue;
        if (eng::random::randf() <= item_db::get_drop_chance(r.type)) {
            _spawn_pickup(r.type, r.stats, r.count, idx++);
            _dropped_inv_indices.push_back(index);
            r.dropped = true;
        }
    }
    _inventory.clear();  // the body's own list (states hold copies), emptied in place

    // World bosses and demon lords always leave a few of what they carried; nothing is made up.
    const int64_t guaranteed = codex_state::is_demon_lord(_self_type_id)  ? DL_GUARANTEE_DROPS
                               : codex_state::is_world_boss(_self_type_id) ? WB_GUARANTEE_DROPS
                                                                           : 0;
    if (guaranteed <= 0 || no_equip_drop || int64_t(_last_dropped_types.size()) >= guaranteed) return;
    Row* best_gear = nullptr;
    for (size_t i = 0; i < first_backpack; ++i)
        if (!rows[i].dropped && (!best_gear || item_db::get_drop_chance(rows[i].type) > item_db::get_drop_chance(best_gear->type)))
            best_gear = &rows[i];
    if (best_gear) {
        _spawn_pickup(best_gear->type, best_gear->stats, best_gear->count, idx++);
        best_gear->dropped = true;
    }
    std::vector<Row*> rest;
    for (Row& r : rows)
        if (!r.dropped) rest.push_back(&r);
    std::stable_sort(rest.begin(), rest.end(), [](const Row* a, const Row* b) {
        return item_db::get_drop_chance(a->type) > item_db::get_drop_chance(b->type);
    });
    for (Row* r : rest) {
        if (int64_t(_last_dropped_types.size()) >= guaranteed) break;
        _spawn_pickup(r->type, r->stats, r->count, idx++);
        r->dropped = true;
    }
}

void Npc::_spawn_pickup(const std::string& type, const eng::Dict& stats, int64_t count, int64_t idx) {
    if (CombatUnit* beneficiary = combat_unit_of(_god_hand_target.get())) {
        if (beneficiary->pickup(type, count, stats)) {
            _last_dropped_types.push_back(type);
            return;
        }
    }
    eng::SceneTree* t = tree();
    eng::Node* parent_node = parent();
    if (!t || !parent_node) return;
    std::unique_ptr<eng::Node> made = t->load_scene(PICKUP_SCENE_PATH);
    auto* pickup = dynamic_cast<Pickup*>(made.get());
    if (!pickup) return;
    made.release();
    pickup->pickup_type = type;
    pickup->equip_stats = stats;
    pickup->amount = count;
    Pickup* placed = parent_node->add_child(std::unique_ptr<Pickup>(pickup));

    const double angle = 2.0 * PI * double(idx) / DROP_SPOKES + eng::random::randf_range(-DROP_ANGLE_JITTER, DROP_ANGLE_JITTER);
    const double radius = eng::random::randf_range(DROP_RADIUS_MIN, DROP_RADIUS_MAX);
    const glm::vec3 want = global_position() + glm::vec3(float(std::cos(angle) * radius), 0.0f, float(std::sin(angle) * radius));
    placed->set_global_position(drop_placement::resolve(this, want));
    _last_dropped_types.push_back(type);
}

}  // namespace game
