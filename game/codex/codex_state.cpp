/*
 * Keeps one codex for the run in file-level dictionaries and answers questions about it by
 * comparing them with the game's data tables. Character bodies feed register_scene_monster, and
 * kills feed unlock_monster, which extends the type's record and works out there and then whether
 * it is fully cleared. The claim functions read those stored flags, hand over eggs and only then
 * mark the reward as paid. completion sums the same dictionaries against the table sizes. to_save
 * copies the state out, while restore empties everything before it reads a save, so it must run
 * before new progress is recorded.
 */
#include "game/codex/codex_state.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/node.h"
#include "game/base/combat_unit.h"
#include "game/base/data_loader.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"

namespace game::codex_state {

namespace {

eng::Dict g_monsters;   // type id -> { discovered, scenes, drops, fully_cleared, claimed }
eng::Dict g_equipment;  // item id -> true
eng::Dict g_skills;     // skill id -> true
eng::Dict g_pets;       // pet type id -> true
bool g_world_boss_reward_claimed = false;
// Not part of to_save, yet emptied by reset and so by restore. After a load it fills again only
// through register_scene_monster.
eng::Dict g_scene_monster_index;  // type id -> the scenes it was met in, in registration order

constexpr std::string_view NPC_TYPES_PATH = "data/npc_types.json";

/// A character entry's count as its body reads it: a finite number, else the default.
int64_t whole_or(const eng::Dict& d, const char* key, int64_t fallback) {
    // Text, a missing key, NaN and infinity all give the fallback, so the clamps in drop_union
    // work on a real whole number.
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_int() : fallback;
}
constexpr std::string_view MONSTER_SCENES_PATH = "data/monster_scenes.json";
constexpr std::string_view PET_TYPES_PATH = "data/pet_types.json";

// The loader keeps each parsed file for the run and looks for a missing one again.
eng::Dict npc_types() { return eng::dict_of(DataLoader::load_json(std::string(NPC_TYPES_PATH)).as_dict(), "types"); }
eng::Dict pet_types() { return eng::dict_of(DataLoader::load_json(std::string(PET_TYPES_PATH)).as_dict(), "types"); }

// An exact, case-sensitive match. The empty id is not in the list, so unlock_monster still records
// a kill that comes without a scene.
bool is_excluded_scene(std::string_view scene_id) {
    return std::find(EXCLUDED_SCENES.begin(), EXCLUDED_SCENES.end(), scene_id) != EXCLUDED_SCENES.end();
}

/// Whether two lists hold the same texts, each compared as a set.
bool same_set(const eng::Array& a, const eng::Array& b) {
    // Order and repeats do not count: [a, b, a] equals [b, a]. Two empty lists are equal too, so a
    // type with nothing to drop meets the drops half of a full clear as long as no drop was
    // recorded for it.
    std::unordered_set<std::string> left, right;
    for (const eng::Var& v : a) left.insert(v.as_text());
    for (const eng::Var& v : b) right.insert(v.as_text());
    return left == right;
}

/// The record's flag, false for an excluded type or one without a record.
bool record_flag(std::string_view type_id, const char* key) {
    return !is_excluded(type_id) && eng::flag(g_monsters.get(std::string(type_id)).as_dict(), key);
}

/// Hands `count` reward eggs to the player; false when there is no player to take them or
/// its backpack has no room. A claim without a player would be marked paid with nothing
/// delivered, so it pays nothing instead and stays open.
bool deliver_eggs(eng::Node* player, int64_t count) {
    // The cast gives null both for a null player and for a node that is no combat unit, and the &&
    // then skips the pickup.
    auto* unit = dynamic_cast<CombatUnit*>(player);
    return unit && unit->pickup(REWARD_ITEM, count, eng::Dict());
}

/// A saved monster's scenes or drops: each at most once, no more than the game has.
constexpr int64_t SAVED_LIST_KEPT = 1024;

/// The list's elements as texts, each once, the newest SAVED_LIST_KEPT of them.
eng::Array texts_of(const eng::Var& list) {
    // Works in two passes, because the views in the set point into `texts`. That vector must be
    // complete before the first view is taken and must not change afterwards.
    const eng::Array all = list.as_array();
    std::vector<std::string> texts;
    texts.reserve(size_t(all.size()));
    for (const eng::Var& v : all) texts.push_back(v.as_text());
    // Sized once, over views of the texts above: growing would rehash again and again.
    std::unordered_set<std::string_view> seen(texts.size());
    // Indexes of each text's first appearance, in list order. They are collected before trimming
    // so that repeats do not use up the limit.
    std::vector<size_t> firsts;
    for (size_t i = 0; i < texts.size(); ++i)
        if (seen.insert(texts[i]).second) firsts.push_back(i);
    eng::Array out;
    // Lists grow at the end, so the front holds the oldest entries. With 1030 different texts
    // `from` is 6 and the first six are dropped; with 1024 or fewer it is 0 and all stay. The test
    // before the subtraction keeps the unsigned value from wrapping round.
    const size_t from = firsts.size() > size_t(SAVED_LIST_KEPT) ? firsts.size() - size_t(SAVED_LIST_KEPT) : 0;
    for (size_t i = from; i < firsts.size(); ++i) out.push_back(texts[firsts[i]]);
    return out;
}

/// The keys whose value is exactly true; a save edited by hand may hold anything else.
eng::Dict true_keys_of(const eng::Var& saved) {
    // Keys with false, numbers or text are left out altogether rather than stored as false. The
    // discovered checks use `has` and completion uses `size`, so a key that is merely present
    // already counts as found.
    eng::Dict out;
    for (const auto& [key, value] : saved.as_dict())
        if (value == eng::Var(true)) out.set(key.as_text(), true);
    return out;
}

}  // namespace

bool is_excluded(std::string_view type_id) {
    // The fixed ids need a full match, while citizens go by prefix and demon lords by suffix.
    // unlock_monster, restore and the totals in completion all apply this one rule, which keeps
    // excluded types out of both the done count and the total.
    if (std::find(EXCLUDED_IDS.begin(), EXCLUDED_IDS.end(), type_id) != EXCLUDED_IDS.end()) return true;
    return type_id.starts_with("citizen_") || type_id.ends_with(DEMON_LORD_SUFFIX);
}

eng::Array all_monster_ids() {
    eng::Array out;
    for (const auto& [id, entry] : npc_types())
        if (!is_excluded(id.text_ref())) out.push_back(id);
    return out;
}

std::string monster_name(std::string_view type_id) {
    const std::string id(type_id);
    return eng::text(npc_types().get(id).as_dict(), "name", id);
}

int64_t monster_level(std::string_view type_id) {
    // Read as a real number and then cut towards zero, so a level of 12.7 gives 12.
    return int64_t(eng::num(npc_types().get(std::string(type_id)).as_dict(), "level", 0.0));
}

eng::Array monster_scene_list(std::string_view type_id) {
    // The data file's scenes come first and the registered ones follow, with one `seen` set across
    // both loops. A file list of [a, b] and registrations of [b, c] give [a, b, c]. unlock_monster
    // compares a record with this result, so a new registration raises what a full clear asks for.
    const std::string id(type_id);
    const eng::Var listed = DataLoader::load_json(std::string(MONSTER_SCENES_PATH)).as_dict().get(id);
    eng::Array out;
    std::unordered_set<std::string> seen;
    for (const eng::Var& scene : listed.as_array())
        if (seen.insert(scene.as_text()).second) out.push_back(scene.as_text());
    for (const eng::Var& scene : g_scene_monster_index.get(id).as_array())
        if (seen.insert(scene.as_text()).second) out.push_back(scene.as_text());
    return out;
}

eng::Array all_world_boss_ids() {
    eng::Array out;
    for (const auto& [id, entry] : npc_types())
        if (is_world_boss(id.text_ref())) out.push_back(id);
    return out;
}

eng::Array all_demon_lord_ids() {
    eng::Array out;
    // Tests the suffix alone. is_excluded is true for each of these ids, so a filter like the one
    // in all_monster_ids would leave the list empty.
    for (const auto& [id, entry] : npc_types())
        if (is_demon_lord(id.text_ref())) out.push_back(id);
    return out;
}

eng::Array all_pet_ids() { return pet_types().keys(); }

std::string pet_name(std::string_view pet_type) {
    const std::string id(pet_type);
    return eng::text(pet_types().get(id).as_dict(), "name", id);
}

bool is_equipment(std::string_view item_id) {
    return item_db::load_equip_config().has(std::string(item_id));
}

// The exclusion test matters for an id such as "citizen_x_worldboss": it has the suffix but can
// never be discovered, and it would keep world_boss_all_discovered false for good.
bool is_world_boss(std::string_view type_id) { return type_id.ends_with(WORLD_BOSS_SUFFIX) && !is_excluded(type_id); }

bool is_demon_lord(std::string_view type_id) { return type_id.ends_with(DEMON_LORD_SUFFIX); }

eng::Array drop_union(std::string_view type_id) {
    const eng::Var found = eng::dict_of(DataLoader::load_json(std::string(NPC_TYPES_PATH)).as_dict(), "types")
                               .get(std::string(type_id));
    eng::Array out;
    // A type the table lacks must stop here. Otherwise the missing `random_items` would bring in
    // the default pool and give an unknown type a drop.
    if (!found.is_dict()) return out;
    const eng::Dict& entry = found.as_dict();
    std::unordered_set<std::string> seen;
    // What the character's birth gives it, by the same rules: an id the catalogue does not
    // know stands for nothing it could carry, and a pool it never draws from (no count
    // above 0) gives it nothing. Listing either would keep the entry from ever being complete.
    const auto add = [&](const eng::Array& items) {
        for (const eng::Var& item : items) {
            // An element is either the id itself or an object that holds it under "type". Both
            // forms end up as the same plain id, so an item written both ways is listed once.
            const eng::Var id = item.is_dict() ? item.as_dict().get("type") : item;
            if (!id.is_text() || id.text_ref().empty() || !is_equipment(id.text_ref())) continue;
            if (seen.insert(id.text_ref()).second) out.push_back(id);
        }
    };
    add(eng::array_of(entry, "birth_items"));
    const eng::Var listed = entry.get("random_items");
    // Only a missing or malformed list falls back to the default item. A list that is present but
    // empty stays empty, its size of 0 forces both counts to 0, and nothing is added.
    const eng::Array pool = listed.is_array() ? listed.as_array() : eng::Array{std::string(DEFAULT_RANDOM_ITEM)};
    const int64_t size = pool.size();
    // `least` is held within 0 and the pool size because it is the lower bound of the next clamp,
    // which must not exceed the upper one. With 3 items, a minimum of 5 becomes 3 and a maximum of
    // 2 is raised to 3, so the pool counts. With a minimum of 1 and a maximum of 0 the result is 1
    // and it still counts; with both at 0 the pool is left out.
    const int64_t least = std::clamp<int64_t>(whole_or(entry, "random_count_min", 0), 0, size);
    if (std::clamp<int64_t>(whole_or(entry, "random_count_max", 2), least, size) > 0) add(pool);
    return out;
}

void unlock_equipment(std::string_view item_id) {
    // Setting the same key again changes nothing, so repeated pickups are harmless and the
    // dictionary's size stays the number of different items found.
    if (!item_id.empty()) g_equipment.set(std::string(item_id), true);
}

void unlock_skill(std::string_view skill_id) {
    if (!skill_id.empty()) g_skills.set(std::string(skill_id), true);
}

bool equipment_discovered(std::string_view item_id) { return g_equipment.has(std::string(item_id)); }
bool skill_discovered(std::string_view skill_id) { return g_skills.has(std::string(skill_id)); }

void unlock_pet(std::string_view pet_type) {
    if (!pet_type.empty()) g_pets.set(std::string(pet_type), true);
}

bool pet_discovered(std::string_view pet_type) { return g_pets.has(std::string(pet_type)); }

std::string pet_icon(std::string_view pet_type) {
    // The icon must be text; any other value counts as missing. Callers can therefore test for an
    // empty string alone.
    if (pet_type.empty()) return {};
    const eng::Var entry = pet_types().get(std::string(pet_type));
    if (!entry.is_dict()) return {};
    const eng::Var icon = entry.as_dict().get("icon");
    return icon.is_text() ? icon.text_ref() : std::string();
}

void register_scene_monster(std::string_view scene_id, std::string_view type_id) {
    if (scene_id.empty() || type_id.empty() || is_excluded(type_id) || is_excluded_scene(scene_id)) return;
    // Types unknown to the character table are refused, so the index holds only ids that
    // completion also counts in its total.
    if (!npc_types().has(std::string(type_id))) return;
    const eng::Var key{std::string(type_id)};
    // Only a missing key gets a new list. Setting it each time would wipe the scenes registered
    // before.
    if (!g_scene_monster_index.has(key)) g_scene_monster_index.set(key, eng::Array());
    // This local array shares its contents with the one in the index, so push_back reaches the
    // stored list without a second `set`. A duplicate taken here would lose the scene.
    eng::Array scenes = g_scene_monster_index.get(key).as_array();
    if (!scenes.has(eng::Var(scene_id))) scenes.push_back(std::string(scene_id));
}

eng::Array registered_scenes(std::string_view type_id) {
    // A duplicate, so a caller can sort or trim the result without changing the index.
    return g_scene_monster_index.get(std::string(type_id)).as_array().duplicate();
}

void unlock_monster(std::string_view type_id, std::string_view scene_id, const eng::Array& dropped) {
    // An excluded scene drops the whole kill, not just the scene: the type is not discovered by it
    // and its drops are not noted.
    if (type_id.empty() || is_excluded(type_id) || is_excluded_scene(scene_id)) return;
    const eng::Var key{std::string(type_id)};
    // Creates the record on the first kill. Later kills find a dictionary here and skip this,
    // which preserves the scenes, drops and claimed flag gathered so far.
    if (!g_monsters.get(key).is_dict())
        g_monsters.set(key, eng::Dict{{"discovered", false},
                                      {"scenes", eng::Array()},
                                      {"drops", eng::Array()},
                                      {"fully_cleared", false},
                                      {"claimed", false}});
    // `record`, `scenes` and `drops` are handles on the stored data, so the changes below land in
    // g_monsters without being written back.
    eng::Dict record = g_monsters.get(key).as_dict();
    record.set("discovered", true);
    eng::Array scenes = record.get("scenes").as_array();
    if (!scene_id.empty() && !scenes.has(eng::Var(scene_id))) scenes.push_back(std::string(scene_id));
    eng::Array drops = record.get("drops").as_array();
    // Anything that is not text, an empty id or an item already listed is passed over, so `drops`
    // holds each id once however often it falls.
    for (const eng::Var& item : dropped)
        if (item.is_text() && !item.text_ref().empty() && !drops.has(item)) drops.push_back(item);

    // Evaluated at each kill only: a scene registered later can take the flag back
    // until the type has been killed there too.
    record.set("fully_cleared", same_set(scenes, monster_scene_list(type_id)) && same_set(drops, drop_union(type_id)));
}

bool monster_discovered(std::string_view type_id) { return record_flag(type_id, "discovered"); }
bool monster_fully_cleared(std::string_view type_id) { return record_flag(type_id, "fully_cleared"); }
bool monster_claimed(std::string_view type_id) { return record_flag(type_id, "claimed"); }

int64_t egg_reward_count(std::string_view type_id) {
    // Each suffix includes its underscore, so "x_worldboss" does not also match "_boss".
    // "wolf_elite" gives 15 and a plain "wolf" gives 5. The 0 for excluded types makes
    // claim_reward stop before it delivers anything.
    if (is_excluded(type_id)) return 0;
    if (type_id.ends_with(WORLD_BOSS_SUFFIX)) return EGG_REWARD_WORLD_BOSS;
    if (type_id.ends_with("_boss")) return EGG_REWARD_BOSS;
    if (type_id.ends_with("_elite")) return EGG_REWARD_ELITE;
    if (type_id.ends_with("_big")) return EGG_REWARD_BIG;
    return EGG_REWARD_NORMAL;
}

bool can_claim(std::string_view type_id) {
    return monster_discovered(type_id) && monster_fully_cleared(type_id) && !monster_claimed(type_id);
}

int64_t claim_reward(std::string_view type_id, eng::Node* player) {
    // The order guards the reward: check, deliver, then mark. Marking first would lose the eggs
    // when the backpack is full, since can_claim would be false at the next try.
    if (!can_claim(type_id)) return 0;
    const int64_t count = egg_reward_count(type_id);
    if (count <= 0 || !deliver_eggs(player, count)) return 0;
    // can_claim has just found the flags in this record, so it exists, and the dictionary reached
    // here is the stored one.
    g_monsters.get(std::string(type_id)).as_dict().set("claimed", true);
    return count;
}

bool world_boss_all_discovered() {
    const eng::Array ids = all_world_boss_ids();
    // Without this, a table with no world bosses would pass the loop unchecked and open the reward
    // at once.
    if (ids.empty()) return false;
    for (const eng::Var& id : ids)
        if (!monster_discovered(id.text_ref())) return false;
    return true;
}

eng::Dict world_boss_progress() {
    const eng::Array ids = all_world_boss_ids();
    int64_t done = 0;
    // The bool adds 1 for a discovered boss and 0 otherwise.
    for (const eng::Var& id : ids) done += monster_discovered(id.text_ref());
    return eng::Dict{{"done", done}, {"total", int64_t(ids.size())}};
}

bool can_claim_world_boss_reward() { return !g_world_boss_reward_claimed && world_boss_all_discovered(); }

int64_t claim_world_boss_reward(eng::Node* player) {
    // The || tries the delivery only when the claim is open. The flag is set after it succeeds, so
    // a full backpack leaves the reward open.
    if (!can_claim_world_boss_reward() || !deliver_eggs(player, WORLD_BOSS_EGG_REWARD)) return 0;
    g_world_boss_reward_claimed = true;
    return WORLD_BOSS_EGG_REWARD;
}

eng::Dict completion() {
    int64_t monster_total = 0;
    // Adds 1 for each type that is not excluded, the same set all_monster_ids lists, without
    // building the array.
    for (const auto& [id, entry] : npc_types()) monster_total += !is_excluded(id.text_ref());
    int64_t monster_done = 0, monster_full = 0;
    // No exclusion test is needed here, since unlock_monster and restore both refuse excluded ids.
    for (const auto& [id, record] : g_monsters) {
        monster_done += eng::flag(record.as_dict(), "discovered");
        monster_full += eng::flag(record.as_dict(), "fully_cleared");
    }
    const int64_t equip_total = item_db::load_equip_config().size();
    const int64_t skill_total = skill_db::load_skills_config().size();
    const int64_t pet_total = pet_types().size();
    const int64_t equip_done = g_equipment.size(), skill_done = g_skills.size(), pet_done = g_pets.size();

    const int64_t done = monster_done + equip_done + skill_done + pet_done;
    const int64_t total = monster_total + equip_total + skill_total + pet_total;
    const auto pair = [](int64_t d, int64_t t) { return eng::Dict{{"done", d}, {"total", t}}; };
    // The last total is shared by two figures. With 10 entries in each collection, 4 monsters
    // discovered, 1 of them fully cleared, and 3 items, 2 skills and 1 pet found, `overall_pct` is
    // 10 of 40, so 25, while `full_clear` is 7 of 40.
    return eng::Dict{
        {"monster", pair(monster_done, monster_total)},
        {"equip", pair(equip_done, equip_total)},
        {"skill", pair(skill_done, skill_total)},
        {"pet", pair(pet_done, pet_total)},
        {"monster_full", pair(monster_full, monster_total)},
        {"full_clear", pair(monster_full + equip_done + skill_done + pet_done, total)},
        {"overall_pct", total > 0 ? double(done) / double(total) * 100.0 : 0.0},
    };
}

eng::Array monster_discovered_scenes(std::string_view type_id) {
    return eng::array_of(g_monsters.get(std::string(type_id)).as_dict(), "scenes");
}

eng::Array monster_discovered_drops(std::string_view type_id) {
    return eng::array_of(g_monsters.get(std::string(type_id)).as_dict(), "drops");
}

eng::Dict to_save() {
    // Monster records hold lists of their own, so they need the deep copy; a shallow one would let
    // later kills alter a save already taken. The other dictionaries hold plain true values, for
    // which one level is enough.
    return eng::Dict{
        {"monsters", g_monsters.duplicate(true)},
        {"equipment", g_equipment.duplicate()},
        {"skills", g_skills.duplicate()},
        {"pets", g_pets.duplicate()},
        {"world_boss_reward_claimed", g_world_boss_reward_claimed},
    };
}

void restore(const eng::Var& saved) {
    // Comes before the empty check, so loading a save without a codex gives an empty one instead
    // of keeping the last game's progress.
    reset();
    const eng::Dict d = saved.as_dict();
    if (d.empty()) return;

    for (const auto& [id, value] : eng::dict_of(d, "monsters")) {
        const std::string type_id = id.as_text();
        // Types excluded since the save was written (citizens, refugees) fall away.
        if (!value.is_dict() || is_excluded(type_id)) continue;
        // The record is rebuilt field by field, so unknown keys vanish and the lists are real
        // arrays for unlock_monster to extend. `fully_cleared` is taken as saved and not worked
        // out again until the type's next kill.
        const eng::Dict entry = value.as_dict();
        g_monsters.set(type_id, eng::Dict{
                                    {"discovered", eng::flag(entry, "discovered")},
                                    {"scenes", texts_of(entry.get("scenes"))},
                                    {"drops", texts_of(entry.get("drops"))},
                                    {"fully_cleared", eng::flag(entry, "fully_cleared")},
                                    {"claimed", eng::flag(entry, "claimed")},
                                });
    }
    g_equipment = true_keys_of(d.get("equipment"));
    g_skills = true_keys_of(d.get("skills"));
    g_pets = true_keys_of(d.get("pets"));
    g_world_boss_reward_claimed = eng::flag(d, "world_boss_reward_claimed");
}

// Any new collection added to this state must be cleared here too, or it would carry over from one
// loaded game into the next.
void reset() {
    g_monsters.clear();
    g_equipment.clear();
    g_skills.clear();
    g_pets.clear();
    g_scene_monster_index.clear();
    g_world_boss_reward_claimed = false;
}

}  // namespace game::codex_state
