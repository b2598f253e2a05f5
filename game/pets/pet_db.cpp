#include "game/pets/pet_db.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/base/data_loader.h"
#include "game/combat/level_system.h"
#include "game/combat/skill_db.h"

namespace game::pet_db {

namespace {

KeptTable g_table(PET_TYPES_PATH, {}, [](std::string_view, std::string_view, eng::Var& row) { return row_is_object(row); });
int64_t g_uid_sequence = 0;

bool is_dedicated(std::string_view type_id) {
    return std::find(DEDICATED_EGG_TYPES.begin(), DEDICATED_EGG_TYPES.end(), type_id) != DEDICATED_EGG_TYPES.end();
}

bool skill_known(const eng::Var& id) { return !skill_db::get_skill_entry(id.as_text()).empty(); }

/// max(0, raw × factor + bonus) of one key, with the catalogue table and the entry's two maps.
double scaled_value(const eng::Dict& entry, std::string_view table, std::string_view variance,
                    std::string_view bonus, std::string_view key) {
    const eng::Dict type = get_pet_entry(eng::text(entry, "type"));
    const double raw = eng::num(eng::dict_of(type, table), key, 0.0);
    const double factor = eng::num(eng::dict_of(entry, variance), key, 1.0);
    const double extra = eng::num(eng::dict_of(entry, bonus), key, 0.0);
    return std::max(0.0, raw * factor + extra);
}

}  // namespace

eng::Dict load_pet_config() { return g_table.get("宠物配置文件 JSON 解析失败: "); }

eng::Dict get_pet_entry(std::string_view type_id) {
    if (type_id.empty()) return eng::Dict();
    return eng::dict_of(eng::dict_of(load_pet_config(), "types"), type_id);
}

eng::Array get_all_pet_ids() { return eng::dict_of(load_pet_config(), "types").keys(); }

eng::Array random_pet_pool() {
    eng::Array pool;
    for (const eng::Var& id : get_all_pet_ids())
        if (!is_dedicated(id.as_text())) pool.push_back(id);
    return pool;
}

std::string random_pet_id() {
    const eng::Array pool = random_pet_pool();
    if (pool.empty()) return {};
    return pool[eng::random::pick_index(pool.size())].as_text();
}

std::string new_pet_uid() {
    ++g_uid_sequence;
    return eng::format("pet_%d_%d", int64_t(std::floor(eng::clock::unix_time())), g_uid_sequence);
}

eng::Array roll_birth_skill_slots(const eng::Dict& type_entry) {
    eng::Array slots;
    for (const eng::Var& id : eng::array_of(type_entry, "birth_skills")) {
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
        const int64_t lo = std::clamp<int64_t>(eng::whole(type_entry, "random_skill_min", 0), 0, size);
        const int64_t hi = std::clamp<int64_t>(max_count, lo, size);
        eng::random::shuffle(pool);
        const int64_t count = eng::random::randi_range(lo, hi);
        for (int64_t i = 0; i < count; ++i) slots.push_back(pool[size_t(i)]);
    }

    while (slots.size() < SKILL_SLOT_COUNT) slots.push_back("");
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
    const int64_t n = std::min<int64_t>(want, int64_t(empty.size()));
    for (int64_t k = 0; k < n; ++k) locks[empty[empty.size() - 1 - size_t(k)]] = true;
    return locks;
}

eng::Dict make_warehouse_entry(std::string_view type_id, int64_t level) {
    const eng::Dict type = get_pet_entry(type_id);
    if (type.empty()) return eng::Dict();

    const eng::Dict stat_variance = level_system::roll_birth_variance(level_system::BIRTH_STAT_KEYS);
    const eng::Dict growth_variance = level_system::roll_birth_variance(level_system::BIRTH_GROWTH_KEYS);
    const eng::Array slots = roll_birth_skill_slots(type);

    const eng::Var* fixed = type.find("aptitude");
    const int64_t aptitude = fixed && fixed->is_num() ? fixed->as_int() : eng::random::randi_range(1, 100);

    return eng::Dict{
        {"uid", new_pet_uid()},
        {"type", std::string(type_id)},
        {"level", std::max<int64_t>(1, level)},
        {"name", eng::text(type, "name", type_id)},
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

double base_value_of(const eng::Dict& entry, std::string_view key) {
    return scaled_value(entry, "base_stats", "stat_variance", "base_bonus", key);
}

double growth_value_of(const eng::Dict& entry, std::string_view key) {
    return scaled_value(entry, "growth", "growth_variance", "growth_bonus", key);
}

int64_t pet_power(const eng::Dict& entry) {
    if (get_pet_entry(eng::text(entry, "type")).empty()) return 0;
    const int64_t level = std::max<int64_t>(1, eng::whole(entry, "level", 1));
    // A pet of level L carries L steps of growth: level 1 already has one.
    const double steps = double(level);
    auto at_level = [&](std::string_view key) { return base_value_of(entry, key) + growth_value_of(entry, key) * steps; };
    const double power = double(level) * 4.0 + (at_level("attack") + at_level("magic_attack")) * 2.2 +
                         (at_level("defense") + at_level("magic_resist")) * 1.4 + at_level("hp") * 0.25;
    return int64_t(std::round(std::min(power, 9.0e18)));
}

void reset() { g_table.reset(); }

}  // namespace game::pet_db
