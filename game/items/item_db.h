#pragma once
// The item catalogue (data/equipment.json): every item type of the game, keyed by
// its type id, with the lookups every subsystem asks of it (name, slot, model, drop
// chance, …), the slot vocabulary, the level and lock flag an item's stats carry,
// prices and the equipment score. The same module makes new items: the stat roller
// draws an item's level, grows its base stats to that level (flattened above level 30
// along the set families and colour series), varies them and adds affixes and sockets.
//
// It decides nothing about owners: an owned item is always a type id plus its own stats
// dictionary (ItemStats), which the roller makes and other modules change. Entries are
// the catalogue's own shared objects: read them, never change them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::item_db {

constexpr std::string_view EQUIPMENT_PATH = "data/equipment.json";
/// Logged, followed by the path, whenever a lookup finds no catalogue to read.
constexpr std::string_view LOAD_ERROR = "装备配置文件 JSON 解析失败: ";

/// The six slots that make an item equipment, in the order of the equipment slots.
constexpr std::array<std::string_view, 6> GEAR_SLOTS = {"main", "sub", "boots", "hat", "armor", "accessory"};
constexpr std::string_view SLOT_AMMO = "ammo";
constexpr std::string_view SLOT_CONSUME = "consume";
constexpr std::string_view SLOT_BUILD = "build";

constexpr std::string_view STAT_LEVEL_KEY = "level";
constexpr std::string_view STAT_LOCKED_KEY = "locked";
constexpr std::string_view STAT_SOCKETS_KEY = "sockets";

constexpr double DEFAULT_USE_COOLDOWN = 3.0;
constexpr double DEFAULT_PICKUP_SCALE = 1.5;
constexpr double DEFAULT_DROP_CHANCE = 1.0;

/// A stat key and its weight in a price or score.
struct StatWeight {
    std::string_view key;
    double weight;
};
constexpr double PRICE_BASE = 20.0;
constexpr double PRICE_SKILL_BONUS = 120.0;
/// Slots whose price is scaled; every other slot counts 1.0.
constexpr std::array<StatWeight, 1> PRICE_SLOT_SCALE = {{{"ammo", 0.05}}};
constexpr std::array<StatWeight, 21> PRICE_WEIGHTS = {{
    {"attack", 8.0},       {"defense", 8.0},   {"magic_attack", 8.0},  {"magic_resist", 6.0},
    {"hp", 1.5},           {"mana", 1.2},      {"mana_regen", 100.0},  {"hp_regen", 100.0},
    {"melee_range", 30.0}, {"range", 4.0},     {"speed", 60.0},        {"lifesteal", 300.0},
    {"thorns", 200.0},     {"crit", 400.0},    {"crit_damage", 200.0}, {"crit_resist", 300.0},
    {"crit_reduce", 200.0}, {"attack_speed", 200.0}, {"heal", 2.0},   {"mana_restore", 2.0},
    {"capacity_bonus", 50.0},
}};
constexpr std::array<StatWeight, 20> SCORE_WEIGHTS = {{
    {"attack", 2.2},       {"defense", 1.4},   {"magic_attack", 2.2},  {"magic_resist", 1.4},
    {"hp", 0.25},          {"mana", 0.15},     {"mana_regen", 100.0},  {"hp_regen", 100.0},
    {"melee_range", 30.0}, {"range", 4.0},     {"speed", 60.0},        {"lifesteal", 300.0},
    {"thorns", 200.0},     {"crit", 400.0},    {"crit_damage", 200.0}, {"crit_resist", 300.0},
    {"crit_reduce", 200.0}, {"attack_speed", 200.0}, {"heal", 2.0},   {"mana_restore", 2.0},
}};
constexpr double ELEM_AFFIX_SCORE = 150.0;
constexpr double PCT_SCORE_SCALE = 50.0;

// ---- the catalogue ----------------------------------------------------------

/// The whole catalogue, type id -> entry; empty (and asked for again next time) when the file gives no object.
eng::Dict load_equip_config();
/// The type's entry, or an empty one for an id the catalogue lacks.
eng::Dict get_equip_entry(std::string_view type_id);

