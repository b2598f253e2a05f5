#pragma once
// The pet-type catalogue (data/pet_types.json): its member `types` maps every pet
// type id to its entry. Read once through the data loader and kept. The module is
// also the one maker of new pets: a pet entry (the record of one owned pet that the
// player's roster keeps) is born here with its uid, birth variances, aptitude and
// skill slots. Everything the screens, the roster and the codex read off an entry
// without a live body is worked out here too: names, stats at a level, power, stat
// texts, gear and skill names, the choice of a slot for a learned skill, and the
// roll of a synthesis. It changes no entry itself; the roster writes what it decides.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"
#include "game/combat/level_system.h"

namespace game::pet_db {

constexpr std::string_view PET_TYPES_PATH = "data/pet_types.json";
/// Types that hatch only from their own eggs, never from a random one.
constexpr std::array<std::string_view, 2> DEDICATED_EGG_TYPES = {"slime", "platformer"};
/// The longest pet name, in characters.
constexpr int PET_NAME_MAX = 10;

constexpr int SKILL_SLOT_COUNT = 9;
/// Bounds of the number of empty skill slots locked at birth.
constexpr int SLOT_LOCK_MIN = 5;
constexpr int SLOT_LOCK_MAX = 8;
/// The chance that a learned skill breaks open the first locked slot when no open slot is empty.
constexpr double SLOT_UNLOCK_CHANCE = 0.5;

/// The six gear slots of a pet, in the order texts list them.
constexpr std::array<std::string_view, 6> EQUIP_HANDS = {"right", "left", "hat", "boots", "armor", "accessory"};

/// Level-0 keys a synthesis may raise (the birth stat keys).
inline constexpr const auto& SYNTH_BASE_KEYS = level_system::BIRTH_STAT_KEYS;
/// Growth keys a synthesis may raise, named without their suffix.
inline constexpr const auto& SYNTH_GROWTH_KEYS = level_system::BIRTH_GROWTH_KEYS;
constexpr std::string_view GROWTH_KEY_SUFFIX = "_growth";
/// Every synthesis adds exactly 1 to one of these.
constexpr std::array<std::string_view, 6> SYNTH_FLAT_BONUS_KEYS = {"hp", "mana", "attack", "defense", "magic_attack",
                                                                   "magic_resist"};
struct AttrName {
    std::string_view key;
    std::string_view name;
};
/// How synthesis texts name an attribute; the elemental keys have no name.
constexpr std::array<AttrName, 23> SYNTH_ATTR_NAMES = {{
    {"hp", "生命"},
    {"mana", "法力上限"},
    {"attack", "攻击"},
    {"defense", "防御"},
    {"magic_attack", "魔攻"},
    {"magic_resist", "魔防"},
    {"speed", "移速"},
    {"crit", "暴击"},
    {"crit_resist", "暴抗"},
    {"crit_damage", "爆伤"},
    {"crit_reduce", "暴减"},
    {"lifesteal", "吸血"},
    {"thorns", "反伤"},
    {"hp_regen", "每秒回血"},
    {"mana_regen", "每秒回魔"},
    {"attack_speed", "攻速"},
    {"hp_growth", "生命成长"},
    {"mana_growth", "法力成长"},
    {"attack_growth", "攻击成长"},
    {"defense_growth", "防御成长"},
    {"magic_attack_growth", "魔攻成长"},
    {"magic_resist_growth", "魔防成长"},
    {"hp_regen_growth", "回血成长"},
}};

// ---- the catalogue and births -------------------------------------------------------

/// The catalogue, kept after the first success; when the file gives no object, logs the
/// error and returns an empty one (and asks again next time).
eng::Dict load_pet_config();
/// The type's entry under `types`; empty when the catalogue lacks it or it is no object.
eng::Dict get_pet_entry(std::string_view type_id);
/// Every type id in catalogue order, the dedicated egg types included.
/// @note An id whose entry is not an object is no type and is left out.
eng::Array get_all_pet_ids();
/// Every type id but the dedicated egg types, in catalogue order.
eng::Array random_pet_pool();
/// One id of the pool, each equally likely (eng::random); "" when the pool is empty.
std::string random_pet_id();
/// "pet_<unix seconds>_<n>", n growing by one with every call of the run.
std::string new_pet_uid();

/// A new pet entry of the type at the level (at least 1); empty for a type the
/// catalogue lacks. Keys: uid, type, level, name, stat_variance, growth_variance,
/// base_bonus, growth_bonus, synth_count, aptitude, skill_slots, skill_slot_locked.
/// @note Draws from eng::random: the variances, the random birth skills, the aptitude
///       (only when the type fixes none) and the lock count.
eng::Dict make_warehouse_entry(std::string_view type_id, int64_t level = 1);

// ---- names ----------------------------------------------------------------------------

/// The entry's synthesis count, 0 when missing, never below 0.
int64_t synth_count(const eng::Dict& entry);
/// "+n" for a pet that has absorbed n others, "" for none.
std::string synth_suffix(const eng::Dict& entry);
/// The entry's name (empty when missing) with its synthesis suffix.
std::string display_name(const eng::Dict& entry);
/// The name cut to `max_chars` characters: the first max_chars − 1 (at least one) and "…".
/// @note Empty for `max_chars` 0 or less; characters are code points, not bytes.
std::string short_name(std::string_view name, int64_t max_chars);
/// The short name with the synthesis suffix after it; the suffix is not counted.
std::string card_name(const eng::Dict& entry, int64_t max_chars);

// ---- skill slots ------------------------------------------------------------------------

/// Nine skill ids: the type's birth skills, then its rolled random skills, then "".
eng::Array roll_birth_skill_slots(const eng::Dict& type_entry);
/// Nine flags: 5 to 8 of the empty slots, the last ones first, are locked.
eng::Array roll_birth_skill_locks(const eng::Array& slots);

/// Where a learned skill goes.
struct LearnSlot {
    int index = -1;          ///< the slot the skill takes, -1 for none
    bool unlocked = false;   ///< the slot is a locked one that breaks open
    int first_locked = -1;   ///< the lowest locked slot, -1 for none
    std::vector<int> open;   ///< the open slots, ascending
    std::vector<int> empty;  ///< the open slots that hold no skill
};
/// The slot for a newly learned skill over nine slots and their lock flags.
/// @note An empty open slot wins; else `roll_unlock` < SLOT_UNLOCK_CHANCE breaks the first
///       locked slot; else open slot floor(`roll_pick` × open count) is overwritten. Both
///       rolls are uniform in [0, 1), drawn by the caller; missing elements are open and empty.
LearnSlot pick_learn_slot(const eng::Array& slots, const eng::Array& locks, double roll_unlock, double roll_pick);
/// The entry's nine lock flags; a missing array or element reads as open.
eng::Array locked_slots(const eng::Dict& entry);
int locked_slot_count(const eng::Dict& entry);

// ---- stats, power and texts -------------------------------------------------------------
// Each takes the entry's type record when the caller has it; an empty one is looked up.

/// A level-0 stat: max(0, catalogue base × birth factor + synthesis bonus).
/// @note Keys outside the birth stat keys (`thorns_resist`) read the catalogue value alone.
double base_value_of(const eng::Dict& entry, std::string_view key, const eng::Dict& type = eng::Dict());
/// The growth per level of a stat, read the same way from `growth`.
double growth_value_of(const eng::Dict& entry, std::string_view key, const eng::Dict& type = eng::Dict());
/// Growth per level over the type's growth keys, the birth growth keys and the bonus keys.
eng::Dict per_level_growth(const eng::Dict& entry, const eng::Dict& type = eng::Dict());
/// A pet of level L carries L steps of growth (level 1 already has one).
double growth_steps(int64_t level);
/// The 18 stats the screens show, at the entry's level with its worn gear.
/// @note Gear adds to the non-elemental birth stats only; `attack_speed` starts at 1 and
///       `aptitude` reads 50 when missing. Figures stay finite whatever the entry holds.
eng::Dict display_stats(const eng::Dict& entry);
/// The pet's combat power, a whole number; 0 for a type the catalogue lacks.
/// @note Level × 4 + (attack + magic attack) × 2.2 + (defence + magic resist) × 1.4 + HP × 0.25,
///       each stat at the entry's level; gear does not count.
int64_t pet_power(const eng::Dict& entry);
/// "12.5%" for percentage stats, two decimals for the regenerations, else up to two decimals.
std::string format_stat_value(std::string_view key, double value);
/// The names of the worn items in gear-slot order.
eng::Array equip_names(const eng::Dict& entry);
/// The names of the pet's skills, each once; the type's birth skills when it has none.
eng::Array skill_names(const eng::Dict& entry);
bool has_equipment(const eng::Dict& entry);
bool is_locked(const eng::Dict& entry);

// ---- synthesis ----------------------------------------------------------------------------

/// The 37 keys a synthesis may raise: the level-0 keys, then the growth keys with their suffix.
const eng::Array& synth_attr_keys();
bool is_synth_growth_key(std::string_view key);
std::string strip_growth_suffix(std::string_view key);
/// The entry's level-0 value of a plain key, or its growth per level of a suffixed one.
double synth_base_value(const eng::Dict& entry, std::string_view key);
/// The synthesis name of a key; the key itself when it has none.
std::string attr_display_name(std::string_view key);
/// What a sub pet passes on: one of its non-zero attributes, each equally likely, and
/// 1 % to 3 % of it. {ok, key, amount, from_val, is_growth}, or {ok false, reason}.
eng::Dict roll_synthesis(const eng::Dict& sub_entry);

/// Forgets the catalogue (tests). The uid counter runs on for the whole program.
void reset();

}  // namespace game::pet_db
