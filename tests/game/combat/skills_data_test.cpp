// The shipped skill table: every skill that heroes, sets, skill books and rules name is
// there, shown with a Chinese name, a one-line description and its own icon, and holds the
// kinds and numbers that casters, the dispatcher and the effect objects rely on. Readers
// fall back to defaults without a word, so a typo in this file would only show in play.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace {

using eng::Array;
using eng::Dict;
using eng::Var;

// The macro is a string literal joined to the path while compiling, so the table is found whatever
// folder the test is started from.
constexpr const char* SKILLS_PATH = GAME_SOURCE_ROOT "/data/skills.json";

// Reads and parses the file afresh at each call. A file that cannot be opened yields empty text,
// so it comes to light through the parse result and not through an exception here.
eng::json::ParseResult parse_table() {
    std::ifstream in(SKILLS_PATH, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return eng::json::parse(text.str());
}

// Parsed once, on first use, and kept to the end of the run. Pointers into the table, such as the
// one EntriesTheRulesFixHaveTheirKindAndValues takes from `find`, stay valid for that reason. The
// parse error is dropped here; TheFileIsOneObjectOfEntries is the test that shows it.
const Dict& table() {
    static const Dict parsed = parse_table().value.as_dict();
    return parsed;
}

/// What is wrong with each entry, gathered so that a broken entry fails once, one line per rule.
class Faults {
public:
    // Lines gather under their skill id in the order they are added. Nothing fails yet, so a test
    // can go on to the next rule or the next skill.
    void add(const std::string& id, std::string line) { lines_[id].push_back(std::move(line)); }
    // Turns the gathered lines into one failure per skill, in order of id, and does nothing when
    // there are none. The failures do not stop the test, so all broken skills appear in one run. A
    // test has to call this last, because lines that are never reported leave it passing.
    void report() const {
        for (const auto& [id, lines] : lines_) {
            std::string message = id + ":";
            for (const std::string& line : lines) message += "\n  " + line;
            ADD_FAILURE() << message;
        }
    }

private:
    std::map<std::string, std::vector<std::string>> lines_;
};

// Stream output drops trailing zeros, so a message says 0.05 where `std::to_string` would say
// 0.050000.
std::string show(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

/// True when the text holds at least one CJK ideograph (the player reads Chinese).
bool has_chinese(std::string_view s) {
    // The bound keeps three bytes in reach, and adding on the left avoids the wrap that `s.size()
    // - 2` would give for a text shorter than two bytes. The step is one byte: following bytes of
    // a character look like 10xxxxxx and never pass the test for a first byte.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        // `char` may be signed, in which case a byte above 0x7F would be negative and its shifted
        // bits would spoil the code point.
        const auto b0 = static_cast<unsigned char>(s[i]);
        if ((b0 & 0xF0) != 0xE0) continue;
        // Joins the 4, 6 and 6 payload bits of a three-byte UTF-8 character. The bytes E7 81 AB
        // give 0x7000, 0x40 and 0x2B, together U+706B, which lies in the range tested next.
        const unsigned cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        // Chinese punctuation lies outside this range, the full stop at U+3002 for one, so a text
        // of punctuation and Latin letters alone does not count as Chinese.
        if (cp >= 0x4E00 && cp <= 0x9FFF) return true;
    }
    return false;
}

// ---- the vocabulary of an entry ---------------------------------------------------

enum class Shape { Number, Text, Flag, TextList, NumberMap };

/// Every key that some reader takes from an entry, with the shape it reads.
const std::map<std::string, Shape>& known_keys() {
    // Built once by the lambda and constant afterwards. A key that a new reader takes has to be
    // entered here as well, or EveryKeyIsOneTheGameReadsInTheShapeItReads reports it as unknown. A
    // key entered under two shapes would keep the later one.
    static const std::map<std::string, Shape> keys = [] {
        std::map<std::string, Shape> k;
        // For `buff`, `element`, `target_mode` and `orb_element` being a text is not enough: the
        // shape test also looks their values up in the sets below.
        for (const char* key : {"name", "desc", "icon", "element", "buff", "target_mode", "projectile_script",
                                "orb_element", "model", "orb_model"})
            k[key] = Shape::Text;
        for (const char* key : {"passive", "heal_lowest", "cleanse_all", "poison_immune", "magic_immune", "twin_birth",
                                "arrow_only", "pierce"})
            k[key] = Shape::Flag;
        // The only list among the shapes. Its members must be names from ELEMENTS, so a single
        // text like "fire" without the list is reported.
        k["elements"] = Shape::TextList;
        // Objects from stat key to number. Their members are checked by is_stat_key and, unlike
        // the plain numbers below, may be negative.
        for (const char* key : {"passive_stats", "passive_mult", "aura", "self_mod", "self_add"})
            k[key] = Shape::NumberMap;
        // Plain numbers, which must be finite and at least 0. The ending of a key carries meaning:
        // one that ends in `_chance` may not exceed 1. That covers `execute_max_chance` but not
        // `execute_high_chance_under`, which only has the word inside it.
        for (const char* key :
             {// cost, cooldown and delivery
              "mana_cost", "cooldown", "mana_cost_percent", "hp_cost_percent", "phys_percent", "magic_percent", "range",
              "bounce_count", "bounce_decay", "bounce_range", "cast_range",
              // healing
              "heal_percent", "heal_max_percent", "heal_radius", "heal_area_radius",
              // buff kinds
              "berserk_duration", "crit_bonus", "crit_damage_bonus", "invincible_duration", "blink_distance",
              "taunt_radius", "taunt_max_hp_percent", "weaken_duration", "weaken_mult", "shield_radius",
              "shield_magic_percent", "shield_duration", "shield_percent", "stealth_duration", "clone_duration",
              "clone_scale", "mana_shield_duration", "mod_duration", "unload_duration", "unload_phys_reduce",
              "unload_magic_reduce", "forbid_heal_duration", "forbid_heal_radius", "cleanse_radius", "silence_duration",
              "lost_duration", "cone_distance", "cone_angle", "slow_duration", "slow_move_percent",
              "slow_attack_percent", "mana_gift_percent", "mana_gift_radius", "transfusion_percent",
              "transfusion_radius", "self_destruct_radius", "self_destruct_hp_percent", "self_destruct_mana_percent",
              "ai_hp_below", "mana_burn_percent", "execute_hp_max", "execute_low_ratio", "execute_floor_ratio",
              "execute_low_chance", "execute_high_chance_under", "execute_max_chance", "drain_duration", "drain_tick",
              "drain_hp_percent", "drain_mana_percent",
              // passives
              "aura_radius", "equip_level_reduce", "proc_chance", "proc_multiplier", "proc_stun", "poison_chance",
              "basic_mana_destroy_chance", "mana_destroy_amount", "basic_thunder_chance", "thunder_magic_percent",
              "thunder_stun", "basic_burn_chance", "burn_chance", "burn_duration", "burn_dps", "burn_max_stacks",
              "cast_mana_refund_chance", "cast_mana_refund_percent", "cast_combo_chance", "basic_sunder_chance",
              "sunder_percent", "emergency_threshold", "emergency_heal_percent", "emergency_cooldown",
              "revive_hp_percent", "revive_mana_cost", "revive_cooldown",
              // effect objects
              "stun_duration", "aoe_radius", "field_size", "field_distance", "field_duration", "field_tick",
              "slash_width", "wave_count", "wave_increment", "wave_interval", "wave_expand", "laser_width",
              "cone_end_width", "cone_length", "wall_length", "wall_distance", "wall_duration", "front_angle",
              "back_angle", "back_multiplier", "front_multiplier", "black_hole_radius", "black_hole_duration",
              "pull_radius", "pull_speed", "tornado_radius", "tornado_speed", "tornado_duration", "rift_length",
              "rift_width", "rift_duration", "rain_size", "rain_duration", "rain_tick", "rain_burn_chance", "rain_half",
              "rain_interval", "rain_min", "rain_max", "orb_count", "orb_radius", "orb_duration", "orb_hit_radius",
              "orb_hit_interval", "orb_phys_percent", "orb_poison_chance",
              // bow sets
              "holy_radius", "holy_heal_attack_percent", "holy_knockback", "pierce_attack_percent", "burst_radius",
              "burst_phys_percent", "burst_burn_chance", "rain_chance", "rain_phys_percent", "flash_size",
              "flash_lost_chance", "poison_stacks", "freeze_chance", "freeze_duration", "cupid_chance", "weaken_chance",
              "blackhole_chance", "blackhole_phys_percent"})
            k[key] = Shape::Number;
        return k;
    }();
    return keys;
}

/// The kinds the dispatcher carries out, and the three the casters carry out themselves.
const std::set<std::string> BUFF_KINDS = {
    "berserk",     "invincible",  "blink",         "taunt",       "weaken",           "ally_shield",
    "mana_shield", "stat_mod",    "unload",        "forbid_heal", "forbid_heal_area", "cleanse",
    "mana_gift",   "transfusion", "self_destruct", "mana_burn",   "execute",          "silence",
    "life_drain",  "mana_drain",  "lost",          "slow",        "refresh",          "shield",
    "stealth",     "clone"};

// The values an entry may give as `target_mode`. An entry without the key is accepted; the set is
// consulted only when the key is there.
const std::set<std::string> TARGET_MODES = {"enemy",       "cone_enemies",     "self_enemies",
                                            "self_allies", "self_ally_lowest", "self_units"};

// Used in two ways: as the values of `element` and `elements`, and as the endings of the stat keys
// `elem_amp_` and `elem_res_`. A new name here therefore also admits two new stat keys.
const std::set<std::string> ELEMENTS = {"wind", "thunder", "water", "fire", "earth", "light", "dark"};

// Kept apart from ELEMENTS because the sets differ: an orb may be poison, which is no element of a
// skill, and may not be water or wind.
const std::set<std::string> ORB_ELEMENTS = {"thunder", "fire", "poison", "earth"};

/// Stat keys that unit totals answer; passive factors also scale the two maxima.
bool is_stat_key(const std::string& key, std::string_view map_key) {
    // Stats that are accepted in any of the maps, whichever key the map stands under.
    static const std::set<std::string> stats = {
        "attack",      "magic_attack", "defense",     "magic_resist",  "hp",         "mana",     "speed", "range",
        "melee_range", "lifesteal",    "thorns",      "thorns_resist", "mana_regen", "hp_regen", "crit",  "crit_damage",
        "crit_resist", "crit_reduce",  "attack_speed"};
    if (stats.count(key)) return true;
    // Builds the two keys of each element and compares, so "elem_amp_fire" and "elem_res_dark"
    // pass while "elem_amp_poison" does not.
    for (const std::string& e : ELEMENTS)
        if (key == "elem_amp_" + e || key == "elem_res_" + e) return true;
    // These names count in one map only. `max_hp` is fine in `passive_mult` but is reported in
    // `aura` or `self_mod`, and `dmg_reduce_phys` passes in `passive_stats` alone.
    if (map_key == "passive_stats" && (key == "dmg_reduce_phys" || key == "dmg_reduce_magic")) return true;
    if (map_key == "passive_mult" && (key == "max_hp" || key == "max_mana")) return true;
    return false;
}

// ---- effect objects -----------------------------------------------------------

enum class Damage { Both, PhysOnly, MagicOnly, None };

// Ties a script to the skills it serves and to the kind of damage it deals, from which the test of
// effect skills works out which percentages an entry must or must not have.
struct EffectObject {
    const char* script;
    std::vector<const char*> ids;  ///< the skills this object carries out
    Damage damage;                 ///< which of the caster's budgets the object deals
};

// The expected pairing, checked in both directions: a skill listed here must name this script, and
// a skill that names a script must be listed. A new effect skill therefore needs an entry here.
// `black_hole` serves two skills, one that is cast and one that acts through the arrows.
const std::vector<EffectObject> EFFECT_OBJECTS = {
    {"scripts/fireball", {"fireball"}, Damage::Both},
    {"scripts/ice_cone", {"ice_cone"}, Damage::Both},
    {"scripts/lightning", {"lightning_chain"}, Damage::Both},
    {"scripts/laser", {"laser"}, Damage::Both},
    {"scripts/backstab", {"backstab"}, Damage::Both},
    {"scripts/sap", {"mugging"}, Damage::Both},
    {"scripts/sneak_attack", {"sneak_attack"}, Damage::Both},
    {"scripts/arc_slash", {"arc_slash"}, Damage::Both},
    {"scripts/arc_wave", {"triple_slash"}, Damage::Both},
    {"scripts/meteor", {"meteor"}, Damage::Both},
    {"scripts/greatsword_drop", {"greatsword_art"}, Damage::PhysOnly},
    {"scripts/sword_rain", {"ten_thousand_swords"}, Damage::PhysOnly},
    {"scripts/rocket_rain", {"bow_orange_rain"}, Damage::PhysOnly},
    {"scripts/earthquake", {"earthquake"}, Damage::Both},
    {"scripts/rift", {"rift"}, Damage::PhysOnly},
    {"scripts/fire_field", {"fire_field"}, Damage::MagicOnly},
    {"scripts/poison_mist", {"poison_mist"}, Damage::None},
    {"scripts/spike_field", {"spike_field"}, Damage::Both},
    {"scripts/thunder_field", {"thunder_strike"}, Damage::Both},
    {"scripts/black_hole", {"black_hole", "bow_black_hole"}, Damage::Both},
    {"scripts/repel_wave", {"repel_wave"}, Damage::MagicOnly},
    {"scripts/tornado", {"tornado"}, Damage::MagicOnly},
    {"scripts/ice_wall", {"ice_wall"}, Damage::None},
    {"scripts/orbiting_balls", {"guard_thunder_ball", "guard_fire_ball", "guard_poison_ball"}, Damage::MagicOnly},
    {"scripts/orbiting_swords", {"gold_sword_guard"}, Damage::PhysOnly},
};

// Searches the table above and returns a pointer into it, valid for the whole run, or null for a
// skill that no effect object carries out. `id == served` compares the characters, since one side
// is a `std::string`.
const EffectObject* object_for_id(const std::string& id) {
    for (const EffectObject& object : EFFECT_OBJECTS)
        for (const char* served : object.ids)
            if (id == served) return &object;
    return nullptr;
}

/// Scripts that drop or fly a model and find nothing to show without one.
const std::map<std::string, std::string> MODEL_KEY_OF_SCRIPT = {
    {"scripts/greatsword_drop", "model"}, {"scripts/sword_rain", "model"}, {"scripts/orbiting_swords", "orb_model"}};

// Tests the form of the path and not whether the file exists. A relative path such as
// "models/sword.glb" passes; "/sword.glb", "../sword.glb" and a bare ".glb" do not.
bool is_model_path(const std::string& path) {
    const bool glb = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    // `glb` comes first on purpose: it is false for short or empty text, and the short circuit
    // then keeps `front()` from being called on an empty string.
    return glb && path.front() != '/' && path.find("..") == std::string::npos && path.find('\\') == std::string::npos;
}

// The keys through which a skill would deal damage, heal, shield or drain. fixed_rows demands that
// all of them are 0 or absent for `berserk`, which may only change its caster's criticals.
const char* const OUTPUT_KEYS[] = {"phys_percent",   "magic_percent",        "heal_percent",     "heal_max_percent",
                                   "shield_percent", "shield_magic_percent", "drain_hp_percent", "drain_mana_percent"};

// ---- fixed rows ---------------------------------------------------------------

enum class Op {
    Equals,     ///< the number equals `value`
    Above,      ///< the number is above 0
    AtLeast,    ///< the number is at least `value`
    Zero,       ///< absent or 0
    Absent,     ///< the key is not there
    TextIs,     ///< the text equals `text`
    IsTrue,     ///< exactly the JSON value true
    NotTrue,    ///< anything but true
    HasMember,  ///< a map that holds `text` with a value other than 0
    NotEmpty,   ///< a map with at least one member
    ListHas,    ///< a list that holds the text `text`
};

// One demand on one key. `value` is read by Equals and AtLeast, `text` by TextIs, HasMember and
// ListHas; the other operations ignore both, which is why they have defaults.
struct Req {
    const char* key;
    Op op;
    double value = 0;
    const char* text = "";
};

// Short builders that let the rows below read like a list of rules. `eq` pins a number exactly,
// whereas `above` accepts any positive one, so such numbers can be tuned without touching the
// tests.
Req eq(const char* key, double v) { return {key, Op::Equals, v}; }
Req above(const char* key) { return {key, Op::Above}; }
Req at_least(const char* key, double v) { return {key, Op::AtLeast, v}; }
// Differs from `absent`: here the key may be present as long as it holds the number 0.
Req zero(const char* key) { return {key, Op::Zero}; }
Req absent(const char* key) { return {key, Op::Absent}; }
Req text_is(const char* key, const char* t) { return {key, Op::TextIs, 0, t}; }
Req is_true(const char* key) { return {key, Op::IsTrue}; }
// Passes when the key is missing, false or no boolean at all; the shape test is what insists on a
// boolean.
Req not_true(const char* key) { return {key, Op::NotTrue}; }
// `member` travels in the `text` field, so for this operation `text` is the name of a key inside
// the map and not an expected value.
Req has(const char* key, const char* member) { return {key, Op::HasMember, 0, member}; }
Req not_empty(const char* key) { return {key, Op::NotEmpty}; }
Req fire() { return {"elements", Op::ListHas, 0, "fire"}; }

// Kinds that are no buff text.
constexpr const char* HEAL = "(heal)";        ///< no buff; heals through the heal keys
// The parentheses keep these markers apart from the real buff kinds. check_kind gets both through
// the same `kind` argument and treats whatever is no marker as the expected `buff` text.
constexpr const char* EFFECT = "(effect)";    ///< no buff; an effect object carries it out
constexpr const char* PASSIVE = "(passive)";  ///< never cast
constexpr const char* BOW = "(bow)";          ///< passive that acts through the arrows

// What the rules fix for one skill. `kind` is a buff kind or one of the markers above. With an
// empty `reqs` the skill must still exist and be of its kind.
struct Row {
    const char* id;
    const char* kind;
    std::vector<Req> reqs;
};

// Builds the whole list at each call. The rows hold plain pointers to text, which is fine because
// they point to string literals.
std::vector<Row> fixed_rows() {
    std::vector<Req> no_output;
    for (const char* key : OUTPUT_KEYS) no_output.push_back(zero(key));
    std::vector<Req> berserk = {above("mana_cost"), above("crit_bonus"), above("crit_damage_bonus"),
                                above("berserk_duration")};
    // `berserk` ends up with twelve demands: four numbers that must be positive and the eight
    // output keys that must be zero.
    berserk.insert(berserk.end(), no_output.begin(), no_output.end());

    // The order of the rows has no meaning beyond reading. An id that appears here is also
    // required to be in the table, since a row without an entry is reported as missing.
    std::vector<Row> rows = {
        // buffs and control
        {"berserk", "berserk", berserk},
        {"invincible", "invincible", {above("mana_cost"), above("cooldown"), above("invincible_duration")}},
        {"blink", "blink", {above("mana_cost"), above("cooldown"), above("blink_distance")}},
        {"taunt", "taunt", {above("taunt_radius"), above("taunt_max_hp_percent"), eq("mana_cost", 10)}},
        {"weaken", "weaken", {above("weaken_mult"), above("weaken_duration")}},
        {"ally_shield",
         "ally_shield",
         {above("shield_magic_percent"), above("shield_duration"), above("shield_radius")}},
        {"defensive_stance",
         "stat_mod",
         {above("mod_duration"), has("self_mod", "attack"), has("self_mod", "defense")}},
        {"bloodlust", "stat_mod", {above("mod_duration"), has("self_add", "lifesteal")}},
        {"mana_shield", "mana_shield", {eq("mana_shield_duration", 20), eq("mana_cost", 20), eq("cooldown", 30)}},
        {"forbid_heal",
         "forbid_heal",
         {text_is("target_mode", "enemy"), eq("forbid_heal_duration", 10), eq("mana_cost", 20)}},
        {"plague",
         "forbid_heal_area",
         {text_is("target_mode", "self_enemies"), eq("forbid_heal_radius", 4), eq("mana_cost", 50)}},
        {"cleanse", "cleanse", {eq("mana_cost", 20)}},
        {"angel_light", "cleanse", {is_true("cleanse_all"), eq("mana_cost", 50)}},
        {"mana_gift",
         "mana_gift",
         {eq("mana_cost_percent", 1.0), eq("mana_gift_percent", 0.8), above("mana_gift_radius")}},
        {"transfusion", "transfusion", {eq("hp_cost_percent", 0.5), eq("transfusion_percent", 0.8), zero("mana_cost")}},
        {"self_destruct",
         "self_destruct",
         {eq("self_destruct_radius", 8), eq("self_destruct_hp_percent", 5), eq("self_destruct_mana_percent", 5),
          zero("mana_cost")}},
        {"mana_burn", "mana_burn", {eq("mana_burn_percent", 0.1), eq("mana_cost", 20)}},
        {"execute", "execute", {}},
        {"silence",
         "silence",
         {text_is("target_mode", "cone_enemies"), eq("cone_distance", 5), eq("cone_angle", 120),
          eq("silence_duration", 5)}},
        {"slow",
         "slow",
         {text_is("target_mode", "cone_enemies"), above("cone_distance"), above("cone_angle"),
          above("slow_attack_percent"), above("slow_move_percent"), above("slow_duration")}},
        {"lost",
         "lost",
         {text_is("target_mode", "cone_enemies"), eq("cone_distance", 4), eq("cone_angle", 120),
          eq("lost_duration", 5)}},
        {"life_drain",
         "life_drain",
         {text_is("target_mode", "enemy"), above("cast_range"), eq("drain_hp_percent", 0.01), eq("drain_tick", 1),
          eq("drain_duration", 10)}},
        {"mana_drain",
         "mana_drain",
         {text_is("target_mode", "enemy"), above("cast_range"), eq("drain_mana_percent", 0.01), eq("drain_tick", 1),
          eq("drain_duration", 10), eq("mana_cost", 20)}},
        {"refresh", "refresh", {eq("mana_cost", 30), eq("cooldown", 60)}},
        {"sneak",
         "stealth",
         {eq("mana_cost", 5), eq("cooldown", 40), eq("stealth_duration", 30), absent("projectile_script"),
          text_is("name", "潜行"), text_is("icon", "asserts/skills/sneak.png")}},
        {"full_armament", "shield", {eq("cooldown", 30), eq("mana_cost", 10), eq("shield_percent", 0.3)}},
        {"fenshen", "clone", {above("clone_duration"), above("clone_scale")}},
        {"taiji", "unload", {above("unload_duration"), above("unload_phys_reduce")}},
        {"taiji_yin", "unload", {above("unload_duration"), above("unload_magic_reduce")}},

        // heals
        {"heal", HEAL, {above("heal_percent"), is_true("heal_lowest")}},
        {"great_heal", HEAL, {above("heal_max_percent")}},
        {"mass_heal", HEAL, {above("heal_max_percent"), not_true("heal_lowest")}},
        {"holy_light", HEAL, {above("heal_percent"), above("mana_cost")}},

        // effect objects
        {"ice_cone", EFFECT, {above("range"), above("magic_percent"), above("stun_duration")}},
        {"arc_slash",
         EFFECT,
         {eq("range", 3), eq("slash_width", 2), above("phys_percent"), above("mana_cost"), above("cooldown")}},
        {"triple_slash", EFFECT, {at_least("wave_count", 2), above("wave_increment"), above("mana_cost")}},
        {"backstab", EFFECT, {above("back_multiplier"), above("front_multiplier"), above("back_angle")}},
        {"fire_field",
         EFFECT,
         {fire(), above("field_size"), above("field_duration"), above("magic_percent"), above("mana_cost")}},
        {"earthquake", EFFECT, {eq("range", 0), above("aoe_radius"), above("phys_percent"), above("stun_duration")}},
        {"laser", EFFECT, {above("magic_percent"), above("range")}},
        {"spike_field", EFFECT, {above("field_size"), above("magic_percent"), above("stun_duration")}},
        {"black_hole",
         EFFECT,
         {eq("range", 5), eq("black_hole_radius", 1.5), eq("pull_radius", 4), eq("black_hole_duration", 10),
          eq("magic_percent", 0.5), eq("mana_cost", 30), eq("cooldown", 25)}},
        {"thunder_strike",
         EFFECT,
         {eq("range", 6), eq("field_distance", 6), eq("field_size", 5), eq("magic_percent", 2.0),
          eq("stun_duration", 1), eq("mana_cost", 50), eq("cooldown", 50)}},
        {"mugging",
         EFFECT,
         {eq("phys_percent", 1.0), eq("stun_duration", 2.0), eq("mana_cost", 10), eq("cooldown", 15), eq("range", 3)}},
        {"sneak_attack",
         EFFECT,
         {eq("phys_percent", 1.5), eq("mana_cost", 15), eq("cooldown", 20), eq("range", 6), eq("front_angle", 120)}},
        {"fireball", EFFECT, {fire()}},
        {"meteor",
         EFFECT,
         {fire(), text_is("name", "陨石术"), eq("mana_cost", 20), eq("cooldown", 15), eq("range", 5),
          eq("magic_percent", 1.5), eq("aoe_radius", 1.5), eq("stun_duration", 2)}},
        {"guard_fire_ball", EFFECT, {fire()}},
        {"ice_wall", EFFECT, {eq("mana_cost", 10), eq("cooldown", 10), eq("wall_duration", 30)}},
        {"greatsword_art", EFFECT, {above("phys_percent")}},
        {"ten_thousand_swords", EFFECT, {above("phys_percent")}},
        {"rift", EFFECT, {above("phys_percent")}},
        {"gold_sword_guard", EFFECT, {above("phys_percent")}},
        {"guard_thunder_ball", EFFECT, {above("magic_percent")}},
        {"guard_poison_ball", EFFECT, {text_is("orb_element", "poison"), above("orb_poison_chance")}},

        // passives
        {"lifesteal_aura", PASSIVE, {not_empty("aura"), above("aura_radius")}},
        {"thorns_aura", PASSIVE, {not_empty("aura"), above("aura_radius")}},
        {"mana_aura", PASSIVE, {not_empty("aura"), above("aura_radius")}},
        {"life_aura", PASSIVE, {has("aura", "hp_regen"), above("aura_radius")}},
        {"eagle_eye", PASSIVE, {has("passive_stats", "range")}},
        {"swift_feet", PASSIVE, {has("passive_stats", "speed")}},
        {"swift_hands", PASSIVE, {has("passive_stats", "attack_speed")}},
        {"heavy_blow", PASSIVE, {above("proc_chance"), above("proc_multiplier"), above("proc_stun")}},
        {"last_stand",
         PASSIVE,
         {above("emergency_threshold"), above("emergency_heal_percent"), above("emergency_cooldown")}},
        {"revive", PASSIVE, {eq("revive_hp_percent", 0.2), eq("revive_mana_cost", 100), eq("revive_cooldown", 300)}},
        {"mana_destroy", PASSIVE, {above("basic_mana_destroy_chance"), above("mana_destroy_amount")}},
        {"thunder_call",
         PASSIVE,
         {eq("basic_thunder_chance", 0.05), eq("thunder_magic_percent", 1.0), eq("thunder_stun", 1)}},
        {"mana_feedback", PASSIVE, {eq("cast_mana_refund_chance", 0.1), eq("cast_mana_refund_percent", 0.05)}},
        {"skill_combo", PASSIVE, {eq("cast_combo_chance", 0.05)}},
        {"ignite",
         PASSIVE,
         {above("basic_burn_chance"), above("burn_dps"), above("burn_duration"), above("burn_max_stacks"),
          absent("burn_chance")}},
        {"samadhi_fire",
         PASSIVE,
         {eq("burn_chance", 0.3), eq("burn_dps", 30), eq("burn_duration", 5), eq("burn_max_stacks", 3)}},
        {"coat_poison", PASSIVE, {eq("poison_chance", 0.3)}},
        {"poison_immunity", PASSIVE, {is_true("poison_immune")}},
        {"magic_immunity", PASSIVE, {is_true("magic_immune")}},
        {"twin_birth", PASSIVE, {is_true("twin_birth")}},
        {"dexterous_hands", PASSIVE, {eq("equip_level_reduce", 2)}},
        {"sunder", PASSIVE, {above("basic_sunder_chance"), above("sunder_percent")}},
        {"god_hand", PASSIVE, {}},

        // bow sets: the key that arms each effect, and a pause for those that keep one
        {"bow_red_burst", BOW, {above("burst_radius"), above("burst_phys_percent")}},
        {"bow_orange_rain", BOW, {above("rain_chance"), above("rain_phys_percent"), above("cooldown")}},
        {"bow_yellow_flash", BOW, {above("flash_size"), above("flash_lost_chance"), above("cooldown")}},
        {"bow_green_poison", BOW, {at_least("poison_stacks", 1), above("cooldown")}},
        {"bow_blue_ice", BOW, {above("freeze_chance")}},
        {"bow_pink_cupid", BOW, {above("cupid_chance")}},
        {"bow_purple_weaken", BOW, {above("weaken_chance"), above("cooldown")}},
        // the hole opens where the arrow struck, not beyond it
        {"bow_black_hole",
         BOW,
         {above("blackhole_chance"), above("blackhole_phys_percent"), eq("range", 0), zero("field_distance"),
          above("cooldown")}},
        {"bow_silver_pierce", BOW, {is_true("pierce"), above("pierce_attack_percent")}},
        {"bow_gold_holy", BOW, {above("holy_radius"), above("holy_heal_attack_percent"), above("cooldown")}},
    };
    // Skills for which only presence and being passive are fixed. Their numbers are left open,
    // though their keys and shapes are still checked with those of the other entries.
    for (const char* id : {"crit_up", "crit_damage_up", "hp_up", "mana_up", "attack_up", "magic_up", "defense_up",
                           "magic_resist_up", "crit_resist_up", "crit_reduce_up", "reckless", "scholar", "phys_tank",
                           "magic_tank", "tank", "glass_cow", "attack_high", "meat_shield_high"})
        rows.push_back({id, PASSIVE, {}});
    return rows;
}

/// The broken part of one requirement, or "" when the entry meets it.
std::string check(const Dict& entry, const Req& req) {
    // `find` tells a missing key from one that holds 0, which a reader with a default value
    // cannot. Zero, Absent and NotTrue depend on that difference.
    const Var* v = entry.find(Var(req.key));
    const std::string key = std::string("`") + req.key + "`";
    // Becomes 0 for a missing key and for a value that is no number. The cases below therefore
    // look at `v` itself first, so that an absent key does not satisfy a demand for exactly 0.
    const double n = v && v->is_num() ? v->as_real() : 0.0;
    switch (req.op) {
        case Op::Equals:
            // The small tolerance absorbs the rounding of decimals such as 0.1 while still telling
            // apart the numbers that the rows use.
            if (!v || !v->is_num() || std::fabs(n - req.value) > 1e-9) return key + " must be " + show(req.value);
            return "";
        case Op::Above:
            // Written as "not above 0" so that a NaN, for which every comparison is false, is
            // turned down as well.
            if (!v || !v->is_num() || !(n > 0)) return key + " must be above 0";
            return "";
        case Op::AtLeast:
            if (!v || !v->is_num() || n < req.value) return key + " must be at least " + show(req.value);
            return "";
        case Op::Zero:
            // A missing key passes. A value that is there must be the number 0, so a text "0" or a
            // false is reported.
            if (v && (!v->is_num() || n != 0)) return key + " must be 0 or left out";
            return "";
        case Op::Absent:
            // Stricter than Zero: the mere presence of the key breaks it. `ignite` uses this so
            // that `burn_chance`, which belongs to `samadhi_fire`, cannot slip in even as 0.
            if (v) return key + " must be left out";
            return "";
        case Op::TextIs:
            // The type is tested before `text_ref` is used, and the short circuit keeps a number
            // or a missing value from being read as text.
            if (!v || !v->is_text() || v->text_ref() != req.text) return key + " must be \"" + req.text + "\"";
            return "";
        case Op::IsTrue:
            // The number 1 or the text "true" does not count, because the value has to be a JSON
            // boolean before its truth is looked at.
            if (!v || !v->is_bool() || !v->truthy()) return key + " must be true";
            return "";
        case Op::NotTrue:
            if (v && v->is_bool() && v->truthy()) return key + " must not be true";
            return "";
        case Op::HasMember: {
            // A missing map, a missing member and a member of 0 all end in the same message. For
            // `bloodlust` the map `self_add` must hold `lifesteal` with an amount other than 0.
            const Dict map = eng::dict_of(entry, Var(req.key));
            if (eng::num(map, Var(req.text)) == 0) return key + " must hold `" + req.text + "`";
            return "";
        }
        case Op::NotEmpty:
            if (eng::dict_of(entry, Var(req.key)).empty()) return key + " must not be empty";
            return "";
        case Op::ListHas:
            if (!eng::array_of(entry, Var(req.key)).has(Var(req.text)))
                return key + " must list \"" + std::string(req.text) + "\"";
            return "";
    }
    // Each case above returns, so this is reached only for a value outside the enum. It keeps the
    // function from running off its end.
    return "";
}

/// The broken part of a row's kind, or "".
std::string check_kind(const Dict& entry, const std::string& kind) {
    // Returns at the first rule that is broken, so a skill gets at most one line about its kind,
    // while the demands of its row are reported one by one.
    const std::string buff = eng::text(entry, "buff");
    const bool passive = eng::flag_true_only(entry, "passive");
    // Both markers ask for a passive; BOW asks for `arrow_only` on top. `buff` is not looked at
    // here, since the test of active and passive skills already reports a passive that has one.
    if (kind == PASSIVE || kind == BOW) {
        if (!passive) return "must be passive";
        if (kind == BOW && !eng::flag_true_only(entry, "arrow_only")) return "must be `arrow_only`";
        return "";
    }
    // From here on the kinds are ones that get cast, so a passive flag is reported before anything
    // else about them.
    if (passive) return "must not be passive";
    if (kind == HEAL) {
        // A heal works through its percentages alone. One of the two is enough: `heal` may have
        // `heal_percent` and `great_heal` `heal_max_percent`.
        if (!buff.empty()) return "heals without a `buff`, found \"" + buff + "\"";
        if (!(eng::num(entry, "heal_percent") > 0 || eng::num(entry, "heal_max_percent") > 0))
            return "must heal through `heal_percent` or `heal_max_percent`";
        return "";
    }
    if (kind == EFFECT) {
        // Asks that some script is named but not which one; the pairing of skill and script is the
        // business of the test of effect skills.
        if (!buff.empty()) return "is carried by its effect object, so no `buff`; found \"" + buff + "\"";
        if (eng::text(entry, "projectile_script").empty()) return "needs its `projectile_script`";
        return "";
    }
    // What remains is a real buff kind, which has to match letter for letter. For `sneak` the row
    // says "stealth", so the id of a skill and its buff kind need not be alike.
    if (buff != kind) return "`buff` must be \"" + kind + "\", found \"" + buff + "\"";
    return "";
}

}  // namespace

