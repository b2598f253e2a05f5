/*
 * Turns one item record into the three texts of an item card: name, type line and stats, the name
 * and stats carrying BBCode. describe() runs top to bottom: it settles the lock and compare flags,
 * builds the name, then gathers the stat entries and a head of level, comparison and lock lines,
 * and joins them before appending affixes, skill, forge lines and set bonuses. Nothing is kept
 * between calls; each text is rebuilt from the arguments and the item, set and skill lookups. The
 * player may be null, which turns comparison off and counts no worn set pieces.
 */
#include "game/item_screens/item_card.h"

#include <cmath>
#include <vector>

#include "engine/core/format.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_db.h"
#include "game/item_screens/compare_rules.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/item_display.h"
#include "game/items/set_db.h"
#include "game/player/player.h"

namespace game::item_card {

namespace {

// The separator goes only between parts, so "a" and "b" with a space give "a b", and an empty list
// gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

// Every line added here begins with its own newline, so the result can be appended straight to the
// stats text.
std::string set_lines(const Player* p, const std::string& set_id) {
    const eng::Array pieces = set_db::get_set_pieces(set_id);
    const int64_t worn = p ? p->get_set_piece_count(set_id) : 0;
    const std::string green(item_display::SET_BONUS_COLOR);
    std::string out = eng::format("\n[color=%s]%s[/color]", green,
                                  eng::format("%s（%d/%d）", set_db::get_set_name(set_id), worn, pieces.size()));
    if (!pieces.empty()) out += eng::format(" [color=%s]  包含：%s[/color]", green, item_display::set_piece_names(set_id));
    for (int64_t tier : set_db::get_set_tiers(set_id)) {
        const std::string desc = set_db::get_set_bonus_desc(set_id, tier);
        // A tier without a description gets no line, not even its piece count.
        if (desc.empty()) continue;
        // With 2 pieces worn, a 2-piece tier is marked as active while a 4-piece tier shows the 4
        // it needs.
        const std::string mark = worn >= tier ? std::string("（已激活）") : eng::format("（%d 件）", tier);
        out += eng::format("\n[color=%s]  %d件套：%s %s[/color]", green, tier, desc, mark);
    }
    return out;
}

}  // namespace

Texts empty_card() { return Texts{std::string(EMPTY_NAME), {}, {}}; }

Texts describe(const Player* p, bool compare, std::string_view type, const eng::Dict& stats, int64_t count,
               bool locked) {
    // Either source is enough: the caller's flag or the lock recorded in the stats.
    const bool lock_shown = locked || item_db::is_stats_locked(stats);
    if (type.empty()) return empty_card();
    // From here on a true compare guarantees a player, which is why p is dereferenced below
    // without another check.
    compare = compare && p;

    const std::string set_id = item_db::get_equip_set_id(type);
    const std::string slot = item_db::get_equip_slot(type);

    Texts out;
    // Consumables and ammo take the plain name; other items take the coloured name built from
    // their stats.
    const std::string shown_name = slot == "consume" || slot == "ammo" ? item_db::get_equip_name(type)
                                                                        : forge_system::display_name_colored(type, stats);
    const std::string count_tag = item_db::is_stackable(type) ? eng::format(" ×%d", count) : std::string();
    const std::string lock_tag = lock_shown ? eng::format("[color=%s] 锁[/color]", LOCK_COLOR) : std::string();
    if (set_id.empty())
        out.name = eng::format("[b][font_size=20]%s%s%s[/font_size][/b]", shown_name, count_tag, lock_tag);
    else
        out.name = eng::format("[b][font_size=20][color=%s]%s[/color] %s%s%s[/font_size][/b]",
                               item_display::SET_BONUS_COLOR, set_db::get_set_name(set_id), shown_name, count_tag,
                               lock_tag);

    out.type_line = eng::format("类型: %s    %s", item_display::slot_desc(slot), item_db::get_equip_desc(type));

    // Stays empty both when comparison is off and when nothing is worn in that place, so later
    // code tests compare before reading meaning into it.
    const eng::Dict other = compare ? compare_rules::equipped_stats_for(*p, type) : eng::Dict();
    std::vector<std::string> parts;
    for (const item_display::StatLine& line : item_display::stat_lines()) {
        const double v = item_display::stat_value(stats, line.key);
        const double o = item_display::stat_value(other, line.key);
        // A stat is dropped only if it is zero on both sides. With 0 here and 5 on the worn item
        // it stays, so the loss shows in the comparison.
        if (std::abs(v) < 0.0001 && (!compare || std::abs(o) < 0.0001)) continue;
        parts.push_back(item_display::stat_text(line, v) + (compare ? compare_rules::compare_mark(v, o) : std::string()));
    }

    const int64_t item_level = item_db::get_stats_level(stats);
    // The player can change the required level, so the warning below tests this value while the
    // level line prints the item's own level.
    const int64_t required = p ? p->effective_required_level(stats) : item_level;
    const std::string level_suffix =
        p && p->level < required ? eng::format("[color=%s]%s[/color]", LEVEL_SHORT_COLOR, LEVEL_SHORT_TEXT)
                                 : std::string();
    std::string head;
    // Consumables get no level line, but ammo does.
    if (slot != "consume") {
        // An empty place counts as level 1 here (the compare table counts it as 0).
        const int64_t other_level = other.empty() ? 1 : item_db::get_stats_level(other);
        head = eng::format("等级: Lv.%d%s%s\n", item_level,
                           compare ? compare_rules::compare_mark(double(item_level), double(other_level)) : std::string(),
                           level_suffix);
    }
    if (compare) {
        const std::string other_type = eng::text(other, "type");
        const std::string hand = compare_rules::compare_slot_label(*p, type);
        std::string where;
        if (other.empty())
            where = hand.empty() ? std::string("该部位未装备") : eng::format("%s未装备", hand);
        else
            where = hand.empty() ? eng::format("Lv.%d", item_db::get_stats_level(other))
                                 : eng::format("%s · %s", hand, eng::format("Lv.%d", item_db::get_stats_level(other)));
        head += eng::format("对比: %s %s\n", other.empty() ? std::string("空") : item_db::get_equip_name(other_type),
                            eng::format("（%s）", where));
    }
    if (lock_shown) head += eng::format("[color=%s]已加锁：不会被商店回收；丢弃时会自动解锁[/color]\n", LOCK_COLOR);

    // The head lines each end in a newline, so this label starts a fresh line even when the head
    // is empty.
    out.stats = head + "属性: " + (parts.empty() ? std::string("无") : join(parts, " "));

    if (const std::vector<std::string> affixes = element_system::affix_bbcode_list(stats); !affixes.empty())
        out.stats += "\n词缀: " + join(affixes, " ");
    if (const std::string skill = eng::text(stats, "skill_id"); !skill.empty())
        out.stats += eng::format("\n技能: 「%s」", skill_db::get_skill_name(skill));
    for (const std::string& line : forge_system::forge_summary(stats, true)) out.stats += "\n" + line;
    if (!set_id.empty()) out.stats += set_lines(p, set_id);
    return out;
}

}  // namespace game::item_card
