#pragma once
// The blacksmith's forge: four materials that change one item's stats in place.
// The moon shard re-levels an item towards its owner and rolls its stats afresh,
// keeping what forging gave it; the rune stone raises the enhancement level, boosting
// one stat by 10 % and now and then teaching a skill, and on failure undoes the newest
// step; the socket stone opens gem sockets (and may break some, or the item); the
// rainbow gem fills a socket with an elemental bonus. Also the glow of enhanced weapons
// and the texts that name a forged item.
//
// The operations touch only the stats dictionary they are given. Spending the material,
// removing a destroyed item, remounting a worn model, showing `msg` and saving are the
// caller's. Every use returns a ForgeResult dictionary: `ok` false only when it refused
// (the item untouched), `msg` always, and the keys of its own operation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "game/items/item_db.h"

namespace game::forge_system {

constexpr std::string_view MOON_SHARD = "moon_shard";
constexpr std::string_view RUNE_STONE = "rune_stone";
constexpr std::string_view SOCKET_STONE = "socket_stone";
constexpr std::string_view RAINBOW_GEM = "rainbow_gem";

/// The forge keys on an item's stats; each is erased rather than stored empty or zero.
constexpr std::string_view STAT_ENHANCE_KEY = "enh";             ///< enhancement level, whole, at least 1
constexpr std::string_view STAT_SOCKETS_KEY = item_db::STAT_SOCKETS_KEY;
constexpr std::string_view STAT_GEMS_KEY = "gems";               ///< [{key, value}], oldest first
constexpr std::string_view STAT_FORGE_SKILLS_KEY = "fskills";    ///< skill ids in the order learned
constexpr std::string_view STAT_ENH_LOG_KEY = "enh_log";         ///< [{key, before, skill}], one per step, oldest first

constexpr int64_t ENHANCE_FREE_LEVEL = 3;
constexpr int64_t ENHANCE_HARD_LEVEL = 19;
constexpr double ENHANCE_HARD_RATE = 0.05;
constexpr double ENHANCE_STAT_BONUS = 0.1;
constexpr double ENHANCE_SKILL_CHANCE = 0.01;
/// A moon shard replays at most this many boosts: a tampered level without a log never stalls the game.
constexpr int64_t MAX_REPLAYED_BOOSTS = 1000;

constexpr int64_t SOCKET_HARD_COUNT = 10;
constexpr double SOCKET_HARD_RATE = 0.05;
constexpr double SOCKET_FAIL_MINUS_ONE = 0.2;
constexpr double SOCKET_FAIL_MINUS_TWO = 0.1;
constexpr double SOCKET_FAIL_NOTHING = 0.65;
constexpr double SOCKET_FAIL_DESTROY = 0.05;
constexpr double GEM_INLAY_RATE = 0.8;
constexpr double GEM_VALUE_MIN = 0.01;
constexpr double GEM_VALUE_MAX = 0.2;
constexpr double GEM_THORNS_RESIST_CHANCE = 0.2;
constexpr double GEM_THORNS_RESIST_MIN = 0.05;
constexpr double GEM_THORNS_RESIST_MAX = 0.1;

/// Scale factors of the glow shells around each mesh, in order.
constexpr std::array<float, 2> GLOW_SHELL_LAYERS = {1.02f, 1.33f};
constexpr float GLOW_SHELL_ALPHA = 0.1f;
constexpr std::string_view GLOW_SHELL_NAME = "ForgeGlowShell";
struct GlowTier {
    int64_t min;
    std::string_view name;
    glm::dvec3 color;
    double energy, light_energy, light_range;
};
/// Highest first: a level belongs to the first tier whose `min` it reaches; below +7 there is none.
constexpr std::array<GlowTier, 5> GLOW_TIERS = {{
    {19, "金", {1.0, 0.84, 0.25}, 0.45, 0.55, 2.6},
    {16, "红", {1.0, 0.2, 0.16}, 0.4, 0.5, 2.4},
    {13, "紫", {0.72, 0.3, 1.0}, 0.35, 0.45, 2.3},
    {10, "蓝", {0.25, 0.55, 1.0}, 0.3, 0.4, 2.2},
    {7, "绿", {0.25, 1.0, 0.35}, 0.25, 0.35, 2.0},
}};

struct StatName {
    std::string_view key, label;
};
/// Chinese labels of the base stats (element keys take the element system's).
constexpr std::array<StatName, 22> STAT_CN = {{
    {"hp", "生命"},           {"mana", "法力"},        {"attack", "攻击"},      {"defense", "防御"},
    {"magic_attack", "魔攻"}, {"magic_resist", "魔抗"}, {"mana_regen", "回魔"},  {"hp_regen", "回血"},
    {"attack_speed", "攻速"}, {"speed", "移速"},       {"hp_cost", "耗血"},     {"crit", "暴击"},
    {"crit_resist", "抗暴"},  {"crit_damage", "爆伤"}, {"crit_reduce", "减爆"}, {"lifesteal", "吸血"},
    {"thorns", "反伤"},       {"melee_range", "近战距离"}, {"range", "射程"},   {"heal", "治疗"},
    {"mana_restore", "回魔量"}, {"capacity_bonus", "背包容量"},
}};

// ---- the forge keys ---------------------------------------------------------

/// Whether the value is the stats of an item of a forgeable slot: any slot but none, "consume" and "ammo".
bool is_forgeable(const eng::Var& stats);
/// `enh` cut to whole, at least 0.
int64_t get_enhance(const eng::Dict& stats);
/// Stores the level, or erases `enh` for 0 or less.
void set_enhance(eng::Dict stats, int64_t level);
/// `sockets` cut to whole, at least 0.
int64_t get_sockets(const eng::Dict& stats);
/// Deep copies of the gem entries that are dictionaries.
eng::Array get_gems(const eng::Dict& stats);
/// Sockets not holding a gem, at least 0.
int64_t free_sockets(const eng::Dict& stats);
/// The forge skills as texts (a copy).
eng::Array get_forge_skills(const eng::Dict& stats);
/// The element system's label, else the STAT_CN label, else the key itself.
std::string stat_label(std::string_view key);

// ---- re-levelling and enhancement --------------------------------------------

/// Chance that a rune stone on an item at `cur` succeeds: 1.0 up to +3, then falling in a
/// straight line to 0.05 at +19 and staying there.
double enhance_rate(int64_t cur);
/// One rune stone: `ok`, `success`, `rate`, `enhance`, `stat_key`, `skill_id`, `msg`.
/// @note Draws, in order: success; on success the stat pick (when there is a stat), the
///       skill chance, and the skill (on a hit with a non-empty pool).
/// @note A failure lowers the level by one and undoes the newest log entry; a skill that
///       entry taught is forgotten only when no older entry taught it too.
eng::Dict use_rune_stone(eng::Dict stats);
/// One moon shard for an owner of `owner_level`: `ok`, `leveled`, `level`, `dir`, `msg`.
/// @note Rolls the item afresh at the target level, then replays its enhancement boosts,
///       keeps its sockets (or the fresh roll's when it had none), gems, forge skills and lock.
eng::Dict use_moon_shard(eng::Dict stats, int64_t owner_level);
/// The skills forging can teach: the distinct skills of the skill books that can drop, in
/// catalogue order, that the skill table holds.
eng::Array forge_skill_pool();
/// A base stat of the item's type to boost, non-zero ones first; empty (and no draw) when there is none.
std::string _pick_stat_key(const eng::Dict& stats);
/// Boosts the preferred key when the stats hold it, else a picked one: {key, before}.
eng::Dict _apply_one_enhance_boost(eng::Dict stats, std::string_view preferred_key);
/// Undoes the newest log entry: {stat: the restored stat's label or empty, skill: the forgotten id or empty}.
eng::Dict _rollback_last_enhance(eng::Dict stats);

// ---- sockets and gems -------------------------------------------------------

/// Chance that a socket stone on an item with `cur` sockets succeeds: 1.0 with none, falling
/// in a straight line to 0.05 at 10 sockets and staying there.
double socket_rate(int64_t cur);
/// One socket stone: `ok`, `success`, `rate`, `sockets`, `event`, `destroyed`, `msg`.
/// @note On `destroyed` the stats are unchanged: removing the item is the caller's.
eng::Dict use_socket_stone(eng::Dict stats);
/// One rainbow gem: `ok`, `success`, `gem_key`, `gem_value`, `event`, `msg`; refused without a free socket.
eng::Dict use_rainbow_gem(eng::Dict stats);
/// Sets the socket count (at least 0), dropping the newest gems and their bonuses that no longer fit.
void _set_sockets(eng::Dict stats, int64_t n);

// ---- glow -------------------------------------------------------------------

/// Whether the type's slot is "main" or "sub": the items that glow when enhanced.
bool is_weapon_type(std::string_view type_id);
/// The level's tier colour (opaque); transparent black below +7.
glm::vec4 glow_color(int64_t level);
double glow_energy(int64_t level);
struct GlowLight {
    glm::vec4 color;
    double energy, range;
};
std::optional<GlowLight> glow_light(int64_t level);
/// "绿光", "蓝光", "紫光", "红光", "金光"; empty below +7.
std::string glow_name(int64_t level);
/// Replaces the glow shells on a model (none below +7); the model's own materials stay untouched.
/// @note The engine has no render layers: a shell copies its mesh's visibility only.
void apply_glow(eng::Node* model_root, int64_t level);

// ---- names and summaries ----------------------------------------------------

/// "lv 12 铁剑", with " +5" when enhanced.
std::string display_name(std::string_view type_id, const eng::Dict& stats);
/// The same with the enhancement in its tier colour ("#ffffff" below +7).
std::string display_name_colored(std::string_view type_id, const eng::Dict& stats);
/// The forge lines of a forgeable item: enhancement, sockets, gems, forge skills (each when it applies).
std::vector<std::string> forge_summary(const eng::Dict& stats, bool colored = false);
/// " +5·3孔(镶1)": the enhancement, then the sockets and gems of a forgeable item.
std::string display_suffix(const eng::Dict& stats);

}  // namespace game::forge_system