// Checks the ground the other tests stand on. They read through `table()`, which says nothing when
// the file is missing or malformed, so look at this result first when many tests fail together.
TEST(SkillsData, TheFileIsOneObjectOfEntries) {
    const eng::json::ParseResult parsed = parse_table();
    ASSERT_TRUE(parsed.ok) << SKILLS_PATH << ": " << parsed.error;
    // The assertion ends the test here, because walking the entries makes no sense unless the top
    // level is an object.
    ASSERT_TRUE(parsed.value.is_dict()) << "the table is one object of skill id to entry";
    Faults faults;
    for (const auto& [id, entry] : parsed.value.as_dict()) {
        if (!entry.is_dict())
            faults.add(id.as_text(), "the entry must be an object");
        else if (entry.as_dict().empty())
            faults.add(id.as_text(), "an empty entry reads as a skill that does not exist");
    }
    faults.report();
}

// Goes one way only: each name listed must be in the table, while further entries in the table are
// welcome.
TEST(SkillsData, HoldsEverySkillTheGameNames) {
    // Overlaps with fixed_rows but is not covered by it: `lightning_chain`, `poison_mist`,
    // `repel_wave` and `tornado` are named here and have no row there. A skill that code or data
    // comes to name belongs in this list even if none of its numbers are fixed.
    const char* const required[] = {
        // the skills every part of the game may name
        "ally_shield", "angel_light", "arc_slash", "attack_up", "backstab", "berserk", "black_hole", "blink",
        "bloodlust", "cleanse", "coat_poison", "crit_damage_up", "crit_reduce_up", "crit_resist_up", "crit_up",
        "defense_up", "defensive_stance", "dexterous_hands", "eagle_eye", "earthquake", "execute", "fire_field",
        "fireball", "forbid_heal", "full_armament", "glass_cow", "great_heal", "guard_fire_ball", "heal", "heavy_blow",
        "holy_light", "hp_up", "ice_cone", "ice_wall", "ignite", "invincible", "laser", "last_stand", "life_aura",
        "life_drain", "lifesteal_aura", "lightning_chain", "lost", "magic_immunity", "magic_resist_up", "magic_tank",
        "magic_up", "mana_aura", "mana_burn", "mana_destroy", "mana_drain", "mana_feedback", "mana_gift", "mana_shield",
        "mana_up", "mass_heal", "meteor", "mugging", "phys_tank", "plague", "poison_immunity", "poison_mist",
        "reckless", "refresh", "repel_wave", "revive", "samadhi_fire", "scholar", "self_destruct", "silence",
        "skill_combo", "slow", "sneak", "sneak_attack", "spike_field", "swift_feet", "swift_hands", "tank", "taunt",
        "thorns_aura", "thunder_call", "thunder_strike", "tornado", "transfusion", "triple_slash", "twin_birth",
        "weaken", "god_hand",
        // effect skills of heroes and sets
        "greatsword_art", "ten_thousand_swords", "rift", "gold_sword_guard", "guard_thunder_ball", "guard_poison_ball",
        // bow sets
        "bow_red_burst", "bow_orange_rain", "bow_yellow_flash", "bow_green_poison", "bow_blue_ice", "bow_pink_cupid",
        "bow_purple_weaken", "bow_black_hole", "bow_silver_pierce", "bow_gold_holy",
        // taught by skill books
        "fenshen", "taiji", "taiji_yin", "sunder", "attack_high", "meat_shield_high"};
    Faults faults;
    for (const char* id : required)
        if (!table().has(Var(id))) faults.add(id, "missing from the table");
    faults.report();
}

