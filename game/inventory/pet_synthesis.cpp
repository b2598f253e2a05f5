// Making the roster stronger or larger: a synthesis feeds one pet to another of its type
// (the main pet keeps a small share of one of the sub pet's attributes and +1 on a basic
// stat), a batch feeds it every eligible pet, and a batch hatch turns the random pet eggs
// of the backpack into pets, each egg costing the hero some hit points.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "game/base/transfer_steps.h"
#include "game/items/item_db.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/store_platform/taptap_sdk.h"

namespace game {

namespace {

constexpr const char* RANDOM_EGG = "pet_egg";
// A backstop for the hatching loop, which uses one egg per step: it ends even if the eggs, the
// space and the hit points never run out.
constexpr int64_t HATCH_STEP_LIMIT = 100000;

// Values up to 0.0001 count as zero, so a tiny rounding remainder does not make a pet worth
// feeding.
bool has_inheritable_attribute(const eng::Dict& entry) {
    for (const eng::Var& key : pet_db::synth_attr_keys())
        if (pet_db::synth_base_value(entry, key.as_text()) > 0.0001) return true;
    return false;
}

/// The bonus dictionary under `key`, made when missing or not a dictionary.
eng::Dict bonus_dict(eng::Dict entry, const char* key) {
    // The new dictionary has to end up in the caller's pet. Nothing stores `entry` back, so this
    // relies on copies of eng::Dict sharing their contents.
    if (!entry.get(key).is_dict()) entry.set(key, eng::Dict());
    return entry.get(key).as_dict();
}

}  // namespace

// All refusals come before the first change, so a failed synthesis leaves both pets untouched.
// After that the main pet's entry and its live body, if any, change in step, and the sub pet is
// removed last.
eng::Dict Player::pet_synthesize(const std::string& main_uid, const std::string& sub_uid, bool silent) {
    const auto refused = [](std::string reason) { return eng::Dict{{"ok", false}, {"reason", std::move(reason)}}; };
    if (main_uid.empty() || sub_uid.empty()) return refused("主宠和副宠都要放入合成栏");
    if (main_uid == sub_uid) return refused("主宠和副宠不能是同一只");
    eng::Dict main = pet_entry_by_uid(main_uid);
    const eng::Dict sub = pet_entry_by_uid(sub_uid);
    if (main.empty() || sub.empty()) return refused("找不到这只宠物");
    const std::string main_type = eng::text(main, "type");
    // A slime as the main pet accepts any type, but a slime as the sub pet goes only into another
    // slime.
    if (main_type != eng::text(sub, "type") && main_type != "slime") return refused("主宠和副宠必须是同一类型");
    if (eng::flag(main, "dead") || eng::flag(sub, "dead")) return refused("阵亡的宠物不能参与合成");
    // The sub pet's entry is removed at the end, and gear still worn would go with it.
    if (pet_db::has_equipment(sub)) return refused("副宠穿戴着装备：先脱下装备再合成");
    if (pet_db::is_locked(sub)) return refused("副宠已锁定：先解锁再合成");
    const eng::Dict roll = pet_db::roll_synthesis(sub);
    if (!eng::flag(roll, "ok")) {
        const std::string reason = eng::text(roll, "reason");
        return refused(reason.empty() ? "无法合成" : reason);
    }
    const std::string key = eng::text(roll, "key");
    const double amount = eng::num(roll, "amount", 0.0);
    // Written as a negated comparison so that NaN is refused too.
    if (key.empty() || !(amount > 0.0)) return refused("没有可继承的属性");

    const bool growth = pet_db::is_synth_growth_key(key);
    // Null when the main pet is not on the field; then only the warehouse entry changes.
    auto* body = dynamic_cast<Pet*>(_active_pet_by_uid(main_uid));
    eng::Dict gains = bonus_dict(main, growth ? "growth_bonus" : "base_bonus");
    // The entry keeps growth bonuses in their own dictionary under the key without its suffix,
    // while the body is given the full key.
    const std::string stored_key = growth ? pet_db::strip_growth_suffix(key) : key;
    gains.set(stored_key, eng::num(gains, stored_key, 0.0) + amount);
    // The live body holds its own state and later writes it back on dismissal or saving, so it
    // must receive the same bonus as the entry.
    if (body) body->apply_base_bonus_delta(key, amount);

    const auto& flat = pet_db::SYNTH_FLAT_BONUS_KEYS;
    const std::string flat_key(flat[size_t(eng::random::randi_range(0, int64_t(flat.size()) - 1))]);
    // The extra point goes to the base bonuses even when the inherited attribute was a growth
    // value.
    eng::Dict base = bonus_dict(main, "base_bonus");
    base.set(flat_key, eng::num(base, flat_key, 0.0) + 1.0);
    if (body) body->apply_base_bonus_delta(flat_key, 1.0);

    main.set("synth_count", pet_db::synth_count(main) + 1);
    if (body) body->synth_count = pet_db::synth_count(main);
    // Sent after both bonuses and the new count are in the entry, so the score includes them.
    if (TapTapSDK* sdk = _ttsdk()) sdk->submit_pet_score(pet_db::pet_power(main));

    const double from = pet_db::synth_base_value(sub, key);
    // The share of the sub pet's value that was passed on: 4 taken from 50 gives 0.08, shown as
    // 8%. The check avoids dividing by zero.
    const double rate = from > 0.0001 ? amount / from : 0.0;
    const std::string main_name = eng::text(main, "name").empty() ? "主宠" : eng::text(main, "name");
    const std::string sub_name = eng::text(sub, "name").empty() ? "副宠" : eng::text(sub, "name");
    eng::Dict result{{"ok", true},
                     {"key", key},
                     {"amount", amount},
                     {"is_growth", growth},
                     {"main_uid", main_uid},
                     {"main_name", main_name},
                     {"sub_name", sub_name},
                     {"main_val_after", pet_db::synth_base_value(main, key)},
                     {"attr_name", pet_db::attr_display_name(key)},
                     {"rate", rate}};

    // Comes after the result has been filled with the sub pet's name and rate.
    _remove_pet_from_warehouse(sub_uid);
    _refresh_pet_screens();
    if (!silent) {
        _show_toast(eng::format("合成完成：%s 继承 %s 的%s，抽取了%d%%", main_name, sub_name,
                                pet_db::attr_display_name(key), int64_t(std::llround(rate * 100.0))));
        notify_quest_action("pet_synth");
    }
    return result;
}

// Applies the same conditions as pet_synthesize, so the list holds pets it should not refuse
// outright; the roll can still fail. It returns uids, not entries, which lets the caller remove
// pets from the warehouse while walking the list.
eng::Array Player::pet_synth_eligible_subs(const std::string& main_uid) const {
    eng::Array out;
    const eng::Dict main = pet_entry_by_uid(main_uid);
    if (main.empty()) return out;
    const std::string main_type = eng::text(main, "type");
    for (const eng::Var& pet : _pet_warehouse) {
        if (!pet.is_dict()) continue;
        const eng::Dict entry = pet.as_dict();
        const std::string uid = eng::text(entry, "uid");
        if (uid.empty() || uid == main_uid || eng::flag(entry, "dead")) continue;
        if (main_type != "slime" && eng::text(entry, "type") != main_type) continue;
        if (pet_db::has_equipment(entry) || pet_db::is_locked(entry) || !has_inheritable_attribute(entry)) continue;
        out.push_back(uid);
    }
    return out;
}

eng::Dict Player::batch_synthesize_into_main(const std::string& main_uid) {
    eng::Dict summary{{"main_uid", main_uid}, {"main_name", ""}, {"count", 0}, {"failed", 0}, {"subs", eng::Array()}};
    const eng::Dict main = pet_entry_by_uid(main_uid);
    if (main.empty()) return summary;
    summary.set("main_name", eng::text(main, "name").empty() ? "主宠" : eng::text(main, "name"));
    int64_t count = 0, failed = 0;
    eng::Array subs;
    for (const eng::Var& uid : pet_synth_eligible_subs(main_uid)) {
        // Read before the synthesis, because the sub pet's entry is gone afterwards.
        const std::string sub_name = eng::text(pet_entry_by_uid(uid.as_text()), "name");
        // Silent, so a large batch does not show a toast for each pet.
        const eng::Dict result = pet_synthesize(main_uid, uid.as_text(), true);
        // A refused pet stays in the warehouse, and the batch goes on with the next one.
        if (!eng::flag(result, "ok")) {
            ++failed;
            continue;
        }
        ++count;
        subs.push_back(eng::Dict{{"name", sub_name}, {"attr_name", result.get("attr_name")}, {"rate", result.get("rate")}});
    }
    // Reported once per batch, however many pets were fed.
    if (count > 0) notify_quest_action("pet_synth");
    summary.set("count", count);
    summary.set("failed", failed);
    summary.set("subs", subs);
    return summary;
}

eng::Dict Player::batch_hatch_pet_eggs() {
    const int64_t usable = std::min<int64_t>(inventory.size(), inventory_capacity);
    int64_t total = 0;
    for (int64_t i = 0; i < usable; ++i)
        if (inventory[i].is_dict() && eng::text(inventory[i].as_dict(), "type") == RANDOM_EGG)
            total += eng::whole(inventory[i].as_dict(), "count", 1);
    eng::Dict result{{"total", total}, {"used", 0}, {"hatched", 0}, {"full", false}, {"low_hp", false},
                     {"names", eng::Array()}};
    // Without eggs the flags stay false, even when the warehouse is full or the hero is low on hit
    // points.
    if (total <= 0) return result;

    const double cost = eng::num(item_db::get_equip_base(RANDOM_EGG), "hp_cost", 10.0);
    int64_t used = 0;
    bool full = false, low_hp = false;
    eng::Array names;
    for (int64_t step = 0; step < HATCH_STEP_LIMIT; ++step) {
        // Checked before hit points, so when both limits are reached only `full` stops the loop
        // and `low_hp` stays false.
        if (_pet_warehouse.size() >= pet_capacity) {
            full = true;
            break;
        }
        if (_dead || _hp <= 1.0) {
            low_hp = true;
            break;
        }
        if (!_has_item_type(RANDOM_EGG)) break;
        // The cost never takes the last hit point. With 35 hit points and a cost of 10, the hero
        // goes to 25, 15, 5 and then 1, paying only 4 for the fourth egg; the next step stops with
        // `low_hp`.
        const double taken = std::max(0.0, std::min(cost, _hp - 1.0));
        _hp -= taken;
        const std::string type = pet_db::random_pet_id();
        // The egg goes only with the pet: a refusal gives the hit points back and keeps it.
        if (type.empty() || !add_pet_to_warehouse(type, 1)) {
            _hp += taken;
            break;
        }
        _consume_item_by_type(RANDOM_EGG, 1);
        ++used;
        const std::string name = eng::text(pet_db::get_pet_entry(type), "name");
        names.push_back(name.empty() ? type : name);
    }
    if (_pet_warehouse.size() >= pet_capacity) full = true;
    _update_hud();
    // Saved at once when something hatched, so the spent eggs, the lost hit points and the new
    // pets are written together.
    if (used > 0) {
        notify_quest_action("hatch_pet");
        transfer_steps::reached("used");
        save_now();
        transfer_steps::reached("saved");
    }
    result.set("used", used);
    // Equal to `used`, since an egg is consumed only after its pet was added.
    result.set("hatched", used);
    result.set("full", full);
    result.set("low_hp", low_hp);
    result.set("names", names);
    return result;
}

}  // namespace game
