/*
 * Serves the item catalogue and what is computed from it: lookups by type id, prices and scores,
 * and the random stats of a new item. Lookups go through get_equip_entry, whose empty dictionary
 * for an unknown id lets each accessor fall back to its default. A roll picks a level, carries the
 * base stats along their growth curve, jitters them, folds in affixes, adds sockets and rounds the
 * integer stats last. Above COMPRESS_AFTER_LEVEL the curve reads ranking tables shared by the
 * namespace, built on first need from the catalogue and the set table. reset drops those tables
 * together with the catalogue they were derived from.
 */
#include "game/items/item_db.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>

#include "engine/core/random.h"
#include "game/base/data_loader.h"
#include "game/combat/element_system.h"
#include "game/items/set_db.h"

namespace game::item_db {

namespace {

/// An item the game can use: an object whose drop chance is a number of at least 0 and
/// whose base and growth stats are objects (their values are read leniently where used).
std::string item_row(std::string_view, std::string_view, eng::Var& row) {
    // An empty text means the row passes. This check comes first because the next step already
    // takes the row as a dictionary.
    if (std::string why = row_is_object(row); !why.empty()) return why;
    const eng::Dict r = row.as_dict();
    if (std::string why = number_at_least(r, "drop_chance", 0.0); !why.empty()) return why;
    // Either table may be absent: find then gives null and the row still passes, and the accessors
    // read the missing table as empty.
    for (const char* key : {"base", "growth"})
        if (const eng::Var* stats = r.find(eng::Var(key)); stats && !stats->is_dict()) return std::string(key) + " 应为对象";
    return {};
}

KeptTable g_table(EQUIPMENT_PATH, {}, item_row);

// The level ladder, built on the first stat asked for above COMPRESS_AFTER_LEVEL and kept
// for the run: where each ranked item stands, each family's anchor item per slot, and the
// smallest positive growth of every stat key per slot.
struct LadderPlace {
    // "warrior", "mage" or "bow" for set pieces, "color_" plus the prefix for a colour series; the
    // key into g_family_slot_anchor.
    std::string family;
    // 0 is the bottom step, which keeps its own growth at every level; each step up multiplies the
    // anchor's growth by 1 + TIER_GAP once more.
    int64_t rank = 0;
};
// Keyed by type id. An item not in here is unranked and uses the slot minima instead.
std::unordered_map<std::string, LadderPlace> g_item_ladder;
// Family, then slot, to the type id of the anchor item.
std::unordered_map<std::string, std::unordered_map<std::string, std::string>> g_family_slot_anchor;
// Slot, then stat key, to the smallest growth found.
std::unordered_map<std::string, std::unordered_map<std::string, double>> g_global_slot_anchor;
bool g_ladder_built = false;

// A key missing from the table weighs 0, so unlisted stats add nothing to a price or score.
// base_price also reads that 0 as "no scale given".
double weight_in(std::span<const StatWeight> table, std::string_view key) {
    for (const StatWeight& w : table)
        if (w.key == key) return w.weight;
    return 0.0;
}

/// The nearest whole number (halves away from zero), saturating at the 64-bit limits; NaN gives 0.
int64_t round_whole(double v) { return eng::Var(std::round(v)).as_int(); }

}  // namespace

// ---- the catalogue ----------------------------------------------------------

eng::Dict load_equip_config() { return g_table.get(LOAD_ERROR); }

// An unknown id and an entry that is not a dictionary both end as an empty dictionary, so callers
// need no check of their own before reading fields.
eng::Dict get_equip_entry(std::string_view type_id) {
    const eng::Var entry = load_equip_config().get(eng::Var(type_id));
    return entry.is_dict() ? entry.as_dict() : eng::Dict();
}

// An item without a name shows its type id.
std::string get_equip_name(std::string_view type_id) { return eng::text(get_equip_entry(type_id), "name", type_id); }
std::string get_equip_desc(std::string_view type_id) { return eng::text(get_equip_entry(type_id), "desc"); }
std::string get_equip_slot(std::string_view type_id) { return eng::text(get_equip_entry(type_id), "slot"); }
std::string get_equip_anim(std::string_view type_id) { return eng::text(get_equip_entry(type_id), "anim"); }
bool is_stackable(std::string_view type_id) { return eng::flag(get_equip_entry(type_id), "stackable"); }

// Only consumables have a cooldown. One that names none gets DEFAULT_USE_COOLDOWN, and a negative
// or NaN value fails the comparison at the end and becomes 0.
double get_use_cooldown(std::string_view type_id) {
    const eng::Dict entry = get_equip_entry(type_id);
    if (eng::text(entry, "slot") != SLOT_CONSUME) return 0.0;
    const double seconds = eng::num(entry, "cooldown", DEFAULT_USE_COOLDOWN);
    return seconds > 0.0 ? seconds : 0.0;
}

double get_equip_pickup_scale(std::string_view type_id) {
    return eng::num(get_equip_entry(type_id), "pickup_scale", DEFAULT_PICKUP_SCALE);
}
eng::Array get_equip_skills(std::string_view type_id) { return eng::array_of(get_equip_entry(type_id), "skills"); }
bool equip_has_skill(std::string_view type_id, std::string_view skill_id) {
    // Read in place: an item without skills makes no empty list, nor a copy of the id, on every cast.
    const eng::Dict entry = get_equip_entry(type_id);
    const eng::Var* skills = entry.find_text("skills");
    if (!skills || !skills->is_array()) return false;
    for (const eng::Var& id : skills->as_array())
        if (id.is_text() && id.text_ref() == skill_id) return true;
    return false;
}
double get_drop_chance(std::string_view type_id) {
    return eng::num(get_equip_entry(type_id), "drop_chance", DEFAULT_DROP_CHANCE);
}
std::string get_equip_model(std::string_view type_id) { return eng::text(get_equip_entry(type_id), "model"); }
eng::Dict get_material(std::string_view type_id) { return eng::dict_of(get_equip_entry(type_id), "material"); }
std::string get_equip_icon(std::string_view type_id) { return eng::text(get_equip_entry(type_id), "icon"); }
std::string get_equip_set_id(std::string_view type_id) { return eng::text(get_equip_entry(type_id), "set"); }
eng::Dict get_equip_base(std::string_view type_id) { return eng::dict_of(get_equip_entry(type_id), "base"); }
eng::Dict get_equip_growth(std::string_view type_id) { return eng::dict_of(get_equip_entry(type_id), "growth"); }

bool is_consume(std::string_view type_id) { return get_equip_slot(type_id) == SLOT_CONSUME; }
bool is_ammo(std::string_view type_id) { return get_equip_slot(type_id) == SLOT_AMMO; }
bool is_build(std::string_view type_id) { return get_equip_slot(type_id) == SLOT_BUILD; }

bool is_gear_slot(std::string_view slot) {
    return std::find(GEAR_SLOTS.begin(), GEAR_SLOTS.end(), slot) != GEAR_SLOTS.end();
}

// Stats without a type are no weapon; the slot comes from the catalogue, not from the stats
// themselves.
bool is_main_weapon(const eng::Dict& stats) {
    const eng::Var* type = stats.find("type");
    return type && get_equip_slot(type->as_text()) == "main";
}

// ---- level and lock flag ----------------------------------------------------

int64_t get_stats_level(const eng::Dict& stats) {
    // A missing level counts as 1 and a stored 0 or negative one is raised to 1, so prices and
    // level checks can rely on at least 1.
    const eng::Var* level = stats.find(STAT_LEVEL_KEY);
    if (!level) return 1;
    return std::max<int64_t>(1, level->as_int());
}

bool can_equip_at_level(const eng::Dict& stats, int64_t owner_level) { return owner_level >= get_stats_level(stats); }

bool is_stats_locked(const eng::Var& stats) {
    return stats.is_dict() && eng::flag(stats.as_dict(), STAT_LOCKED_KEY);
}

// Unlocking erases the key instead of storing false, so an unlocked item carries no lock entry.
void set_stats_locked(eng::Dict stats, bool locked) {
    if (locked) stats.set(STAT_LOCKED_KEY, true);
    else stats.erase(STAT_LOCKED_KEY);
}

// ---- prices and score -------------------------------------------------------

int64_t base_price(std::string_view type_id) {
    // The price at level 1: PRICE_BASE, plus each numeric base stat times its weight, plus a bonus
    // for having skills, the sum then scaled by slot. Building items and unknown ids cost 0; the
    // rest cost at least 1, even when negative weights or stats pull the sum below that.
    const eng::Dict entry = get_equip_entry(type_id);
    const std::string slot = eng::text(entry, "slot");
    if (slot == SLOT_BUILD || entry.empty()) return 0;

    double price = PRICE_BASE;
    for (const auto& [key, value] : eng::dict_of(entry, "base"))
        if (!value.is_text()) price += value.as_real() * weight_in(PRICE_WEIGHTS, key.as_text());
    if (!eng::array_of(entry, "skills").empty()) price += PRICE_SKILL_BONUS;
    // A slot missing from the table gives 0 here and keeps its unscaled price; multiplying by that
    // 0 would push the item down to the floor of 1.
    if (const double scale = weight_in(PRICE_SLOT_SCALE, slot); scale > 0.0) price *= scale;

    // A stat table of huge opposite values can sum to NaN; it prices like the floor.
    return std::isnan(price) ? 1 : std::max<int64_t>(1, round_whole(price));
}

// Consumables and ammunition are priced at level 1 whatever level their stats hold; stats without
// a type use their stored level.
int64_t price_level(const eng::Dict& stats) {
    const eng::Var* type = stats.find("type");
    if (type) {
        const std::string slot = get_equip_slot(type->as_text());
        if (slot == SLOT_CONSUME || slot == SLOT_AMMO) return 1;
    }
    return get_stats_level(stats);
}

int64_t equip_price(const eng::Dict& stats) {
    const eng::Var* type = stats.find("type");
    if (!type) return 0;
    int64_t price = 0;
    // The base price is never negative and the level is at least 1, so an overflow can only go
    // upwards and the largest integer is the right end to stop at. A base price of 30 at level 4
    // gives 120.
    if (__builtin_mul_overflow(base_price(type->as_text()), price_level(stats), &price))
        return std::numeric_limits<int64_t>::max();
    return price;
}

double equip_score(const eng::Dict& stats) {
    double score = 0.0;
    for (const auto& [k, value] : stats) {
        const std::string key = k.as_text();
        // The affix list is left out because _fold_affixes has already added its values into the
        // stats; counting it would score them twice. Level and sockets are numbers but not stats,
        // so they are named here too.
        if (key == "type" || key == STAT_LEVEL_KEY || key == "affixes" || key == STAT_LOCKED_KEY ||
            key == STAT_SOCKETS_KEY || !value.is_num())
            continue;
        // Element amplification and resistance share one weight for all elements, matched by
        // prefix, and so need no rows in SCORE_WEIGHTS.
        if (key.starts_with("elem_amp_") || key.starts_with("elem_res_")) score += value.as_real() * ELEM_AFFIX_SCORE;
        else score += value.as_real() * weight_in(SCORE_WEIGHTS, key);
    }
    // Tampered stats of the largest reals still rank: they score the largest finite value.
    constexpr double MAX = std::numeric_limits<double>::max();
    return std::isnan(score) ? 0.0 : std::clamp(score, -MAX, MAX);
}

double _key_weight(std::string_view key) {
    constexpr std::string_view PCT = "_pct";
    // A percentage key borrows the weight of its plain stat: "attack_pct" loses its last four
    // characters and is looked up as "attack", then scaled by PCT_SCORE_SCALE. A stem without a
    // weight gives 0.
    if (key.ends_with(PCT)) return weight_in(SCORE_WEIGHTS, key.substr(0, key.size() - PCT.size())) * PCT_SCORE_SCALE;
    return weight_in(SCORE_WEIGHTS, key);
}

// ---- the stat roller ----------------------------------------------------------

namespace {

// Fills the three tables in three passes. The colour pass runs after the sets, so an id found in
// both ends up in its colour family. The first-wins anchors and running minima assume that the
// tables start empty.
void _build_ladder() {
    // Set first: a run whose files are missing does not scan again on every stat.
    g_ladder_built = true;
    const eng::Dict catalogue = load_equip_config();

    // Set families: ranks count the listed sets, whether or not the file has them. The first
    // piece met for a slot anchors that slot; a later record of an item replaces an earlier one.
    const eng::Dict sets = set_db::load_set_config();
    for (std::string_view family : {std::string_view("warrior"), std::string_view("mage"), std::string_view("bow")}) {
        int64_t rank = 0;
        for (const eng::Var& set_id : family_sets(family)) {
            for (const eng::Var& piece : eng::array_of(eng::dict_of(sets, set_id), "pieces")) {
                const std::string id = piece.as_text();
                auto& anchors = g_family_slot_anchor[std::string(family)];
                anchors.try_emplace(get_equip_slot(id), id);
                g_item_ladder[id] = {std::string(family), rank};
            }
            // Counted outside the piece loop: if the second listed set is missing from the file,
            // the third still has rank 2 and its growth does not shift.
            ++rank;
        }
    }

    // Colour series: the red item anchors its own slot; only "<prefix>_<colour>" ids are ranked.
    for (std::string_view prefix : COLOR_LADDER_PREFIX) {
        const std::string family = "color_" + std::string(prefix);
        const std::string head = std::string(prefix) + "_";
        const std::string red = head + "red";
        // A series has this one anchor only. A coloured item in another slot than the red one
        // finds none, and stat_curve then takes that item's own growth as the anchor.
        g_family_slot_anchor[family][get_equip_slot(red)] = red;
        for (const auto& [key, entry] : catalogue) {
            const std::string id = key.as_text();
            if (!id.starts_with(head)) continue;
            // The rest of the id must equal a colour exactly, so a longer ending such as "red_big"
            // is not ranked. The position in COLOR_RANK is the rank.
            const auto colour = std::find(COLOR_RANK.begin(), COLOR_RANK.end(), std::string_view(id).substr(head.size()));
            if (colour != COLOR_RANK.end()) g_item_ladder[id] = {family, int64_t(colour - COLOR_RANK.begin())};
        }
    }

    // Slot minima over every worn or held item that grows.
    for (const auto& [key, value] : catalogue) {
        if (!value.is_dict()) continue;
        const eng::Dict entry = value.as_dict();
        const std::string slot = eng::text(entry, "slot");
        const eng::Var* growth = entry.find("growth");
        // Consumables are generated at level 1, where growth has no effect, so their growth must
        // not lower a minimum.
        if (slot.empty() || slot == SLOT_CONSUME || !growth || !growth->is_dict()) continue;
        auto& minima = g_global_slot_anchor[slot];
        for (const auto& [stat, g] : growth->as_dict()) {
            // Zero, negative and tiny growths are passed over, as one of them would flatten the
            // stat for the whole slot. Written as a negated comparison, the test rejects NaN as
            // well.
            if (!g.is_num() || !(g.as_real() > 0.0001)) continue;
            auto [it, added] = minima.try_emplace(stat.as_text(), g.as_real());
            if (!added) it->second = std::min(it->second, g.as_real());
        }
    }
}

static_assert(element_system::ELEM_STAT_KEYS.size() == 2 * element_system::ELEMENTS.size(),
              "an amplification and a resistance key for every element");

/// Up to three affixes, each thorns resistance or one element's amplification or resistance.
eng::Array _gen_affixes(std::string_view slot) {
    eng::Array affixes;
    if (!is_gear_slot(slot)) return affixes;
    // Both ends are included, so an item may get no affix at all. Each affix is drawn on its own,
    // and the same key can come up twice.
    const int64_t n = eng::random::randi_range(0, AFFIX_MAX_COUNT);
    for (int64_t i = 0; i < n; ++i) {
        if (eng::random::randf() < AFFIX_THORNS_RESIST_CHANCE) {
            affixes.push_back(eng::Dict{
                {"key", "thorns_resist"},
                {"value", eng::random::randf_range(AFFIX_THORNS_RESIST_MIN, AFFIX_THORNS_RESIST_MAX)}});
            continue;
        }
        const size_t element = size_t(eng::random::randi_range(0, int64_t(element_system::ELEMENTS.size()) - 1));
        // ELEM_STAT_KEYS holds all amplification keys first and the resistances after them in the
        // same element order. With 5 elements, element 2 would have its amplification at index 2
        // and its resistance at 7.
        const bool amplification = eng::random::randi_range(0, 1) == 1;
        // The element keys' table, not its functions: the catalogue and the roller stay
        // free of the combat rules, so the game server can link them alone.
        const std::string key(
            element_system::ELEM_STAT_KEYS[amplification ? element : element + element_system::ELEMENTS.size()]);
        affixes.push_back(eng::Dict{{"key", key}, {"value", eng::random::randf_range(0.0, AFFIX_ELEMENT_MAX)}});
    }
    return affixes;
}

/// Stores the affixes and adds each value into the stat of its key.
void _fold_affixes(eng::Dict& stats, const eng::Array& affixes) {
    if (affixes.empty()) return;
    stats.set("affixes", affixes);
    for (const eng::Var& affix : affixes) {
        const eng::Dict a = affix.as_dict();
        const std::string key = eng::text(a, "key");
        // A stat the item lacks starts from 0, and repeated keys add up: thorns resistance of 0.05
        // and 0.07 gives 0.12. The values then live in both the list and the stat, so whoever sums
        // stats must not add the list again.
        stats.set(key, eng::num(stats, key, 0.0) + eng::num(a, "value", 0.0));
    }
}

void _roll_sockets(eng::Dict& stats, std::string_view slot) {
    if (!is_gear_slot(slot)) return;
    const int64_t n = eng::random::randi_range(SOCKET_BIRTH_MIN, SOCKET_BIRTH_MAX);
    // A roll of zero leaves the key out, in line with the forge, which erases it rather than
    // storing zero.
    if (n > 0) stats.set(STAT_SOCKETS_KEY, n);
}

/// Both generators: `texts_as_zero` is the older twin's way of reading text base values.
eng::Dict make_stats(std::string_view type_id, int64_t owner_level, int64_t forced_level, bool texts_as_zero) {
    const eng::Dict entry = get_equip_entry(type_id);
    const eng::Dict base = eng::dict_of(entry, "base");
    const std::string slot = eng::text(entry, "slot");
    const bool consumable = slot == SLOT_CONSUME;
    // A forced level of 0 or less means "roll one". Being a lambda, it spends a random draw only
    // where a level is needed, which a consumable never does.
    const auto item_level = [&] { return forced_level > 0 ? forced_level : roll_equip_level(owner_level); };

    eng::Dict stats{{"type", type_id}};
    // Without base stats there is nothing to grow: the record holds the type, plus a level unless
    // it is a consumable, and gets neither affixes nor sockets.
    if (base.empty()) {
        if (!consumable) stats.set(STAT_LEVEL_KEY, item_level());
        return stats;
    }
    const int64_t level = consumable ? 1 : item_level();
    if (!consumable) stats.set(STAT_LEVEL_KEY, level);

    const eng::Dict growth = eng::dict_of(entry, "growth");
    for (const auto& [key, value] : base) {
        // A text value is copied unchanged for gen_item_stats. For gen_equip_stats it counts as 0
        // and still gains its growth, so it may end above zero.
        if (value.is_text() && !texts_as_zero) {
            stats.set(key, value);
            continue;
        }
        const double number = value.is_text() ? 0.0 : value.as_real();
        // Growth comes before the jitter, so the spread widens with the level. A consumable is at
        // level 1 and skips the jitter, which leaves exactly its base value.
        const double grown = leveled_stat_for(type_id, key.as_text(), number, eng::num(growth, key, 0.0), level);
        stats.set(key, consumable ? grown : roll_stat(grown));
    }

    // Affixes go in after the jitter, so that their values are not varied a second time, and
    // before the rounding, so that an integer stat raised by one still ends whole.
    _fold_affixes(stats, _gen_affixes(slot));
    _roll_sockets(stats, slot);
    return quantize_stats(stats);
}

}  // namespace

eng::Dict gen_item_stats(std::string_view type_id, int64_t owner_level, int64_t forced_level) {
    return make_stats(type_id, owner_level, forced_level, false);
}

eng::Dict gen_equip_stats(std::string_view type_id, int64_t owner_level, int64_t forced_level) {
    // Unlike gen_item_stats, an item without base stats yields an empty dictionary here, not a
    // record with type and level.
    if (get_equip_base(type_id).empty()) return eng::Dict();
    return make_stats(type_id, owner_level, forced_level, true);
}

int64_t roll_equip_level(int64_t owner_level) {
    const int64_t hi = std::max<int64_t>(1, owner_level);
    // In doubles, as the level table expects: 90 × 0.7 comes out just below 63, so 62.
    const int64_t lo = std::max<int64_t>(1, int64_t(double(hi) * (1.0 - LEVEL_VARIATION)));
    return eng::random::randi_range(lo, hi);
}

// The spread is a share of the value, so a stat of zero stays zero whatever is drawn.
double roll_stat(double value) {
    return value * eng::random::randf_range(1.0 - STAT_VARIATION, 1.0 + STAT_VARIATION);
}

// Level 1 is the base itself, and each level after it adds one growth: base 10 and growth 2 give
// 18 at level 5. Levels below 1 count as 1.
double leveled_stat(double base, double growth, int64_t level) {
    return base + growth * double(std::max<int64_t>(1, level) - 1);
}

double leveled_stat_for(std::string_view type_id, std::string_view key, double base, double growth, int64_t level) {
    const int64_t lv = std::max<int64_t>(1, level);
    // Up to this level every curve is the plain straight line, so the ladder is neither needed nor
    // built.
    if (lv <= COMPRESS_AFTER_LEVEL) return leveled_stat(base, growth, lv);
    return stat_curve(type_id, key, base, growth).at(lv);
}

double StatCurve::at(int64_t level) const {
    const int64_t lv = std::max<int64_t>(1, level);
    if (straight || lv <= COMPRESS_AFTER_LEVEL) return leveled_stat(base, growth, lv);
    // Past the threshold the line goes on from its value there with the slope `above`, so there is
    // no jump. With `above` at 0.5, three levels further add 1.5.
    return leveled_stat(base, growth, COMPRESS_AFTER_LEVEL) + above * double(lv - COMPRESS_AFTER_LEVEL);
}

// Chooses the slope above the threshold. The bottom rank keeps its own line, a higher rank climbs
// from its family's anchor, and an unranked item is held to its slot's minimum. With none of these
// the slope stays the item's own growth.
StatCurve stat_curve(std::string_view type_id, std::string_view key, double base, double growth) {
    if (!g_ladder_built) _build_ladder();

    double g = growth;
    const auto place = g_item_ladder.find(std::string(type_id));
    if (place != g_item_ladder.end()) {
        if (place->second.rank == 0) return StatCurve{base, growth, growth, true};
        double anchor_growth = 0.0;
        const auto& anchors = g_family_slot_anchor[place->second.family];
        if (const auto anchor = anchors.find(get_equip_slot(type_id)); anchor != anchors.end())
            anchor_growth = eng::num(get_equip_growth(anchor->second), key, 0.0);
        // An anchor that lacks this stat, or barely grows in it, would leave higher ranks with no
        // growth, so the item's own growth stands in.
        if (!(anchor_growth > 0.0001)) anchor_growth = growth;
        // The gap compounds by rank: with a TIER_GAP of 0.1, rank 2 would grow at 1.21 times the
        // anchor, whatever growth its own entry lists.
        g = anchor_growth * std::pow(1.0 + TIER_GAP, double(place->second.rank));
    } else if (const auto slot = g_global_slot_anchor.find(get_equip_slot(type_id)); slot != g_global_slot_anchor.end()) {
        // The smaller of the two wins, so compression never speeds up a stat, and one that does
        // not grow is not given growth.
        if (const auto m = slot->second.find(std::string(key)); m != slot->second.end()) g = std::min(m->second, growth);
    }
    return StatCurve{base, growth, g, false};
}

eng::Dict quantize_stats(const eng::Dict& stats) {
    // A deep copy, so the caller's dictionary and its nested affix list stay as they were.
    eng::Dict out = stats.duplicate(true);
    // Halves round away from zero, so 2.5 becomes 3. Keys the item lacks are not added, and values
    // that are not numbers are left alone.
    for (std::string_view key : INTEGER_STATS)
        if (const eng::Var* v = out.find(key); v && v->is_num()) out.set(key, std::round(v->as_real()));
    return out;
}

// The order of the result matters: _build_ladder takes a set's position as its rank, so moving a
// set changes how its pieces grow at high levels. An unknown family gives an empty list.
eng::Array family_sets(std::string_view family) {
    eng::Array out;
    const auto add = [&](const auto& ids) {
        for (std::string_view id : ids) out.push_back(id);
    };
    if (family == "warrior") add(WARRIOR_SETS);
    else if (family == "mage") add(MAGE_SETS);
    else if (family == "bow") add(BOW_SETS);
    return out;
}

void reset() {
    g_table.reset();
    g_item_ladder.clear();
    g_family_slot_anchor.clear();
    g_global_slot_anchor.clear();
    // Cleared with the tables so that the next high-level stat rebuilds them; left true, every
    // item would look unranked and keep its own growth.
    g_ladder_built = false;
}

}  // namespace game::item_db