// Name, description and icon are judged independently, so one entry can collect up to three lines.
// Within the name and within the description only the first broken rule is told.
TEST(SkillsData, EveryEntryShowsAChineseNameAOneLineDescriptionAndItsOwnIcon) {
    Faults faults;
    for (const auto& [key, value] : table()) {
        const std::string id = key.as_text();
        const Dict entry = value.as_dict();
        const Var name = entry.get("name");
        // The type is tested first, so `text_ref` is called only on a value that is a text. The
        // later branches rely on this one having failed.
        if (!name.is_text() || name.text_ref().empty())
            faults.add(id, "`name` must be a non-empty text");
        else if (!has_chinese(name.text_ref()))
            faults.add(id, "`name` must be Chinese: " + name.text_ref());

        const Var desc = entry.get("desc");
        // Either kind of line break is turned down, a lone carriage return included.
        if (!desc.is_text() || desc.text_ref().empty())
            faults.add(id, "`desc` must be a non-empty text");
        else if (desc.text_ref().find_first_of("\r\n") != std::string::npos)
            faults.add(id, "`desc` must be one line");
        else if (!has_chinese(desc.text_ref()))
            faults.add(id, "`desc` must be Chinese");

        // The expected path follows from the id: `taunt` must have "asserts/skills/taunt.png". As
        // ids are unique in the table, no two entries can name the same file. The folder is
        // spelled "asserts", and the text has to match it exactly.
        const std::string icon = "asserts/skills/" + id + ".png";
        if (eng::text(entry, "icon") != icon) faults.add(id, "`icon` must be \"" + icon + "\"");
    }
    faults.report();
}

