/*
 * Works out what a stored pet is worth from two dictionaries: its own entry and its species record
 * in the catalogue that g_table keeps. A birth rolls factors, skills and locks into a new entry;
 * later reads multiply catalogue values by those factors, add the synthesis gains and clamp the
 * result, and growth times level goes on top. Level-0 and growth figures share one formula, so
 * screens, power and synthesis rolls agree. State kept between calls is the catalogue table, the
 * uid counter and the list of synthesis keys. The catalogue loads on demand, so no function has to
 * be called before another.
 */
#include "game/pets/pet_db.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/utf8.h"
#include "game/base/data_loader.h"
#include "game/combat/level_system.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"

namespace game::pet_db {

namespace {

KeptTable g_table(PET_TYPES_PATH, {}, [](std::string_view, std::string_view, eng::Var& row) { return row_is_object(row); });
int64_t g_uid_sequence = 0;

/// Every figure stops here, as power does: a tampered entry gives big numbers, never infinite ones.
constexpr double FIGURE_MAX = 9.0e18;

bool is_dedicated(std::string_view type_id) {
    return std::find(DEDICATED_EGG_TYPES.begin(), DEDICATED_EGG_TYPES.end(), type_id) != DEDICATED_EGG_TYPES.end();
}

bool skill_known(const eng::Var& id) { return !skill_db::get_skill_entry(id.as_text()).empty(); }

template <size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// A number member that is finite; anything else (missing, text, NaN, infinite) reads as `fallback`.
double finite_num(const eng::Dict& d, std::string_view key, double fallback) {
    const eng::Var* v = d.find(eng::Var(key));
    if (!v || !v->is_num()) return fallback;
    const double x = v->as_real();
    return std::isfinite(x) ? x : fallback;
}

/// Clamps a worked-out figure into [0, FIGURE_MAX]; an overflow to infinity saturates.
double saturate(double x) {
    // NaN needs its own test because std::clamp compares, and comparisons with NaN are false, so
    // it would pass through unchanged.
    if (std::isnan(x)) return 0.0;
    return std::clamp(x, 0.0, FIGURE_MAX);
}

/// The record to read: the one given, else the entry's type from the catalogue.
eng::Dict type_record(const eng::Dict& entry, const eng::Dict& type) {
    // Callers that read several keys pass the record on to spare a lookup per key. An unknown type
    // yields an empty record, from which catalogue values read as 0.
    return type.empty() ? get_pet_entry(eng::text(entry, "type")) : type;
}

/// max(0, raw × factor + bonus) of one key, with the catalogue table and the entry's two maps.
double scaled_value(const eng::Dict& entry, const eng::Dict& type, std::string_view table, std::string_view variance,
                    std::string_view bonus, std::string_view key) {
    // A missing factor counts as 1 and a missing bonus as 0, so an entry without these maps gets
    // the plain catalogue value. Base 100, factor 1.1 and bonus 5 give 115; base 10, factor 1 and
    // bonus -20 give 0.
    const double raw = finite_num(eng::dict_of(type, table), key, 0.0);
    const double factor = finite_num(eng::dict_of(entry, variance), key, 1.0);
    const double extra = finite_num(eng::dict_of(entry, bonus), key, 0.0);
    return saturate(raw * factor + extra);
}

// A missing, zero or negative level counts as 1, the same floor make_warehouse_entry applies at
// birth.
int64_t entry_level(const eng::Dict& entry) { return std::max<int64_t>(1, eng::whole(entry, "level", 1)); }

/// The stats `display_stats` grows with the level, then those it leaves at their level-0 value.
constexpr std::array<std::string_view, 13> GROWN_STATS = {
    "hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "crit",
    "crit_damage", "crit_resist", "crit_reduce", "thorns", "thorns_resist", "hp_regen",
};
constexpr std::array<std::string_view, 3> FLAT_STATS = {"speed", "lifesteal", "mana_regen"};

/// Adds each name once, in order, skipping empty ones.
void add_name(eng::Array& names, const std::string& name) {
    if (!name.empty() && !names.has(name)) names.push_back(name);
}

double synth_value(const eng::Dict& entry, std::string_view key, const eng::Dict& type) {
    if (is_synth_growth_key(key)) return growth_value_of(entry, strip_growth_suffix(key), type);
    return base_value_of(entry, key, type);
}

}  // namespace

eng::Dict load_pet_config() { return g_table.get("宠物配置文件 JSON 解析失败: "); }

eng::Dict get_pet_entry(std::string_view type_id) {
    if (type_id.empty()) return eng::Dict();
    return eng::dict_of(eng::dict_of(load_pet_config(), "types"), type_id);
}

eng::Array get_all_pet_ids() {
    eng::Array ids;
    for (const auto& [id, type] : eng::dict_of(load_pet_config(), "types"))
        if (type.is_dict()) ids.push_back(id);
    return ids;
}

eng::Array random_pet_pool() {
    eng::Array pool;
    for (const eng::Var& id : get_all_pet_ids())
        if (!is_dedicated(id.as_text())) pool.push_back(id);
    return pool;
}

std::string random_pet_id() {
    const eng::Array pool = random_pet_pool();
    // An empty pool has no valid index, so it must return before pick_index is used to subscript
    // it.
    if (pool.empty()) return {};
    return pool[eng::random::pick_index(pool.size())].as_text();
}

std::string new_pet_uid() {
    // The counter keeps uids apart for pets born within the same second; it is raised before use,
    // so the first uid ends in 1.
    ++g_uid_sequence;
    return eng::format("pet_%d_%d", int64_t(std::floor(eng::clock::unix_time())), g_uid_sequence);
}

eng::Array roll_birth_skill_slots(const eng::Dict& type_entry) {
    eng::Array slots;
    for (const eng::Var& id : eng::array_of(type_entry, "birth_skills")) {
        // Duplicates are dropped here, so a skill listed twice takes one slot.
        if (id.as_text().empty() || slots.has(id.as_text())) continue;
        if (!skill_known(id)) {
            eng::log::warning(eng::format("宠物天生技能 birth_skills 含无效 id（skills.json 查无）: %s，已跳过", id.as_text()));
            continue;
        }
        slots.push_back(id.as_text());
    }

    std::vector<eng::Var> pool;
    for (const eng::Var& id : eng::array_of(type_entry, "random_skills")) {
        const std::string text = id.as_text();
        // Skipping ids already in slots keeps a random pick from repeating a birth skill; the pool
        // search keeps a doubled id from having two chances.
        if (text.empty() || slots.has(text) || std::find(pool.begin(), pool.end(), eng::Var(text)) != pool.end()) continue;
        if (!skill_known(id)) {
            eng::log::warning(eng::format("宠物随机技能池 random_skills 含无效 id（skills.json 查无）: %s，已跳过", text));
            continue;
        }
        pool.push_back(text);
    }
    const int64_t max_count = eng::whole(type_entry, "random_skill_max", 0);
    if (!pool.empty() && max_count > 0) {
        const int64_t size = int64_t(pool.size());
        // The lower bound is fitted to the pool first because the next clamp needs lo <= size.
        // With 2 skills in the pool, a minimum of 1 and a maximum of 3, lo is 1 and hi is 2; a
        // minimum above the maximum raises hi to lo.
        const int64_t lo = std::clamp<int64_t>(eng::whole(type_entry, "random_skill_min", 0), 0, size);
        const int64_t hi = std::clamp<int64_t>(max_count, lo, size);
        // Shuffling and then taking the front gives distinct skills without checking for repeats
        // on each draw.
        eng::random::shuffle(pool);
        const int64_t count = eng::random::randi_range(lo, hi);
        for (int64_t i = 0; i < count; ++i) slots.push_back(pool[size_t(i)]);
    }

    while (slots.size() < SKILL_SLOT_COUNT) slots.push_back("");
    // Birth skills come first in the array, so when there are more than nine skills in total, the
    // random ones are cut before them.
    if (slots.size() > SKILL_SLOT_COUNT) slots = slots.slice(0, SKILL_SLOT_COUNT);
    return slots;
}

eng::Array roll_birth_skill_locks(const eng::Array& slots) {
    eng::Array locks;
    std::vector<int> empty;
    for (int i = 0; i < SKILL_SLOT_COUNT; ++i) {
        locks.push_back(false);
        if (i >= slots.size() || slots[i].as_text().empty()) empty.push_back(i);
    }
    const int64_t want = eng::random::randi_range(SLOT_LOCK_MIN, SLOT_LOCK_MAX);
    // Filled slots are never locked at birth, and the lock count cannot exceed the empty slots.
    // With slots 0 and 1 filled and 5 wanted, slots 8 down to 4 are locked and 2 and 3 stay open;
    // with 8 wanted, all seven empty slots are locked.
    const int64_t n = std::min<int64_t>(want, int64_t(empty.size()));
    for (int64_t k = 0; k < n; ++k) locks[empty[empty.size() - 1 - size_t(k)]] = true;
    return locks;
}

eng::Dict make_warehouse_entry(std::string_view type_id, int64_t level) {
    const eng::Dict type = get_pet_entry(type_id);
    if (type.empty()) return eng::Dict();

    const eng::Dict stat_variance = level_system::roll_birth_variance(level_system::BIRTH_STAT_KEYS);
    const eng::Dict growth_variance = level_system::roll_birth_variance(level_system::BIRTH_GROWTH_KEYS);
    // The skills must be rolled before the locks, since roll_birth_skill_locks picks among the
    // slots left empty here.
    const eng::Array slots = roll_birth_skill_slots(type);

    const eng::Var* fixed = type.find("aptitude");
    // A numeric aptitude in the species record replaces the random draw. It is still clamped when
    // the entry is built, so a fixed 150 is stored as 100.
    const int64_t aptitude = fixed && fixed->is_num() ? fixed->as_int() : eng::random::randi_range(1, 100);

    // A name that is no text, or an empty one, leaves the species its id.
    const eng::Var* given = type.find("name");
    const std::string name = given && given->is_text() && !given->text_ref().empty() ? given->text_ref() : std::string(type_id);

    return eng::Dict{
        {"uid", new_pet_uid()},
        {"type", std::string(type_id)},
        {"level", std::max<int64_t>(1, level)},
        {"name", name},
        {"stat_variance", stat_variance},
        {"growth_variance", growth_variance},
        {"base_bonus", eng::Dict()},
        {"growth_bonus", eng::Dict()},
        {"synth_count", 0},
        {"aptitude", std::clamp<int64_t>(aptitude, 1, 100)},
        {"skill_slots", slots},
        {"skill_slot_locked", roll_birth_skill_locks(slots)},
    };
}

// ---- names ----------------------------------------------------------------------------

int64_t synth_count(const eng::Dict& entry) { return std::max<int64_t>(0, eng::whole(entry, "synth_count", 0)); }

std::string synth_suffix(const eng::Dict& entry) {
    const int64_t count = synth_count(entry);
    return count > 0 ? eng::format("+%d", count) : std::string();
}

std::string display_name(const eng::Dict& entry) { return eng::text(entry, "name") + synth_suffix(entry); }

std::string short_name(std::string_view name, int64_t max_chars) {
    if (max_chars <= 0) return {};
    if (eng::utf8::length(name) <= max_chars) return std::string(name);
    // One character is given up for the ellipsis: a 12-character name with a limit of 10 keeps 9
    // characters.
    return eng::utf8::left(name, std::max<int64_t>(1, max_chars - 1)) + "…";
}

std::string card_name(const eng::Dict& entry, int64_t max_chars) {
    return short_name(eng::text(entry, "name"), max_chars) + synth_suffix(entry);
}

// ---- skill slots ------------------------------------------------------------------------

LearnSlot pick_learn_slot(const eng::Array& slots, const eng::Array& locks, double roll_unlock, double roll_pick) {
    LearnSlot out;
    for (int i = 0; i < SKILL_SLOT_COUNT; ++i) {
        // A locked slot enters neither list, so a skill it may hold cannot be overwritten while it
        // stays locked.
        if (i < locks.size() && locks[i].truthy()) {
            if (out.first_locked < 0) out.first_locked = i;
            continue;
        }
        out.open.push_back(i);
        if (i >= slots.size() || slots[i].text_ref().empty()) out.empty.push_back(i);
    }

    if (!out.empty.empty()) {
        // The lowest empty open slot wins and neither roll is looked at.
        out.index = out.empty.front();
    } else if (out.first_locked >= 0 && roll_unlock < SLOT_UNLOCK_CHANCE) {
        out.index = out.first_locked;
        out.unlocked = true;
    } else if (!out.open.empty()) {
        const int64_t n = int64_t(out.open.size());
        // With 4 open slots a pick of 0.6 scales to 2.4 and takes the third open slot. A roll of
        // exactly 1.0 would give 4, which the clamp on the next line brings back to 3; a
        // non-finite roll takes the first.
        const double scaled = std::isfinite(roll_pick) ? std::floor(roll_pick * double(n)) : 0.0;
        out.index = out.open[size_t(std::clamp<double>(scaled, 0.0, double(n - 1)))];
    } else {
        // Every slot locked: the skill breaks the first one open.
        out.index = out.first_locked;
        // With no slot open, all nine were locked, so first_locked is certain to be set on this
        // path.
        out.unlocked = true;
    }
    return out;
}

eng::Array locked_slots(const eng::Dict& entry) {
    const eng::Array given = eng::array_of(entry, "skill_slot_locked");
    eng::Array flags;
    for (int i = 0; i < SKILL_SLOT_COUNT; ++i) flags.push_back(i < given.size() && given[i].truthy());
    return flags;
}

int locked_slot_count(const eng::Dict& entry) {
    int n = 0;
    for (const eng::Var& flag : locked_slots(entry)) n += flag.truthy() ? 1 : 0;
    return n;
}

// ---- stats, power and texts -------------------------------------------------------------

double base_value_of(const eng::Dict& entry, std::string_view key, const eng::Dict& type) {
    const eng::Dict record = type_record(entry, type);
    // Only birth stats carry a birth factor and synthesis gains; the rest are the species' own.
    if (!listed(level_system::BIRTH_STAT_KEYS, key))
        return saturate(finite_num(eng::dict_of(record, "base_stats"), key, 0.0));
    return scaled_value(entry, record, "base_stats", "stat_variance", "base_bonus", key);
}

double growth_value_of(const eng::Dict& entry, std::string_view key, const eng::Dict& type) {
    return scaled_value(entry, type_record(entry, type), "growth", "growth_variance", "growth_bonus", key);
}

eng::Dict per_level_growth(const eng::Dict& entry, const eng::Dict& type) {
    const eng::Dict record = type_record(entry, type);
    eng::Dict out;
    // Adds a key once, whichever of the three sources names it first. The union matters because a
    // gain may lie on a stat the species does not grow: with no catalogue growth and a bonus of
    // 0.5, the result is 0.5.
    auto add = [&](const eng::Var& key) {
        if (key.is_text() && !out.has(key)) out.set(key, growth_value_of(entry, key.text_ref(), record));
    };
    for (const eng::Var& key : eng::dict_of(record, "growth").keys()) add(key);
    for (std::string_view key : level_system::BIRTH_GROWTH_KEYS) add(std::string(key));
    for (const eng::Var& key : eng::dict_of(entry, "growth_bonus").keys()) add(key);
    return out;
}

double growth_steps(int64_t level) { return double(std::max<int64_t>(1, level)); }

eng::Dict display_stats(const eng::Dict& entry) {
    const eng::Dict type = get_pet_entry(eng::text(entry, "type"));
    const bool known = !type.empty();
    const double steps = growth_steps(entry_level(entry));
    const eng::Dict growth = known ? per_level_growth(entry, type) : eng::Dict();
    // An unknown type must show 0 here explicitly, because scaled_value would still add the
    // entry's synthesis bonus to a missing catalogue value.
    auto base = [&](std::string_view key) { return known ? base_value_of(entry, key, type) : 0.0; };
    // Base 100 with growth 10 shows 150 at level 5 and 110 at level 1, since level 1 already
    // carries one step.
    auto grown = [&](std::string_view key) { return saturate(base(key) + eng::num(growth, key, 0.0) * steps); };

    eng::Dict out;
    for (std::string_view key : GROWN_STATS) out.set(key, grown(key));
    for (std::string_view key : FLAT_STATS) out.set(key, base(key));
    out.set("attack_speed", saturate(1.0 + grown("attack_speed")));
    out.set("aptitude", std::clamp<int64_t>(eng::whole(entry, "aptitude", 50), 1, 100));

    for (const auto& [hand, item] : eng::dict_of(entry, "equip")) {
        if (!item.is_dict()) continue;
        const eng::Var* stats = item.as_dict().find("stats");
        if (!stats || !stats->is_dict()) continue;
        for (std::string_view key : level_system::BIRTH_STAT_KEYS) {
            // Only stats already in the result take gear, so this test keeps a birth stat that is
            // not shown from appearing through an item.
            if (!out.has(key)) continue;
            // Gear goes on after growth and is not multiplied by level. Each sum is clamped, so a
            // negative item figure can bring a stat down to 0 but no further.
            out.set(key, saturate(eng::num(out, key) + finite_num(stats->as_dict(), key, 0.0)));
        }
    }
    return out;
}

int64_t pet_power(const eng::Dict& entry) {
    const eng::Dict type = get_pet_entry(eng::text(entry, "type"));
    if (type.empty()) return 0;
    const int64_t level = entry_level(entry);
    const double steps = growth_steps(level);
    auto at_level = [&](std::string_view key) {
        return base_value_of(entry, key, type) + growth_value_of(entry, key, type) * steps;
    };
    // At level 10, attack 10 with growth 2 counts as 30 and brings 66, and the level brings 40;
    // with the other stats at 0 the power is 106.
    const double power = double(level) * 4.0 + (at_level("attack") + at_level("magic_attack")) * 2.2 +
                         (at_level("defense") + at_level("magic_resist")) * 1.4 + at_level("hp") * 0.25;
    // Clamping comes before the cast because FIGURE_MAX lies below the largest int64_t, and
    // converting a larger double would be undefined.
    return int64_t(std::round(saturate(power)));
}

std::string format_stat_value(std::string_view key, double value) {
    if (!std::isfinite(value)) value = 0.0;
    if (listed(level_system::PERCENT_STAT_KEYS, key)) return eng::format("%.1f%%", value * 100.0);
    if (key == "hp_regen" || key == "mana_regen") return eng::format("%.2f", value);
    std::string text = eng::format("%.2f", value);
    // Trailing zeros may go only behind a decimal point: "3.50" becomes "3.5" and "3.00" becomes
    // "3".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

eng::Array equip_names(const eng::Dict& entry) {
    eng::Array names;
    const eng::Var* equip = entry.find("equip");
    if (!equip || !equip->is_dict()) return names;
    // Walking EQUIP_HANDS rather than the dictionary fixes the order of the names and skips gear
    // stored under another key.
    for (std::string_view hand : EQUIP_HANDS) {
        const eng::Var* item = equip->as_dict().find(eng::Var(hand));
        if (!item || !item->is_dict()) continue;
        const std::string type = eng::text(item->as_dict(), "type");
        if (type.empty()) continue;
        const std::string name = item_db::get_equip_name(type);
        // An item whose name is not found is listed by its type id, so worn gear does not vanish
        // from the text.
        names.push_back(name.empty() ? type : name);
    }
    return names;
}

eng::Array skill_names(const eng::Dict& entry) {
    eng::Array names;
    const eng::Var* ids = entry.find("skill_slots");
    // `skills` is read only when `skill_slots` is missing or not an array; an array of nine empty
    // slots still counts as present.
    if (!ids || !ids->is_array()) ids = entry.find("skills");
    if (ids && ids->is_array())
        for (const eng::Var& id : ids->as_array())
            if (!id.text_ref().empty()) add_name(names, skill_db::get_skill_name(id.text_ref()));
    // The test is on the names found, so a pet whose slots are all empty also falls back to its
    // species' birth skills.
    if (names.empty())
        for (const eng::Var& id : eng::array_of(get_pet_entry(eng::text(entry, "type")), "birth_skills"))
            if (!id.text_ref().empty()) add_name(names, skill_db::get_skill_name(id.text_ref()));
    return names;
}

bool has_equipment(const eng::Dict& entry) {
    const eng::Var* equip = entry.find("equip");
    if (!equip || !equip->is_dict()) return false;
    // Any key under `equip` counts here, and one object with a non-empty type is enough.
    for (const auto& [hand, item] : equip->as_dict())
        if (item.is_dict() && !eng::text(item.as_dict(), "type").empty()) return true;
    return false;
}

bool is_locked(const eng::Dict& entry) { return eng::flag(entry, "locked"); }

// ---- synthesis ----------------------------------------------------------------------------

const eng::Array& synth_attr_keys() {
    // Built on the first call and shared by reference afterwards. Growth keys get their suffix
    // here, which is what later tells synth_value to read growth instead of the level-0 stat.
    static const eng::Array keys = [] {
        eng::Array out;
        for (std::string_view key : SYNTH_BASE_KEYS) out.push_back(std::string(key));
        for (std::string_view key : SYNTH_GROWTH_KEYS) out.push_back(std::string(key) + std::string(GROWTH_KEY_SUFFIX));
        return out;
    }();
    return keys;
}

bool is_synth_growth_key(std::string_view key) { return key.ends_with(GROWTH_KEY_SUFFIX); }

std::string strip_growth_suffix(std::string_view key) {
    // Only the local view is shortened, and a key without the suffix comes back unchanged, so
    // "hp_growth" and "hp" both give "hp".
    if (is_synth_growth_key(key)) key.remove_suffix(GROWTH_KEY_SUFFIX.size());
    return std::string(key);
}

double synth_base_value(const eng::Dict& entry, std::string_view key) {
    return synth_value(entry, key, type_record(entry, eng::Dict()));
}

std::string attr_display_name(std::string_view key) {
    for (const AttrName& a : SYNTH_ATTR_NAMES)
        if (a.key == key) return std::string(a.name);
    return std::string(key);
}

eng::Dict roll_synthesis(const eng::Dict& sub_entry) {
    const eng::Dict type = type_record(sub_entry, eng::Dict());
    std::vector<std::pair<std::string, double>> candidates;
    for (const eng::Var& key : synth_attr_keys()) {
        const double v = synth_value(sub_entry, key.text_ref(), type);
        // Values up to 0.0001 count as nothing, so a sub pet cannot pass on a gain too small to
        // matter.
        if (v > 0.0001) candidates.emplace_back(key.text_ref(), v);
    }
    if (candidates.empty()) return eng::Dict{{"ok", false}, {"reason", "副宠没有可继承的属性"}};

    // Every non-zero attribute has the same chance, whatever its size.
    const auto& [key, from_val] = candidates[size_t(eng::random::pick_index(int64_t(candidates.size())))];
    // The gain scales with the sub pet's own value: 200 hp passes on between 2 and 6. Neither pet
    // is changed here; the caller applies the returned key and amount.
    const double amount = from_val * eng::random::randf_range(0.01, 0.03);
    return eng::Dict{
        {"ok", true}, {"key", key}, {"amount", amount}, {"from_val", from_val}, {"is_growth", is_synth_growth_key(key)},
    };
}

void reset() { g_table.reset(); }

}  // namespace game::pet_db
