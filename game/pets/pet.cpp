// The pet body's configuration from its pet type, its growth counted from level 0, and
// the link to its owner.

#include "game/pets/pet.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node_registry.h"
#include "game/base/pet_owner.h"
#include "game/combat/level_system.h"
#include "game/npc/npc_config.h"
#include "game/pets/pet_db.h"

namespace game {

namespace {

double number_or(const eng::Dict& d, const char* key, double fallback) {
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_real() : fallback;
}

int64_t whole_or(const eng::Dict& d, const char* key, int64_t fallback) {
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_int() : fallback;
}

std::string text_or(const eng::Dict& d, const char* key, std::string_view fallback) {
    const eng::Var v = d.get(key);
    return v.is_text() ? v.as_text() : std::string(fallback);
}

eng::Array texts_of(const eng::Var& list) {
    eng::Array out;
    for (const eng::Var& v : list.as_array()) out.push_back(v.as_text());
    return out;
}

eng::Array item_entries(const eng::Var& list) {
    eng::Array out;
    for (const eng::Var& v : list.as_array()) out.push_back(npc::_normalize_item_entry(v));
    return out;
}

void copy_lines(const eng::Dict& entry, const char* key, eng::Array& lines) {
    const eng::Var v = entry.get(key);
    if (v.is_array() && !v.as_array().empty()) lines = texts_of(v);
}

}  // namespace

Pet::Pet(const eng::Dict& exports) : Npc(exports) {
    set_name("Pet");
    is_aggressive = false;
    _race = "pet";
    detection_radius = 12.0;
    reaction_time = 0.0;
    _attack_range = 1.4;
    attack_cooldown = 1.1;
    if (!exports.has("model_scale")) model_scale = 0.5;
    patrol_enabled = false;
    patrol_idle_min = 1.0;
    patrol_idle_max = 4.0;
    patrol_radius = _patrol_radius;
    equip_slot_count = 2;
    random_items = eng::Array{eng::Dict{{"type", "sword"}, {"count", 1}}};
    random_skill_max = 1;
}

void Pet::apply_type_config(std::string_view type_id) {
    const eng::Var found = eng::dict_of(pet_db::load_pet_config(), "types").get(eng::Var(type_id));
    if (!found.is_dict()) {
        eng::log::error(std::string(UNKNOWN_PET_TYPE_ERROR) + std::string(type_id));
        return;
    }
    const eng::Dict entry = found.as_dict();

    _self_type_id = std::string(type_id);
    _is_unique = false;
    model_path = text_or(entry, "model", model_path);
    npc_name = text_or(entry, "name", type_id);
    level = std::max<int64_t>(1, whole_or(entry, "level", 1));
    growth_override = eng::Dict();
    for (const auto& [key, value] : eng::dict_of(entry, "growth"))
        if (value.is_num() && std::isfinite(value.as_real())) growth_override.set(key.as_text(), value.as_real());
    kill_exp_value = number_or(entry, "kill_exp", -1.0);
    is_aggressive = false;
    _race = text_or(entry, "race", "pet");
    detection_radius = number_or(entry, "detection_radius", 12.0);
    reaction_time = 0.0;
    _attack_range = number_or(entry, "attack_range", 1.4);
    attack_cooldown = number_or(entry, "attack_cooldown", 1.1);
    scale_multiplier = number_or(entry, "scale_multiplier", 1.0);
    model_scale = number_or(entry, "model_scale", 0.5);
    _attack_anim = text_or(entry, "attack_anim", "eat");
    _follow_range = number_or(entry, "follow_range", 8.0);
    _patrol_radius = number_or(entry, "patrol_radius", 5.6);
    patrol_radius = _patrol_radius;
    _owner_hate = number_or(entry, "owner_hate_multiplier", 2.0);
    patrol_enabled = false;
    patrol_idle_min = 1.0;
    patrol_idle_max = 4.0;
    copy_lines(entry, "bubble_idle", bubble_idle);
    copy_lines(entry, "bubble_hit", bubble_hit);
    copy_lines(entry, "bubble_attack", bubble_attack);
    random_count_min = whole_or(entry, "random_count_min", 0);
    random_count_max = whole_or(entry, "random_count_max", 2);
    equip_slot_count = whole_or(entry, "equip_slot_count", 2);
    threat_max_entries = whole_or(entry, "threat_max_entries", 5);
    threat_decay_rate = number_or(entry, "threat_decay_rate", 0.08);
    threat_min_score = number_or(entry, "threat_min_score", 1.0);
    birth_skills = texts_of(entry.get("birth_skills"));
    birth_items = item_entries(entry.get("birth_items"));
    const eng::Var pool = entry.get("random_items");
    random_items = pool.is_array() ? item_entries(pool) : eng::Array{eng::Dict{{"type", "sword"}, {"count", 1}}};
    random_skill_min = whole_or(entry, "random_skill_min", 0);
    random_skill_max = whole_or(entry, "random_skill_max", 1);
    random_skills = texts_of(entry.get("random_skills"));

    _birth_base_raw = level_system::birth_stats_of(entry);
    _birth_growth_raw = level_system::growth_for("npc", growth_override);
    _birth_variance = level_system::roll_birth_variance(level_system::BIRTH_STAT_KEYS);
    _birth_growth_variance = level_system::roll_birth_variance(level_system::BIRTH_GROWTH_KEYS);
    _apply_birth_base();
    _apply_birth_growth();
}

void Pet::set_follow_slot_index(int i) { follow_slot_index = std::clamp(i, 0, 2); }

void Pet::set_pet_owner(eng::Node* owner) {
    _owner = eng::NodeRef<>(owner);
    if (owner) set_player(owner);
    _refresh_owner_prefix();
}

eng::Node* Pet::get_pet_owner() const {
    eng::Node* owner = _owner.get();
    return owner && !owner->is_queued_for_deletion() ? owner : nullptr;
}

PetOwner* Pet::_owner_role() const { return dynamic_cast<PetOwner*>(get_pet_owner()); }

void Pet::_refresh_growth() {
    _growth_stats =
        level_system::growth_for_levels("npc", 0, int(std::clamp<int64_t>(level, 1, 100000)), growth_override);
}

}  // namespace game
