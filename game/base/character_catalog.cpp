/*
 * Loads the hero table from JSON, keeps the rows that pass the check, and answers every lookup by
 * id from that one kept table. The lookups all reach it through load_config(), which reads the
 * file on first need and simply returns the kept table afterwards. get_character() wraps a row in
 * a typed view, and an unknown id gives an empty view whose getters fall back to their defaults.
 * The stat formatting does not touch the table: it depends only on STAT_ORDER and the values
 * passed in.
 */
#include "game/base/character_catalog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "game/base/data_loader.h"

namespace game {

namespace {

// Saturates before narrowing, so 3000000000 in the file becomes 2147483647 instead of wrapping to
// a negative number.
int clamp_to_int(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::string CharacterEntry::name() const { return eng::text(record_, "name"); }
std::string CharacterEntry::title() const { return eng::text(record_, "title"); }
std::string CharacterEntry::desc() const { return eng::text(record_, "desc"); }
std::string CharacterEntry::model() const { return eng::text(record_, "model"); }
std::string CharacterEntry::icon() const { return eng::text(record_, "icon"); }
// The floor of 1 is applied again here, so a view built over an unchecked record with level -3
// still reports 1.
int CharacterEntry::level() const { return std::max(1, clamp_to_int(eng::whole(record_, "level", 1))); }
eng::Dict CharacterEntry::base() const { return eng::dict_of(record_, "base"); }
eng::Dict CharacterEntry::growth() const { return eng::dict_of(record_, "growth"); }
eng::Array CharacterEntry::skills() const { return eng::array_of(record_, "skills"); }
int CharacterEntry::random_skill_min() const { return clamp_to_int(eng::whole(record_, "random_skill_min", 0)); }
int CharacterEntry::random_skill_max() const { return clamp_to_int(eng::whole(record_, "random_skill_max", 0)); }
eng::Array CharacterEntry::random_skills() const { return eng::array_of(record_, "random_skills"); }
eng::Array CharacterEntry::items() const { return eng::array_of(record_, "items"); }

namespace character_catalog {

namespace {

eng::Dict g_characters;  // kept once non-empty

/// "character-" and the id with hyphens for underscores, as the model pack names its files.
std::string pack_file_name(std::string_view id, std::string_view extension) {
    // The extension brings its own dot: "fire_mage" with ".glb" gives "character-fire-mage.glb".
    std::string spelled(id);
    std::replace(spelled.begin(), spelled.end(), '_', '-');
    return "character-" + spelled + std::string(extension);
}

/// Nearest whole number, halves away from zero; saturating, NaN gives 0.
int64_t round_whole(double v) { return eng::Var(std::round(v)).as_int(); }

/// A hero the game can use: an object whose level is a number of at least 1.
std::string hero_row(std::string_view, std::string_view, eng::Var& row) {
    // An empty string means the row is accepted. The object check has to come first, because the
    // level check reads the row as a dictionary.
    if (std::string why = row_is_object(row); !why.empty()) return why;
    return number_at_least(row.as_dict(), "level", 1.0);
}

}  // namespace

eng::Dict load_config() {
    if (!g_characters.empty()) return g_characters;
    const eng::Var parsed = DataLoader::load_json(std::string(CHARACTERS_PATH));
    if (!parsed.is_dict()) {
        // Nothing is kept on this path, so each later call tries the file again and logs again
        // until it parses.
        eng::log::error("角色配置文件 JSON 解析失败: " + std::string(CHARACTERS_PATH));
        return eng::Dict();
    }
    // An empty catalogue is not kept, so it is asked for again next time.
    g_characters = eng::dict_of(checked_rows(parsed.as_dict(), CHARACTERS_PATH, "characters", hero_row), "characters");
    return g_characters;
}

std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& [id, entry] : load_config()) out.push_back(id.as_text());
    return out;
}

int64_t count() { return load_config().size(); }

bool has_character(std::string_view id) { return load_config().has(id); }

CharacterEntry get_character(std::string_view id) {
    // Relies on Dict being a shared handle: the pointer leads into the table g_characters still
    // holds after the temporary returned here is gone.
    const eng::Var* entry = load_config().find(id);
    return entry && entry->is_dict() ? CharacterEntry(entry->as_dict()) : CharacterEntry();
}

std::string display_name(std::string_view id) {
    // Reads the record directly because name() turns a missing name into "", which would hide the
    // difference the id fallback needs.
    return eng::text(get_character(id).record(), "name", id);
}

std::string title(std::string_view id) { return get_character(id).title(); }

std::string description(std::string_view id) { return get_character(id).desc(); }

std::string model_path(std::string_view id) {
    const std::string own = get_character(id).model();
    // No check is made that the hero or the file exists: an unknown id still gets a path built
    // from its spelling.
    return own.empty() ? std::string(MODEL_FOLDER) + pack_file_name(id, ".glb") : own;
}

std::string default_model_path() {
    const std::vector<std::string> all = ids();
    return all.empty() ? std::string() : model_path(all.front());
}

std::vector<std::string> all_model_paths() {
    std::vector<std::string> out;
    for (const std::string& id : ids()) out.push_back(model_path(id));
    return out;
}

std::string icon_path(std::string_view id) {
    const std::string own = get_character(id).icon();
    return own.empty() ? std::string(PREVIEW_FOLDER) + pack_file_name(id, ".png") : own;
}

eng::Dict base_stats(std::string_view id) { return get_character(id).base(); }
eng::Dict growth_stats(std::string_view id) { return get_character(id).growth(); }
eng::Array skills(std::string_view id) { return get_character(id).skills(); }
eng::Array items(std::string_view id) { return get_character(id).items(); }

std::string format_stat(std::string_view key, double value) {
    const auto it = std::find_if(STAT_ORDER.begin(), STAT_ORDER.end(),
                                 [&](const StatLabel& s) { return s.key == key; });
    if (it == STAT_ORDER.end()) return "";
    switch (it->format) {
        case StatFormat::Whole: return eng::format("%s %d", it->label, round_whole(value));
        // Percent stats are stored as fractions and scaled before rounding: 0.05 is written as 5%,
        // and 0.125 becomes 12.5 and then 13%.
        case StatFormat::Percent: return eng::format("%s %d%%", it->label, round_whole(value * 100.0));
        // The plus flag writes the sign for gains too: 0.5 gives +0.5 and -0.5 stays -0.5.
        case StatFormat::Signed: return eng::format("%s %+.1f", it->label, value);
    }
    return "";
}

std::string format_stats(const eng::Dict& stats) {
    std::string line;
    for (const StatLabel& stat : STAT_ORDER) {
        // An absent key reads as 0 and is skipped. The test below looks at the raw value, before
        // scaling and rounding, so a crit of 0.004 passes it and is written as 0%.
        const double value = eng::num(stats, stat.key, 0.0);
        // NaN fails this test too: a broken number is not shown.
        if (!(std::abs(value) >= 0.0001)) continue;
        // Added only once something has been written, so skipped stats leave no stray blanks.
        if (!line.empty()) line += "  ";
        line += format_stat(stat.key, value);
    }
    return line.empty() ? "无" : line;
}

// With the table empty again, the next lookup reads the file anew.
void reset() { g_characters = eng::Dict(); }

}  // namespace character_catalog

}  // namespace game
