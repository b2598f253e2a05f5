// The player record: the save's `player` member, written by the body in the game's key
// order and read back into a fresh body of the next scene (or of a continued game). The
// restore trusts nothing in the record: every value of the wrong kind takes its default,
// every count and capacity its clamp, and reals that are not finite count as missing.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "game/base/game_state.h"
#include "game/base/pet_unit.h"
#include "game/base/unique_unit.h"
#include "game/combat/level_system.h"
#include "game/inventory/player_panels.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/base/spawn_clearance.h"

namespace game {

namespace {

constexpr std::array<std::string_view, 6> SLOT_NAMES = {"right", "left", "boots", "hat", "armor", "accessory"};
constexpr int QUICK_SLOTS = 9;

const eng::Var* member(const eng::Dict& d, std::string_view key) { return d.find(eng::Var(key)); }

/// A number of the record; the fallback when missing, not a number or not finite.
double real_of(const eng::Dict& d, std::string_view key, double fallback) {
    const eng::Var* v = member(d, key);
    if (!v || !v->is_num()) return fallback;
    const double r = v->as_real();
    return std::isfinite(r) ? r : fallback;
}

int64_t whole_of(const eng::Dict& d, std::string_view key, int64_t fallback) {
    const eng::Var* v = member(d, key);
    if (!v || !v->is_num() || !std::isfinite(v->as_real())) return fallback;
    return v->as_int();
}

int64_t clamped(const eng::Dict& d, std::string_view key, int64_t fallback, int64_t lo, int64_t hi) {
    return std::clamp(whole_of(d, key, fallback), lo, hi);
}

bool true_only(const eng::Dict& d, std::string_view key) {
    const eng::Var* v = member(d, key);
    return v && v->is_bool() && v->truthy();
}

std::string text_only(const eng::Dict& d, std::string_view key) {
    const eng::Var* v = member(d, key);
    return v && v->is_text() ? v->text_ref() : std::string();
}

/// The most entries a saved id list keeps when the game sets it no bound of its own: far
/// above every skill, city and code the game has, so only a tampered list is cut.
constexpr int64_t SAVED_LIST_KEPT = 1024;

/// A saved id list: each id once, the newest `kept` of them.
eng::Array saved_ids(const eng::Var& v, int64_t kept = SAVED_LIST_KEPT) { return eng::unique_texts(v, kept); }

/// Id → seconds left, keeping only finite values above 0.
eng::Dict positive_cooldowns(const eng::Var& v) {
    eng::Dict out;
    for (const auto& [key, left] : v.as_dict())
        if (left.is_num() && std::isfinite(left.as_real()) && left.as_real() > 0.0) out.set(key.as_text(), left.as_real());
    return out;
}

/// Purchase counts with text keys and whole values.
eng::Dict purchase_counts(const eng::Var& v) {
    eng::Dict out;
    for (const auto& [key, count] : v.as_dict())
        if (count.is_num() && std::isfinite(count.as_real())) out.set(key.as_text(), count.as_int());
    return out;
}

/// Three components, all finite; none otherwise.
std::optional<glm::vec3> point_of(const eng::Var& v) {
    if (!v.is_array() || v.as_array().size() < 3) return std::nullopt;
    const eng::Array a = v.as_array();
    glm::vec3 p(0.0f);
    for (int i = 0; i < 3; ++i) {
        if (!a[i].is_num() || !std::isfinite(a[i].as_real())) return std::nullopt;
        p[i] = float(std::clamp(a[i].as_real(), -1e9, 1e9));
    }
    return p;
}

eng::Array point_record(const glm::vec3& p) { return eng::Array{double(p.x), double(p.y), double(p.z)}; }

/// A backpack slot as the record writes it.
eng::Var item_record(const eng::Var& slot) {
    if (!slot.is_dict()) return eng::Var();
    const eng::Dict r = slot.as_dict();
    return eng::Dict{{"type", eng::text(r, "type")},
                     {"stats", eng::dict_of(r, "stats").duplicate(true)},
                     {"count", eng::whole(r, "count", 1)},
                     {"locked", eng::flag_true_only(r, "locked")}};
}

eng::Var quick_binding_state(const eng::Var& binding) {
    if (!binding.is_dict()) return eng::Var();
    const eng::Dict b = binding.as_dict();
    const std::string kind = eng::text(b, "kind");
    if (kind == "item")
        return eng::Dict{{"kind", "item"}, {"slot", eng::whole(b, "slot", -1)}, {"type", eng::text(b, "type")}};
    if (kind == "skill") return eng::Dict{{"kind", "skill"}, {"id", eng::text(b, "id")}};
    return eng::Var();
}

}  // namespace

// ---- writing ------------------------------------------------------------------------------------

eng::Dict Player::collect_save_state(std::optional<glm::vec3> position_override) {
    // The live pets carry their level, hit points and gear back into the warehouse first.
    for (const eng::NodeRef<>& ref : _active_pets)
        if (auto* pet = dynamic_cast<PetUnit*>(ref.get())) _merge_pet_state_into_warehouse(pet->save_pet_data());

    eng::Dict equip;
    for (std::string_view slot : SLOT_NAMES) equip.set(slot, _equip_slot_state(slot));

    eng::Array items;
    for (int64_t i = 0; i < inventory_capacity; ++i)
        items.push_back(i < inventory.size() ? item_record(inventory[i]) : eng::Var());

    const bool override_counts = position_override && std::isfinite(position_override->x) &&
                                 std::isfinite(position_override->y) && std::isfinite(position_override->z);
    const glm::vec3 position = override_counts ? *position_override : global_position();

    eng::Dict r;
    r.set("level", level);
    r.set("exp", _exp);
    r.set("hp", _hp);
    r.set("mana", _mana);
    r.set("attack_speed", attack_speed);
    r.set("player_name", player_name);
    r.set("position", point_record(position));
    r.set("facing_yaw", facing_yaw());
    r.set("equip", equip);
    r.set("inventory", items);
    r.set("inventory_capacity", inventory_capacity);
    r.set("ad_slots_unlocked", ad_slots_unlocked);
    r.set("passive_equipped", passive_equipped_.is_array() ? passive_equipped_.duplicate(true) : eng::Var());
    r.set("passive_ad_unlocked", passive_ad_unlocked);
    r.set("passive_scroll_expand", passive_scroll_expand);
    r.set("gold", gold);
    r.set("shop_bought", shop_bought.duplicate(true));
    r.set("shop_bought_weekly", shop_bought_weekly.duplicate(true));
    r.set("used_static_codes", used_static_codes.duplicate(true));
    r.set("delivered_gift_ids", delivered_gift_ids.duplicate(true));
    r.set("vip", vip);
    r.set("learned_skills", _learned_skills.duplicate(true));
    r.set("birth_random_skills", _birth_random_skills.duplicate(true));
    r.set("quick_bindings", _quick_bindings_state());
    r.set("pet_warehouse", _pet_warehouse_state());
    r.set("active_pet", _active_pet_state());
    r.set("pet_slots", _pet_slots_state());
    r.set("pet_slot_count", pet_slot_count);
    r.set("pet_recalled", _pet_recalled_state());
    r.set("pet_capacity", pet_capacity);
    r.set("pet_storage_capacity", pet_storage_capacity);
    r.set("pet_storage", _pet_storage_state());
    r.set("auto_combat", _auto_combat_state());
    r.set("revive_in_place_cd", _revive_in_place_cd);
    r.set("skill_cooldowns", _skill_cooldowns.duplicate(true));
    r.set("item_cooldowns", _item_cooldowns.duplicate(true));
    r.set("return_scene", bound_return_scene);
    r.set("return_pos", point_record(bound_return_pos));
    r.set("city_registered", _city_registered.duplicate(true));
    r.set("char_swap_left", char_swap_left);
    r.set("char_swap_ad_used", char_swap_ad_used);
    return r;
}

eng::Array Player::_quick_bindings_state() const {
    eng::Array bindings;
    for (const eng::Var& binding : quick_bindings) bindings.push_back(quick_binding_state(binding));
    return bindings;
}

eng::Dict Player::_auto_combat_state() const {
    return eng::Dict{{"enabled", auto_combat_enabled}, {"config", _normalize_auto_combat_config(auto_combat_config)}};
}

// ---- reading ------------------------------------------------------------------------------------

void Player::restore_backpack(const eng::Dict& p) {
    ad_slots_unlocked = clamped(p, "ad_slots_unlocked", 0, 0, AD_LOCKED_SLOTS);
    inventory_capacity = clamped(p, "inventory_capacity", INVENTORY_SIZE, INVENTORY_SIZE, MAX_INVENTORY_CAPACITY);
    // Usable and still-locked slots never pass the ceiling: locked ones beyond it count as unlocked.
    const int64_t excess = inventory_capacity + (AD_LOCKED_SLOTS - ad_slots_unlocked) - MAX_INVENTORY_CAPACITY;
    if (excess > 0) ad_slots_unlocked = std::min(AD_LOCKED_SLOTS, ad_slots_unlocked + excess);

    inventory.clear();
    inventory.resize(inventory_capacity);
    const eng::Array saved = eng::array_of(p, "inventory");
    for (int64_t i = 0; i < std::min(inventory_capacity, saved.size()); ++i) {
        if (!saved[i].is_dict()) continue;
        const eng::Dict entry = saved[i].as_dict();
        const std::string type = text_only(entry, "type");
        if (type.empty()) continue;
        // A stack of nothing is no item: an empty slot, not one conjured from it.
        const int64_t count = whole_of(entry, "count", 1);
        if (count <= 0) continue;
        eng::Dict record{{"type", type},
                         {"stats", eng::dict_of(entry, "stats").duplicate(true)},
                         {"count", count},
                         {"locked", true_only(entry, "locked")}};
        _sync_lock_to_stats(record);
        inventory[i] = record;
    }
    // Older saves may hold a single-item type as a stack: one record per copy, as the backpack
    // keeps them, so wearing, dropping or depositing one never takes the others along.
    for (int64_t i = 0; i < inventory.size(); ++i) _split_single_copies(i);
}

eng::Array Player::_restore_quick_bindings(const eng::Array& saved) const {
    eng::Array bindings;
    for (int i = 0; i < QUICK_SLOTS; ++i) {
        eng::Var binding = i < saved.size() ? quick_binding_state(saved[i]) : eng::Var();
        if (binding.is_dict()) {
            eng::Dict b = binding.as_dict();
            const bool item = eng::text(b, "kind") == "item";
            const int64_t slot = eng::whole(b, "slot", -1);
            // Older saves bound an item by its slot alone.
            if (item && eng::text(b, "type").empty() && slot >= 0 && slot < inventory.size() && inventory[slot].is_dict())
                b.set("type", eng::text(inventory[slot].as_dict(), "type"));
            const bool taken = item ? slot >= 0 || !eng::text(b, "type").empty() : !eng::text(b, "id").empty();
            if (!taken) binding = eng::Var();
        }
        bindings.push_back(binding);
    }
    return bindings;
}

void Player::_sync_action_buttons() {
    if (auto* buttons = dynamic_cast<QuickBindingsView*>(_action_buttons.get()))
        buttons->apply_external_bindings(quick_bindings);
}

void Player::_apply_unique_npc_states() {
    if (!is_inside_tree()) return;
    for (eng::Node* node : tree()->get_nodes_in_group("npc")) {
        auto* unit = dynamic_cast<UniqueUnit*>(node);
        if (!unit || !unit->is_unique()) continue;
        const std::string id = unit->self_type_id();
        if (id.empty()) continue;
        const eng::Dict state = game_state::get_unique_state(id);
        if (!state.empty()) unit->apply_unit_state(state);
    }
}

void Player::apply_saved_state(const eng::Dict& data, bool restore_transform) {
    // 1.
    if (data.empty()) return;

    // 2. The unique characters' states come back even with no player record; those that
    // enter the scene later read them from the run state themselves.
    if (const eng::Var* unique = member(data, "unique_npc"); unique && unique->is_dict()) {
        game_state::restore_unique_states(unique->as_dict());
        _apply_unique_npc_states();
    }

    // 3.
    const eng::Var* record = member(data, "player");
    if (!record || !record->is_dict() || record->as_dict().empty()) return;
    const eng::Dict p = record->as_dict();

    // 4. Growth first: every maximum read from here on includes it.
    level = int(clamped(p, "level", 1, 1, level_system::max_level()));
    _exp = std::max<int64_t>(0, whole_of(p, "exp", 0));
    attack_speed = std::max(0.0, real_of(p, "attack_speed", attack_speed));
    _refresh_growth();

    // 5.
    if (const std::string name = eng::utf8::trim(text_only(p, "player_name")); !name.empty())
        player_name = eng::utf8::left(name, PLAYER_NAME_MAX);

    // 6. Items no slot can keep wait for the backpack.
    _clear_equip_runtime();
    eng::Array homeless;
    const eng::Dict equip = eng::dict_of(p, "equip");
    for (std::string_view slot : SLOT_NAMES) {
        const eng::Var saved = equip.get(eng::Var(slot));
        if (!_apply_equip_slot(slot, saved)) homeless.push_back(saved);
    }

    // 7.
    gold = std::max<int64_t>(0, whole_of(p, "gold", 0));
    _update_gold_label();

    // 8. The scene is only a path here: the scroll opens it only when a scene stands behind it.
    bound_return_scene = text_only(p, "return_scene");
    const std::optional<glm::vec3> return_pos = point_of(p.get("return_pos"));
    bound_return_pos = bound_return_scene.empty() || !return_pos ? glm::vec3(0.0f) : *return_pos;
    _city_registered = saved_ids(p.get("city_registered"));

    // 9.
    restore_backpack(p);
    for (const eng::Var& saved : homeless) {
        const eng::Dict item = saved.as_dict();
        eng::Dict stats = eng::dict_of(item, "stats").duplicate(true);
        if (eng::text(stats, "type").empty()) stats.set("type", text_only(item, "type"));
        _inventory_add(text_only(item, "type"), stats, std::max<int64_t>(1, whole_of(item, "count", 1)), true);
    }

    // 10.
    if (member(p, "learned_skills")) {
        _learned_skills = saved_ids(p.get("learned_skills"));
        _birth_random_skills = saved_ids(p.get("birth_random_skills"));
    }

    // 11.
    passive_ad_unlocked = clamped(p, "passive_ad_unlocked", 0, 0, PASSIVE_AD_SLOTS);
    passive_scroll_expand = clamped(p, "passive_scroll_expand", 0, 0, PASSIVE_SCROLL_MAX);
    const eng::Var saved_loadout = p.get("passive_equipped");
    passive_equipped_ = saved_loadout.is_array() ? saved_loadout.duplicate(true) : eng::Var();

    // 12. After the backpack: an old binding takes the type of the item in its slot.
    if (const eng::Array saved = eng::array_of(p, "quick_bindings"); !saved.empty())
        quick_bindings = _restore_quick_bindings(saved);
    _sync_action_buttons();

    // 13. The maxima from the restored gear, sets, skills and loadout ...
    _refresh_set_bonus();
    _refresh_skill_repo();

    // 14. ... before hit points are clamped, so a save made at full health comes back at full health.
    _hp = std::clamp(real_of(p, "hp", _total_max_hp()), 0.0, std::max(0.0, _total_max_hp()));
    _mana = std::clamp(real_of(p, "mana", _total_max_mana()), 0.0, std::max(0.0, _total_max_mana()));

    // 15.
    // A tampered cooldown (10^30, NaN) would never run out: it lies within one revive's wait.
    const double revive_cd = real_of(p, "revive_in_place_cd", 0.0);
    _revive_in_place_cd = std::isfinite(revive_cd) ? std::clamp(revive_cd, 0.0, REVIVE_IN_PLACE_CD) : 0.0;
    _update_revive_btn();

    // 16.
    _skill_cooldowns = positive_cooldowns(p.get("skill_cooldowns"));
    _item_cooldowns = positive_cooldowns(p.get("item_cooldowns"));

    // 17.
    shop_bought = purchase_counts(p.get("shop_bought"));
    const int64_t week = _week_now();
    const eng::Dict weekly = eng::dict_of(p, "shop_bought_weekly");
    const eng::Var* counts = member(weekly, "counts");
    if (whole_of(weekly, "week", -1) == week && counts && counts->is_dict())
        shop_bought_weekly = eng::Dict{{"week", week}, {"counts", purchase_counts(*counts)}};
    else
        shop_bought_weekly = eng::Dict{{"week", week}, {"counts", eng::Dict()}};

    // 18.
    used_static_codes = saved_ids(p.get("used_static_codes"));
    delivered_gift_ids = saved_ids(p.get("delivered_gift_ids"), DELIVERED_GIFT_IDS_KEPT);
    // A record without the ids is no save (a preview body): it settles nothing.
    if (member(p, "delivered_gift_ids")) _settle_capsule_transfers();
    vip = true_only(p, "vip");

    // 19.
    char_swap_left = std::max<int64_t>(0, whole_of(p, "char_swap_left", 1));
    char_swap_ad_used = true_only(p, "char_swap_ad_used");
    _refresh_char_swap_ui();

    // 20.
    if (restore_transform) {
        if (const std::optional<glm::vec3> position = point_of(p.get("position"))) set_global_position(*position);
        if (member(p, "facing_yaw")) set_facing_yaw(real_of(p, "facing_yaw", facing_yaw()));
    }

    // 21.
    if (const eng::Var* auto_combat = member(p, "auto_combat"); auto_combat && auto_combat->is_dict()) {
        const eng::Dict a = auto_combat->as_dict();
        const eng::Var* config = member(a, "config");
        auto_combat_config = _normalize_auto_combat_config(config ? *config : eng::Var(eng::Dict()));
        auto_combat_enabled = true_only(a, "enabled");
        if (auto* controller = dynamic_cast<AutoCombatControl*>(_auto_controller.get()))
            controller->set_enabled(auto_combat_enabled);
        _refresh_auto_hud();
    }

    // 22.
    restore_pets(p);

    // 23. The quests these complete are not announced.
    quest_system::notify_reach_level(level);
    if (const int64_t pet_level = _max_pet_level(); pet_level > 0) quest_system::notify_pet_level(pet_level);

    // 24. The second rebuild also drops the cooldowns of skills the repository lost.
    _on_inventory_changed();
    _update_name_label();

    // 25.
    daily_system::ensure_daily_hunt(level);
    daily_system::ensure_daily_forge(level);

    // A hero saved without hit points had died when the game closed: it comes back dead, so
    // the death flow (or a revive) takes over, never as a standing body that the next hit kills.
    if (!(_hp > 0.0) && !_dead) _die();
}

void Player::ensure_clear_position() { spawn_clearance::ensure_clear_position(this); }

// ---- the score scan -----------------------------------------------------------------------------

int64_t Player::_max_enhance_in_equip_dict(const eng::Var& value) {
    int64_t best = 0;
    for (const auto& [slot, item] : value.as_dict()) {
        if (!item.is_dict()) continue;
        const eng::Var* stats = item.as_dict().find("stats");
        if (!stats || !stats->is_dict()) continue;
        best = std::max(best, whole_of(stats->as_dict(), "enh", 0));
    }
    return best;
}

eng::Dict Player::leaderboard_scores_from_save(const eng::Dict& save) {
    int64_t level = 0, pet_score = 0, enhance = 0;
    const eng::Var* record = member(save, "player");
    if (record && record->is_dict()) {
        const eng::Dict p = record->as_dict();
        level = std::max<int64_t>(0, whole_of(p, "level", 0));
        for (std::string_view list : {"pet_warehouse", "pet_storage"}) {
            for (const eng::Var& pet : p.get(eng::Var(list)).as_array()) {
                if (!pet.is_dict()) continue;
                pet_score = std::max(pet_score, pet_db::pet_power(pet.as_dict()));
                enhance = std::max(enhance, _max_enhance_in_equip_dict(pet.as_dict().get("equip")));
            }
        }
        enhance = std::max(enhance, _max_enhance_in_equip_dict(p.get("equip")));
        for (const eng::Var& item : p.get("inventory").as_array()) {
            if (!item.is_dict()) continue;
            const eng::Var* stats = item.as_dict().find("stats");
            if (stats && stats->is_dict()) enhance = std::max(enhance, whole_of(stats->as_dict(), "enh", 0));
        }
    }
    return eng::Dict{{"level", level}, {"pet_score", pet_score}, {"enhance", enhance}};
}

}  // namespace game