// Looks at the files themselves, where the test before looked only at the paths. Two files with
// different names but the same bytes count as one shared picture.
TEST(SkillsData, EveryIconIsAPictureTheGameShipsAndNoTwoSkillsShareOne) {
    const std::filesystem::path folder = std::filesystem::path(GAME_SOURCE_ROOT) / "asserts" / "skills";
    // Without the folder the test is skipped, not failed. As soon as the folder exists, a picture
    // is demanded for each skill in the table, so icons cannot be added a few at a time without
    // this test failing.
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no skill icons are shipped yet (" << folder.string() << " is missing)";
    Faults faults;
    // The key is the whole content of a picture and the value is the first skill found with it.
    std::map<std::string, std::string> owner_of_picture;
    for (const auto& [key, value] : table()) {
        const std::string id = key.as_text();
        const std::string icon = eng::text(value.as_dict(), "icon");
        // Binary mode matters here: the PNG signature holds a carriage return and a line feed,
        // which text mode may change on some platforms.
        std::ifstream in(std::filesystem::path(GAME_SOURCE_ROOT) / icon, std::ios::binary);
        if (!in) {
            faults.add(id, "`icon` names no file: " + icon);
            continue;
        }
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string picture = bytes.str();
        // The first eight bytes of any PNG file. The length is tested first so that a short file
        // is turned down at once. In the literal the escape `\x89` ends before the P, because P is
        // no hexadecimal digit.
        if (picture.size() < 8 || picture.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
            faults.add(id, icon + " is not a PNG picture");
            continue;
        }
        // `emplace` leaves an existing owner in place, so with three equal pictures the second and
        // the third skill are both reported against the first.
        const auto [it, fresh] = owner_of_picture.emplace(picture, id);
        if (!fresh) faults.add(id, "its icon is the same picture as " + it->second + "'s");
    }
    faults.report();
}

