// The shipped character type table against what the rest of the game relies on:
// every type a scene places, the content rules of the entries, the world bosses and
// demon lords made from the bosses, and the ids it names in the skill and item
// tables. Each broken rule is reported on a line of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "game/world/dungeon_floor.h"

namespace {

using Ids = std::vector<std::string_view>;
using Lines = std::vector<std::string>;

// ---- what the world places ------------------------------------------------------

struct Placement {
    // Read as the subject of a report, as in "the caves place orc, which the table lacks", so it
    // should be a plural or read like one.
    const char* where;
    Ids ids;
};

// Built on the first call and shared afterwards. An id may appear under several places, because
// the check asks whether it exists and reports each place that names a missing one.
const std::vector<Placement>& placements() {
    static const std::vector<Placement> all = {
        {"the camp's animals", {"chicken", "cat"}},
        {"the outskirts' animals and elites", {"chicken", "birb", "cat", "pigeon", "chicken_elite"}},
        {"the forest edge", {"green_blob", "pink_blob", "chicken_elite", "chicken_boss", "pigeon"}},
        {"the suburbs, the maple path and the red maple forest",
         {"bunny", "glub", "yeti", "frog", "pigeon_big", "squidle", "fish", "fish_big", "chicken_big", "cat_big",
          "bunny_big", "pink_blob_big", "birb_big", "ninja", "wizard", "orc_raider_boss", "armabee", "glub_big",
          "frog_big", "pigeon_elite", "birb_elite", "pigeon_boss", "hywirl", "bunny_elite", "green_blob_boss",
          "frog_elite", "goleling", "birb_boss", "wizard_big", "hywirl_big", "pink_blob_boss", "fish_elite",
          "orc_raider", "bunny_boss"}},
        {"the north waste",
         {"alien", "alien_big", "alien_boss", "alien_elite", "alpaking", "alpaking_boss", "alpaking_big",
          "alpaking_elite", "alpaking_evolved_boss", "alpaking_evolved", "alpaking_evolved_big", "armabee_boss",
          "alpaking_evolved_elite", "armabee_big", "armabee_evolved_boss", "armabee_elite", "armabee_evolved",
          "blue_demon_boss", "armabee_evolved_big", "armabee_evolved_elite", "cactoro_boss", "blue_demon",
          "blue_demon_big", "cat_boss", "blue_demon_elite", "cactoro", "demon_boss", "cactoro_big", "cactoro_elite",
          "dino_boss", "cat_elite", "demon_big", "dragon_boss", "dino", "dino_big", "dragon_evolved_boss",
          "dino_elite", "dragon_big", "fish_boss", "dragon_elite", "dragon_evolved", "frog_boss"}},
        {"the frost lands",
         {"yeti_big", "yeti_elite", "yeti_boss", "ninja_big", "ninja_elite", "ninja_boss", "squidle_big",
          "squidle_elite", "squidle_boss", "tribal", "tribal_big", "tribal_boss", "monkroose", "monkroose_big",
          "monkroose_boss", "glub_evolved", "glub_evolved_big", "glub_evolved_boss", "ghost_big", "ghost_elite",
          "ghost_boss", "goleling_evolved", "goleling_evolved_big", "goleling_evolved_boss", "wizard_elite",
          "glub_evolved_elite", "wizard_boss", "glub_elite", "goleling_evolved_elite", "glub_boss", "goleling_big",
          "dragon_evolved_big", "goleling_boss", "hywirl_elite", "dragon_evolved_elite", "hywirl_boss",
          "ghost_skull_big", "green_spiky_blob_big", "ghost_skull_boss", "orc_big", "orc_raider_big", "orc_boss"}},
        {"the deep forest",
         {"mushnub", "mushnub_big", "mushnub_elite", "mushnub_boss", "mushnub_evolved", "mushnub_evolved_big",
          "mushnub_evolved_elite", "mushnub_evolved_boss", "mushroom_king", "mushroom_king_elite",
          "mushroom_king_boss"}},
        {"the caves",
         {"pink_blob", "green_blob", "pink_blob_elite", "green_spiky_blob_elite", "green_spiky_blob",
          "ghost_skull_elite", "orc", "green_blob_elite", "green_blob_big", "demon", "demon_elite", "orc_elite",
          "green_spiky_blob_boss", "ghost", "ghost_skull", "goleling_elite", "dragon"}},
        {"the residents", {"hunter", "training_mentor", "apprentice_knight", "pet_keeper", "auctioneer", "blacksmith",
                           "green_city_lord", "west_gate_guard_aa", "west_gate_guard_bb", "maple_city_lord",
                           "north_waste_city_lord", "frost_city_lord", "ghost_gatekeeper", "ghost_wizard"}},
        {"the practice ground", {"exp_chick"}},
        {"the town's refugees",
         {"refugee_breeder", "refugee_smith", "refugee_alchemist", "refugee_grocer", "refugee_guard"}},
        {"the warm-up of the camp", {"chicken", "cat", "hunter"}},
    };
    return all;
}

// The endless dungeon's floors, floor 1 first: every family in all four ranks.
const auto& FLOOR_ORDER = game::DungeonFloor::FLOOR_ORDER;

// Three rules draw on this set: an entry may exist because it is listed here, its race must be
// "human", and its `unique` flag must be true for these ids and no others. A new resident
// therefore needs both a line here and the flag in the table.
const std::set<std::string_view> UNIQUE_RESIDENTS = {
    "hunter", "training_mentor", "apprentice_knight", "pet_keeper", "auctioneer", "blacksmith", "green_city_lord",
    "west_gate_guard_aa", "west_gate_guard_bb", "maple_city_lord", "north_waste_city_lord", "frost_city_lord",
    "ghost_gatekeeper", "ghost_wizard",
};

// The order matters: the codex test counts places by it, so "_big" is one step after the plain
// type, "_elite" two and "_boss" three.
constexpr std::string_view RANK_SUFFIXES[] = {"_big", "_elite", "_boss"};
// Each entry must give all of these above 0, apart from what the chick may leave out. Element
// stats are optional and are added to the permitted keys in the test itself.
constexpr std::string_view STAT_KEYS[] = {
    "hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "mana_regen", "hp_regen",
    "attack_speed", "speed", "crit", "crit_resist", "crit_damage", "crit_reduce", "lifesteal", "thorns"};
// Joined to "elem_amp_" and "elem_res_", these seven names make fourteen stat keys.
constexpr std::string_view ELEMENTS[] = {"wind", "thunder", "water", "fire", "earth", "light", "dark"};
constexpr std::string_view GROWTH_KEYS[] = {"hp", "mana", "attack", "defense", "magic_attack", "magic_resist",
                                            "hp_regen"};
// The chick never crits and reflects nothing, so it may leave these out.
const std::set<std::string_view> CHICK_MAY_OMIT = {"crit", "crit_damage", "thorns"};
// Each world boss must have all of these in its random pool, as plain text ids.
const Ids WORLD_BOSS_NAMED_ITEMS = {"rune_stone", "moon_shard", "socket_stone", "rainbow_gem", "pet_egg"};
// These mark the difference between the two events: they must be missing from a world boss's pool
// and present in a demon lord's.
const Ids DEMON_LORD_BOOKS = {"skill_book_sunder", "skill_book_attack_high", "skill_book_meat_shield_high"};

// ---- reading -------------------------------------------------------------------------

std::string source_path(std::string_view relative) { return std::string(GAME_SOURCE_ROOT) + "/" + std::string(relative); }

/// The parsed file, or null when it is missing or not JSON.
eng::Var read_json(std::string_view relative) {
    // Opened as binary so that the bytes reach the parser unchanged.
    std::ifstream in(source_path(relative), std::ios::binary);
    // A missing file gives null instead of a failure, so that each caller can decide: the skill
    // and item tests skip, while the type table tests stop in SetUp.
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    eng::json::ParseResult parsed = eng::json::parse(text.str());
    return parsed.ok ? parsed.value : eng::Var();
}

const eng::Dict& shipped_types() {
    // Read once and kept for all tests, which therefore must not change it. A failed read ends as
    // an empty table, and SetUp reports that.
    static const eng::Dict types = eng::dict_of(read_json("data/npc_types.json").as_dict(), "types");
    return types;
}

eng::Dict entry_of(std::string_view id) { return shipped_types().get(eng::Var(id)).as_dict(); }
bool has_type(std::string_view id) { return shipped_types().has(eng::Var(id)); }

std::string joined(const Lines& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

// A macro and not a function, so that a failure is reported at the line of the test. The argument
// is evaluated several times and should be a plain variable.
#define EXPECT_NONE_BROKEN(lines) EXPECT_TRUE((lines).empty()) << (lines).size() << " broken:" << joined(lines)

// Text is quoted so that a report tells the text "5" from the number 5.
std::string shown(const eng::Var& v) { return v.is_text() ? "\"" + v.as_text() + "\"" : v.to_string(); }

bool ends_with(std::string_view s, std::string_view tail) { return s.ends_with(tail); }

/// The rank suffix an id ends with ("" for a plain type), among the four ranks.
std::string_view rank_of(std::string_view id) {
    // At most one suffix can match. "_worldboss" does not match "_boss", because the underscore is
    // missing before "boss". The returned view points into a literal and so outlives the id.
    for (std::string_view suffix : RANK_SUFFIXES)
        if (ends_with(id, suffix)) return suffix;
    return "";
}

/// The family ids: what every `_boss` type is a boss of.
std::vector<std::string> families() {
    std::vector<std::string> out;
    for (const auto& [key, value] : shipped_types()) {
        const std::string id = key.as_text();
        // 5 is the length of "_boss", so "cat_boss" gives "cat". "cat_worldboss" is not counted,
        // and the families come out in the order in which the table is walked.
        if (ends_with(id, "_boss")) out.push_back(id.substr(0, id.size() - 5));
    }
    return out;
}

// "cat_big" needs both "cat_boss" and "cat". For a plain id the boss is enough, since the callers
// take the id from the table itself. "hunter" fails because there is no "hunter_boss".
bool is_family_rank(std::string_view id) {
    const std::string_view rank = rank_of(id);
    const std::string base(id.substr(0, id.size() - rank.size()));
    return has_type(base + "_boss") && (rank.empty() || has_type(base));
}

bool has_cjk(const std::string& text) {
    // Any code point of the CJK unified ideographs: three-byte UTF-8 from E4 B8 80 to E9 BF BF.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        // The cast matters because char may be signed, and then bytes from 0x80 up would compare
        // as negative. Only the lead byte E4 needs its second byte checked: "小" is E5 B0 8F and
        // passes on E5 alone. Text shorter than three bytes never enters the loop.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xE4 && c <= 0xE9 && (c > 0xE4 || static_cast<unsigned char>(text[i + 1]) >= 0xB8)) return true;
    }
    return false;
}

// A missing key is null and no number, so it fails here just like 0 or a text.
bool positive(const eng::Var& v) { return v.is_num() && v.as_real() > 0.0; }

// The tolerance grows with the numbers but does not shrink below 1e-9: at 4000 a difference of
// 0.000004 passes. It is needed because a product such as 0.1 * 8 may differ in its last bits from
// the decimal written in the table.
bool same_number(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// Looks at text entries alone. An object whose `type` is the id does not count as holding it.
bool holds(const eng::Array& list, std::string_view id) {
    for (const eng::Var& v : list)
        if (v.is_text() && v.as_text() == id) return true;
    return false;
}

/// The item type of an item entry: the text itself, or an object's `type`.
std::string item_type(const eng::Var& item) { return item.is_dict() ? eng::text(item.as_dict(), "type") : item.as_text(); }

// The event suffixes are tested before "_evolved": "dino_evolved_worldboss" would carry both marks
// and must get 200, not 20. "_evolved" is searched anywhere in the id because a rank may follow
// it, as in "armabee_evolved_big".
double mana_growth_cap(std::string_view id) {
    if (ends_with(id, "_demonlord")) return 400;
    if (ends_with(id, "_worldboss")) return 200;
    if (id.find("_evolved") != std::string_view::npos) return 20;
    return 15;
}

// Both ends are included and are compared with random_skill_min and random_skill_max.
struct SkillBounds {
    int64_t min, max;
};

// Rank alone decides: "cat_boss" draws 3 to 5, "cat_big" 1 to 3 and plain "cat" 0 to 2. People and
// monsters without a pool are handled by the caller.
SkillBounds random_skill_bounds(std::string_view id) {
    if (ends_with(id, "_worldboss") || ends_with(id, "_demonlord")) return {5, 8};
    if (ends_with(id, "_boss")) return {3, 5};
    if (ends_with(id, "_elite")) return {2, 4};
    if (ends_with(id, "_big")) return {1, 3};
    return {0, 2};
}

/// Every difference between what an entry should hold and what it holds, by key path;
/// numbers compare as numbers. Keys in `skip` are left to rules of their own.
void compare(const eng::Var& want, const eng::Var& got, const std::string& path, const std::set<std::string>& skip,
             Lines& broken) {
    // Walks both objects together. The first loop finds keys that are missing or differ, the
    // second finds keys that should not exist, so neither side can hold more than the other
    // unnoticed.
    if (want.is_dict() && got.is_dict()) {
        for (const auto& [key, value] : want.as_dict()) {
            const std::string k = key.as_text();
            // Skipped keys count at the top level only, since the recursive call passes an empty
            // set.
            if (skip.contains(k)) continue;
            if (!got.as_dict().has(key)) broken.push_back(path + "." + k + " is missing; should be " + shown(value));
            else compare(value, got.as_dict().get(key), path + "." + k, {}, broken);
        }
        for (const auto& [key, value] : got.as_dict())
            if (!skip.contains(key.as_text()) && !want.as_dict().has(key))
                broken.push_back(path + "." + key.as_text() + " should not be there");
        return;
    }
    // Numbers go through the tolerance, so 16 and 16.0 agree. Anything else, whole lists included,
    // must be exactly equal.
    const bool equal = want.is_num() && got.is_num() ? same_number(want.as_real(), got.as_real()) : want == got;
    if (!equal) broken.push_back(path + " is " + shown(got) + "; should be " + shown(want));
}

// Returns a new object and leaves the source alone. The values have to be numbers.
eng::Dict scaled(const eng::Dict& values, double factor) {
    eng::Dict out;
    for (const auto& [key, value] : values) out.set(key, value.as_real() * factor);
    return out;
}

class NpcTypeTable : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so an unreadable file gives one
    // clear message and not a broken line for each id.
    void SetUp() override { ASSERT_FALSE(shipped_types().empty()) << "data/npc_types.json gives no `types` object"; }
};

}  // namespace

