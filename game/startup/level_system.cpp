#include "game/startup/level_system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/startup/data_loader.h"

namespace game::level_system {

namespace {

constexpr int DEFAULT_MAX_LEVEL = 35;
constexpr double DEFAULT_EXP_BASE = 50.0;
constexpr double DEFAULT_EXP_GROWTH = 1.2;
constexpr double DEFAULT_KILL_EXP_BASE = 25.0;
constexpr double DEFAULT_KILL_EXP_GROWTH = 0.1;

eng::Dict g_levels;  // kept once non-empty

/// Nearest whole number, halves away from zero; saturates instead of overflowing,
/// and NaN (a broken table's arithmetic) gives 0.
int64_t round_whole(double v) { return eng::Var(std::round(v)).as_int(); }

int64_t add_saturating(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

int cap_of(const eng::Dict& cfg) {
    const double v = eng::num(cfg, "max_level", DEFAULT_MAX_LEVEL);
    if (std::isnan(v)) return DEFAULT_MAX_LEVEL;
    return int(std::clamp(std::trunc(v), 1.0, double(std::numeric_limits<int>::max())));
}

int64_t step_of(const eng::Dict& cfg, int cap, int level) {
    if (level >= cap) return 0;
    const int from = std::max(level, 1);
    const double v = eng::num(cfg, "exp_base", DEFAULT_EXP_BASE) *
                     std::pow(eng::num(cfg, "exp_growth", DEFAULT_EXP_GROWTH), from - 1);
    return std::max<int64_t>(1, round_whole(v));
}

}  // namespace

eng::Dict load_config() {
    if (!g_levels.empty()) return g_levels;
    const eng::Var parsed = DataLoader::load_json(std::string(LEVELS_PATH));
    if (!parsed.is_dict()) {
        eng::log::error("等级配置文件 JSON 解析失败: " + std::string(LEVELS_PATH));
        return eng::Dict();
    }
    // An empty table is not kept, so it is asked for again next time.
    g_levels = parsed.as_dict();
    return g_levels;
}

int max_level() { return cap_of(load_config()); }

int64_t exp_to_next(int level) {
    const eng::Dict cfg = load_config();
    return step_of(cfg, cap_of(cfg), level);
}

int64_t total_exp_to_level(int target_level) {
    const eng::Dict cfg = load_config();
    const int cap = cap_of(cfg);
    // Steps at or above the cap add nothing.
    const int last = std::min(target_level - 1, cap - 1);
    int64_t total = 0;
    for (int level = 1; level <= last; ++level) {
        total = add_saturating(total, step_of(cfg, cap, level));
        if (total == std::numeric_limits<int64_t>::max()) break;
    }
    return total;
}

int64_t kill_exp(int level, const eng::Dict& type_cfg) {
    const eng::Dict cfg = load_config();
    const eng::Var* own = type_cfg.find("kill_exp");
    const double base = own ? own->as_real() : eng::num(cfg, "kill_exp_base", DEFAULT_KILL_EXP_BASE);
    // Linear, not compound: each level above 1 adds the same fraction of the base.
    const double growth = eng::num(cfg, "kill_exp_growth", DEFAULT_KILL_EXP_GROWTH);
    return std::max<int64_t>(1, round_whole(base * (1.0 + growth * std::max(0, level - 1))));
}

eng::Dict growth_for(std::string_view kind, const eng::Dict& overrides) {
    eng::Dict out;
    const eng::Var table = load_config().get(std::string(kind) + "_growth");
    if (table.is_dict())
        for (const auto& [key, value] : table.as_dict()) out.set(key, value.as_real());
    for (const auto& [key, value] : overrides)
        if (!value.is_null()) out.set(key, value.as_real());
    return out;
}

eng::Dict growth_for_levels(std::string_view kind, int from_level, int to_level,
                            const eng::Dict& overrides) {
    const int64_t steps = int64_t(to_level) - std::max(0, from_level);
    if (steps <= 0) return eng::Dict();
    eng::Dict out;
    for (const auto& [key, value] : growth_for(kind, overrides)) out.set(key, value.as_real() * double(steps));
    return out;
}

eng::Array split_exp(const eng::Array& entries, int64_t total) {
    if (entries.empty() || total <= 0) return eng::Array();

    const auto score_of = [](const eng::Var& entry) {
        const double s = eng::num(entry.as_dict(), "score", 0.0);
        return std::isfinite(s) ? std::max(0.0, s) : 0.0;
    };
    double sum = 0.0;
    for (const eng::Var& entry : entries) sum += score_of(entry);
    if (!(sum > 0.0) || !std::isfinite(sum)) return eng::Array();

    eng::Array shares;
    std::vector<double> fractions;
    int64_t handed = 0;
    for (const eng::Var& entry : entries) {
        const double share = score_of(entry) / sum * double(total);
        const int64_t whole = std::clamp<int64_t>(int64_t(std::floor(share)), 0, total);
        fractions.push_back(share - std::floor(share));
        shares.push_back(eng::Dict{{"node", entry.as_dict().get("node")}, {"exp", whole}});
        handed += whole;
    }

    // Largest fraction first; a stable sort keeps the earlier entry first on a tie.
    std::vector<size_t> order(fractions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fractions[a] > fractions[b]; });