// Guards against misspelt keys, which readers would pass over in silence. First each key is
// checked by its shape, then the few texts that must come from a fixed set.
TEST(SkillsData, EveryKeyIsOneTheGameReadsInTheShapeItReads) {
    Faults faults;
    for (const auto& [key, value] : table()) {
        const std::string id = key.as_text();
        const Dict entry = value.as_dict();
        for (const auto& [k, v] : entry) {
            const std::string name = k.as_text();
            const auto known = known_keys().find(name);
            if (known == known_keys().end()) {
                // An unknown key has no shape to check it against, so the loop moves on to the
                // next key.
                faults.add(id, "no reader knows `" + name + "`");
                continue;
            }
            switch (known->second) {
                case Shape::Number:
                    // The two conditions form one chain, so a value gets one line at most.
                    // `stun_duration` of -1 fails the first part; `proc_chance` of 30, meant as a
                    // percentage, passes it and fails the second, because a chance runs from 0 to
                    // 1.
                    if (!v.is_num() || !std::isfinite(v.as_real()) || v.as_real() < 0)
                        faults.add(id, "`" + name + "` must be a number of at least 0, found " + v.to_string());
                    else if (name.size() > 7 && name.compare(name.size() - 7, 7, "_chance") == 0 && v.as_real() > 1)
                        faults.add(id, "`" + name + "` is a chance and at most 1, found " + v.to_string());
                    break;
                case Shape::Text:
                    if (!v.is_text()) faults.add(id, "`" + name + "` must be a text");
                    break;
                case Shape::Flag:
                    if (!v.is_bool()) faults.add(id, "`" + name + "` must be true or false, found " + v.to_string());
                    break;
                case Shape::TextList:
                    if (!v.is_array()) faults.add(id, "`" + name + "` must be a list");
                    // The type is tested before the lookup, so a number in the list is reported
                    // like an unknown name and is never read as text.
                    for (const Var& e : v.as_array())
                        if (!e.is_text() || !ELEMENTS.count(e.text_ref()))
                            faults.add(id, "`" + name + "` lists no element: " + e.to_string());
                    break;
                case Shape::NumberMap:
                    if (!v.is_dict()) faults.add(id, "`" + name + "` must be an object of stat keys");
                    for (const auto& [stat, amount] : v.as_dict()) {
                        // The name of the map goes along because some stats are allowed in one map
                        // only. The same key can thus be right in `passive_mult` and reported in
                        // `aura`.
                        if (!is_stat_key(stat.as_text(), name))
                            faults.add(id, "`" + name + "` names no stat: " + stat.as_text());
                        // Any number will do, negative ones too: a stance may lower one stat to
                        // raise another.
                        if (!amount.is_num()) faults.add(id, "`" + name + "." + stat.as_text() + "` must be a number");
                    }
                    break;
            }
        }

        // For these four keys a missing one is fine, but one that is there has to be in its set.
        // An empty text is therefore reported, as no set holds it.
        const std::string buff = eng::text(entry, "buff");
        if (entry.has("buff") && !BUFF_KINDS.count(buff))
            faults.add(id, "no one carries out the buff kind \"" + buff + "\"");
        const std::string mode = eng::text(entry, "target_mode");
        if (entry.has("target_mode") && !TARGET_MODES.count(mode))
            faults.add(id, "unknown target mode \"" + mode + "\"");
        if (entry.has("element") && !ELEMENTS.count(eng::text(entry, "element")))
            faults.add(id, "`element` names no element");
        // Uses the orbs' own set, so `poison` passes here although it would be turned down as the
        // skill's `element`.
        if (entry.has("orb_element") && !ORB_ELEMENTS.count(eng::text(entry, "orb_element")))
            faults.add(id, "`orb_element` is none of thunder, fire, poison, earth");
    }
    faults.report();
}