TEST_F(NpcTypeTable, EveryTypeTheWorldPlacesExists) {
    Lines broken;
    for (const Placement& p : placements())
        for (std::string_view id : p.ids)
            if (!has_type(id)) broken.push_back(std::string(p.where) + " place " + std::string(id) + ", which the table lacks");
    // The index starts at 0 while floors count from 1, hence i + 1 in the report.
    for (size_t i = 0; i < FLOOR_ORDER.size(); ++i)
        if (!has_type(FLOOR_ORDER[i]))
            broken.push_back("dungeon floor " + std::to_string(i + 1) + " places " + std::string(FLOOR_ORDER[i]) +
                             ", which the table lacks");
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, EveryEntryIsAFamilyRankAWorldEventOrOneOfThePeople) {
    Lines broken;
    for (const auto& [key, value] : shipped_types()) {
        const std::string id = key.as_text();
        if (!value.is_dict()) broken.push_back(id + " is not an object");
        // The family an event type belongs to: "cat_worldboss" gives "cat", which is accepted when
        // "cat_boss" exists. It stays empty for other ids.
        std::string event_base;
        for (std::string_view suffix : {std::string_view("_worldboss"), std::string_view("_demonlord")})
            if (ends_with(id, suffix)) event_base = id.substr(0, id.size() - suffix.size());
        // An id that fits none of these groups is most likely misspelt or left without a family,
        // and nothing else in this test would notice it.
        const bool known = is_family_rank(id) || (!event_base.empty() && has_type(event_base + "_boss")) ||
                           UNIQUE_RESIDENTS.contains(id) || id == "exp_chick" || id.starts_with("refugee_");
        if (!known) broken.push_back(id + " is neither a family rank, a world event, a resident, a refugee nor the chick");
    }

    // Every family has its four ranks, its world boss and its demon lord, and the
    // ranked types are exactly the dungeon's floors.
    const std::set<std::string_view> floors(FLOOR_ORDER.begin(), FLOOR_ORDER.end());
    // The empty suffix asks for the plain type. "_boss" is not in the list, because families()
    // finds a family by that very type.
    for (const std::string& family : families())
        for (std::string_view suffix : {"", "_big", "_elite", "_worldboss", "_demonlord"})
            if (!has_type(family + std::string(suffix))) broken.push_back(family + " has no " + family + std::string(suffix));
    // The reverse of the floor check in the test above: there each floor needs a type, here each
    // ranked type needs a floor.
    for (const auto& [key, value] : shipped_types())
        if (is_family_rank(key.as_text()) && !floors.contains(key.as_text()))
            broken.push_back(key.as_text() + " is a family rank that no dungeon floor shows");
    // The number is fixed on purpose, so that adding or losing a whole family shows. It goes with
    // the 10 casters and 29 fighters counted further down, which also add up to 39.
    if (families().size() != 39) broken.push_back(std::to_string(families().size()) + " families; the world has 39");
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, EntriesKeepTheContentRules) {
    const std::set<std::string> classes = {"flying", "humanoid", "boss", "chick"};
    Lines broken;
    for (const auto& [key, value] : shipped_types()) {
        const std::string id = key.as_text();
        const eng::Dict e = value.as_dict();
        // Puts the id in front of each report and lets the loop go on, so one run shows all broken
        // rules of an entry.
        auto bad = [&](const std::string& what) { broken.push_back(id + ": " + what); };

        // One Chinese character is enough, so a name that mixes in Latin letters passes.
        const eng::Var name = e.get("name");
        if (!name.is_text() || !has_cjk(name.as_text())) bad("name " + shown(name) + " is not a Chinese name");
        const eng::Var level = e.get("level");
        // Comparing with the rounded-down value rejects fractions: 3.0 passes and 2.5 does not.
        if (!level.is_num() || level.as_real() < 1 || level.as_real() != std::floor(level.as_real()))
            bad("level " + shown(level) + " is not a whole number of at least 1");
        if (!e.get("model").is_text() || eng::text(e, "model").empty()) bad("has no model");
        if (!e.get("kill_exp").is_num()) bad("gives no kill_exp");
        // A flag may be left out, but if it is present it has to be a real true or false; a text
        // like "no" is reported.
        for (const char* flag : {"aggressive", "unique"})
            if (e.has(flag) && !e.get(flag).is_bool()) bad(std::string(flag) + " is not true or false");

        const std::string race = eng::text(e, "race");
        // The practice chick is not among the people, so its race has to be "monster".
        const bool person = UNIQUE_RESIDENTS.contains(id) || id.starts_with("refugee_");
        if (race != (person ? "human" : "monster"))
            bad("race " + shown(e.get("race")) + "; should be \"" + (person ? "human" : "monster") + "\"");

        // Birth stats: every non-element key above 0, element keys not below 0, no stray keys.
        const eng::Var stats_var = e.get("base_stats");
        const eng::Dict stats = stats_var.as_dict();
        if (!stats_var.is_dict() || stats.empty()) bad("has no base_stats");
        // Sixteen plain stats and fourteen element keys, thirty in all, are the names an entry may
        // use.
        std::set<std::string> known_stats(std::begin(STAT_KEYS), std::end(STAT_KEYS));
        for (std::string_view element : ELEMENTS) {
            known_stats.insert("elem_amp_" + std::string(element));
            known_stats.insert("elem_res_" + std::string(element));
        }
        for (std::string_view k : STAT_KEYS) {
            const eng::Var v = stats.get(eng::Var(k));
            // Only leaving the key out is excused. A chick that writes crit as 0 is still
            // reported.
            if (v.is_null() && id == "exp_chick" && CHICK_MAY_OMIT.contains(k)) continue;
            if (!positive(v)) bad("base_stats." + std::string(k) + " is " + shown(v) + "; must be above 0");
        }
        // This loop runs over the entry's own keys, so it finds a misspelt name that the loop
        // above cannot see. It also lets an element stat be exactly 0.
        for (const auto& [stat, v] : stats) {
            if (!known_stats.contains(stat.as_text())) bad("base_stats." + stat.as_text() + " is no birth stat");
            else if (!v.is_num() || v.as_real() < 0) bad("base_stats." + stat.as_text() + " is " + shown(v) + "; must not be below 0");
        }

        // Growth: the seven growth keys above 0, mana within its rank's cap.
        const eng::Dict growth = eng::dict_of(e, "growth");
        for (std::string_view k : GROWTH_KEYS) {
            const eng::Var v = growth.get(eng::Var(k));
            if (!positive(v)) bad("growth." + std::string(k) + " is " + shown(v) + "; must be above 0");
        }
        const double mana_growth = eng::num(growth, "mana");
        // The chick has no cap on its mana growth, but the rule that it must be above 0 still
        // holds for it.
        if (id != "exp_chick" && mana_growth > mana_growth_cap(id))
            bad("growth.mana " + eng::Var(mana_growth).to_string() + " is above " + eng::Var(mana_growth_cap(id)).to_string());

        // Random skills: bounds by rank for monsters, at most one for people, never past the pool.
        const int64_t lo = eng::whole(e, "random_skill_min"), hi = eng::whole(e, "random_skill_max");
        const eng::Array pool = eng::array_of(e, "random_skills");
        if (race != "human") {
            // A monster without a pool has nothing to draw from.
            const SkillBounds want = pool.empty() ? SkillBounds{0, 0} : random_skill_bounds(id);
            // Both ends must match exactly; a narrower range within the rank's bounds is reported
            // too.
            if (lo != want.min || hi != want.max)
                bad("random skills " + std::to_string(lo) + " to " + std::to_string(hi) + "; its rank draws " +
                    std::to_string(want.min) + " to " + std::to_string(want.max));
        } else if (hi > 1) {
            bad("random_skill_max " + std::to_string(hi) + "; people learn at most 1");
        }
        // Applies to people and monsters alike: a boss that draws up to 5 needs at least 5 skills
        // to draw from.
        if (hi > pool.size())
            bad("random_skill_max " + std::to_string(hi) + " is more than its pool of " + std::to_string(pool.size()));
        // Checks the form of the entries alone. Whether a skill exists is left to the test against
        // the skill table.
        for (const char* list : {"birth_skills", "random_skills"})
            for (const eng::Var& skill : eng::array_of(e, list))
                if (!skill.is_text() || skill.as_text().empty()) bad(std::string(list) + " holds " + shown(skill));

        // Items: entries are ids or objects with a type; the random pool is always
        // written out, since an entry without one would draw staffs.
        if (!e.get("random_items").is_array()) bad("does not write out random_items");
        // Both ways of writing an item are accepted; an object without a type gives an empty id
        // and is reported.
        for (const char* list : {"birth_items", "random_items"})
            for (const eng::Var& item : eng::array_of(e, list))
                if (item_type(item).empty()) bad(std::string(list) + " holds " + shown(item));

        // Bodies: a known class, "boss" only for bosses, "chick" only for the chick;
        // monster-pack models carry their scale, hovering ones their height.
        const eng::Var monster_class = e.get("monster_class");
        // An entry may leave its class out, but a class that is written must be a known one.
        if (!monster_class.is_null() && !classes.contains(monster_class.as_text()))
            bad("monster_class " + shown(monster_class) + " chooses no body");
        const std::string cls = monster_class.as_text();
        if (cls == "boss" && !ends_with(id, "_boss") && !ends_with(id, "_worldboss") && !ends_with(id, "_demonlord"))
            bad("wears the boss body but is no boss");
        // Works in both directions: it reports a chick without the chick body and any other type
        // that wears it.
        if ((cls == "chick") != (id == "exp_chick")) bad("monster_class " + shown(monster_class) + " and the chick body disagree");
        // People may leave the scale out, since this asks monsters alone.
        if (race == "monster" && !positive(e.get("model_scale"))) bad("a monster without a model_scale above 0");
        // A height of 0 is allowed; a missing or negative one is not.
        if (cls == "flying" && (!e.get("model_y").is_num() || e.get("model_y").as_real() < 0))
            bad("flies without a model_y");
    }
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, AFamilysRanksShareOneBody) {
    Lines broken;
    for (const std::string& family : families()) {
        // The plain type is the measure for the other three ranks.
        const eng::Dict plain = entry_of(family);
        const std::string cls = eng::text(plain, "monster_class");
        for (std::string_view suffix : RANK_SUFFIXES) {
            const std::string id = family + std::string(suffix);
            const eng::Dict e = entry_of(id);
            // In a humanoid family the boss changes to the "boss" body while "_big" and "_elite"
            // stay "humanoid". In all other families the four ranks wear the same class.
            const std::string want = suffix == "_boss" && cls == "humanoid" ? "boss" : cls;
            if (eng::text(e, "monster_class") != want)
                broken.push_back(id + ": monster_class " + shown(e.get("monster_class")) + "; its family's is " + shown(eng::Var(want)));
            if (eng::text(e, "model") != eng::text(plain, "model"))
                broken.push_back(id + ": model " + eng::text(e, "model") + " is not its family's " + eng::text(plain, "model"));
        }
        if (!eng::text(plain, "model").starts_with("glb/")) broken.push_back(family + ": its model is not a monster-pack model");
        // Catches a family whose plain type is itself of class "boss". The comparison above would
        // find all ranks equal there and stay silent.
        if (eng::text(entry_of(family + "_boss"), "monster_class") == "boss" && cls != "humanoid")
            broken.push_back(family + "_boss wears the boss body, but its family is not humanoid");
    }
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, TheNamedCharactersHaveWhatTheWorldExpectsOfThem) {
    Lines broken;
    for (const auto& [key, value] : shipped_types()) {
        const bool unique = eng::flag_true_only(value.as_dict(), "unique");
        // Comparing two truth values for inequality covers both mistakes at once, and the message
        // tells which one it was.
        if (unique != UNIQUE_RESIDENTS.contains(key.as_text()))
            broken.push_back(key.as_text() + (unique ? " is unique but no resident" : " is a resident but not unique"));
    }
    // The fallback is true because a body without this key is aggressive. The hunter must
    // therefore write false; leaving the key out is reported.
    if (eng::flag(entry_of("hunter"), "aggressive", true)) broken.push_back("the hunter attacks unprovoked");

    // The practice ground's chick.
    const eng::Dict chick = entry_of("exp_chick");
    const eng::Dict chick_stats = eng::dict_of(chick, "base_stats"), chick_growth = eng::dict_of(chick, "growth");
    // Each row pairs a value from the table with the one the practice ground counts on, so a new
    // expectation needs a row and no new code.
    const struct {
        const char* what;
        eng::Var got, want;
    } chick_rules[] = {
        {"monster_class", chick.get("monster_class"), "chick"},
        {"level", chick.get("level"), 1},
        {"kill_exp", chick.get("kill_exp"), 300},
        {"aggressive", chick.get("aggressive", true), true},
        {"base_stats.hp", chick_stats.get("hp"), 10},
        {"base_stats.attack", chick_stats.get("attack"), 1},
        {"base_stats.defense", chick_stats.get("defense"), 1},
        {"growth.hp", chick_growth.get("hp"), 1},
        {"growth.attack", chick_growth.get("attack"), 1},
        {"growth.defense", chick_growth.get("defense"), 1},
    };
    for (const auto& rule : chick_rules)
        if (!(rule.got == rule.want)) broken.push_back("exp_chick." + std::string(rule.what) + " is " + shown(rule.got) + "; should be " + shown(rule.want));
    // Only part of the path is compared, so the folder and the file extension are free to change.
    if (eng::text(chick, "model").find("animal-chick") == std::string::npos)
        broken.push_back("exp_chick does not wear the chick model");

    // Gear the bodies are known to be born with.
    const struct {
        const char* id;
        Ids items;
    } born_with[] = {
        {"orc_raider", {"sword", "hat"}},
        {"ghost_wizard", {"cape_black", "mage_hat_black", "mage_glove_black", "mage_necklace_black"}},
    };
    for (const auto& gear : born_with) {
        // The types are gathered first, so an item may be written as text or as an object, and
        // further items do no harm.
        std::set<std::string> carried;
        for (const eng::Var& item : eng::array_of(entry_of(gear.id), "birth_items")) carried.insert(item_type(item));
        for (std::string_view item : gear.items)
            if (!carried.contains(std::string(item))) broken.push_back(std::string(gear.id) + " is not born with " + std::string(item));
    }

    // Slimes carry a little of every element.
    const eng::Dict blob = eng::dict_of(entry_of("green_blob"), "base_stats");
    for (std::string_view element : ELEMENTS)
        for (const char* prefix : {"elem_amp_", "elem_res_"}) {
            const std::string k = prefix + std::string(element);
            const eng::Var v = blob.get(k);
            // Missing, zero and negative values fail together in positive(). The upper end of 0.2
            // is allowed, and the rule covers all fourteen element keys.
            if (!positive(v) || v.as_real() > 0.2) broken.push_back("green_blob." + k + " is " + shown(v) + "; should lie in (0, 0.2]");
        }
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, WorldBossesAndDemonLordsAreMadeFromTheBosses) {
    // Derived afresh from each boss: the set, the drop pool and the birth skills have
    // rules of their own below, so the key-by-key comparison leaves them out.
    const std::set<std::string> own_rules = {"birth_items", "random_items", "birth_skills"};
    Lines broken;
    // Counted over all families and compared with fixed totals after the loop.
    int casters = 0, fighters = 0;
    for (const std::string& family : families()) {
        const eng::Dict boss = entry_of(family + "_boss");
        const std::string wb_id = family + "_worldboss", dl_id = family + "_demonlord";
        const eng::Dict wb = entry_of(wb_id), dl = entry_of(dl_id);

        // A deep copy, so that the values set below do not reach the shared table. What is not
        // overwritten here must be the same for the world boss as for the boss.
        eng::Dict want_wb = boss.duplicate(true);
        want_wb.set("name", "世界BOSS·" + eng::text(boss, "name"));
        want_wb.set("model_scale", eng::num(boss, "model_scale") * 2);
        // A boss without a height must give a world boss without one. Setting it regardless would
        // make the comparison ask for a key that does not belong.
        if (boss.has("model_y")) want_wb.set("model_y", eng::num(boss, "model_y") * 2);
        want_wb.set("kill_exp", eng::num(boss, "kill_exp") * 8);
        // All birth stats grow by the same factor, crit and element stats included: 100 hit points
        // become 800 for the world boss and 1600 for the demon lord.
        want_wb.set("base_stats", scaled(eng::dict_of(boss, "base_stats"), 8));
        want_wb.set("growth", scaled(eng::dict_of(boss, "growth"), 8));
        want_wb.set("equip_slot_count", 8);
        want_wb.set("random_count_min", 10);
        want_wb.set("random_count_max", 15);
        want_wb.set("random_skill_min", 5);
        want_wb.set("random_skill_max", 8);
        compare(want_wb, wb, wb_id, own_rules, broken);

        // Starts from the shipped world boss and not from want_wb, so a mistake in the world boss
        // is reported there and does not return as a second report here.
        eng::Dict want_dl = wb.duplicate(true);
        // Taken from the boss's name; the world boss's own name would bring its prefix along.
        want_dl.set("name", "魔王·" + eng::text(boss, "name"));
        want_dl.set("kill_exp", eng::num(wb, "kill_exp") * 2);
        want_dl.set("base_stats", scaled(eng::dict_of(wb, "base_stats"), 2));
        want_dl.set("growth", scaled(eng::dict_of(wb, "growth"), 2));
        want_dl.set("attack_range", 5.0);
        // Only the upper end changes. The lower end of 10 stays as copied from the world boss.
        want_dl.set("random_count_max", 50);
        // birth_items is not skipped this time: a demon lord must be born in exactly the same set
        // as its world boss.
        compare(want_dl, dl, dl_id, {"random_items", "birth_skills"}, broken);

        // A world boss fights with fireballs in a caster's set, else with triple slashes.
        const eng::Array wb_skills = eng::array_of(wb, "birth_skills");
        const bool fireball = holds(wb_skills, "fireball"), slash = holds(wb_skills, "triple_slash");
        // The two are equal when both skills are there or neither is, and either case is wrong.
        if (fireball == slash) broken.push_back(wb_id + ": birth_skills should hold fireball or triple_slash, not " + shown(wb_skills));
        // Adding a truth value adds 1 or 0, so a fireball raises the casters and a slash the
        // fighters.
        casters += fireball;
        fighters += slash;
        const eng::Array set = eng::array_of(wb, "birth_items");
        if (set.empty()) broken.push_back(wb_id + ": is born in no set");
        {
            const bool mage_set = std::any_of(set.begin(), set.end(), [](const eng::Var& piece) {
                return item_type(piece).starts_with("cape_") || item_type(piece).starts_with("mage_");
            });
            // A single cape or mage piece makes it a caster's set. Set and skill must agree in
            // both directions, so a fighter's gear with fireballs is reported as well as mage gear
            // with slashes.
            if (mage_set != fireball) broken.push_back(wb_id + ": its birth skill does not suit its set " + shown(set));
        }
        const eng::Array wb_items = eng::array_of(wb, "random_items");
        if (wb_items.size() < 50) broken.push_back(wb_id + ": random_items has fewer than 50 entries");
        for (std::string_view item : WORLD_BOSS_NAMED_ITEMS)
            if (!holds(wb_items, item)) broken.push_back(wb_id + ": random_items lacks " + std::string(item));
        // Keeps these books special to the demon lords, whose pool is checked for them below.
        for (std::string_view book : DEMON_LORD_BOOKS)
            if (holds(wb_items, book)) broken.push_back(wb_id + ": random_items holds the demon lords' " + std::string(book));

        // A demon lord keeps the world boss's skills and pool and adds its own.
        const eng::Array dl_skills = eng::array_of(dl, "birth_skills");
        // A demon lord may know more than its world boss but not less. The order of the skills
        // does not matter.
        for (const eng::Var& skill : wb_skills)
            if (!holds(dl_skills, skill.as_text())) broken.push_back(dl_id + ": birth_skills lacks its world boss's " + skill.as_text());
        for (std::string_view skill : {"twin_birth", "poison_immunity", "magic_immunity"})
            if (!holds(dl_skills, skill)) broken.push_back(dl_id + ": birth_skills lacks " + std::string(skill));
        const eng::Array dl_items = eng::array_of(dl, "random_items");
        // Reads the item type from the world boss's entry, then looks for it as plain text in the
        // demon lord's pool.
        for (const eng::Var& item : wb_items)
            if (!holds(dl_items, item_type(item))) broken.push_back(dl_id + ": random_items lacks its world boss's " + item_type(item));
        for (std::string_view book : DEMON_LORD_BOOKS)
            if (!holds(dl_items, book)) broken.push_back(dl_id + ": random_items lacks " + std::string(book));
    }
    // The totals catch what the checks per family cannot: a world boss whose set and skill were
    // both changed still agrees with itself, but moves the counts to 11 and 28 or 9 and 30.
    if (casters != 10 || fighters != 29)
        broken.push_back(std::to_string(casters) + " world bosses cast fireballs and " + std::to_string(fighters) +
                         " slash; the world has 10 and 29");
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, TheCodexShowsEachFamilyRankByRankAndTheEventsInFamilyOrder) {
    std::map<std::string, size_t> place;
    size_t i = 0;
    // Gives each id its position in the table. This relies on the table being walked in the order
    // of the file.
    for (const auto& [key, value] : shipped_types()) place[key.as_text()] = i++;

    Lines broken;
    std::vector<std::string> by_boss, by_world_boss, by_demon_lord;
    for (const auto& [key, value] : shipped_types()) {
        const std::string id = key.as_text();
        if (ends_with(id, "_boss")) by_boss.push_back(id.substr(0, id.size() - 5));
        // 10 is the length of both "_worldboss" and "_demonlord", so all three lists hold bare
        // family names and can be compared directly.
        if (ends_with(id, "_worldboss")) by_world_boss.push_back(id.substr(0, id.size() - 10));
        if (ends_with(id, "_demonlord")) by_demon_lord.push_back(id.substr(0, id.size() - 10));
    }
    for (const std::string& family : by_boss) {
        // The plain type is the start: if "cat" is at 7, "cat_big" must be at 8, "cat_elite" at 9
        // and "cat_boss" at 10. No other entry may stand between them.
        size_t step = 1;
        for (std::string_view suffix : RANK_SUFFIXES) {
            const std::string id = family + std::string(suffix);
            // Missing ids are passed over, as another test reports them. The check with contains
            // also keeps operator[] from adding them to the map.
            if (place.contains(family) && place.contains(id) && place[id] != place[family] + step)
                broken.push_back(id + " does not follow " + family + " in rank order");
            ++step;
        }
    }
    // Lists are equal only with the same names in the same order, so a family without its event is
    // reported here too.
    if (by_world_boss != by_boss) broken.push_back("the world bosses are not in their families' order");
    if (by_demon_lord != by_boss) broken.push_back("the demon lords are not in their families' order");
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, EverySkillItNamesIsInTheSkillTable) {
    const eng::Var skills = read_json("data/skills.json");
    // A tree without the skill table, or with one that cannot be parsed, skips the test and does
    // not fail it.
    if (!skills.is_dict()) GTEST_SKIP() << "no skill table in this tree";
    Lines broken;
    // Skill ids are looked up as the top-level keys of the file, for birth skills and random
    // skills alike.
    for (const auto& [key, value] : shipped_types())
        for (const char* list : {"birth_skills", "random_skills"})
            for (const eng::Var& skill : eng::array_of(value.as_dict(), list))
                if (!skills.as_dict().has(skill)) broken.push_back(key.as_text() + ": " + list + " names " + shown(skill) + ", which the skill table lacks");
    EXPECT_NONE_BROKEN(broken);
}

TEST_F(NpcTypeTable, EveryItemItNamesIsInTheItemCatalogue) {
    const eng::Var catalogue = read_json("data/equipment.json");
    if (!catalogue.is_dict()) GTEST_SKIP() << "no item catalogue in this tree";
    Lines broken;
    // Goes through item_type, so an item given as an object is looked up by its type and its count
    // is ignored.
    for (const auto& [key, value] : shipped_types())
        for (const char* list : {"birth_items", "random_items"})
            for (const eng::Var& item : eng::array_of(value.as_dict(), list))
                if (!catalogue.as_dict().has(eng::Var(item_type(item))))
                    broken.push_back(key.as_text() + ": " + list + " names " + item_type(item) + ", which the item catalogue lacks");
    EXPECT_NONE_BROKEN(broken);
}