std::string get_equip_name(std::string_view type_id);  ///< `name`, else the type id itself
std::string get_equip_desc(std::string_view type_id);  ///< `desc`, else empty
std::string get_equip_slot(std::string_view type_id);  ///< `slot`, else empty (no slot)
std::string get_equip_anim(std::string_view type_id);  ///< `anim` ("shoot" for bows), else empty
bool is_stackable(std::string_view type_id);
/// Seconds between two uses: 0 for anything but a consumable; `cooldown` (at least 0),
/// else DEFAULT_USE_COOLDOWN, for a consumable.
double get_use_cooldown(std::string_view type_id);
double get_equip_pickup_scale(std::string_view type_id);  ///< `pickup_scale`, else 1.5
eng::Array get_equip_skills(std::string_view type_id);    ///< `skills` (shared), else empty
bool equip_has_skill(std::string_view type_id, std::string_view skill_id);  ///< whether `skills` holds it
double get_drop_chance(std::string_view type_id);         ///< `drop_chance`, else 1.0
std::string get_equip_model(std::string_view type_id);
eng::Dict get_material(std::string_view type_id);  ///< `material` (shared), else empty
std::string get_equip_icon(std::string_view type_id);
std::string get_equip_set_id(std::string_view type_id);
eng::Dict get_equip_base(std::string_view type_id);    ///< `base` (shared): the stats at level 1, else empty
eng::Dict get_equip_growth(std::string_view type_id);  ///< `growth` (shared): the gain per level, else empty

bool is_consume(std::string_view type_id);
bool is_ammo(std::string_view type_id);
bool is_build(std::string_view type_id);
/// Whether the slot is one of GEAR_SLOTS.
bool is_gear_slot(std::string_view slot);
/// Whether the stats' `type` is a "main" weapon (false without a `type`).
bool is_main_weapon(const eng::Dict& stats);

// ---- level and lock flag ----------------------------------------------------

/// The whole part of `level`, at least 1 (1 when absent).
int64_t get_stats_level(const eng::Dict& stats);
/// Whether an owner of this level may wear the item.
bool can_equip_at_level(const eng::Dict& stats, int64_t owner_level);
/// The truth of `locked` for a dictionary; false for anything else.
bool is_stats_locked(const eng::Var& stats);
/// Locking writes `locked` = true; unlocking removes the key (never `locked` = false).
void set_stats_locked(eng::Dict stats, bool locked);

// ---- prices and score -------------------------------------------------------

/// The price of one item of the type at level 1: 0 for building items and unknown ids, else at least 1.
int64_t base_price(std::string_view type_id);
/// The level a price is multiplied by: 1 for consumables and ammunition, else the item level.
int64_t price_level(const eng::Dict& stats);
/// base_price of the `type` × price_level; 0 without a `type`.
/// @note Saturates at the largest 64-bit value: a tampered level never wraps a price.
int64_t equip_price(const eng::Dict& stats);
/// How much the item is worth to a wearer choosing between pieces (its current values).
double equip_score(const eng::Dict& stats);
/// The score weight of one stat key; "_pct" keys weigh their stat's weight × PCT_SCORE_SCALE.
double _key_weight(std::string_view key);

// ---- the stat roller ----------------------------------------------------------

constexpr double LEVEL_VARIATION = 0.3;
constexpr double STAT_VARIATION = 0.3;
constexpr double AFFIX_THORNS_RESIST_CHANCE = 0.2;
constexpr double AFFIX_THORNS_RESIST_MIN = 0.05;
constexpr double AFFIX_THORNS_RESIST_MAX = 0.1;
constexpr double AFFIX_ELEMENT_MAX = 0.2;
constexpr int64_t AFFIX_MAX_COUNT = 3;
constexpr int64_t SOCKET_BIRTH_MIN = 0;
constexpr int64_t SOCKET_BIRTH_MAX = 3;
constexpr int64_t COMPRESS_AFTER_LEVEL = 30;
constexpr double TIER_GAP = 0.03;
/// Stats held as whole numbers (stored as reals without a fraction).
constexpr std::array<std::string_view, 10> INTEGER_STATS = {
    "hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "heal", "mana_restore", "hp_cost", "capacity_bonus",
};