// Splits the table at the passive flag. A passive must not carry keys that take effect on casting;
// any other skill must have a pause and at least one way to act.
TEST(SkillsData, EveryActiveSkillDoesSomethingWhenCastAndPassivesAreNeverCast) {
    Faults faults;
    for (const auto& [key, value] : table()) {
        const std::string id = key.as_text();
        const Dict entry = value.as_dict();
        const std::string buff = eng::text(entry, "buff");
        const std::string script = eng::text(entry, "projectile_script");

        // The `continue` keeps passives away from the rules for casting below, which would
        // otherwise ask them for a cooldown. A bow skill may still have one, as several rows above
        // demand.
        if (eng::flag_true_only(entry, "passive")) {
            if (!buff.empty()) faults.add(id, "a passive is never cast, so its `buff` does nothing");
            // Presence alone is reported, so even a `mana_cost` of 0 has to be removed from a
            // passive.
            if (entry.has("mana_cost")) faults.add(id, "a passive is never cast, so it costs no mana");
            continue;
        }
        // Passives have left the loop by now, so an `arrow_only` that is seen here always sits on
        // a skill that can be cast.
        if (eng::flag_true_only(entry, "arrow_only")) faults.add(id, "an arrow-only skill must be passive");
        // Without a pause an enemy would cast it in every frame it can pay for.
        if (!(eng::num(entry, "cooldown") > 0)) faults.add(id, "an active skill needs a `cooldown` above 0");

        // The third way to act besides a buff kind and an effect object. A skill with neither text
        // and with both heal percentages at 0 would spend its cost for nothing.
        const bool heals = eng::num(entry, "heal_percent") > 0 || eng::num(entry, "heal_max_percent") > 0;
        if (buff.empty() && script.empty() && !heals) faults.add(id, "casting it would do nothing");
        if (!buff.empty() && !script.empty())
            faults.add(id, "a skill carried out by its buff kind spawns nothing, so no `projectile_script`");
        // One filled map is enough: `defensive_stance` changes stats through `self_mod`,
        // `bloodlust` through `self_add`.
        if (buff == "stat_mod" && eng::dict_of(entry, "self_mod").empty() && eng::dict_of(entry, "self_add").empty())
            faults.add(id, "a stat modifier needs `self_mod` or `self_add`");
    }
    faults.report();
}

