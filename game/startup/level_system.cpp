/*
 * Works out levelling numbers from a JSON table and plays the effect for a gained level. The
 * experience and growth functions all fetch the table through load_config, which keeps it between
 * calls, and the experience ones fall back to built-in defaults for missing settings. Amounts are
 * rounded and summed with saturation, so an extreme table gives huge numbers instead of
 * overflowing. Splitting experience, birth stats and the effect work from their arguments and
 * constants alone. The effect hangs its nodes on the unit and leaves them to animate and free
 * themselves.
 */
#include "game/startup/level_system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/tween.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/startup/data_loader.h"

namespace game::level_system {

namespace {

// These defaults also carry the whole curve when the table fails to load, because load_config then
// hands back an empty Dict and every lookup falls through to them.
constexpr int DEFAULT_MAX_LEVEL = 35;
constexpr double DEFAULT_EXP_BASE = 50.0;
constexpr double DEFAULT_EXP_GROWTH = 1.2;
constexpr double DEFAULT_KILL_EXP_BASE = 25.0;
constexpr double DEFAULT_KILL_EXP_GROWTH = 0.1;

eng::Dict g_levels;  // kept once non-empty

/// Nearest whole number, halves away from zero; saturates instead of overflowing,
/// and NaN (a broken table's arithmetic) gives 0.
int64_t round_whole(double v) { return eng::Var(std::round(v)).as_int(); }

// Needs b to be non-negative, or the subtraction in the test would itself overflow; step_of never
// returns less than 0.
int64_t add_saturating(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// A fractional cap is cut, so 12.9 gives 12. The clamp comes before the cast because converting an
// out-of-range double to int is undefined. The result is at least 1.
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

// A failed load is logged and not remembered, so each later call tries the file again until a
// non-empty table arrives.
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

// Sums the steps from level 1 up to the one before the target. With the defaults, level 4 needs 50
// + 60 + 72 = 182. A target beyond the cap gives the same total as the cap itself.
int64_t total_exp_to_level(int target_level) {
    const eng::Dict cfg = load_config();
    if (target_level <= 1) return 0;
    const int cap = cap_of(cfg);
    // Steps at or above the cap add nothing.
    const int last = std::min(target_level - 1, cap - 1);
    int64_t total = 0;
    for (int level = 1; level <= last; ++level) {
        total = add_saturating(total, step_of(cfg, cap, level));
        // Further steps can't change a saturated total, and the cap may be as large as an int
        // allows, so going on could mean billions of idle rounds.
        if (total == std::numeric_limits<int64_t>::max()) break;
    }
    return total;
}

// A type's own kill_exp replaces only the base; the growth still comes from the table. With the
// defaults a level 3 unit gives 25 * (1 + 0.1 * 2) = 30. The result is never below 1, even for a
// zero or negative base.
int64_t kill_exp(int level, const eng::Dict& type_cfg) {
    const eng::Dict cfg = load_config();
    const eng::Var* own = type_cfg.find("kill_exp");
    const double base = own ? own->as_real() : eng::num(cfg, "kill_exp_base", DEFAULT_KILL_EXP_BASE);
    // Linear, not compound: each level above 1 adds the same fraction of the base.
    const double growth = eng::num(cfg, "kill_exp_growth", DEFAULT_KILL_EXP_GROWTH);
    // Widened before subtracting, as the lowest int minus 1 would overflow; levels below 1 count
    // as level 1.
    const int64_t levels_above_1 = std::max<int64_t>(0, int64_t(level) - 1);
    return std::max<int64_t>(1, round_whole(base * (1.0 + growth * double(levels_above_1))));
}

// Overrides are applied after the table, so they win key by key and may add keys the table lacks.
// A null override leaves the table's value standing.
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
    // A negative start counts as 0, so going from 0 to 3 is three steps and from 1 to 3 is two.
    // Equal or falling levels give an empty Dict, not negative growth.
    const int64_t steps = int64_t(to_level) - std::max(0, from_level);
    if (steps <= 0) return eng::Dict();
    eng::Dict out;
    for (const auto& [key, value] : growth_for(kind, overrides)) out.set(key, value.as_real() * double(steps));
    return out;
}

// Shares a total by score using largest remainders: each entry gets its share rounded down, then
// the leftover points go out one by one. Scores 2 and 1 with a total of 10 give 6.67 and 3.33, so
// 6 and 3, and the spare point makes it 7 and 3. The result keeps the order of the entries,
// including those that get 0.
eng::Array split_exp(const eng::Array& entries, int64_t total) {
    if (entries.empty() || total <= 0) return eng::Array();

    // Negative, NaN and infinite scores all count as 0, so one bad entry can't spoil the sum for
    // the others.
    const auto score_of = [](const eng::Var& entry) {
        const double s = eng::num(entry.as_dict(), "score", 0.0);
        return std::isfinite(s) ? std::max(0.0, s) : 0.0;
    };
    double sum = 0.0;
    for (const eng::Var& entry : entries) sum += score_of(entry);
    // Finite scores can still add up to infinity, which would turn every share into 0 or NaN. With
    // no usable sum nothing is handed out, and the caller gets an empty Array.
    if (!(sum > 0.0) || !std::isfinite(sum)) return eng::Array();

    // Whole parts, converted saturating: near the top of the range a share can come
    // out at or past 2^63, which no whole number holds.
    const size_t n = size_t(entries.size());
    std::vector<int64_t> exp(n);
    std::vector<double> fractions(n);
    for (size_t i = 0; i < n; ++i) {
        const double share = score_of(entries[int64_t(i)]) / sum * double(total);
        const double down = std::floor(share);
        exp[i] = std::clamp<int64_t>(eng::Var(down).as_int(), 0, total);
        fractions[i] = share - down;
    }

    // What the whole parts leave of the total, or (rounding of the shares) take past
    // it, counted without adding them up, which could overflow.
    int64_t left = total;
    // At most one of left and excess ends above 0: once a part exceeds what is left, left drops to
    // 0 for good. For a total of 10 and parts 6 and 5, left goes 10, 4, 0 and excess becomes 1.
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
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fractions[a] > fractions[b]; });

