// The backpack: the player's row of slots, each empty or holding one item record
// {type, stats, count, locked}. Adding with stacking, the slot queries, locks, dropping an
// item into the world, swapping and tidying, the capacity rules, and the change notice
// every backpack or equipment change ends with.

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/format.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/scene_files.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/items/pickup.h"
#include "game/base/transfer_steps.h"
#include "game/player/player.h"
#include "game/settings/settings.h"

namespace game {

namespace {

/// A shield kept through a change of the set bonus is cut to this share of the new maximum.
constexpr double SHIELD_CAP_ON_SET_CHANGE = 0.3;
/// Where a dropped item appears: in front of the player and a little up.
constexpr float DROP_DISTANCE = 1.5f;
constexpr float DROP_LIFT = 0.5f;

// The room left is tested before adding, because overflow of a signed integer is undefined. One
// below the maximum plus 5 gives the maximum.
int64_t saturating_add(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

// Both limits count, since the array and the capacity are separate values and a slot past either
// one is not usable.
bool in_range(const Player& p, int64_t slot) { return slot >= 0 && slot < p.inventory_capacity && slot < p.inventory.size(); }

}  // namespace

// ---- adding ---------------------------------------------------------------------------------------

int64_t Player::_inventory_add(const std::string& type, const eng::Dict& stats, int64_t count, bool defer_changed) {
    // Returns the slot that took the items, or -1 when nothing was added. With defer_changed the
    // caller must send the change notice itself, which allows several changes under one notice.
    if (count < 1) return -1;
    const bool stackable = item_db::is_stackable(type);
    int64_t used = -1;

    if (stackable) {
        for (int64_t i = 0; i < inventory.size(); ++i) {
            // A locked stack never grows; the new items go to an open stack of the type or start
            // one.
            if (!inventory[i].is_dict() || _item_locked(inventory[i])) continue;
            eng::Dict record = inventory[i].as_dict();
            if (eng::text(record, "type") != type) continue;
            // Dict copies share their contents, so this changes the record in the slot without
            // writing it back. The stack keeps its own stats; the ones passed in serve only a new
            // stack.
            record.set("count", saturating_add(eng::whole(record, "count", 0), count));
            used = i;
            break;
        }
        if (used < 0) {
            used = _find_empty_slot();
            if (used >= 0) inventory[used] = eng::Dict{{"type", type}, {"stats", stats}, {"count", count}};
        }
    } else {
        // One record per copy: a stack of a single-item type would lose copies wherever
        // only one is taken (a worn hat, a drop, a deposit).
        std::vector<int64_t> empty;
        // Places are gathered before anything is written, which makes the add all or nothing:
        // three hats with two empty slots return -1 and leave the backpack as it was.
        for (int64_t i = 0; i < inventory.size() && int64_t(empty.size()) < count; ++i)
            if (inventory[i].is_null()) empty.push_back(i);
        if (int64_t(empty.size()) < count) return -1;
        // The first copy takes the caller's stats and the others get deep copies. With shared
        // stats, locking one copy would lock them all.
        for (size_t k = 0; k < empty.size(); ++k)
            inventory[empty[k]] =
                eng::Dict{{"type", type}, {"stats", k == 0 ? stats : stats.duplicate(true)}, {"count", 1}};
        used = empty.front();
    }

    if (used >= 0 && !defer_changed) _on_inventory_changed();
    return used;
}

// Spreads a stack of a single-item type over empty slots and returns how many copies found no
// room. A count of 4 with two empty slots makes two single records, leaves 2 on the original and
// returns 1, so no copy is lost. The change notice is left to the caller.
int64_t Player::_split_single_copies(int64_t slot) {
    if (slot < 0 || slot >= inventory.size() || !inventory[slot].is_dict()) return 0;
    eng::Dict record = inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    // A type this build does not know stays as saved, for a build that knows whether it stacks.
    if (item_db::get_equip_entry(type).empty() || item_db::is_stackable(type)) return 0;
    int64_t count = eng::whole(record, "count", 1);
    for (int64_t i = 0; i < inventory.size() && count > 1; ++i) {
        if (!inventory[i].is_null() || i >= inventory_capacity) continue;
        eng::Dict copy = record.duplicate(true);
        copy.set("count", 1);
        inventory[i] = copy;
        --count;
    }
    record.set("count", count);
    return count > 1 ? count - 1 : 0;
}

// ---- queries --------------------------------------------------------------------------------------

int64_t Player::_find_empty_slot() const {
    // Empty places past the capacity are not offered, even if the array is longer.
    for (int64_t i = 0; i < std::min(inventory_capacity, inventory.size()); ++i)
        if (inventory[i].is_null()) return i;
    return -1;
}

int64_t Player::_inventory_used_count() const {
    int64_t used = 0;
    for (const eng::Var& slot : inventory)
        if (!slot.is_null()) ++used;
    return used;
}

int64_t Player::_find_first_arrows_slot() const {
    for (int64_t i = 0; i < inventory.size(); ++i)
        if (inventory[i].is_dict() && eng::text(inventory[i].as_dict(), "type") == "arrows") return i;
    return -1;
}

// Counts the backpack alone, over all stacks, locked ones included; arrows in the hands are
// counted by _held_arrows.
int64_t Player::_count_arrows() const {
    int64_t total = 0;
    for (const eng::Var& slot : inventory)
        if (slot.is_dict() && eng::text(slot.as_dict(), "type") == "arrows")
            total = saturating_add(total, eng::whole(slot.as_dict(), "count", 0));
    return total;
}

int64_t Player::_held_arrows() const {
    int64_t total = 0;
    if (equip_right == W::ARROWS) total = saturating_add(total, equip_right_count);
    if (equip_left == W::ARROWS) total = saturating_add(total, equip_left_count);
    return total;
}

// ---- locks ----------------------------------------------------------------------------------------

bool Player::_item_locked(const eng::Var& record) {
    if (!record.is_dict()) return false;
    const eng::Dict r = record.as_dict();
    // The lock is kept in two places, in the stats and as a flag on the record, and either one is
    // enough to lock the item.
    return item_db::is_stats_locked(r.get("stats")) || eng::flag_true_only(r, "locked");
}

bool Player::is_item_locked(int64_t slot) const { return in_range(*this, slot) && _item_locked(inventory[slot]); }

// Brings both places of the lock into line, locked if either says so, and fills in a missing type
// in the stats. The returned stats are the record's own, not a copy, so later edits to them reach
// the record.
eng::Dict Player::_sync_lock_to_stats(const eng::Var& record) {
    if (!record.is_dict()) return eng::Dict();
    eng::Dict r = record.as_dict();
    eng::Var stats_var = r.get("stats");
    if (!stats_var.is_dict()) {
        stats_var = eng::Dict();
        r.set("stats", stats_var);
    }
    eng::Dict stats = stats_var.as_dict();
    const std::string type = eng::text(r, "type");
    if (!type.empty() && eng::text(stats, "type").empty()) stats.set("type", type);
    const bool locked = item_db::is_stats_locked(stats) || eng::flag_true_only(r, "locked");
    item_db::set_stats_locked(stats, locked);
    r.set("locked", locked);
    return stats;
}

// Both places are written, because an unlock that cleared only one would still read as locked.
// Stats that are no dictionary are replaced by a new one.
bool Player::set_item_locked(int64_t slot, bool locked) {
    if (!in_range(*this, slot) || !inventory[slot].is_dict()) return false;
    eng::Dict record = inventory[slot].as_dict();
    eng::Var stats_var = record.get("stats");
    eng::Dict stats = stats_var.is_dict() ? stats_var.as_dict() : eng::Dict();
    item_db::set_stats_locked(stats, locked);
    record.set("stats", stats);
    record.set("locked", locked);
    _show_toast(eng::format("%s 已%s", item_db::get_equip_name(eng::text(record, "type")),
                            locked ? "加锁（不会被商店回收）" : "解锁"));
    _on_inventory_changed();
    return true;
}

// The parameter is by value but shares its contents with the caller's stats, so the erased key is
// gone there too; drop_item relies on this. Returns whether the item was locked.
bool Player::_unlock_before_drop(eng::Dict stats) {
    if (!item_db::is_stats_locked(stats)) return false;
    stats.erase(std::string(item_db::STAT_LOCKED_KEY));
    return true;
}

// ---- dropping, swapping, tidying ------------------------------------------------------------------

std::unique_ptr<eng::Node> Player::_make_ground_pickup() const {
    // Rules out beforehand the cases in which _place_ground_pickup would quietly do nothing: no
    // parent, or a scene whose root is no Pickup.
    if (!parent()) return nullptr;
    std::unique_ptr<eng::Node> made = eng::scene_files::load(PICKUP_SCENE_PATH);
    if (!dynamic_cast<Pickup*>(made.get())) return nullptr;
    return made;
}

void Player::_place_ground_pickup(std::unique_ptr<eng::Node> made, const std::string& type, const eng::Dict& stats,
                                  int64_t amount) {
    // This pointer is taken before the move below and stays usable after it, as the holder then
    // owns the node.
    auto* pickup = dynamic_cast<Pickup*>(made.get());
    eng::Node* holder = parent();
    if (!pickup || !holder) return;
    // Set before it enters the world: the pickup builds its model and label from them.
    pickup->pickup_type = type;
    pickup->equip_stats = stats;
    // An amount of 0 leaves the pickup's own value in place.
    if (amount > 0) pickup->amount = amount;
    holder->add_child(std::move(made));

    glm::vec3 forward(0.0f, 0.0f, -1.0f);
    if (eng::Node3D* model = _model.get()) {
        // The model's third basis column is taken as its front and flattened, so a tilt does not
        // change the distance. A vector with almost no length cannot be normalised, so -Z stands
        // in: from (10, 0, 4) the item then lands at (10, 0.5, 2.5).
        glm::vec3 f = model->global_basis()[2];
        f.y = 0.0f;
        if (glm::length(f) > 1e-6f) forward = glm::normalize(f);
    }
    // A global position depends on the parent's transform, so it is set once the pickup has joined
    // the holder.
    pickup->set_global_position(global_position() + DROP_DISTANCE * forward + glm::vec3(0.0f, DROP_LIFT, 0.0f));
}

bool Player::drop_item(int64_t slot) {
    if (!in_range(*this, slot) || !inventory[slot].is_dict()) return false;
    // The pickup is made before the slot is touched, so a failed load costs the player nothing.
    std::unique_ptr<eng::Node> pickup = _make_ground_pickup();
    if (!pickup) return false;

    const eng::Dict record = inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    // The sync must come before the unlock: it carries a lock held only by the record's flag into
    // the stats, where the unlock looks for it.
    eng::Dict stats = _sync_lock_to_stats(record);
    if (_unlock_before_drop(stats)) _show_toast(eng::format("%s 已解锁并丢弃", item_db::get_equip_name(type)));
    // A stack drops whole, with at least 1; for a single item 0 tells the placing step to leave
    // the pickup's amount alone.
    const int64_t amount = item_db::is_stackable(type) ? std::max<int64_t>(1, eng::whole(record, "count", 1)) : 0;
    _place_ground_pickup(std::move(pickup), type, stats, amount);

    inventory[slot] = eng::Var();
    _on_inventory_changed();
    return true;
}

// Either slot may be empty, so this also serves to move an item to a free place.
void Player::inventory_swap(int64_t slot_a, int64_t slot_b) {
    if (!in_range(*this, slot_a) || !in_range(*this, slot_b)) return;
    std::swap(inventory[slot_a], inventory[slot_b]);
    _on_inventory_changed();
}

int64_t Player::inventory_tidy() {
    const int64_t before = _inventory_used_count();

    // The first stack of a type and lock state stays where it is; later ones join it.
    std::unordered_map<std::string, int64_t> first_of;
    for (int64_t i = 0; i < inventory.size(); ++i) {
        if (!inventory[i].is_dict()) continue;
        const eng::Dict record = inventory[i].as_dict();
        const std::string type = eng::text(record, "type");
        if (type.empty() || !item_db::is_stackable(type)) continue;
        // Open and locked stacks of one type stay apart, or merging would change the lock of some
        // items. Arrows of 30 open, 10 locked and 5 open become 35 open and 10 locked.
        const std::string key = type + (_item_locked(record) ? "#locked" : "#open");
        // emplace does not overwrite an existing key, so the iterator leads to the first stack
        // when this one is a later match.
        const auto [it, first] = first_of.emplace(key, i);
        if (first) continue;
        eng::Dict keeper = inventory[it->second].as_dict();
        // Only the count moves over; the stats of the joined stack are dropped with its record.
        keeper.set("count", saturating_add(eng::whole(keeper, "count", 1), eng::whole(record, "count", 1)));
        inventory[i] = eng::Var();
    }

    // Records move toward slot 0 in their order; nothing is sorted.
    int64_t next = 0;
    for (int64_t i = 0; i < inventory.size(); ++i) {
        if (inventory[i].is_null()) continue;
        // The target index never runs ahead of the read index, so no unread record is overwritten.
        // A record already in place must be skipped, or the next lines would clear it.
        if (i != next) {
            inventory[next] = inventory[i];
            inventory[i] = eng::Var();
        }
        ++next;
    }

    const int64_t freed = before - _inventory_used_count();
    if (freed > 0) {
        _on_inventory_changed();
        _show_toast(eng::format("整理完成，腾出 %d 格", freed));
    }
    return freed;
}

// ---- capacity -------------------------------------------------------------------------------------

int64_t Player::locked_ad_slot_count() const {
    // The clamp keeps the result in range even when the unlocked count is negative or above the
    // limit.
    return std::clamp<int64_t>(AD_LOCKED_SLOTS - ad_slots_unlocked, 0, AD_LOCKED_SLOTS);
}

// Ad slots still locked are included, so opening one leaves the total unchanged: 40 open and 5
// locked make 45, and so do 41 and 4.
int64_t Player::backpack_total_slots() const { return inventory_capacity + locked_ad_slot_count(); }

// Grows by all of n or not at all. The limit is held against the total, which keeps room for the
// ad slots not yet opened. No change notice is sent from here.
bool Player::_grow_backpack(int64_t n) {
    if (n < 0 || backpack_total_slots() + n > MAX_INVENTORY_CAPACITY) return false;
    inventory_capacity += n;
    inventory.resize(inventory_capacity);
    return true;
}

bool Player::unlock_ad_slot() {
    if (ad_slots_unlocked >= AD_LOCKED_SLOTS) return false;
    if (inventory_capacity >= MAX_INVENTORY_CAPACITY) {
        _show_toast(eng::format("背包容量已满（上限 %d 格），无法继续解锁", MAX_INVENTORY_CAPACITY));
        return false;
    }
    // Both counters rise together, and the array is resized to match before listeners hear of it.
    // A new empty slot alters no bonus or maximum, so the signal is enough without the full change
    // notice.
    ++ad_slots_unlocked;
    ++inventory_capacity;
    inventory.resize(inventory_capacity);
    inventory_changed.emit();
    transfer_steps::reached("unlocked");
    save_now();
    transfer_steps::reached("saved");
    return true;
}

// ---- the change notice and small services ---------------------------------------------------------

void Player::_on_inventory_changed() {
    // Comes first so that the limits below are taken from the maximums after the change.
    const bool tiers_changed = _refresh_set_bonus();
    _refresh_skill_repo();
    // The shield is cut only when the set tiers changed: with a new maximum of 200 a shield of 90
    // drops to 60, and one of 50 stays.
    if (tiers_changed && _shield > 0.0) _shield = std::min(_shield, SHIELD_CAP_ON_SET_CHANGE * _total_max_hp());
    // Health and mana are only ever lowered here; a higher maximum does not heal.
    _hp = std::min(_hp, _total_max_hp());
    _mana = std::min(_mana, _total_max_mana());
    // Listeners are told after the clamping, so they do not see health above its maximum.
    inventory_changed.emit();
    _update_hud();
}

bool Player::_skill_exists(std::string_view skill_id) { return !skill_db::get_skill_entry(skill_id).empty(); }

// One audio player is made on first use and kept for later calls, so a new sound cuts off the one
// still playing. An empty path, a missing file or a failed load passes in silence.
void Player::_play_sfx(const std::string& path) {
    eng::ResourceLoader& loader = eng::resources();
    if (path.empty() || !loader.exists(path)) return;
    std::shared_ptr<eng::AudioClip> clip = loader.load_as<eng::AudioClip>(path);
    if (!clip) return;
    auto* player = dynamic_cast<eng::AudioStreamPlayer*>(_sfx_player.get());
    if (!player) {
        auto made = std::make_unique<eng::AudioStreamPlayer>("ItemSfx");
        made->set_bus(std::string(settings::BUS_SFX));
        player = add_child(std::move(made));
        _sfx_player = player;
    }
    player->stop();
    player->set_stream(clip);
    player->play();
}

}  // namespace game