// Holds the table against EFFECT_OBJECTS in both directions, then checks that the entry gives its
// object a model where one is needed and the kind of damage the object deals.
TEST(SkillsData, EffectSkillsNameTheObjectThatCarriesThemAndWhatItNeeds) {
    Faults faults;
    for (const auto& [key, value] : table()) {
        const std::string id = key.as_text();
        const Dict entry = value.as_dict();
        const std::string script = eng::text(entry, "projectile_script");
        // Null for skills without an effect object, such as pure buffs and passives. For them any
        // script at all is reported two checks further down.
        const EffectObject* expected = object_for_id(id);
        if (expected && script != expected->script)
            faults.add(
                id, std::string("`projectile_script` must be \"") + expected->script + "\", found \"" + script + "\"");
        if (!expected && !script.empty()) faults.add(id, "no effect object carries it out: \"" + script + "\"");
        // With another script than expected the demands below would be about the wrong object, so
        // they are left out until the script is put right. The null test comes first and shields
        // the access after it.
        if (!expected || script != expected->script) continue;

        // Most scripts are not in this map and need no model. For those that are, the map also
        // says under which key the path stands: "model" or "orb_model".
        const auto model_key = MODEL_KEY_OF_SCRIPT.find(script);
        if (model_key != MODEL_KEY_OF_SCRIPT.end() && !is_model_path(eng::text(entry, model_key->second)))
            faults.add(id, "`" + model_key->second + "` must name a .glb model, found \"" +
                               eng::text(entry, model_key->second) + "\"");

        // Bow effects take their damage from their own keys, not from the caster's budgets.
        if (eng::flag_true_only(entry, "passive")) continue;
        const double phys = eng::num(entry, "phys_percent");
        const double magic = eng::num(entry, "magic_percent");
        // A copy, because the next line may change the answer for this one skill while the table
        // entry is shared with others.
        Damage damage = expected->damage;
        // The three guard balls share one script but not one rule: thunder and fire balls deal
        // magic damage, while poison balls poison instead, so both of their percentages must be 0.
        if (script == "scripts/orbiting_balls" && eng::text(entry, "orb_element") == "poison") damage = Damage::None;
        switch (damage) {
            case Damage::None:
                // The shape test keeps both percentages from being negative, so a sum of 0 means
                // that each of them is 0.
                if (phys + magic != 0)
                    faults.add(id, "its object deals no damage, so phys_percent + magic_percent must be 0");
                break;
            case Damage::PhysOnly:
                // Two separate checks, so an entry that has its percentage under the magic key
                // gets both lines: the physical one is missing and the magic one must go.
                if (!(phys > 0)) faults.add(id, "its object deals physical damage: `phys_percent` must be above 0");
                if (magic != 0) faults.add(id, "its object deals no magic damage: `magic_percent` must be 0");
                break;
            case Damage::MagicOnly:
                if (!(magic > 0)) faults.add(id, "its object deals magic damage: `magic_percent` must be above 0");
                if (phys != 0) faults.add(id, "its object deals no physical damage: `phys_percent` must be 0");
                break;
            case Damage::Both:
                // Either percentage alone is enough here; a skill such as `mugging` can live on
                // `phys_percent` only.
                if (!(phys + magic > 0))
                    faults.add(id, "its object deals damage: phys_percent + magic_percent above 0");
                break;
        }
    }
    faults.report();
}