    // The index wraps because a very large total loses precision as a double, and the leftover can
    // then exceed the number of entries.
    for (size_t k = 0; left > 0; --left, ++k) ++exp[order[k % n]];
    // An excess is taken back from the smallest fractions so the shares still add up.
    for (size_t k = n; excess > 0;) {
        // Walks the order backwards and wraps from the front to the end. Entries already at 0 are
        // passed over, so no share turns negative.
        k = (k == 0 ? n : k) - 1;
        if (exp[order[k]] > 0) {
            --exp[order[k]];
            --excess;
        }
    }

    eng::Array shares;
    for (size_t i = 0; i < n; ++i)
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

// With a non-empty base_stats, absent stats become 0 and negative or NaN ones are raised to 0.
// Otherwise the flat keys are read, each with its own fallback.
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
    // Zeros go in first so that each birth stat is present even if no flat key supplies it.
    for (std::string_view key : BIRTH_STAT_KEYS) out.set(key, 0.0);
    for (const FlatKey& k : FLAT_KEYS) out.set(k.stat, eng::num(entry, k.entry_key, k.fallback));
    return out;
}

std::string format_level_name(int level, std::string_view unit_name) {
    return eng::format("Lv.%d %s", level, unit_name);
}

namespace {

// The two light columns of the level-up effect: open tapered tubes that rise, widen and fade.
struct ColumnLook {
    const char* name;
    float bottom_radius, top_radius;
    float height_share;  ///< of the effect height
    // Half of height_share, which puts the foot of both columns at -COLUMN_SINK. For a height of 2
    // the outer column is centred at 2 * 0.5 - 0.35 = 0.65 and reaches down to -0.35.
    float centre_share;  ///< centre at this share of the height, less COLUMN_SINK
    float rise_share;    ///< rises by this share of the height
    glm::vec4 color;
};
constexpr ColumnLook COLUMNS[] = {
    {"LevelUpOuterColumn", 0.55f, 0.33f, 1.0f, 0.5f, 0.5f, {1.0f, 0.7f, 0.12f, 0.42f}},
    {"LevelUpInnerColumn", 0.26f, 0.156f, 0.9f, 0.45f, 0.6f, {1.0f, 0.88f, 0.42f, 0.5f}},
};
constexpr float COLUMN_SINK = 0.35f;  // the columns start a little into the ground
constexpr int COLUMN_SEGMENTS = 20;
constexpr float COLUMN_START_WIDTH = 0.75f, COLUMN_END_WIDTH = 1.15f;
constexpr double COLUMN_SECONDS = 0.95;

constexpr float RING_INNER = 0.36f, RING_OUTER = 0.52f;
constexpr int RING_RINGS = 28, RING_SEGMENTS = 8;
constexpr float RING_Y = 0.08f, RING_START_SCALE = 0.6f;
// Mostly widens across the ground: x and z grow from 0.6 to 2.2, while the thickness only goes to
// 1.
constexpr glm::vec3 RING_END_SCALE{2.2f, 1.0f, 2.2f};
constexpr glm::vec4 RING_COLOR{1.0f, 0.78f, 0.2f, 0.6f};
constexpr double RING_SECONDS = 0.7;

constexpr int TEXT_FONT_SIZE = 96, TEXT_OUTLINE_SIZE = 8;
constexpr float TEXT_ABOVE = 0.35f, TEXT_RISE = 1.5f;
constexpr glm::vec4 TEXT_COLOR{1.0f, 0.88f, 0.35f, 1.0f};
constexpr double TEXT_SECONDS = 1.4;

constexpr float GLOW_ENERGY = 1.3f;

// The additive, unshaded, two-sided glow each column and the ring is drawn with (one per element, as each fades alone).
std::shared_ptr<eng::StandardMaterial> glow_material(const glm::vec4& color) {
    auto m = std::make_shared<eng::StandardMaterial>();
    m->unshaded = true;
    m->transparency = eng::StandardMaterial::Transparency::Alpha;
    m->blend_mode = eng::StandardMaterial::Blend::Add;
    m->cull_mode = eng::StandardMaterial::Cull::Disabled;
    m->albedo_color = color;
    m->emission_enabled = true;
    m->emission = glm::vec3(color);
    m->emission_energy = GLOW_ENERGY;
    return m;
}

// One element's changes run together and linearly; the element frees itself when they end.
void animate(eng::Node3D* node, glm::vec3 end_position, glm::vec3 end_scale, std::function<float()> get_alpha,
             std::function<void(float)> set_alpha, double seconds) {
    std::shared_ptr<eng::Tween> tween = node->create_tween();
    tween->set_parallel(true);
    tween->tween_property<glm::vec3>([node] { return node->position(); }, [node](glm::vec3 p) { node->set_position(p); },
                                     end_position, seconds);
    tween->tween_property<glm::vec3>([node] { return node->scale(); }, [node](glm::vec3 s) { node->set_scale(s); }, end_scale,
                                     seconds);
    tween->tween_property<float>(std::move(get_alpha), std::move(set_alpha), 0.0f, seconds);
    // chain() makes the callback wait for the parallel group; without it the node would be queued
    // for deletion alongside the changes it should outlast.
    tween->chain().tween_callback([node] { node->queue_free(); });
}

void add_glowing_mesh(eng::Node3D* unit, const char* name, eng::MeshPtr mesh, const glm::vec4& color, glm::vec3 position,
                      glm::vec3 scale, glm::vec3 end_position, glm::vec3 end_scale, double seconds) {
    auto* element = unit->make_child<eng::MeshInstance3D>(name);
    auto material = glow_material(color);
    element->mesh = std::move(mesh);
    element->material_override = material;
    element->cast_shadow = eng::ShadowCasting::Off;
    element->set_position(position);
    element->set_scale(scale);
    // The closures share ownership of the material, whose alpha is what fades; the label passes
    // its own modulate alpha instead.
    animate(
        element, end_position, end_scale, [material] { return material->albedo_color.a; },
        [material](float a) { material->albedo_color.a = a; }, seconds);
}

}  // namespace