    const auto exp_at = [&](size_t i) -> eng::Var& { return shares[int64_t(i)].as_dict()["exp"]; };
    for (int64_t left = total - handed, k = 0; left > 0; --left, ++k)
        exp_at(order[size_t(k) % order.size()]) = exp_at(order[size_t(k) % order.size()]).as_int() + 1;
    // Rounding of the shares can push the whole parts one past the total; take the
    // excess back from the smallest fractions so the shares still add up.
    for (int64_t excess = handed - total, k = int64_t(order.size()) - 1; excess > 0; --k) {
        if (k < 0) k = int64_t(order.size()) - 1;
        eng::Var& exp = exp_at(order[size_t(k)]);
        if (exp.as_int() > 0) {
            exp = exp.as_int() - 1;
            --excess;
        }
    }
    return shares;
}

eng::Dict roll_birth_variance(const eng::Array& keys) {
    eng::Dict out;
    for (const eng::Var& key : keys)
        out.set(key.as_text(), eng::random::randf_range(BIRTH_VARIANCE_MIN, BIRTH_VARIANCE_MAX));
    return out;
}

eng::Dict roll_birth_variance(std::span<const std::string_view> keys) {
    eng::Dict out;
    for (std::string_view key : keys)
        out.set(key, eng::random::randf_range(BIRTH_VARIANCE_MIN, BIRTH_VARIANCE_MAX));
    return out;
}

eng::Dict birth_stats_of(const eng::Dict& entry) {
    eng::Dict out;
    const eng::Var base = entry.get("base_stats");
    if (base.is_dict() && !base.as_dict().empty()) {
        const eng::Dict stats = base.as_dict();
        for (std::string_view key : BIRTH_STAT_KEYS) out.set(key, std::max(0.0, eng::num(stats, key, 0.0)));
        return out;
    }

    // Older type entries keep their stats in flat keys, taken as they are.
    struct FlatKey {
        std::string_view stat, entry_key;
        double fallback;
    };
    constexpr FlatKey FLAT_KEYS[] = {
        {"hp", "max_hp", 80.0},        {"mana", "max_mana", 2.0},
        {"attack", "attack_damage", 10.0}, {"speed", "move_speed", 2.0},
        {"mana_regen", "mana_regen", 0.25}, {"hp_regen", "hp_regen", 0.0},
    };
    for (std::string_view key : BIRTH_STAT_KEYS) out.set(key, 0.0);
    for (const FlatKey& k : FLAT_KEYS) out.set(k.stat, eng::num(entry, k.entry_key, k.fallback));
    return out;
}

std::string format_level_name(int level, std::string_view unit_name) {
    return eng::format("Lv.%d %s", level, unit_name);
}

void reset() { g_levels = eng::Dict(); }

}  // namespace game::level_system
