// The hero as a catalogue character: the entry applied to a new body (name, level, model,
// base stats, growth, birth skills), its starting items, and the swap to another catalogue
// character during play with its counter and the one top-up of that counter.

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/render/animation_player.h"
#include "game/base/character_catalog.h"
#include "game/base/game_state.h"
#include "game/codex/codex_state.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"

namespace game {

namespace {

// Turns a catalogue record into the hero's stats, model, skills and items, by two routes that
// share apply_base and apply_growth. apply_character sets up a body and rebuilds its skill lists;
// swap_character leaves name, level and learned skills alone, resets four base fields, rebuilds
// the model and spends one swap. Both store the record in _character, from which
// _grant_initial_items later reads the starting items. The swap counter rises in
// _grant_char_swap_ad, which a VIP reaches directly while others are sent through the ad flow.
// List additions here skip ids already present.
void append_unique(eng::Array& list, const eng::Var& id) {
    if (!list.has(id)) list.push_back(id);
}

/// The base defaults a swap starts from before the new entry's `base` applies.
constexpr double DEFAULT_BASE_ATTACK = 15.0;
constexpr double DEFAULT_MELEE_RANGE = 1.6;
constexpr double DEFAULT_MAX_HP = 100.0;
constexpr double DEFAULT_MAX_MANA = 50.0;

/// `base`: attack, hp, mana and melee_range set their fields; every other key is a base stat.
void apply_base(Player& p, const eng::Dict& entry) {
    // Emptied before the checks, so an entry without `base` keeps no stat of the previous
    // character. The four named fields are different: a missing key leaves them as they were.
    p._base_stats = eng::Dict();
    const eng::Var* base = entry.find("base");
    if (!base || !base->is_dict()) return;
    for (const auto& [key, value] : base->as_dict()) {
        const std::string k = key.as_text();
        const double v = value.as_real();
        if (k == "attack") p.base_attack = v;
        else if (k == "hp") p.max_hp = v;
        else if (k == "mana") p.max_mana = v;
        else if (k == "melee_range") p.melee_range = v;
        else p._base_stats.set(k, v);
    }
}

void apply_growth(Player& p, const eng::Dict& entry) {
    // Cleared first for the same reason: an entry without `growth` ends with no override.
    p._growth_override = eng::Dict();
    if (const eng::Var* growth = entry.find("growth"); growth && growth->is_dict())
        for (const auto& [key, value] : growth->as_dict()) p._growth_override.set(key.as_text(), value.as_real());
}

}  // namespace

// ---- applying an entry --------------------------------------------------------------------------

void Player::apply_character(const eng::Dict& entry) {
    // The whole record is kept because _grant_initial_items needs its `items` afterwards.
    _character = entry;

    if (entry.has("name")) player_name = eng::text(entry, "name");
    // Zero or a negative level becomes 1; an entry without the key leaves the current level.
    if (entry.has("level")) level = int(std::max<int64_t>(1, entry.get("level").as_int()));

    if (const eng::Var* model = entry.find("model"); model && model->is_text() && !model->text_ref().empty())
        _model_path = model->text_ref();

    apply_base(*this, entry);

    apply_growth(*this, entry);

    // Both lists start empty, so applying an entry replaces earlier skills instead of adding to
    // them.
    _learned_skills.clear();
    _birth_random_skills.clear();
    for (const eng::Var& id : eng::array_of(entry, "skills")) append_unique(_learned_skills, id.as_text());

    const eng::Var* pool_var = entry.find("random_skills");
    const int64_t max_count = eng::whole(entry, "random_skill_max", 0);
    if (max_count > 0 && pool_var && pool_var->is_array() && !pool_var->as_array().empty()) {
        // Shuffling works on a copy, so the order of the entry's own list is untouched.
        std::vector<eng::Var> pool = pool_var->as_array().duplicate().items();
        eng::random::shuffle(pool);
        const int64_t size = int64_t(pool.size());
        const int64_t lo = std::clamp<int64_t>(eng::whole(entry, "random_skill_min", 0), 0, size);
        // The upper bound is clamped from lo, so the range can't be inverted. A pool of 5 with
        // minimum 2 and maximum 9 rolls 2 to 5; minimum 4 with maximum 3 gives exactly 4.
        const int64_t hi = std::clamp<int64_t>(max_count, lo, size);
        const int64_t count = eng::random::randi_range(lo, hi);
        // The roll counts draws, not new skills: one already in `skills` adds nothing to the
        // learned list but is still recorded as a birth skill.
        for (int64_t i = 0; i < count; ++i) {
            const eng::Var id = pool[size_t(i)].as_text();
            append_unique(_learned_skills, id);
            append_unique(_birth_random_skills, id);
        }
    }

    _refresh_skill_repo();
}

void Player::_grant_initial_items() {
    // An empty record returns before the flag is set, so a call made too early does not use up the
    // one grant.
    if (_initial_items_granted || _character.empty()) return;
    _initial_items_granted = true;
    for (const eng::Var& item : eng::array_of(_character, "items")) {
        if (!item.is_dict()) continue;
        const eng::Dict grant = item.as_dict();
        const std::string type = eng::text(grant, "type");
        if (type.empty()) continue;
        const int64_t count = std::max<int64_t>(1, eng::whole(grant, "count", 1));
        // Stats in the entry win; otherwise they are generated for the current level, so the level
        // must be applied before this runs. One set of stats serves the whole count.
        eng::Dict stats = eng::dict_of(grant, "stats");
        // The catalogue's entry is shared: the backpack gets its own copy to change.
        stats = stats.empty() ? item_db::gen_item_stats(type, level) : stats.duplicate(true);
        _inventory_add(type, stats, count);
        if (codex_state::is_equipment(type)) codex_state::unlock_equipment(type);
    }
}

// ---- the swap counter and its top-up ------------------------------------------------------------

void Player::request_char_swap_ad() {
    // Tested before VIP status, so a VIP gets one top-up as well.
    if (char_swap_ad_used) {
        _show_toast("广告补充机会已使用");
        return;
    }
    if (is_vip_active()) {
        _grant_char_swap_ad();
        _show_toast("VIP 特权：已直接补充 1 次交换机会");
        return;
    }
    begin_ad_flow("char_swap", AD_CHAR_SWAP_SPACE_ID(), AD_CHAR_SWAP_REWARD_NAME, AD_CHAR_SWAP_REWARD_AMOUNT,
                  "未成年人暂不开放广告补充");
}

void Player::_grant_char_swap_ad() {
    // Stops at the largest value, since a signed increment beyond it is undefined.
    if (char_swap_left < INT64_MAX) ++char_swap_left;
    char_swap_ad_used = true;
    // Saved after both fields have changed, so the added swap and the used mark are never saved
    // apart from here.
    save_now();
    _refresh_char_swap_ui();
}

void Player::_refresh_char_swap_ui() {
    // The settings slot may hold another screen or none; the cast then gives null and nothing is
    // refreshed.
    if (auto* popup = dynamic_cast<CharSwapPopupView*>(_settings_ui.get())) popup->refresh_char_swap_popup();
}

// ---- the swap -----------------------------------------------------------------------------------

bool Player::swap_character(const std::string& new_id) {
    // All refusals come before the first change, so a rejected swap costs nothing and leaves the
    // hero intact.
    if (char_swap_left <= 0) {
        _show_toast("剩余可交换次数不足");
        return false;
    }
    if (new_id == character_id_) {
        _show_toast("请选择不同的角色");
        return false;
    }
    if (!character_catalog::has_character(new_id)) {
        _show_toast("角色不存在");
        return false;
    }

    character_id_ = new_id;
    _character = character_catalog::get_character(new_id).record();

    // apply_base skips missing keys, so the defaults go in first. With hp 150 and no mana in the
    // entry, the hero gets 150 hit points and 50 mana, not the old hero's mana.
    base_attack = DEFAULT_BASE_ATTACK;
    melee_range = DEFAULT_MELEE_RANGE;
    max_hp = DEFAULT_MAX_HP;
    max_mana = DEFAULT_MAX_MANA;
    apply_base(*this, _character);

    apply_growth(*this, _character);

    _model_path = character_catalog::model_path(new_id);

    _rebuild_character_model();

    _refresh_growth();

    // Maxima may fall with the new hero: hit points and mana follow them down, never up.
    _on_inventory_changed();

    --char_swap_left;

    _update_name_label();
    _update_stealth_visual();

    game_state::set_character(new_id);

    // Saving waits until the counter, the stats and the game state all describe the new hero.
    save_now();

    _show_toast(eng::format("已更换为 %s（剩余交换次数 %d）", character_catalog::display_name(new_id), char_swap_left));
    return true;
}

void Player::_rebuild_character_model() {
    eng::Node3D* old = _model.get();
    // Read before the old model goes. This is the raw rotation with the offset included, so it is
    // written back below without adding it again; with no old model, the offset alone means facing
    // yaw 0.
    const float yaw = old ? old->rotation().y : float(model_y_offset_);

    // Gone at once, so the new model takes its place in this very frame.
    if (old) remove_child(old);
    // These handles belong to the model just removed and are dropped together, so nothing below
    // works on its parts.
    _model.reset();
    _anim.reset();
    _skeleton.reset();
    _attach_right.reset();
    _attach_left.reset();
    _attach_head.reset();
    _attach_torso.reset();
    _attach_neck.reset();
    _current_anim.clear();

    _build_model();
    eng::Node3D* model = _model.get();
    if (!model) return;

    model->set_rotation({0.0f, yaw, 0.0f});

    _setup_bone_attachments();

    if (eng::AnimationPlayer* anim = _anim.get()) {
        _set_looped({"idle", "walk"});
        // The new model brings its own animation player, so the end-of-clip handler has to be
        // connected again.
        anim->animation_finished.connect([this](std::string_view name) { _on_anim_finished(name); }, this);
    }

    // Equipment follows the bone attachments, which were reset above and must exist again before
    // anything is mounted.
    _remount_equipment_models();

    _play("idle");
}

void Player::_remount_equipment_models() {
    if (!equip_right_stats.empty()) _equip_weapon("right", eng::text(equip_right_stats, "type"));
    if (!equip_left_stats.empty()) _equip_weapon("left", eng::text(equip_left_stats, "type"));
    if (!equip_hat_stats.empty()) _equip_hat_model();
    if (!equip_armor_stats.empty()) _equip_armor_model();
    if (!equip_accessory_stats.empty()) _equip_accessory_model();
}

}  // namespace game
