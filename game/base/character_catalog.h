#pragma once
// The heroes a player can pick, read from data/characters.json: ids in display
// order, names and texts, model and preview paths, starting level, stats, growth,
// skills and items, and the short stat line of the select screen.
//
// The dictionaries and arrays handed out are the catalogue's own: read them, never
// change them; a caller that needs a changed entry makes a deep copy first.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace game {

/// One hero's entry: a typed view over the catalogue's shared record, with the
/// game's defaults for the keys it leaves out. Every key is optional.
class CharacterEntry {
public:
    CharacterEntry() = default;
    explicit CharacterEntry(eng::Dict record) : record_(std::move(record)) {}

    /// The record itself, shared with the catalogue (presence checks, the player body).
    const eng::Dict& record() const { return record_; }
    bool empty() const { return record_.empty(); }

    std::string name() const;   ///< "" when absent
    std::string title() const;  ///< "" when absent
    std::string desc() const;   ///< "" when absent
    std::string model() const;  ///< as written; character_catalog::model_path gives the fallback
    std::string icon() const;   ///< as written; character_catalog::icon_path gives the fallback
    /// Starting level, at least 1; 1 when absent.
    int level() const;
    /// Starting stats, stat key -> number.
    eng::Dict base() const;
    /// Per-level growth; overrides the player growth of the level rules key by key.
    eng::Dict growth() const;
    /// Skill ids learned at birth.
    eng::Array skills() const;
    /// Bounds of the number of extra birth skills; 0 when absent.
    int random_skill_min() const;
    int random_skill_max() const;
    /// The pool the extra birth skills are drawn from.
    eng::Array random_skills() const;
    /// Starting items: { "type", "count" (1 when absent), "stats" (optional) }.
    eng::Array items() const;

private:
    eng::Dict record_;
};

namespace character_catalog {

constexpr std::string_view CHARACTERS_PATH = "data/characters.json";
/// Where a hero's model and preview are when its entry names none.
constexpr std::string_view MODEL_FOLDER = "kenney_mini-characters/Models/GLB format/";
constexpr std::string_view PREVIEW_FOLDER = "kenney_mini-characters/Previews/";

/// How a stat of the stat line is written.
enum class StatFormat { Whole, Percent, Signed };
struct StatLabel {
    std::string_view key;
    std::string_view label;
    StatFormat format;
};
/// The stats the stat line shows, in its order.
constexpr std::array<StatLabel, 17> STAT_ORDER = {{
    {"attack", "攻击", StatFormat::Whole},
    {"defense", "防御", StatFormat::Whole},
    {"hp", "血量", StatFormat::Whole},
    {"mana", "魔法", StatFormat::Whole},
    {"magic_attack", "魔攻", StatFormat::Whole},
    {"magic_resist", "魔抗", StatFormat::Whole},
    {"crit", "暴击", StatFormat::Percent},
    {"crit_damage", "爆伤", StatFormat::Percent},
    {"crit_resist", "暴击抗性", StatFormat::Percent},
    {"crit_reduce", "暴击减伤", StatFormat::Percent},
    {"lifesteal", "吸血", StatFormat::Percent},
    {"thorns", "反伤", StatFormat::Percent},
    {"thorns_resist", "反伤抗性", StatFormat::Percent},
    {"speed", "移速", StatFormat::Signed},
    {"attack_speed", "攻速", StatFormat::Percent},
    {"melee_range", "攻击距离", StatFormat::Signed},
    {"range", "射程", StatFormat::Signed},
}};

/// id -> entry record, in file order (kept for the run once non-empty); empty when
/// the file is unusable.
eng::Dict load_config();
/// Hero ids in file order: the order of the select screen's cards.
std::vector<std::string> ids();
int64_t count();
bool has_character(std::string_view id);
/// The hero's entry; an empty one for an id the catalogue does not hold.
CharacterEntry get_character(std::string_view id);
/// The entry's name, or the id itself.
std::string display_name(std::string_view id);
std::string title(std::string_view id);
std::string description(std::string_view id);
/// The entry's non-empty `model`, else the model pack's path for the id.
std::string model_path(std::string_view id);
/// model_path of the first hero; "" for an empty catalogue.
std::string default_model_path();
/// model_path of every hero, in catalogue order.
std::vector<std::string> all_model_paths();
/// The entry's non-empty `icon`, else the model pack's preview path for the id.
std::string icon_path(std::string_view id);
eng::Dict base_stats(std::string_view id);
eng::Dict growth_stats(std::string_view id);
eng::Array skills(std::string_view id);
eng::Array items(std::string_view id);

/// "<label> <value>" for a key of STAT_ORDER ("攻击 15", "暴击 5%", "移速 +0.5");
/// "" for any other key.
std::string format_stat(std::string_view key, double value);
/// The shown stats of STAT_ORDER joined by two blanks, skipping values below 0.0001
/// in magnitude; "无" when none is left.
std::string format_stats(const eng::Dict& stats);

/// Forgets the kept catalogue (tests).
void reset();

}  // namespace character_catalog

}  // namespace game
