// The backpack's entry point and the tail every backpack or equipment change ends with.

#include <algorithm>
#include <limits>

#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

/// A shield kept through a change of the set bonus is cut to this share of the new maximum.
constexpr double SHIELD_CAP_ON_SET_CHANGE = 0.3;

bool slot_locked(const eng::Dict& record) {
    return eng::flag_true_only(record, "locked") || item_db::is_stats_locked(record.get("stats"));
}

int64_t saturating_add(int64_t a, int64_t b) {
    return b > 0 && a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

}  // namespace

int64_t Player::_inventory_add(const std::string& type, const eng::Dict& stats, int64_t count, bool deferred) {
    int64_t used = -1;
    if (item_db::is_stackable(type)) {
        for (int64_t i = 0; i < inventory.size(); ++i) {
            if (!inventory[i].is_dict()) continue;
            eng::Dict record = inventory[i].as_dict();
            if (eng::text(record, "type") != type || slot_locked(record)) continue;
            record.set("count", saturating_add(eng::whole(record, "count", 1), count));
            used = i;
            break;
        }
    }
    if (used < 0) {
        for (int64_t i = 0; i < inventory.size(); ++i) {
            if (!inventory[i].is_null()) continue;
            inventory[i] = eng::Dict{{"type", type}, {"stats", stats}, {"count", count}, {"locked", false}};
            used = i;
            break;
        }
    }
    if (used >= 0 && !deferred) _on_inventory_changed();
    return used;
}

void Player::_on_inventory_changed() {
    const bool tiers_changed = _refresh_set_bonus();
    _refresh_skill_repo();
    if (tiers_changed && _shield > 0.0) _shield = std::min(_shield, SHIELD_CAP_ON_SET_CHANGE * _total_max_hp());
    _hp = std::min(_hp, _total_max_hp());
    _mana = std::min(_mana, _total_max_mana());
    inventory_changed.emit();
    _update_hud();
}

}  // namespace game
