/*
 * Turns the character table and the town's citizens into the numbers a siege is fought with.
 * Rolling a wave sorts the table into pools, draws from them with a seeded generator and keeps
 * only type and level; monster_units looks the types up again later and computes their stats.
 * Citizens and monsters share the route from type_entry through unit_stats to fill_stats, so both
 * sides carry the same stat keys.
 */
#include "game/siege/siege_roster.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/random.h"
#include "game/base/data_loader.h"
#include "game/citizens/citizen_gear.h"
#include "game/combat/level_system.h"
#include "game/town/build_state.h"

namespace game::siege_roster {

namespace {

eng::Dict types_table() { return eng::dict_of(DataLoader::load_json(std::string(NPC_TYPES_PATH)).as_dict(), "types"); }

/// A record's number as a finite real; `fallback` for anything else (an edited file's NaN).
double finite(const eng::Dict& d, std::string_view key, double fallback) {
    const double v = eng::num(d, eng::Var(key), fallback);
    return std::isfinite(v) ? v : fallback;
}

/// A level read from a record: at least 1, 1 when missing or odd; kept within the level cap
/// so an edited record cannot make the growth sums overflow.
int64_t level_of(const eng::Dict& d) {
    const eng::Var v = d.get("level");
    if (!v.is_num() || !std::isfinite(v.as_real())) return 1;
    // The real is bounded to ±1e12 before the cast, since converting a double outside the range of
    // int64_t is undefined in C++. A level of 7.9 becomes 7, and -3 becomes 1.
    return std::clamp<int64_t>(int64_t(std::trunc(std::clamp(v.as_real(), -1e12, 1e12))), 1,
                               level_system::MAX_LEVEL_LIMIT);
}

/// Adds every numeric member of an item's stats into the unit's stats.
void add_item_stats(eng::Dict& stats, const eng::Var& item) {
    if (!item.is_dict()) return;
    const eng::Dict d = item.as_dict();
    // An item may hold its bonuses in a nested stats dictionary or directly among its own fields.
    // In the second form type, level and set_id sit beside the bonuses, so the loop leaves them
    // out; a numeric level would otherwise be added as a stat.
    const eng::Dict values = d.get("stats").is_dict() ? d.get("stats").as_dict() : d;
    for (const auto& [key, value] : values) {
        const std::string k = key.as_text();
        if (k == "type" || k == "level" || k == "set_id" || !value.is_num() || !std::isfinite(value.as_real())) continue;
        stats.set(k, eng::num(stats, k, 0.0) + value.as_real());
    }
}

/// The stats of a unit record: each stat key from the stats, 0 when absent; hp as max_hp.
void fill_stats(eng::Dict& record, const eng::Dict& stats) {
    // At least 1, so that the hp clamp in citizen_unit has a valid range and a monster without an
    // hp stat still enters the fight alive.
    const double max_hp = std::max(1.0, finite(stats, "hp", 0.0));
    record.set("max_hp", max_hp);
    for (std::string_view key : STAT_KEYS)
        if (key != "hp") record.set(std::string(key), finite(stats, key, 0.0));
}

}  // namespace

int64_t citizen_level_average(const eng::Array& citizens) {
    double sum = 0.0;
    int64_t counted = 0;
    for (const eng::Var& c : citizens) {
        if (!c.is_dict()) continue;
        sum += double(level_of(c.as_dict()));
        ++counted;
    }
    // Levels 3 and 4 average 3.5 and give 4. The count is tested first because a list without
    // records would divide by zero.
    return counted == 0 ? 0 : int64_t(std::round(sum / double(counted)));
}

eng::Dict siege_type_pools() {
    eng::Array plain, big, elite;
    for (const auto& [key, value] : types_table()) {
        if (!value.is_dict()) continue;
        const std::string_view id = key.text_ref();
        const eng::Dict entry = value.as_dict();
        if (eng::flag_true_only(entry, "unique") || eng::text(entry, "race") == "human") continue;
        if (id.ends_with("_worldboss") || id.ends_with("_demonlord") || id.ends_with("_boss") || id.starts_with("refugee_"))
            continue;
        if (id == WELFARE_MONSTER || !eng::flag(entry, "aggressive", true)) continue;
        (id.ends_with("_big") ? big : id.ends_with("_elite") ? elite : plain).push_back(key);
    }
    return eng::Dict{{"plain", plain}, {"big", big}, {"elite", elite}};
}

eng::Array roll_wave(int64_t average_level, int64_t citizen_count, bool welfare, int64_t seed) {
    // A town without citizens has average 0 and meets 3 monsters of level 5. Twelve citizens meet
    // 24, and from 20 citizens on the cap of 40 holds.
    const int64_t level = std::max<int64_t>(1, average_level + LEVEL_BONUS);
    const int64_t size = std::clamp<int64_t>(citizen_count * WAVE_MULTIPLIER, WAVE_MIN, WAVE_CAP);
    eng::Array wave;
    if (welfare) {
        for (int64_t i = 0; i < size; ++i) wave.push_back(eng::Dict{{"type", std::string(WELFARE_MONSTER)}, {"level", level}});
        return wave;
    }

    eng::Rng rng{uint64_t(seed)};
    // Elite and big are rounded and plain takes what is left, so the three counts add up to size
    // whatever the rounding does. Size 24 gives 2 elite (2.4), 7 big (7.2) and 15 plain; size 3
    // gives 0, 1 and 2.
    const int64_t elite = std::clamp<int64_t>(int64_t(std::round(double(size * RATIO_ELITE) / 10.0)), 0, size);
    const int64_t big = std::clamp<int64_t>(int64_t(std::round(double(size * RATIO_BIG) / 10.0)), 0, size - elite);
    const int64_t plain = size - big - elite;
    const eng::Dict pools = siege_type_pools();
    // The order of the shares and of the table is part of the result: the draws consume one
    // sequence, so reordering either changes the wave a seed gives.
    const std::pair<const char*, int64_t> shares[] = {{"plain", plain}, {"big", big}, {"elite", elite}};
    for (const auto& [pool_name, count] : shares) {
        const eng::Array pool = eng::array_of(pools, pool_name);
        for (int64_t i = 0; i < count; ++i) {
            const eng::Var type = pool.empty() ? eng::Var(DEFAULT_MONSTER) : pool[rng.randi_range(0, pool.size() - 1)];
            wave.push_back(eng::Dict{{"type", type}, {"level", level}});
        }
    }
    for (int64_t i = wave.size() - 1; i >= 1; --i) {
        const int64_t j = rng.randi_range(0, i);
        std::swap(wave[i], wave[j]);
    }
    return wave;
}

eng::Array citizen_units(const BuildState* town, std::string_view scene_path) {
    eng::Array out;
    if (!town) return out;
    const eng::Array citizens = scene_path.empty() ? town->citizens : town->citizens_in_scene(scene_path);
    for (const eng::Var& c : citizens)
        if (c.is_dict()) out.push_back(citizen_unit(c.as_dict()));
    return out;
}

eng::Dict citizen_unit(const eng::Dict& citizen) {
    const std::string template_id = eng::text(citizen, "template", DEFAULT_TEMPLATE);
    const int64_t level = level_of(citizen);
    eng::Dict stats = unit_stats(type_entry(template_id), level);
    // Gear goes in before fill_stats, so hp worn on an item raises max_hp as well.
    for (const eng::Var& item : citizen_gear::select(citizen)) add_item_stats(stats, item);

    eng::Dict unit{{"uid", eng::text(citizen, "uid")},
                   {"name", eng::text(citizen, "name", "城民")},
                   {"profession", eng::text(citizen, "profession")},
                   {"level", level},
                   {"hp", 0.0}};
    fill_stats(unit, stats);
    const double max_hp = eng::num(unit, "max_hp", 1.0);
    // Without a stored hp the citizen stands at full health. A stored 0 stays 0, and the
    // simulation then treats the citizen as fallen from the start. A value above max_hp is cut
    // down to it.
    unit.set("hp", std::clamp(finite(citizen, "hp", max_hp), 0.0, max_hp));
    const eng::Var guard = citizen.get("is_guard");
    // Either sign is enough: a citizen of profession guard holds the line even when is_guard is
    // false.
    unit.set("is_guard", guard.truthy() || eng::text(citizen, "profession") == "guard");
    return unit;
}

eng::Array monster_units(const eng::Array& wave) {
    eng::Array out;
    for (const eng::Var& e : wave) {
        if (!e.is_dict()) continue;
        const eng::Dict d = e.as_dict();
        const std::string type = eng::text(d, "type", DEFAULT_MONSTER);
        eng::Dict entry = type_entry(type);
        if (entry.empty()) entry = type_entry(DEFAULT_MONSTER);
        const int64_t level = level_of(d);
        eng::Dict unit{{"type", type}, {"level", level}, {"hp", 0.0}};
        fill_stats(unit, unit_stats(entry, level));
        unit.set("hp", unit.get("max_hp"));
        unit.set("kill_exp_value", double(level_system::kill_exp(int(level), entry)));
        out.push_back(unit);
    }
    return out;
}

eng::Dict unit_stats(const eng::Dict& entry, int64_t level) {
    eng::Dict stats;
    for (const auto& [key, value] : level_system::birth_stats_of(entry)) stats.set(key, value.as_real());
    const eng::Dict growth = level_system::growth_for_levels("npc", 1, int(std::max<int64_t>(1, level)), eng::dict_of(entry, "growth"));
    for (const auto& [key, value] : growth) stats.set(key, eng::num(stats, key, 0.0) + value.as_real());
    return stats;
}

eng::Dict type_entry(std::string_view type_id) { return types_table().get(std::string(type_id)).as_dict(); }

std::string scene_path_for_type(std::string_view type_id) {
    const eng::Var found = types_table().get(std::string(type_id));
    if (!found.is_dict()) return "scenes/NPC";
    const eng::Dict entry = found.as_dict();
    // The class decides first; the model folder is asked only when the class is none of the four
    // below.
    const std::string cls = eng::text(entry, "monster_class");
    if (cls == "flying") return "scenes/MonsterFlying";
    if (cls == "boss") return "scenes/MonsterBoss";
    if (cls == "humanoid") return "scenes/MonsterHumanoid";
    if (cls == "chick") return "scenes/ExpChick";
    const std::string model = eng::text(entry, "model");
    return model.starts_with("glb/") ? "scenes/Monster" : "scenes/NPC";
}

}  // namespace game::siege_roster
