#include "game/combat/level_system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scratch_lists.h"
#include "engine/core/stable_sort.h"
#include "game/base/data_loader.h"

namespace game::level_system {

namespace {

constexpr int DEFAULT_MAX_LEVEL = 35;
constexpr double DEFAULT_EXP_BASE = 50.0;
constexpr double DEFAULT_EXP_GROWTH = 1.2;
constexpr double DEFAULT_KILL_EXP_BASE = 25.0;
constexpr double DEFAULT_KILL_EXP_GROWTH = 0.1;

eng::Dict g_levels;     // kept once non-empty
bool g_reported = false;  // the missing table's line is said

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
        // Asked for every frame by every levelled body: the line is said once.
        if (!g_reported) eng::log::error("等级配置文件 JSON 解析失败: " + std::string(LEVELS_PATH));
        g_reported = true;
        return eng::Dict();
    }
    // An empty table is not kept, so it is asked for again next time.
    g_levels = parsed.as_dict().duplicate();
    g_reported = false;
    // A cap far above any level the game can show is a broken table: the default cap holds.
    if (const eng::Var* cap = g_levels.find("max_level");
        cap && (!cap->is_num() || std::isnan(cap->as_real()) || cap->as_real() >= double(MAX_LEVEL_LIMIT) + 1.0)) {
        row_note(LEVELS_PATH, "max_level", eng::format("应为不大于 %d 的数字", MAX_LEVEL_LIMIT));
        g_levels.erase("max_level");
    }
    return g_levels;
}

int max_level() { return cap_of(load_config()); }

int64_t exp_to_next(int level) {
    const eng::Dict cfg = load_config();
    return step_of(cfg, cap_of(cfg), level);
}

int64_t total_exp_to_level(int target_level) {
    const eng::Dict cfg = load_config();
    if (target_level <= 1) return 0;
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
    const eng::Var* own = type_cfg.find("kill_exp");
    return own ? kill_exp(level, std::optional<double>(own->as_real())) : kill_exp(level, std::nullopt);
}

int64_t kill_exp(int level, std::optional<double> own_base) {
    const eng::Dict cfg = load_config();
    const double base = own_base ? *own_base : eng::num(cfg, "kill_exp_base", DEFAULT_KILL_EXP_BASE);
    // Linear, not compound: each level above 1 adds the same fraction of the base.
    const double growth = eng::num(cfg, "kill_exp_growth", DEFAULT_KILL_EXP_GROWTH);
    const int64_t levels_above_1 = std::max<int64_t>(0, int64_t(level) - 1);
    return std::max<int64_t>(1, round_whole(base * (1.0 + growth * double(levels_above_1))));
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

namespace {
// The split's working lists, borrowed for each split.
eng::ScratchLists<double> fraction_lists;
eng::ScratchLists<size_t> order_lists;
}  // namespace

void reserve_exp_split(size_t units) {
    fraction_lists.reserve(1, units);
    order_lists.reserve(1, units);
}

void split_exp_shares(std::span<const double> scores, int64_t total, std::vector<int64_t>& exp) {
    exp.clear();
    if (scores.empty() || total <= 0) return;

    const auto score_of = [](double s) { return std::isfinite(s) ? std::max(0.0, s) : 0.0; };
    double sum = 0.0;
    for (double s : scores) sum += score_of(s);
    if (!(sum > 0.0) || !std::isfinite(sum)) return;

    // Whole parts, converted saturating: near the top of the range a share can come
    // out at or past 2^63, which no whole number holds. The working lists are borrowed.
    const auto fractions_lease = fraction_lists.lease();
    const auto order_lease = order_lists.lease();
    std::vector<double>& fractions = *fractions_lease;
    std::vector<size_t>& order = *order_lease;
    const size_t n = scores.size();
    exp.resize(n);
    fractions.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double share = score_of(scores[i]) / sum * double(total);
        const double down = std::floor(share);
        exp[i] = std::clamp<int64_t>(eng::Var(down).as_int(), 0, total);
        fractions[i] = share - down;
    }

    // What the whole parts leave of the total, or (rounding of the shares) take past
    // it, counted without adding them up, which could overflow.
    int64_t left = total;
    int64_t excess = 0;
    for (int64_t e : exp) {
        if (e <= left) {
            left -= e;
        } else {
            excess += e - left;
            left = 0;
        }
    }

    // Largest fraction first; a stable sort keeps the earlier entry first on a tie.
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    eng::stable_sort_small(order.begin(), order.end(), [&](size_t a, size_t b) { return fractions[a] > fractions[b]; });

    for (size_t k = 0; left > 0; --left, ++k) ++exp[order[k % n]];
    // An excess is taken back from the smallest fractions so the shares still add up.
    for (size_t k = n; excess > 0;) {
        k = (k == 0 ? n : k) - 1;
        if (exp[order[k]] > 0) {
            --exp[order[k]];
            --excess;
        }
    }
}

eng::Array split_exp(const eng::Array& entries, int64_t total) {
    std::vector<double> scores;
    scores.reserve(size_t(entries.size()));
    for (const eng::Var& entry : entries) scores.push_back(eng::num(entry.as_dict(), "score", 0.0));
    std::vector<int64_t> exp;
    split_exp_shares(scores, total, exp);
    eng::Array shares;
    for (size_t i = 0; i < exp.size(); ++i)
        shares.push_back(eng::Dict{{"node", entries[int64_t(i)].as_dict().get("node")}, {"exp", exp[i]}});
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

void reset() {
    g_levels = eng::Dict();
    g_reported = false;
}

}  // namespace game::level_system
