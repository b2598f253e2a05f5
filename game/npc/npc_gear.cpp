// What a character wears and carries: its birth items and random birth skills, the six
// slots and their stacking rule, the inventory, the set tiers and bonuses, the skill list
// built from all of these, and the gifts the player hands to the apprentice knight.

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "game/base/game_state.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/npc/npc.h"
#include "game/quests/quest_system.h"

namespace game {

namespace {

// Two paths depend on this id: gifts store state and report a level only for a unique body of this
// type, and such a body drops nothing when it dies.
constexpr std::string_view APPRENTICE_KNIGHT = "apprentice_knight";
// The one consumable a gift can use; accept_gift_items discards the others.
constexpr std::string_view EXP_POTION = "potion_exp";

// Stats without a type count as free too, so whatever is put in a slot must carry its `type`, or
// the next item would overwrite it.
bool slot_free(const eng::Dict& stats) { return stats.empty() || eng::text(stats, "type").empty(); }

std::string type_of(const eng::Dict& stats) { return eng::text(stats, "type"); }

// Off-hand items and ammunition share one placement rule: the left hand first, the right only when
// the left cannot serve.
bool is_hand_slot_kind(std::string_view category) { return category == "sub" || category == "ammo"; }

// These category names are also slot names, so callers pass the category straight to _slot_stats
// and _slot_count without a null check.
bool is_body_slot_kind(std::string_view category) {
    return category == "hat" || category == "boots" || category == "armor" || category == "accessory";
}

// The first n of a shuffled copy of the pool, n drawn from the clamped bounds.
eng::Array draw_from_pool(const eng::Array& pool, int64_t min_count, int64_t max_count) {
    std::vector<eng::Var> shuffled(pool.begin(), pool.end());
    eng::random::shuffle(shuffled);
    const int64_t size = int64_t(shuffled.size());
    // The lower bound is settled first and wins over a smaller upper one. With a pool of 3, bounds
    // 2 and 5 become 2 and 3, while bounds 4 and 1 both become 3. An empty pool gives 0 and 0, so
    // nothing is drawn.
    const int64_t lo = std::clamp<int64_t>(min_count, 0, size);
    const int64_t hi = std::clamp<int64_t>(max_count, lo, size);
    const int64_t n = eng::random::randi_range(lo, hi);
    eng::Array out;
    for (int64_t i = 0; i < n; ++i) out.push_back(shuffled[size_t(i)]);
    return out;
}

// Keeps the first place of an id and ignores later repeats, so the order in which sources are
// added is the order of the list.
void add_unique(eng::Array& list, const eng::Var& id) {
    if (id.is_text() && !id.text_ref().empty() && !list.has(id)) list.push_back(id);
}

void bump(eng::Dict& result, const char* key, int64_t by = 1) { result.set(key, eng::whole(result, key, 0) + by); }

}  // namespace

// ---- slots --------------------------------------------------------------------------------------

eng::Dict* Npc::_slot_stats(std::string_view slot) {
    // Dropping const is legal here because the call starts from a non-const body; the slot names
    // stay listed in one place.
    return const_cast<eng::Dict*>(static_cast<const Npc*>(this)->_slot_stats(slot));
}

// An unknown name gives null. Most callers dereference the result at once, so they must pass a
// name from GIFT_SLOTS or a body category.
const eng::Dict* Npc::_slot_stats(std::string_view slot) const {
    if (slot == "right") return &_equip_right_stats;
    if (slot == "left") return &_equip_left_stats;
    if (slot == "hat") return &_equip_hat_stats;
    if (slot == "boots") return &_equip_boots_stats;
    if (slot == "armor") return &_equip_armor_stats;
    if (slot == "accessory") return &_equip_accessory_stats;
    return nullptr;
}

int64_t* Npc::_slot_count(std::string_view slot) {
    if (slot == "right") return &_equip_right_count;
    if (slot == "left") return &_equip_left_count;
    if (slot == "hat") return &_equip_hat_count;
    if (slot == "boots") return &_equip_boots_count;
    if (slot == "armor") return &_equip_armor_count;
    if (slot == "accessory") return &_equip_accessory_count;
    return nullptr;
}

// One entry for each filled slot, in GIFT_SLOTS order. A stack in the left hand counts as one
// piece however large it is.
std::vector<std::string> Npc::_equipped_types() const {
    std::vector<std::string> out;
    for (std::string_view slot : GIFT_SLOTS)
        if (const eng::Dict* stats = _slot_stats(slot); stats && !stats->empty()) out.push_back(type_of(*stats));
    return out;
}

// ---- birth --------------------------------------------------------------------------------------

void Npc::_setup_items() {
    // Without both hand attachments nothing is handed out, not even to the backpack.
    if (!_attach_right.get() || !_attach_left.get()) return;

    std::vector<std::string> items;
    const auto add_entry = [&items](const eng::Var& entry) {
        const eng::Dict item = entry.as_dict();
        const std::string type = eng::text(item, "type");
        // An id the catalogue does not know stands for nothing a body could carry.
        if (type.empty() || item_db::get_equip_entry(type).empty()) return;
        // A count is unrolled into single items, so each copy gets its own stats and its own try
        // at a slot; a count below 1 still gives one.
        for (int64_t i = 0, n = std::max<int64_t>(1, eng::whole(item, "count", 1)); i < n; ++i) items.push_back(type);
    };
    // Birth items come before the random ones, so they have first claim on the slots.
    for (const eng::Var& entry : birth_items) add_entry(entry);
    if (!random_items.empty())
        for (const eng::Var& entry : draw_from_pool(random_items, random_count_min, random_count_max)) add_entry(entry);

    // Counts filled slots, not items. With a limit of 3, a sword and three stackable arrows give a
    // sword in the right hand and a left stack of 3, and the count ends at 2. With a limit of 2
    // the first arrow reaches the limit, and the other two go to the backpack.
    int64_t worn = 0;
    for (const std::string& type : items) {
        const eng::Dict stats = item_db::gen_item_stats(type, level);
        if (item_db::is_consume(type) || worn >= equip_slot_count) {
            _add_to_inventory(type, stats, 1);
            continue;
        }
        // A result of 0 means the item joined a stack: it is already stored, so it neither uses up
        // a slot nor goes to the backpack.
        const int put = _try_equip_type(type, stats);
        if (put == 1) ++worn;
        else if (put < 0) _add_to_inventory(type, stats, 1);
    }
}

void Npc::_setup_random_skills() {
    if (random_skill_max <= 0 || random_skills.empty()) return;
    for (const eng::Var& id : draw_from_pool(random_skills, random_skill_min, random_skill_max)) {
        // A pool that repeats a birth skill gives fewer skills, not another one.
        if (birth_skills.has(id) || random_birth_skills.has(id)) continue;
        random_birth_skills.push_back(id);
    }
}

// Returns 1 when a free slot was filled, 0 when the item joined the left-hand stack, and -1 when
// it was not taken and the caller still has to store it. It never displaces a worn item; only
// gifts do that.
int Npc::_try_equip_type(const std::string& type, const eng::Dict& stats) {
    if (!item_db::can_equip_at_level(stats, level)) return -1;
    const std::string category = item_db::get_equip_slot(type);

    if (is_body_slot_kind(category)) {
        eng::Dict* slot = _slot_stats(category);
        if (!slot_free(*slot)) return -1;
        *slot = stats;
        *_slot_count(category) = 1;
        // The slot is filled before these calls because they are given no item. Boots have no
        // model step.
        if (category == "hat") _equip_hat_model();
        else if (category == "armor") _equip_armor_model();
        else if (category == "accessory") _equip_accessory_model();
        return 1;
    }

    const auto put_in_hand = [&](std::string_view hand) {
        *_slot_stats(hand) = stats;
        *_slot_count(hand) = 1;
        _equip_weapon(hand, type);
        return 1;
    };
    if (category == "main") {
        // Never two main weapons.
        if (item_db::is_main_weapon(_equip_right_stats) || item_db::is_main_weapon(_equip_left_stats)) return -1;
        if (slot_free(_equip_right_stats)) return put_in_hand("right");
        if (slot_free(_equip_left_stats)) return put_in_hand("left");
        return -1;
    }
    if (is_hand_slot_kind(category)) {
        if (slot_free(_equip_left_stats)) return put_in_hand("left");
        // A left hand full of off-hand items or ammunition takes only more of the same
        // stackable kind: a shield is never one more arrow, and goes to the backpack.
        if (is_hand_slot_kind(item_db::get_equip_slot(type_of(_equip_left_stats)))) {
            if (type_of(_equip_left_stats) != type || !item_db::is_stackable(type)) return -1;
            // Only the count grows; the stack keeps the stats of its first item, and those of the
            // new one are dropped.
            ++_equip_left_count;
            return 0;
        }
        // Reached when the left hand holds something other than an off-hand item or ammunition,
        // such as a main weapon.
        if (slot_free(_equip_right_stats)) return put_in_hand("right");
        return -1;
    }
    return -1;
}

void Npc::_add_to_inventory(const std::string& type, const eng::Dict& stats, int64_t count) {
    // A stackable item joins the first entry of its type, whose stats stand for the whole stack.
    // Other items get an entry of their own each time.
    if (item_db::is_stackable(type)) {
        for (eng::Var& entry : _inventory) {
            eng::Dict e = entry.as_dict();
            if (eng::text(e, "type") != type) continue;
            e.set("count", eng::whole(e, "count", 1) + count);
            return;
        }
    }
    _inventory.push_back(eng::Dict{{"type", type}, {"stats", stats}, {"count", count}});
}

// Takes off the gear and its bonus stats but leaves the backpack alone. The recorded set tiers and
// the skill list follow at the next _refresh_skill_repo.
void Npc::clear_all_equipment() {
    for (std::string_view slot : GIFT_SLOTS) {
        *_slot_stats(slot) = eng::Dict();
        *_slot_count(slot) = 0;
    }
    _unequip_weapon("right");
    _unequip_weapon("left");
    _unequip_hat_model();
    _unequip_armor_model();
    _unequip_accessory_model();
    _set_bonus_stats_cache = eng::Dict();
}

// ---- sets and skills ------------------------------------------------------------------------------

int64_t Npc::get_set_count(std::string_view set_id) const {
    if (set_id.empty()) return 0;
    return set_db::count_worn_pieces(set_id, _equipped_types());
}

int64_t Npc::get_set_active(std::string_view set_id) const {
    // After a refresh each configured set has a recorded tier, 0 included, so the pieces are
    // counted here only for a set with no record yet.
    const eng::Var recorded = _set_active.get(eng::Var(set_id));
    if (recorded.is_num()) return recorded.as_int();
    return set_db::get_set_active_bonus(set_id, get_set_count(set_id));
}

// Rebuilds both tables from nothing, so bonuses of removed pieces vanish without being subtracted.
// Bonuses with the same key add up: 5 from one set and 3 from another are cached as 8.
void Npc::_refresh_set_bonus() {
    const std::vector<std::string> worn = _equipped_types();
    eng::Dict active;
    eng::Dict cache;
    for (const auto& [set_id, entry] : set_db::load_set_config()) {
        const std::string id = set_id.as_text();
        const int64_t count = set_db::count_worn_pieces(id, worn);
        const int64_t tier = count > 0 ? set_db::get_set_active_bonus(id, count) : 0;
        active.set(id, tier);
        if (tier <= 0) continue;
        // The lower tiers stay when a higher one is reached.
        for (const auto& [key, value] : set_db::get_set_bonus_stats_upto(id, tier))
            if (value.is_num()) cache.set(key, eng::num(cache, key, 0.0) + value.as_real());
    }
    _set_active = active;
    _set_bonus_stats_cache = cache;
}

void Npc::_refresh_skill_repo() {
    // Must run first: the set skills further down are read from the tiers it records.
    _refresh_set_bonus();
    eng::Array repo;
    for (const eng::Var& id : birth_skills) add_unique(repo, id);
    for (const eng::Var& id : random_birth_skills) add_unique(repo, id);
    for (std::string_view slot : GIFT_SLOTS)
        for (const eng::Var& id : item_db::get_equip_skills(type_of(*_slot_stats(slot)))) add_unique(repo, id);
    for (std::string_view slot : GIFT_SLOTS)
        for (const eng::Var& id : forge_system::get_forge_skills(*_slot_stats(slot))) add_unique(repo, id);
    for (const auto& [set_id, tier] : _set_active)
        for (const eng::Var& id : set_db::get_set_bonus_skills_upto(set_id.as_text(), tier.as_int())) add_unique(repo, id);

    // Skills that are gone lose their cooldown, while those still listed keep their remaining
    // time. A skill that leaves and returns in a later refresh therefore starts ready.
    for (const eng::Var& id : _skill_cooldowns.keys())
        if (!repo.has(id)) _skill_cooldowns.erase(id);
    _skill_repo = repo;
    // Every skill keeps an entry, 0 while ready, so a cast sets its number in place and
    // copies no id into the table.
    _skill_cooldowns.reserve(size_t(_skill_repo.size()));
    for (const eng::Var& id : _skill_repo)
        if (id.is_text() && !_skill_cooldowns.find_text(id.text_ref())) _skill_cooldowns.set(id, 0.0);
}

// ---- gifts ----------------------------------------------------------------------------------------

double Npc::_gift_stats_score(const eng::Dict& stats) {
    double score = 0.0;
    for (const auto& [key, value] : stats) {
        // Text values such as `type` carry no score, and a numeric stat missing from the weight
        // table counts as 0.
        if (!value.is_num() || !key.is_text()) continue;
        const std::string& k = key.text_ref();
        double weight = 0.0;
        if (k.starts_with("elem_amp_") || k.starts_with("elem_res_")) {
            weight = GIFT_ELEM_WEIGHT;
        } else {
            for (const StatWeight& w : GIFT_STAT_WEIGHTS)
                if (w.key == k) weight = w.weight;
        }
        const double v = value.as_real();
        // One infinite or undefined value would spoil the whole sum and every comparison made with
        // it, so it is left out.
        if (std::isfinite(v)) score += v * weight;
    }
    return score;
}

// Scores a whole outfit, so a swap is judged with the set bonuses it gains or breaks. If a new
// piece scores 14 against 10 but breaks a bonus worth 6, the total falls by 2 and the gift is
// refused.
double Npc::_gift_total_score(const std::array<eng::Dict, 6>& slots) {
    double score = 0.0;
    std::vector<std::string> worn;
    for (const eng::Dict& stats : slots) {
        if (stats.empty()) continue;
        score += _gift_stats_score(stats);
        worn.push_back(type_of(stats));
    }
    // A set's bonus belongs to the pieces worn together.
    for (const auto& [set_id, entry] : set_db::load_set_config()) {
        const std::string id = set_id.as_text();
        if (set_db::get_set_pieces(id).empty()) continue;
        const int64_t tier = set_db::get_set_active_bonus(id, set_db::count_worn_pieces(id, worn));
        // Bonuses are summed from tier 2 up to the active one: tier 4 adds those of 2, 3 and 4,
        // and a tier below 2 adds nothing.
        for (int64_t t = 2; t <= tier; ++t) score += _gift_stats_score(set_db::get_set_bonus_stats(id, t));
    }
    return score;
}

// Names the slot a gift would compete for, whether or not it is free; an empty name means the item
// fits nowhere.
std::string Npc::_gift_target_slot(const std::string& type) const {
    const std::string category = item_db::get_equip_slot(type);
    if (is_body_slot_kind(category)) return category;
    const bool right_main = item_db::is_main_weapon(_equip_right_stats);
    const bool left_main = item_db::is_main_weapon(_equip_left_stats);
    const bool right_free = slot_free(_equip_right_stats);
    const bool left_free = slot_free(_equip_left_stats);
    const auto weaker_hand = [&] {
        return _gift_stats_score(_equip_right_stats) < _gift_stats_score(_equip_left_stats) ? "right" : "left";
    };
    if (category == "main") {
        // A new main weapon competes with the one already held even when the other hand is free,
        // which keeps the rule of one main weapon.
        if (right_main) return "right";
        if (left_main) return "left";
        if (right_free) return "right";
        if (left_free) return "left";
        return weaker_hand();
    }
    if (is_hand_slot_kind(category)) {
        if (left_free) return "left";
        if (right_free) return "right";
        // With both hands full, the off-hand gift competes with the hand that has no main weapon.
        // The scores decide only when both or neither hold one, and a tie picks the left.
        if (right_main != left_main) return right_main ? "left" : "right";
        return weaker_hand();
    }
    return {};
}

void Npc::_gift_try_equip(const eng::Dict& stats, eng::Dict& result) {
    if (!item_db::can_equip_at_level(stats, level)) {
        bump(result, "discarded");
        return;
    }
    const std::string type = type_of(stats);
    const std::string slot = _gift_target_slot(type);
    if (slot.empty()) {
        bump(result, "discarded");
        return;
    }
    eng::Dict& held = *_slot_stats(slot);
    // Read before the slot is overwritten: `held` refers to the slot itself, and the count of
    // replacements below still needs the old answer.
    const bool was_free = slot_free(held);
    // A free slot takes the gift without any scoring.
    if (!was_free) {
        std::array<eng::Dict, 6> now, then;
        for (size_t i = 0; i < GIFT_SLOTS.size(); ++i) now[i] = then[i] = *_slot_stats(GIFT_SLOTS[i]);
        then[size_t(std::find(GIFT_SLOTS.begin(), GIFT_SLOTS.end(), slot) - GIFT_SLOTS.begin())] = stats;
        // The gain must exceed the epsilon, so an equal item is discarded and the worn one stays.
        if (!(_gift_total_score(then) > _gift_total_score(now) + GIFT_SCORE_EPSILON)) {
            bump(result, "discarded");
            return;
        }
    }
    // The displaced item is gone: the knight has no use for it.
    held = stats.duplicate(true);
    *_slot_count(slot) = 1;
    if (slot == "right" || slot == "left") _equip_weapon(slot, type);
    else if (slot == "hat") _equip_hat_model();
    else if (slot == "armor") _equip_armor_model();
    else if (slot == "accessory") _equip_accessory_model();
    bump(result, "equipped");
    // A swap counts under both keys, so `replaced` is a part of `equipped`, not an addition to it.
    if (!was_free) bump(result, "replaced");
}

eng::Dict Npc::accept_gift_items(const eng::Array& records) {
    eng::Dict result{{"equipped", 0}, {"replaced", 0}, {"discarded", 0}, {"exp", 0}, {"other", 0}};
    for (const eng::Var& record : records) {
        if (!record.is_dict()) continue;
        const eng::Dict r = record.as_dict();
        const std::string type = eng::text(r, "type");
        if (type.empty()) continue;
        const eng::Var given = r.get("stats");
        // Stats that came with the gift are kept; otherwise they are made for the knight's level
        // at this moment, after any potions earlier in the list.
        eng::Dict stats = given.is_dict() ? given.as_dict() : item_db::gen_item_stats(type, level);
        const int64_t count = std::max<int64_t>(1, eng::whole(r, "count", 1));
        const bool consumable = item_db::is_consume(type);
        // The type is added to a copy, so the giver's record stays unchanged.
        if (!consumable && !stats.has("type")) {
            stats = stats.duplicate(true);
            stats.set("type", type);
        }

        if (type == EXP_POTION) {
            const eng::Var own = stats.get("exp");
            // The potion's own number comes before the catalogue's. Three potions of 50 call
            // gain_exp three times and add 150 to `exp`, which counts points, not potions.
            const int64_t amount = own.is_num() ? own.as_int() : eng::whole(item_db::get_equip_base(type), "exp", 0);
            if (amount <= 0) {
                bump(result, "discarded", count);
                continue;
            }
            for (int64_t i = 0; i < count; ++i) {
                gain_exp(amount);
                bump(result, "exp", amount);
            }
        } else if (!consumable) {
            // Each copy is offered separately. Five equal arrows, with a main weapon in the right
            // hand and the left free, give one equipped and four discarded, since the later ones
            // score no better.
            for (int64_t i = 0; i < count; ++i) _gift_try_equip(stats, result);
        } else {
            bump(result, "discarded", count);
        }
    }

    // Done once after all records and before the maximums are read, so the limits below are taken
    // with the new gear and set bonuses in place.
    _refresh_skill_repo();
    _rebuild_equip_visual();
    // Only trims: a lower maximum cuts the current value, and a higher one does not heal.
    _hp = std::min(_hp, _total_max_hp());
    _mana = std::min(_mana, _total_max_mana());
    _update_hp_label();

    if (_is_unique && _self_type_id == APPRENTICE_KNIGHT) {
        // Saved last, so the stored state holds the new gear, the level reached and the trimmed
        // health and mana.
        game_state::set_unique_state(_self_type_id, save_unit_state());
        quest_system::notify_npc_reach_level(_self_type_id, level);
    }
    return result;
}

}  // namespace game