// Applies fixed_rows to the table: first the kind of the skill, then its demands one after
// another, so a single run shows all that is out of line for a skill.
TEST(SkillsData, EntriesTheRulesFixHaveTheirKindAndValues) {
    Faults faults;
    // The loop keeps the returned list alive until it ends, so the references to its rows hold
    // throughout.
    for (const Row& row : fixed_rows()) {
        const Var* value = table().find(Var(row.id));
        if (!value) {
            // Without an entry each demand would fail as well, so the one line says it all and the
            // row is left.
            faults.add(row.id, "missing from the table");
            continue;
        }
        const Dict entry = value->as_dict();
        // An empty text means that the kind is as expected. A broken kind does not stop the
        // demands below from being checked.
        if (const std::string broken = check_kind(entry, row.kind); !broken.empty()) faults.add(row.id, broken);
        for (const Req& req : row.reqs)
            if (const std::string broken = check(entry, req); !broken.empty()) faults.add(row.id, broken);
    }
    faults.report();
}

// The other side of the row for `bow_silver_pierce`, which demands the flag there. Other skills
// may leave `pierce` out or set it to false.
TEST(SkillsData, OnlyTheSilverBowSetMakesArrowsPierce) {
    Faults faults;
    for (const auto& [key, value] : table()) {
        const std::string id = key.as_text();
        if (id != "bow_silver_pierce" && eng::flag(value.as_dict(), "pierce")) faults.add(id, "must not set `pierce`");
    }
    faults.report();
}