/// The set families of the level ladder, each set's rank its place in the list.
constexpr std::array<std::string_view, 9> WARRIOR_SETS = {
    "wood_set", "bronze_set", "silver_set", "golden_set", "sapphire_set",
    "amethyst_set", "ruby_set", "obsidian_set", "diamond_set",
};
constexpr std::array<std::string_view, 10> MAGE_SETS = {
    "red_mage_set", "orange_mage_set", "yellow_mage_set", "green_mage_set", "blue_mage_set",
    "pink_mage_set", "purple_mage_set", "black_mage_set", "silver_mage_set", "gold_mage_set",
};
constexpr std::array<std::string_view, 10> BOW_SETS = {
    "bow_red_set", "bow_orange_set", "bow_yellow_set", "bow_green_set", "bow_blue_set",
    "bow_pink_set", "bow_purple_set", "bow_black_set", "bow_silver_set", "bow_gold_set",
};
/// Id prefixes of the colour series ("helm_red" is rank 0 of the family "color_helm").
constexpr std::array<std::string_view, 4> COLOR_LADDER_PREFIX = {"helm", "top_hat", "frog_hat", "trainer"};
/// The colours of a series, rank 0 first.
constexpr std::array<std::string_view, 10> COLOR_RANK = {"red", "orange", "yellow", "green", "blue",
                                                         "pink", "purple", "black", "silver", "gold"};

/// A new item of the type for an owner of this level: never empty (at least `type`).
/// @note A forced level above 0 replaces the drawn level (ignored for consumables).
/// @note Draws from eng::random in this order: the level (when drawn), one factor per
///       numeric base stat in the entry's order, the affix count and each affix, the sockets.
eng::Dict gen_item_stats(std::string_view type_id, int64_t owner_level = 1, int64_t forced_level = -1);
/// The older twin for citizens' and guards' gear: empty for an entry without base stats,
/// and every base value (texts as 0) taken as a number.
eng::Dict gen_equip_stats(std::string_view type_id, int64_t owner_level = 1, int64_t forced_level = -1);
/// A uniform whole level from 70 % of the owner's level (whole part, at least 1) to the owner's level.
int64_t roll_equip_level(int64_t owner_level);
/// The value × a uniform factor in [0.7, 1.3].
double roll_stat(double value);
/// base + growth × (level − 1), with the level at least 1: the plain linear value.
double leveled_stat(double base, double growth, int64_t level);
/// The stat's value at the level, its growth above level 30 set by the type's place on the ladder.
double leveled_stat_for(std::string_view type_id, std::string_view key, double base, double growth, int64_t level);
/// How one stat of a type grows with the item's level, as leveled_stat_for follows it: by
/// `growth` a level from `base` at level 1 up to COMPRESS_AFTER_LEVEL, then by `above` a
/// level (the ladder's slope), or by `growth` all the way for a `straight` curve.
struct StatCurve {
    double base = 0.0, growth = 0.0, above = 0.0;
    bool straight = false;
    /// The plain value at the level (at least 1), before the roll varies it.
    double at(int64_t level) const;
};
/// The curve of the stat of the type (builds the ladder when it is not built yet).
StatCurve stat_curve(std::string_view type_id, std::string_view key, double base, double growth);
/// A deep copy with every INTEGER_STATS number rounded to whole (halves away from zero).
eng::Dict quantize_stats(const eng::Dict& stats);
/// The set ids of a ladder family ("warrior", "mage", "bow") in rank order; empty for any other name.
eng::Array family_sets(std::string_view family);

/// Forgets the catalogue and the ladder, so the next use reads the files again (tests).
void reset();

}  // namespace game::item_db
