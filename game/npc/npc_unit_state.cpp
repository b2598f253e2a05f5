// A character's unit state: the dictionary that carries one individual between scenes,
// into the save and onto copies of it (twins, pets), and the six slots' accessors with the
// packed form of a worn item. Reading back takes the defaults for missing or wrong-typed
// keys, so a tampered save restores a sane body.

#include <algorithm>
#include <cmath>

#include "engine/render/mesh_instance.h"
#include "game/combat/level_system.h"
#include "game/npc/npc.h"

namespace game {

namespace {

// Readers that keep the fallback when the state holds another type of value.
double number_or(const eng::Dict& d, const char* key, double fallback) {
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_real() : fallback;
}

int64_t whole_or(const eng::Dict& d, const char* key, int64_t fallback) {
    const eng::Var v = d.get(key);
    if (!v.is_num() || !std::isfinite(v.as_real())) return fallback;
    // Far outside any level or count: kept inside the whole numbers before it is clamped.
    return int64_t(std::clamp(v.as_real(), -1e15, 1e15));
}

// Only factors that are finite numbers: a tampered variance must not poison the stats.
eng::Dict finite_factors(const eng::Var& v) {
    eng::Dict out;
    for (const auto& [key, value] : v.as_dict())
        if (key.is_text() && value.is_num() && std::isfinite(value.as_real())) out.set(key, value.as_real());
    return out;
}

}  // namespace

eng::Dict Npc::_pack_equip_item(const eng::Dict& stats, int64_t count) {
    const std::string type = eng::text(stats, "type");
    if (stats.empty() || type.empty()) return eng::Dict();
    eng::Dict copy = stats.duplicate(true);
    copy.set("type", type);
    copy.erase("count");
    return eng::Dict{{"type", type}, {"stats", copy}, {"count", std::max<int64_t>(1, count)}};
}

eng::Dict Npc::_unwrap_equip_stats(const eng::Var& packed) {
    if (!packed.is_dict()) return eng::Dict();
    const eng::Dict d = packed.as_dict();
    const eng::Var inner = d.get("stats");
    if (inner.is_dict()) {
        eng::Dict stats = inner.as_dict().duplicate(true);
        if (!stats.has("type") && d.get("type").is_text()) stats.set("type", d.get("type"));
        return stats;
    }
    // The older form: the stats themselves.
    return d.duplicate(true);
}

int64_t Npc::_equip_item_count(const eng::Var& packed, int64_t fallback) {
    if (!packed.is_dict()) return fallback;
    const eng::Dict d = packed.as_dict();
    const eng::Var count = d.get("count");
    if (count.is_num() && std::isfinite(count.as_real())) return std::max<int64_t>(1, whole_or(d, "count", 1));
    if (!d.empty()) return std::max<int64_t>(1, fallback);
    return fallback;
}

eng::Dict Npc::save_unit_state() {
    eng::Dict equip;
    for (std::string_view slot : GIFT_SLOTS) equip.set(std::string(slot), _pack_equip_item(*_slot_stats(slot), *_slot_count(slot)));
    return eng::Dict{
        {"name", npc_name},
        {"teamed", follow_enabled},
        {"level", level},
        {"exp", _exp},
        {"hp", _hp},
        {"mana", _mana},
        {"shield", _shield},
        {"shield_max", _shield_max},
        {"shield_timer", _shield_timer},
        {"attack_speed", attack_speed},
        {"stat_variance", _birth_variance.duplicate()},
        {"growth_variance", _birth_growth_variance.duplicate()},
        {"equip", equip},
        {"equip_count", eng::Dict{{"right", _equip_right_count}, {"left", _equip_left_count}}},
        {"inventory", _inventory.duplicate(true)},
        {"skills", _skill_repo.duplicate()},
    };
}

void Npc::apply_unit_state(const eng::Dict& d) {
    if (d.empty()) return;

    if (d.get("name").is_text()) npc_name = d.get("name").as_text();
    // Set as it stands: the companion rules already know whom the save has following.
    if (d.get("teamed").is_bool()) follow_enabled = d.get("teamed").truthy();
    // Between 1 and the level cap, or the body's own level where its type places it above
    // the cap (a twin of a level-102 lord stays 102; a tampered million does not).
    const int64_t top = std::max<int64_t>(level_system::max_level(), level);
    level = std::clamp<int64_t>(whole_or(d, "level", level), 1, top);
    _exp = std::max<int64_t>(0, whole_or(d, "exp", _exp));

    const eng::Dict variance = finite_factors(d.get("stat_variance"));
    if (!variance.empty()) apply_birth_variance(variance, _base_bonus);
    const eng::Dict growth_variance = finite_factors(d.get("growth_variance"));
    if (!growth_variance.empty()) apply_birth_growth_variance(growth_variance, _birth_growth_bonus);
    attack_speed = std::max(0.0, number_or(d, "attack_speed", attack_speed));

    const eng::Dict equip = d.get("equip").as_dict();
    const eng::Dict counts = d.get("equip_count").as_dict();
    for (std::string_view slot : GIFT_SLOTS) {
        const eng::Var packed = equip.get(std::string(slot));
        *_slot_stats(slot) = _unwrap_equip_stats(packed);
        const bool hand = slot == "right" || slot == "left";
        const int64_t fallback = hand ? std::max<int64_t>(0, whole_or(counts, std::string(slot).c_str(), 0)) : 0;
        *_slot_count(slot) = _equip_item_count(packed, fallback);
    }
    const eng::Var inventory = d.get("inventory");
    _inventory = eng::Array();
    for (const eng::Var& item : inventory.as_array())
        if (item.is_dict()) _inventory.push_back(item.duplicate(true));

    _refresh_growth();
    _refresh_set_bonus();
    eng::Array skills;
    for (const eng::Var& id : d.get("skills").as_array())
        if (id.is_text() && !id.text_ref().empty()) skills.push_back(id);
    if (!skills.empty()) _skill_repo = skills;
    else _refresh_skill_repo();
    _rebuild_equip_visual();

    _hp = std::clamp(number_or(d, "hp", _hp), 0.0, std::max(0.0, _total_max_hp()));
    _mana = std::clamp(number_or(d, "mana", _mana), 0.0, std::max(0.0, _total_max_mana()));
    _shield = std::max(0.0, number_or(d, "shield", 0.0));
    _shield_max = std::max(_shield, number_or(d, "shield_max", 0.0));
    _shield_timer = std::max(0.0, number_or(d, "shield_timer", 0.0));
    // A restored shield comes back without its sphere (only a new shield makes one); a state
    // without a shield takes away a sphere still showing.
    if (!(_shield > 0.0))
        if (eng::MeshInstance3D* sphere = _shield_visual.get()) {
            sphere->queue_free();
            _shield_visual.reset();
        }

    _update_hp_label();
    _update_name_text();
}

eng::Dict Npc::get_equip_slot(std::string_view slot) const {
    const eng::Dict* stats = _slot_stats(slot);
    return stats ? stats->duplicate(true) : eng::Dict();
}

void Npc::set_equip_slot(std::string_view slot, const eng::Dict& stats) {
    eng::Dict* held = _slot_stats(slot);
    if (!held) return;
    *held = _unwrap_equip_stats(stats);
    const bool packed = stats.get("stats").is_dict();
    const eng::Dict counted = packed ? stats : *held;
    *_slot_count(slot) = std::max<int64_t>(1, whole_or(counted, "count", 1));

    _refresh_growth();
    _refresh_skill_repo();
    _rebuild_equip_visual();
    _hp = std::min(_hp, _total_max_hp());
    _mana = std::min(_mana, _total_max_mana());
    _update_hp_label();
}

}  // namespace game