// Does nothing for a unit that is gone, being deleted or outside the tree. The elements are
// children of the unit, so their positions are relative to it and they move with it.
void spawn_level_up_effect(const eng::NodeRef<eng::Node3D>& unit_ref, int level, double height) {
    eng::Node3D* unit = unit_ref.get();
    if (!unit || unit->is_queued_for_deletion() || !unit->is_inside_tree()) return;
    // NaN and infinite heights fall back to the minimum, since the value goes straight into mesh
    // sizes and positions.
    const float h = float(std::isfinite(height) ? std::max(height, LEVEL_UP_MIN_HEIGHT) : LEVEL_UP_MIN_HEIGHT);

    for (const ColumnLook& c : COLUMNS) {
        auto tube = std::make_shared<eng::CylinderMesh>(c.top_radius, c.bottom_radius, h * c.height_share, COLUMN_SEGMENTS, 1,
                                                        false, false);
        glm::vec3 start(0.0f, h * c.centre_share - COLUMN_SINK, 0.0f);
        add_glowing_mesh(unit, c.name, tube, c.color, start, {COLUMN_START_WIDTH, 1.0f, COLUMN_START_WIDTH},
                         start + glm::vec3(0.0f, h * c.rise_share, 0.0f), {COLUMN_END_WIDTH, 1.0f, COLUMN_END_WIDTH},
                         COLUMN_SECONDS);
    }

    glm::vec3 ring_at(0.0f, RING_Y, 0.0f);
    add_glowing_mesh(unit, "LevelUpRing", std::make_shared<eng::TorusMesh>(RING_INNER, RING_OUTER, RING_RINGS, RING_SEGMENTS),
                     RING_COLOR, ring_at, glm::vec3(RING_START_SCALE), ring_at, RING_END_SCALE, RING_SECONDS);

    auto* text = unit->make_child<eng::Label3D>("LevelUpText");
    text->text = eng::format(LEVEL_UP_TEXT, level);
    text->font_size = TEXT_FONT_SIZE;
    text->outline_size = TEXT_OUTLINE_SIZE;
    text->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
    text->modulate = TEXT_COLOR;
    text->billboard = true;
    text->no_depth_test = true;
    text->cast_shadow = eng::ShadowCasting::Off;
    glm::vec3 text_at(0.0f, h + TEXT_ABOVE, 0.0f);
    text->set_position(text_at);
    // The end scale equals the label's starting scale, so the text only rises and fades. It
    // outlasts the columns and the ring, at 1.4 seconds against 0.95 and 0.7.
    animate(
        text, text_at + glm::vec3(0.0f, TEXT_RISE, 0.0f), glm::vec3(1.0f), [text] { return text->modulate.a; },
        [text](float a) { text->modulate.a = a; }, TEXT_SECONDS);
}

// The next load_config call reads the file again, which is how a changed table is picked up.
void reset() { g_levels = eng::Dict(); }

}  // namespace game::level_system
