/*
 * Keeps an item's enhancement level, sockets, gems and learned skills in keys of its own stats
 * dictionary, and derives the glow and the display texts from them. The `use_` methods refuse what
 * cannot be forged, roll, rewrite the stats and return a dictionary with the outcome and a
 * message. A dictionary passed by value still refers to the item, so writes reach its holders. A
 * log of boosts ties the steps together: a success in `use_rune_stone` appends to it, a failure
 * undoes its newest entry, and `use_moon_shard` replays it on fresh stats.
 */
#include "game/items/forge_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_db.h"

namespace game::forge_system {

namespace {

constexpr std::string_view SKILL_BOOK_PREFIX = "skill_book_";
constexpr std::string_view FORGE_SKILL_COLOR = "#ff9f43";
constexpr std::string_view PLAIN_ENHANCE_COLOR = "#ffffff";
// Tolerance for what rounding leaves behind. Gems of 0.1 and 0.2 add up to 0.30000000000000004 in
// doubles, and taking both off again leaves about 3e-17, which must count as nothing.
constexpr double ZERO = 0.000001;

/// One more, without wrapping past the largest level a tampered item may claim.
int64_t plus_one(int64_t n) { return n < std::numeric_limits<int64_t>::max() ? n + 1 : n; }

bool is_integer_stat(std::string_view key) {
    return std::find(item_db::INTEGER_STATS.begin(), item_db::INTEGER_STATS.end(), key) != item_db::INTEGER_STATS.end();
}

/// The stored list of a forge key, or an empty one when the key holds no list.
eng::Array list_at(const eng::Dict& stats, std::string_view key) {
    const eng::Var* v = stats.find(key);
    return v && v->is_array() ? v->as_array() : eng::Array();
}

// An empty list is stored as no key, so an item that lost its last gem looks like one that had
// none.
void store_or_erase(eng::Dict& stats, std::string_view key, const eng::Array& list) {
    if (list.empty()) stats.erase(key);
    else stats.set(key, list);
}

// The first match wins, so GLOW_TIERS must run from the highest `min` down; a lower bound placed
// earlier would hide the tiers after it. A level below the lowest bound has no tier and gives
// null.
const GlowTier* tier_of(int64_t level) {
    for (const GlowTier& t : GLOW_TIERS)
        if (level >= t.min) return &t;
    return nullptr;
}

/// "#rrggbb" of a tier colour: each channel × 255, halves away from zero, kept within 0..255.
std::string hex_of(const glm::dvec3& c) {
    // For example 0.5 gives 127.5, rounded to 128, which is written as "80": 128 >> 4 is 8 and 128
    // & 15 is 0. The clamp also keeps both digit indexes within 0..15.
    const auto channel = [](double v) { return int(std::clamp(std::round(v * 255.0), 0.0, 255.0)); };
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out = "#";
    for (int v : {channel(c.r), channel(c.g), channel(c.b)}) {
        out += DIGITS[v >> 4];
        out += DIGITS[v & 15];
    }
    return out;
}

}  // namespace

// ---- the forge keys ---------------------------------------------------------

bool is_forgeable(const eng::Var& stats) {
    if (!stats.is_dict()) return false;
    const eng::Var* type = stats.as_dict().find("type");
    if (!type || !type->is_text() || type->text_ref().empty()) return false;
    // An unknown type has an empty slot and is refused, as are consumables and ammunition.
    const std::string slot = item_db::get_equip_slot(type->text_ref());
    return !slot.empty() && slot != item_db::SLOT_CONSUME && slot != item_db::SLOT_AMMO;
}

// A missing key reads as 0 and a negative level is raised to 0, so callers can count on a level
// that is not negative.
int64_t get_enhance(const eng::Dict& stats) { return std::max<int64_t>(0, eng::whole(stats, STAT_ENHANCE_KEY, 0)); }

// Level 0 is stored as no key. Negative levels end up the same way, so `use_rune_stone` can pass
// `cur - 1` without a check.
void set_enhance(eng::Dict stats, int64_t level) {
    if (level > 0) stats.set(STAT_ENHANCE_KEY, level);
    else stats.erase(STAT_ENHANCE_KEY);
}

int64_t get_sockets(const eng::Dict& stats) { return std::max<int64_t>(0, eng::whole(stats, STAT_SOCKETS_KEY, 0)); }

// Returns deep copies and leaves out entries that are not dictionaries. Changing the result does
// not change the item: `_set_sockets` has to store its shortened list again.
eng::Array get_gems(const eng::Dict& stats) {
    eng::Array gems;
    for (const eng::Var& gem : list_at(stats, STAT_GEMS_KEY))
        if (gem.is_dict()) gems.push_back(gem.duplicate(true));
    return gems;
}

// Held at 0 for an item with more gems than sockets: 2 sockets and 3 gems give 0, not -1.
int64_t free_sockets(const eng::Dict& stats) { return std::max<int64_t>(0, get_sockets(stats) - get_gems(stats).size()); }

eng::Array get_forge_skills(const eng::Dict& stats) {
    eng::Array skills;
    for (const eng::Var& s : list_at(stats, STAT_FORGE_SKILLS_KEY)) skills.push_back(s.as_text());
    return skills;
}

// Tries the element labels, then the table of plain stats, and at last returns the key itself, so
// an unknown stat is still named in messages.
std::string stat_label(std::string_view key) {
    if (std::string label = element_system::stat_label(key); !label.empty()) return label;
    for (const StatName& s : STAT_CN)
        if (s.key == key) return std::string(s.label);
    return std::string(key);
}

// ---- re-levelling and enhancement --------------------------------------------

double enhance_rate(int64_t cur) {
    // Certain up to ENHANCE_FREE_LEVEL, then falling in a straight line to ENHANCE_HARD_RATE at
    // ENHANCE_HARD_LEVEL and staying there. Halfway between the two levels `t` is 0.5 and the rate
    // is the mean of 1.0 and ENHANCE_HARD_RATE.
    if (cur <= ENHANCE_FREE_LEVEL) return 1.0;
    // In this order, in doubles: the percentages shown follow from the value so computed.
    const double t = std::clamp(double(cur - ENHANCE_FREE_LEVEL) / double(ENHANCE_HARD_LEVEL - ENHANCE_FREE_LEVEL), 0.0, 1.0);
    return std::clamp(1.0 + (ENHANCE_HARD_RATE - 1.0) * t, ENHANCE_HARD_RATE, 1.0);
}

// Draws at random among the stats that the type's catalogue entry has under "base" and the item
// carries as something other than text. Forge keys and gem stats outside that base are therefore
// not boosted. Returns an empty string when nothing qualifies.
std::string _pick_stat_key(const eng::Dict& stats) {
    const eng::Var base = item_db::get_equip_entry(eng::text(stats, "type")).get("base");
    if (!base.is_dict()) return {};
    std::vector<std::string> all, non_zero;
    for (const auto& [key, ignored] : base.as_dict()) {
        const eng::Var* value = stats.find(key);
        if (!value || value->is_text()) continue;
        all.push_back(key.as_text());
        if (std::abs(value->as_real()) > ZERO) non_zero.push_back(key.as_text());
    }
    // A boost multiplies, so it would be lost on a zero. Zero stats are drawn from only when the
    // item has no others.
    const std::vector<std::string>& pool = non_zero.empty() ? all : non_zero;
    if (pool.empty()) return {};
    return pool[size_t(eng::random::randi_range(0, int64_t(pool.size()) - 1))];
}

// Raises one stat and returns the log entry that can undo it. `preferred_key` is used only if the
// item has that stat; otherwise one is drawn. An empty "key" in the result means that nothing was
// changed.
eng::Dict _apply_one_enhance_boost(eng::Dict stats, std::string_view preferred_key) {
    const std::string key = !preferred_key.empty() && stats.has(preferred_key) ? std::string(preferred_key) : _pick_stat_key(stats);
    if (key.empty()) return eng::Dict{{"key", ""}, {"before", 0.0}};
    const double before = stats.get(key).as_real();
    const double boosted = before * (1.0 + ENHANCE_STAT_BONUS);
    // With a bonus of 0.1, an integer stat of 14 becomes 15.4 and is stored as 15. Rounding cannot
    // be reversed by a division, which is why the entry keeps the value from before.
    stats.set(key, is_integer_stat(key) ? std::round(boosted) : boosted);
    return eng::Dict{{"key", key}, {"before", before}};
}

// Undoes the newest logged step and names in the result what was lost; empty strings mean nothing
// was. Entries hold absolute earlier values, so they must be undone newest first. With no log the
// stats stay as they are.
eng::Dict _rollback_last_enhance(eng::Dict stats) {
    eng::Dict result{{"stat", ""}, {"skill", ""}};
    eng::Array log = list_at(stats, STAT_ENH_LOG_KEY);
    if (log.empty()) return result;

    const eng::Dict entry = log.pop_back().as_dict();
    // Only an emptied log is dealt with here; a shorter one is not stored again, so this relies on
    // `pop_back` acting on the list held in the stats.
    if (log.empty()) stats.erase(STAT_ENH_LOG_KEY);

    const std::string key = eng::text(entry, "key");
    if (!key.empty()) {
        stats.set(key, eng::num(entry, "before", 0.0));
        result.set("stat", stat_label(key));
    }

    // An older step that taught the same skill still stands, and so does the skill.
    const std::string skill = eng::text(entry, "skill");
    // The newest entry is already off the log, so the search sees older steps only. If steps 3 and
    // 5 both taught a skill, undoing 5 keeps it and undoing 3 later removes it.
    const bool taught_before = std::any_of(log.begin(), log.end(), [&](const eng::Var& older) {
        return older.is_dict() && eng::text(older.as_dict(), "skill") == skill;
    });
    if (!skill.empty() && !taught_before) {
        eng::Array skills = list_at(stats, STAT_FORGE_SKILLS_KEY);
        // Repeats until no copy is left, in case the list names the skill more than once.
        while (skills.erase(eng::Var(skill))) {
        }
        if (stats.has(STAT_FORGE_SKILLS_KEY)) store_or_erase(stats, STAT_FORGE_SKILLS_KEY, skills);
        result.set("skill", skill);
    }
    return result;
}

// Collects the skills that a forge success may teach, read anew from the item and skill tables on
// each call.
eng::Array forge_skill_pool() {
    const eng::Dict skill_table = skill_db::load_skills_config();
    eng::Array pool;
    for (const auto& [id, entry] : item_db::load_equip_config()) {
        const std::string type = id.as_text();
        // Books that cannot drop teach nothing here. Written as a negated comparison, the test
        // also turns away a chance that is not a number.
        if (!type.starts_with(SKILL_BOOK_PREFIX) || !(item_db::get_drop_chance(type) > 0.0)) continue;
        const eng::Var base = entry.as_dict().get("base");
        if (!base.is_dict()) continue;
        const eng::Var skill = base.as_dict().get("skill_id");
        // The skill must exist in the skill table. It enters the pool once even if several books
        // teach it, so each skill has the same chance of being drawn.
        if (skill.is_null() || skill.as_text().empty() || !skill_table.has(skill.as_text()) || pool.has(skill.as_text()))
            continue;
        pool.push_back(skill.as_text());
    }
    return pool;
}

eng::Dict use_rune_stone(eng::Dict stats) {
    if (!is_forgeable(stats))
        return eng::Dict{{"ok", false}, {"success", false}, {"rate", 0.0}, {"msg", "这件东西不是装备，强化不了"}};
    const int64_t cur = get_enhance(stats);
    const double rate = enhance_rate(cur);

    // A draw equal to the rate succeeds, so at a rate of 1.0 only a draw above 1.0 could fail. A
    // failure costs one level together with the boost and skill logged for the newest step.
    if (eng::random::randf() > rate) {
        set_enhance(stats, cur - 1);
        const eng::Dict undone = _rollback_last_enhance(stats);
        std::string msg = eng::format("强化失败（成功率 %.0f%%），强化等级 +%d → +%d", rate * 100.0, cur, cur - 1);
        if (const std::string stat = eng::text(undone, "stat"); !stat.empty()) msg += eng::format("，%s 增幅已消退", stat);
        if (const std::string skill = eng::text(undone, "skill"); !skill.empty())
            msg += eng::format("，领悟的技能「%s」已遗忘", skill_db::get_skill_name(skill));
        return eng::Dict{{"ok", true},      {"success", false}, {"rate", rate}, {"enhance", cur - 1},
                         {"stat_key", ""}, {"skill_id", ""},   {"msg", msg}};
    }

    const int64_t next = plus_one(cur);
    set_enhance(stats, next);
    // Picked here and handed to the boost as its preferred key, so that the stat raised is the one
    // the message names.
    const std::string key = _pick_stat_key(stats);
    eng::Dict entry{{"key", ""}, {"before", 0.0}};
    std::string msg;
    if (!key.empty()) {
        entry = _apply_one_enhance_boost(stats, key);
        msg = eng::format("强化成功，+%d：%s +10%%", next, stat_label(key));
    } else {
        msg = eng::format("强化成功，+%d（没有可增幅的属性）", next);
    }

    std::string skill;
    if (eng::random::randf() <= ENHANCE_SKILL_CHANCE) {
        const eng::Array pool = forge_skill_pool();
        if (!pool.empty()) {
            skill = pool[eng::random::randi_range(0, pool.size() - 1)].as_text();
            eng::Array skills = list_at(stats, STAT_FORGE_SKILLS_KEY);
            // A skill the item already knows is not listed twice, but the log entry below still
            // records it, which `_rollback_last_enhance` needs to tell whether an older step
            // taught it too.
            if (!skills.has(eng::Var(skill))) skills.push_back(skill);
            stats.set(STAT_FORGE_SKILLS_KEY, skills);
            msg += eng::format("，并领悟了技能「%s」", skill_db::get_skill_name(skill));
        }
    }
    // The entry is logged even when it holds neither stat nor skill, so that a later failure
    // undoes this step and not the one before it.
    entry.set("skill", skill);
    eng::Array log = list_at(stats, STAT_ENH_LOG_KEY);
    log.push_back(entry);
    stats.set(STAT_ENH_LOG_KEY, log);

    return eng::Dict{{"ok", true},       {"success", true},    {"rate", rate}, {"enhance", next},
                     {"stat_key", key}, {"skill_id", skill}, {"msg", msg}};
}

// Rerolls the item's stats at a level nearer its owner's and then puts the forging back on top.
// Below the owner it climbs one level, above the owner it drops straight to the owner's level, and
// at the same level only the stats change. For an owner of level 10, an item of level 7 becomes 8,
// one of 15 becomes 10 and one of 10 stays 10.
eng::Dict use_moon_shard(eng::Dict stats, int64_t owner_level) {
    if (!is_forgeable(stats))
        return eng::Dict{{"ok", false}, {"leveled", false}, {"level", 0}, {"msg", "这件东西不是装备，打不了"}};
    const std::string type = eng::text(stats, "type");
    // Owners are at least level 1, as every item is.
    const int64_t owner = std::max<int64_t>(1, owner_level);
    const int64_t lv = item_db::get_stats_level(stats);
    const int64_t dir = lv < owner ? 1 : lv > owner ? -1 : 0;
    const int64_t target = dir == 1 ? lv + 1 : dir == -1 ? owner : lv;

    // What forging gave the item.
    const int64_t enhance = get_enhance(stats);
    const int64_t sockets = get_sockets(stats);
    const eng::Array gems = get_gems(stats);
    const eng::Array forge_skills = get_forge_skills(stats);
    const bool locked = item_db::is_stats_locked(stats);
    const eng::Array old_log = list_at(stats, STAT_ENH_LOG_KEY);

    // Fresh stats in the same dictionary, so every holder of the item sees them.
    const eng::Dict fresh = item_db::gen_item_stats(type, target, target);
    stats.clear();
    for (const auto& [key, value] : fresh) stats.set(key, value);
    set_enhance(stats, enhance);

    // Replay the boosts, each remembering the value before it, so a later failure undoes it.
    if (enhance > 0) {
        eng::Array log;
        if (old_log.empty()) {
            // A level without a log gets randomly chosen boosts. The cap keeps an enormous stored
            // level from turning into an endless loop, so such an item may end up with fewer
            // boosts than levels.
            for (int64_t i = 0; i < std::min(enhance, MAX_REPLAYED_BOOSTS); ++i)
                log.push_back(_apply_one_enhance_boost(stats, ""));
        } else {
            for (const eng::Var& old : old_log) {
                const eng::Dict was = old.as_dict();
                // Goes to the same stat as before if the new stats have it, otherwise to a drawn
                // one. The skill is copied across so that undoing the step later still forgets it.
                eng::Dict entry = _apply_one_enhance_boost(stats, eng::text(was, "key"));
                entry.set("skill", eng::text(was, "skill"));
                log.push_back(entry);
            }
        }
        store_or_erase(stats, STAT_ENH_LOG_KEY, log);
    }

    if (sockets > 0) stats.set(STAT_SOCKETS_KEY, sockets);
    // Gems after the replay: a boost never multiplies a gem.
    if (!gems.empty()) {
        stats.set(STAT_GEMS_KEY, gems);
        for (const eng::Var& gem : gems) {
            const std::string key = eng::text(gem.as_dict(), "key");
            // A gem's value goes on top of the rerolled stat, or starts from 0 if there is none: a
            // new 0.05 and a gem of 0.03 give 0.08.
            if (!key.empty()) stats.set(key, eng::num(stats, key, 0.0) + eng::num(gem.as_dict(), "value", 0.0));
        }
    }
    if (!forge_skills.empty()) stats.set(STAT_FORGE_SKILLS_KEY, forge_skills);
    if (locked) item_db::set_stats_locked(stats, true);

    const std::string name = item_db::get_equip_name(type);
    std::string msg;
    if (dir == 1) msg = eng::format("%s 等级提升到 %d 级，属性已按新等级重掷", name, target);
    else if (dir == -1) msg = eng::format("%s 等级刷新到 %d 级（人物 %d 级），属性已按新等级重掷", name, target, owner);
    else msg = eng::format("%s 已是 %d 级（与人物同级），本次只刷新属性", name, target);
    return eng::Dict{{"ok", true}, {"leveled", dir != 0}, {"level", target}, {"dir", dir}, {"msg", msg}};
}

// ---- sockets and gems -------------------------------------------------------

double socket_rate(int64_t cur) {
    // The first socket is certain. From there the rate falls in a straight line and reaches
    // SOCKET_HARD_RATE at SOCKET_HARD_COUNT sockets, where it stays.
    if (cur <= 0) return 1.0;
    const double t = std::clamp(double(cur) / double(SOCKET_HARD_COUNT), 0.0, 1.0);
    return std::clamp(1.0 + (SOCKET_HARD_RATE - 1.0) * t, SOCKET_HARD_RATE, 1.0);
}

// Sets the socket count and drops the gems that no longer fit, newest first, together with what
// they gave. Going from 3 full sockets to 1 removes the third gem and then the second. When the
// count grows, no gem is removed.
void _set_sockets(eng::Dict stats, int64_t n) {
    const int64_t count = std::max<int64_t>(0, n);
    if (count == 0) stats.erase(STAT_SOCKETS_KEY);
    else stats.set(STAT_SOCKETS_KEY, count);

    eng::Array gems = get_gems(stats);
    while (gems.size() > count) {
        const eng::Dict gem = gems.pop_back().as_dict();
        const std::string key = eng::text(gem, "key");
        if (key.empty()) continue;
        const double left = eng::num(stats, key, 0.0) - eng::num(gem, "value", 0.0);
        // A stat that came from gems alone disappears with the last of them instead of staying
        // behind as a zero or a tiny remainder.
        if (std::abs(left) <= ZERO) stats.erase(key);
        else stats.set(key, left);
    }
    store_or_erase(stats, STAT_GEMS_KEY, gems);
}

eng::Dict use_socket_stone(eng::Dict stats) {
    const auto result = [](bool success, double rate, int64_t sockets, std::string_view event, std::string msg) {
        return eng::Dict{{"ok", true},       {"success", success},          {"rate", rate}, {"sockets", sockets},
                         {"event", event}, {"destroyed", event == "destroy"}, {"msg", msg}};
    };
    if (!is_forgeable(stats))
        return eng::Dict{{"ok", false}, {"success", false}, {"rate", 0.0}, {"sockets", 0},
                         {"event", ""},  {"destroyed", false}, {"msg", "这件东西不是装备，打不了孔"}};
    const int64_t cur = get_sockets(stats);
    const double rate = socket_rate(cur);

    if (eng::random::randf() <= rate) {
        const int64_t now = plus_one(cur);
        _set_sockets(stats, now);
        return result(true, rate, now, "success", eng::format("打孔成功（成功率 %.0f%%），宝石孔 %d → %d", rate * 100.0, cur, now));
    }
    // A second draw chooses the kind of failure from bands laid end to end: one socket lost, two
    // lost, nothing lost. Destruction takes whatever remains up to 1, so widening one of the three
    // bands makes it rarer.
    const double r = eng::random::randf();
    if (r < SOCKET_FAIL_MINUS_ONE) {
        const int64_t now = std::max<int64_t>(0, cur - 1);
        _set_sockets(stats, now);
        return result(false, rate, now, "minus1", eng::format("打孔失败：崩掉了一个宝石孔（%d → %d）", cur, now));
    }
    if (r < SOCKET_FAIL_MINUS_ONE + SOCKET_FAIL_MINUS_TWO) {
        const int64_t now = std::max<int64_t>(0, cur - 2);
        _set_sockets(stats, now);
        return result(false, rate, now, "minus2", eng::format("打孔失败：崩掉了两个宝石孔（%d → %d）", cur, now));
    }
    if (r < SOCKET_FAIL_MINUS_ONE + SOCKET_FAIL_MINUS_TWO + SOCKET_FAIL_NOTHING)
        return result(false, rate, cur, "nothing", "打孔失败，幸运的是装备毫发无损");
    // The stats are left untouched here; the caller has to remove the item when "destroyed" is
    // true.
    return result(false, rate, cur, "destroy", "打孔失败：这件装备被一锤子敲碎了");
}

// Needs a free socket. A success adds a random bonus, either thorns resistance or an element's
// amplification or resistance; a failure costs a socket.
eng::Dict use_rainbow_gem(eng::Dict stats) {
    const auto refused = [](std::string_view event, std::string_view msg) {
        return eng::Dict{{"ok", false}, {"success", false}, {"gem_key", ""}, {"gem_value", 0.0}, {"event", event}, {"msg", msg}};
    };
    if (!is_forgeable(stats)) return refused("", "这件东西不是装备，镶不了宝石");
    if (free_sockets(stats) <= 0) return refused("noslot", "没有空余的宝石孔，先去打孔吧");

    if (eng::random::randf() <= GEM_INLAY_RATE) {
        std::string key;
        double value = 0.0;
        if (eng::random::randf() < GEM_THORNS_RESIST_CHANCE) {
            key = "thorns_resist";
            value = eng::random::randf_range(GEM_THORNS_RESIST_MIN, GEM_THORNS_RESIST_MAX);
        } else {
            const auto& elements = element_system::ELEMENTS;
            const std::string_view element = elements[size_t(eng::random::randi_range(0, int64_t(elements.size()) - 1))];
            key = eng::random::randi_range(0, 1) == 1 ? element_system::amp_key(element) : element_system::res_key(element);
            value = eng::random::randf_range(GEM_VALUE_MIN, GEM_VALUE_MAX);
        }
        // The same value goes into the stat and into the gem's record. Both must be written,
        // because `_set_sockets` later subtracts what the record says.
        stats.set(key, eng::num(stats, key, 0.0) + value);
        eng::Array gems = list_at(stats, STAT_GEMS_KEY);
        gems.push_back(eng::Dict{{"key", key}, {"value", value}});
        stats.set(STAT_GEMS_KEY, gems);
        return eng::Dict{{"ok", true},       {"success", true}, {"gem_key", key}, {"gem_value", value}, {"event", "success"},
                         {"msg", eng::format("镶嵌成功：%s +%.1f%%", element_system::stat_label(key), value * 100.0)}};
    }
    // A socket was free, so the lost socket takes no gem with it.
    const int64_t now = get_sockets(stats) - 1;
    _set_sockets(stats, now);
    return eng::Dict{{"ok", true},          {"success", false},  {"gem_key", ""},
                     {"gem_value", 0.0},    {"event", "lose_slot"},
                     {"msg", eng::format("镶嵌失败：宝石碎了，还崩掉了一个宝石孔（剩 %d 个）", now)}};
}

// ---- glow -------------------------------------------------------------------

bool is_weapon_type(std::string_view type_id) {
    const std::string slot = item_db::get_equip_slot(type_id);
    return slot == "main" || slot == "sub";
}

// Without a tier the colour is zero throughout, alpha included, so alpha tells a glowing level
// from a plain one.
glm::vec4 glow_color(int64_t level) {
    const GlowTier* t = tier_of(level);
    return t ? glm::vec4(glm::vec3(t->color), 1.0f) : glm::vec4(0.0f);
}

double glow_energy(int64_t level) {
    const GlowTier* t = tier_of(level);
    return t ? t->energy : 0.0;
}

std::optional<GlowLight> glow_light(int64_t level) {
    const GlowTier* t = tier_of(level);
    if (!t) return std::nullopt;
    return GlowLight{glow_color(level), t->light_energy, t->light_range};
}

std::string glow_name(int64_t level) {
    const GlowTier* t = tier_of(level);
    return t ? std::string(t->name) + "光" : std::string();
}

void apply_glow(eng::Node* model_root, int64_t level) {
    if (!model_root) return;
    // Detached at once, so re-applying replaces the shells and never stacks them.
    if (eng::Node* old = model_root->find_child(GLOW_SHELL_NAME, false)) model_root->remove_child(old);
    // Looked up after the old shells are gone, so a level that has fallen below the lowest tier
    // clears the glow.
    const GlowTier* tier = tier_of(level);
    if (!tier) return;

    std::vector<eng::MeshInstance3D*> sources;
    const auto collect = [&](auto&& self, eng::Node* node) -> void {
        if (auto* mesh = dynamic_cast<eng::MeshInstance3D*>(node); mesh && mesh->mesh) sources.push_back(mesh);
        for (eng::Node* child : node->children()) self(self, child);
    };
    // Gathered after the old shells are removed and before the new group exists, so that shells
    // are not taken for model meshes and wrapped again.
    collect(collect, model_root);
    if (sources.empty()) return;

    auto* group = model_root->make_child<eng::Node3D>(std::string(GLOW_SHELL_NAME));
    auto material = std::make_shared<eng::StandardMaterial>();
    // One material serves the whole group. Blending adds light and depth is not written, so
    // overlapping layers build up instead of hiding one another.
    material->albedo_color = glm::vec4(glm::vec3(tier->color), GLOW_SHELL_ALPHA);
    material->unshaded = true;
    material->transparency = eng::StandardMaterial::Transparency::Alpha;
    material->blend_mode = eng::StandardMaterial::Blend::Add;
    material->cull_mode = eng::StandardMaterial::Cull::Disabled;
    material->no_depth_write = true;
    material->receive_shadows = false;

    for (eng::MeshInstance3D* source : sources) {
        // Placed by the mesh's whole chain up to the model's root, so nested meshes are covered too.
        eng::Transform3D placement;
        // Each parent's transform goes on the left: for a mesh below a node A below the root, the
        // result is A times mesh. The root's own is left out because the shells hang under the
        // root and receive it anyway.
        for (const eng::Node* n = source; n && n != model_root; n = n->parent())
            if (const auto* n3 = dynamic_cast<const eng::Node3D*>(n)) placement = n3->transform() * placement;
        for (float factor : GLOW_SHELL_LAYERS) {
            auto* shell = group->make_child<eng::MeshInstance3D>("Shell");
            shell->mesh = source->mesh;
            shell->material_override = material;
            shell->cast_shadow = eng::ShadowCasting::Off;
            shell->set_visible(source->is_visible());
            // The scaling stands on the right and so applies first, about the mesh's own origin: a
            // factor of 1.05 would move a vertex from 2 to 2.1 before it is placed.
            shell->set_transform(placement * eng::Transform3D(glm::mat3(factor), glm::vec3(0.0f)));
        }
    }
}

// ---- names and summaries ----------------------------------------------------

std::string display_name(std::string_view type_id, const eng::Dict& stats) {
    std::string name = eng::format("lv %d %s", item_db::get_stats_level(stats), item_db::get_equip_name(type_id));
    if (const int64_t enh = get_enhance(stats); enh > 0) name += eng::format(" +%d", enh);
    return name;
}

// Same text as `display_name`, with the level in its tier's colour, or in white when the level is
// above 0 but below the lowest tier.
std::string display_name_colored(std::string_view type_id, const eng::Dict& stats) {
    std::string name = eng::format("lv %d %s", item_db::get_stats_level(stats), item_db::get_equip_name(type_id));
    if (const int64_t enh = get_enhance(stats); enh > 0) {
        const GlowTier* tier = tier_of(enh);
        name += eng::format(" [color=%s]+%d[/color]", tier ? hex_of(tier->color) : std::string(PLAIN_ENHANCE_COLOR), enh);
    }
    return name;
}

// Returns up to four lines in a fixed order: enhancement, sockets, gems, learned skills. A part
// the item lacks adds no line, and an item that cannot be forged gives an empty list.
std::vector<std::string> forge_summary(const eng::Dict& stats, bool colored) {
    std::vector<std::string> lines;
    if (!is_forgeable(stats)) return lines;

    if (const int64_t enh = get_enhance(stats); enh > 0) {
        const GlowTier* tier = tier_of(enh);
        std::string line = eng::format("强化: +%d", enh);
        if (tier) line += eng::format("（%s）", glow_name(enh));
        if (colored && tier) line = eng::format("[color=%s]%s[/color]", hex_of(tier->color), line);
        lines.push_back(line);
    }

    const eng::Array gems = get_gems(stats);
    const int64_t sockets = get_sockets(stats);
    if (sockets > 0 || !gems.empty()) lines.push_back(eng::format("宝石孔: %d（已镶 %d）", sockets, gems.size()));
    if (!gems.empty()) {
        std::string line = "镶嵌: ";
        for (int64_t i = 0; i < gems.size(); ++i) {
            const eng::Dict gem = gems[i].as_dict();
            const std::string key = eng::text(gem, "key");
            const std::string segment = element_system::stat_text(key, eng::num(gem, "value", 0.0));
            if (i > 0) line += "、";
            // Coloured gem by gem, since each stat may have its own colour; the heading and
            // separators stay plain.
            line += colored ? element_system::stat_bbcode(segment, key) : segment;
        }
        lines.push_back(line);
    }

    if (const eng::Array skills = get_forge_skills(stats); !skills.empty()) {
        std::string line = "锻造领悟: ";
        for (int64_t i = 0; i < skills.size(); ++i) {
            if (i > 0) line += "、";
            line += eng::format("「%s」", skill_db::get_skill_name(skills[i].as_text()));
        }
        if (colored) line = eng::format("[color=%s]%s[/color]", FORGE_SKILL_COLOR, line);
        lines.push_back(line);
    }
    return lines;
}

// Level 3 with 2 sockets and 1 gem gives " +3·2孔(镶1)". The level is shown for whatever carries
// one, the sockets only for items that can be forged.
std::string display_suffix(const eng::Dict& stats) {
    std::string suffix;
    if (const int64_t enh = get_enhance(stats); enh > 0) suffix += eng::format(" +%d", enh);
    if (is_forgeable(stats)) {
        const int64_t sockets = get_sockets(stats);
        const int64_t gems = get_gems(stats).size();
        if (sockets > 0 || gems > 0) {
            suffix += eng::format("·%d孔", sockets);
            if (gems > 0) suffix += eng::format("(镶%d)", gems);
        }
    }
    return suffix;
}

}  // namespace game::forge_system
