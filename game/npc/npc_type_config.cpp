// The character body's configuration from its type entry and its birth roll: the
// type's birth stats and per-level growth times independent factors in [0.5, 1.5].

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/codex/codex_state.h"
#include "game/combat/level_system.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"

namespace game {

namespace {

// Readers that keep the field's default when the entry holds another type of value.
bool bool_or(const eng::Dict& d, const char* key, bool fallback) {
    // Only a real boolean counts, so a number in its place leaves the fallback standing.
    const eng::Var v = d.get(key);
    return v.is_bool() ? v.truthy() : fallback;
}

std::string text_or(const eng::Dict& d, const char* key, std::string_view fallback) {
    const eng::Var v = d.get(key);
    return v.is_text() ? v.as_text() : std::string(fallback);
}

double number_or(const eng::Dict& d, const char* key, double fallback) {
    const eng::Var v = d.get(key);
    // Infinity and NaN count as missing, which keeps fields such as the radii and timers finite.
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_real() : fallback;
}

int64_t whole_or(const eng::Dict& d, const char* key, int64_t fallback) {
    const eng::Var v = d.get(key);
    // The finite check comes before as_int because infinity and NaN have no whole value to convert
    // to.
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_int() : fallback;
}

// Order and duplicates are kept, so a skill listed twice in the entry appears twice in the result.
eng::Array texts(const eng::Var& list) {
    eng::Array out;
    for (const eng::Var& v : list.as_array()) out.push_back(v.as_text());
    return out;
}

// A non-empty list replaces the lines; an absent or empty one keeps the body's own, so an
// entry cannot silence a kind of bubble.
void copy_lines(const eng::Dict& entry, const char* key, eng::Array& lines) {
    const eng::Var v = entry.get(key);
    if (v.is_array() && !v.as_array().empty()) lines = texts(v);
}

eng::Array item_entries(const eng::Var& list) {
    eng::Array out;
    for (const eng::Var& v : list.as_array()) out.push_back(npc::_normalize_item_entry(v));
    return out;
}

}  // namespace

// Callers that want a fixed level set level_range first, as _spawn_twin_partner does. For an
// unknown type the method returns before writing a field, so the body keeps what it had.
void Npc::apply_type_config(std::string_view type_id) {
    const eng::Var found = eng::dict_of(npc::load_npc_config(), "types").get(eng::Var(type_id));
    if (!found.is_dict()) {
        eng::log::error(std::string(UNKNOWN_TYPE_ERROR) + std::string(type_id));
        return;
    }
    const eng::Dict entry = found.as_dict();

    _self_type_id = std::string(type_id);
    _is_unique = bool_or(entry, "unique", false);
    // The fallback is the path already held, so an entry without a model leaves the body's present
    // one, while a missing name becomes the type id.
    model_path = text_or(entry, "model", model_path);
    npc_name = text_or(entry, "name", type_id);
    // A level below 1 (or a range reaching below it) still makes a level-1 body.
    level = std::max<int64_t>(1, whole_or(entry, "level", 1));
    // A range of 0 and 0 means unset; any other range overrides the entry's level. The ends may
    // come in either order: 7 and 4 roll between 4 and 7. Equal ends pin the level, and a roll of
    // 0 from a range of 0 to 5 becomes 1.
    if (level_range[0] != 0 || level_range[1] != 0)
        level = std::max<int64_t>(1, eng::random::randi_range(std::min(level_range[0], level_range[1]),
                                                              std::max(level_range[0], level_range[1])));

    // Started empty so that growth from an earlier application cannot leak in. Here it holds the
    // entry's plain values; _apply_birth_growth later overwrites them with the varied ones.
    growth_override = eng::Dict();
    for (const auto& [key, value] : eng::dict_of(entry, "growth"))
        if (value.is_num()) growth_override.set(key.as_text(), value.as_real());

    kill_exp_value = number_or(entry, "kill_exp", -1.0);
    is_aggressive = bool_or(entry, "aggressive", true);
    _race = text_or(entry, "race", "orc");
    detection_radius = number_or(entry, "detection_radius", 8.0);
    reaction_time = number_or(entry, "reaction_time", 0.6);
    _attack_range = number_or(entry, "attack_range", 1.5);
    attack_cooldown = number_or(entry, "attack_cooldown", 1.0);
    scale_multiplier = readable_scale(number_or(entry, "scale_multiplier", 1.0), 1.0);
    patrol_enabled = bool_or(entry, "patrol_enabled", true);
    patrol_idle_min = number_or(entry, "patrol_idle_min", 1.0);
    patrol_idle_max = number_or(entry, "patrol_idle_max", 5.0);
    patrol_radius = number_or(entry, "patrol_radius", 12.0);
    copy_lines(entry, "bubble_idle", bubble_idle);
    copy_lines(entry, "bubble_hit", bubble_hit);
    copy_lines(entry, "bubble_attack", bubble_attack);
    random_count_min = whole_or(entry, "random_count_min", 0);
    random_count_max = whole_or(entry, "random_count_max", 2);
    equip_slot_count = whole_or(entry, "equip_slot_count", 4);
    // This type gets six slots whatever number its entry gives.
    if (_self_type_id == "apprentice_knight") equip_slot_count = 6;
    // At 0 or below, _add_threat returns at once and the table stays empty.
    threat_max_entries = whole_or(entry, "threat_max_entries", 5);
    // The share lost per unit of delta: at 0.08, _decay_threat turns a score of 100 into 92 after
    // a delta of 1.
    threat_decay_rate = number_or(entry, "threat_decay_rate", 0.08);
    threat_min_score = number_or(entry, "threat_min_score", 1.0);

    birth_skills = texts(entry.get("birth_skills"));
    birth_items = item_entries(entry.get("birth_items"));
    const eng::Var pool = entry.get("random_items");
    // An empty list is kept as an empty pool; the single default item stands in only when the
    // value is not a list.
    random_items = pool.is_array() ? item_entries(pool)
                                   : eng::Array{eng::Dict{{"type", std::string(codex_state::DEFAULT_RANDOM_ITEM)}, {"count", 1}}};
    random_skill_min = whole_or(entry, "random_skill_min", 0);
    random_skill_max = whole_or(entry, "random_skill_max", 0);
    random_skills = texts(entry.get("random_skills"));

    // The birth: raw stats and growth, a factor per key, then both written.
    _birth_base_raw = level_system::birth_stats_of(entry);
    // Must be read before _apply_birth_growth writes its products into growth_override. Otherwise
    // a raw 10 with factor 1.2 would be stored as 12, and the factor would then count again,
    // giving 14.4.
    _birth_growth_raw = level_system::growth_for("npc", growth_override);
    _birth_variance = level_system::roll_birth_variance(level_system::BIRTH_STAT_KEYS);
    _birth_growth_variance = level_system::roll_birth_variance(level_system::BIRTH_GROWTH_KEYS);
    _apply_birth_base();
    _apply_birth_growth();
}

// A non-empty variance replaces the whole set of factors, so a key it lacks falls back to 1.0 and
// not to its earlier roll. An empty one keeps the present factors. The bonus is replaced either
// way, which is why apply_unit_state passes the current one back in.
void Npc::apply_birth_variance(const eng::Dict& variance, const eng::Var& bonus) {
    if (!variance.empty()) _birth_variance = variance.duplicate();
    _base_bonus = bonus.is_dict() ? bonus.as_dict() : eng::Dict();
    _apply_birth_base();
}

// Follows the same rules as apply_birth_variance: empty factors keep the old roll, but a bonus
// that is not a dictionary clears the old bonus.
void Npc::apply_birth_growth_variance(const eng::Dict& variance, const eng::Var& bonus) {
    if (!variance.empty()) _birth_growth_variance = variance.duplicate();
    _birth_growth_bonus = bonus.is_dict() ? bonus.as_dict() : eng::Dict();
    _apply_birth_growth();
}

// Assigns the stat outright, with a floor per key: at least 1 for hp, 0.1 for speed and 0 for the
// rest. A non-finite value becomes 0 first, so a NaN hp ends as 1. For hp and mana this sets the
// maximum, not the current points. Keys without a field of their own go into _base_stats.
void Npc::_write_base_stat(std::string_view key, double value) {
    if (!std::isfinite(value)) value = 0.0;
    if (key == "hp") max_hp = std::max(1.0, value);
    else if (key == "mana") max_mana = std::max(0.0, value);
    else if (key == "attack") attack_damage = std::max(0.0, value);
    else if (key == "speed") _move_speed = std::max(0.1, value);
    else if (key == "mana_regen") mana_regen = std::max(0.0, value);
    else if (key == "hp_regen") hp_regen = std::max(0.0, value);
    else if (key == "attack_speed") attack_speed = std::max(0.0, value);
    else _base_stats.set(std::string(key), std::max(0.0, value));
}

void Npc::_apply_birth_base() {
    // Always from the raw values, so applying a variance twice does not compound.
    for (std::string_view key : level_system::BIRTH_STAT_KEYS) {
        const eng::Var k(key);
        // A raw 80 with factor 1.25 gives 100. A missing raw value counts as 0, a missing factor
        // as 1.
        _write_base_stat(key, eng::num(_birth_base_raw, k, 0.0) * eng::num(_birth_variance, k, 1.0));
    }
    // Comes after the loop because the loop assigns: a bonus added earlier to one of these keys
    // would be overwritten.
    _apply_base_bonus_dict(_base_bonus);
}

void Npc::_apply_birth_growth() {
    // Covers a body whose raw growth was not filled by apply_type_config. The result is kept, so
    // later calls multiply the same raw values.
    if (_birth_growth_raw.empty()) _birth_growth_raw = level_system::growth_for("npc", growth_override);
    for (std::string_view key : level_system::BIRTH_GROWTH_KEYS) {
        const eng::Var k(key);
        // Keys outside BIRTH_GROWTH_KEYS keep the value the entry gave them.
        growth_override.set(k, std::max(0.0, eng::num(_birth_growth_raw, k, 0.0) * eng::num(_birth_growth_variance, k, 1.0)));
    }
    _apply_growth_bonus_dict(_birth_growth_bonus);
}

// Rebuilds the growth total from level and growth_override, so it has to run again after either
// changes. The level is clamped before the cast to int; a level of 0 is counted as 1.
void Npc::_refresh_growth() {
    _growth_stats = level_system::growth_for_levels("npc", 1, int(std::clamp<int64_t>(level, 1, 100000)), growth_override);
}

// ---- citizens -------------------------------------------------------------------------------------

void Npc::configure_as_citizen(const eng::Dict& cfg) {
    citizen_uid = eng::text(cfg, "uid");
    _self_type_id = std::string(CITIZEN_TYPE_PREFIX) + citizen_uid;
    citizen_profession = eng::text(cfg, "profession");
    _is_guard = eng::flag(cfg, "is_guard");
    npc_name = eng::text(cfg, "name", CITIZEN_DEFAULT_NAME);
    // A member of the town: one of a kind, on the player's side, keeping its gear when it
    // falls, never silently removed, standing still until told to follow.
    _is_citizen = true;
    _is_unique = true;
    _race = "human";
    // Makes _acquire_target look for the nearest enemy unprompted. Together with the human race
    // above, it also makes _can_engage refuse other humans.
    is_aggressive = true;
    no_equip_drop = true;
    no_despawn = true;
    patrol_enabled = false;
    patrol_radius = 0.0;
    kill_exp_value = 0.0;
}

// Only stores the ends; the level itself changes when apply_type_config next rolls, so this has to
// come first.
void Npc::set_level_range(int64_t low, int64_t high) {
    level_range[0] = low;
    level_range[1] = high;
}

void Npc::set_level_and_exp(int64_t new_level, int64_t exp) {
    // Equal values skip the growth rebuild too, so after changing growth_override alone, call
    // _refresh_growth directly.
    if (level == new_level && _exp == exp) return;
    level = new_level;
    _exp = exp;
    // Reads the level just stored, so it must follow the assignment.
    _refresh_growth();
    _update_name_text();
}

}  // namespace game
