#pragma once
// The refugees waiting in the four main cities for someone to take them in. Each city
// has three slots in the town's refugee pool; a slot holds one refugee, rolled with a
// profession and a three-stage quest chain under its slot key ("refugee_<city>#<n>"),
// which is also the quest's id, its giver id and the `refugee_slot` tag of the
// refugee's body. A slot is rolled again at the first entry into its city 24 hours or
// more after it was rolled. The quest system runs the chain; this module builds it,
// says when it is complete, claims it for the player and takes a refugee whose chain
// is claimed into the town as a citizen.
//
// It keeps no state: everything lives in the town record and the quest system. Only a
// claim and a recruitment save the game (through the player).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"
#include "game/quests/quest_view.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game {
class CitizenPlayer;
}

namespace game::refugee_system {

constexpr int64_t REFUGEE_PER_CITY = 3;
/// Age in seconds at which a slot is rolled again.
constexpr int64_t REFUGEE_TTL = 86400;
constexpr int64_t REFUGEE_BIRTH_LEVEL = 1;
constexpr int64_t GUARD_BIRTH_SET_MIN = 2;
constexpr int64_t GUARD_BIRTH_SET_MAX = 3;
constexpr std::string_view GUARD_BIRTH_SET_FAMILY = "warrior";
/// A slot's key is the giver of its chain, so the quests' own prefix names it.
constexpr std::string_view SLOT_PREFIX = quest_system::REFUGEE_GIVER_PREFIX;
constexpr int64_t REFUGEE_QUEST_STAGES = 3;
constexpr int64_t NEED_EQUIPMENT = 1;
constexpr int64_t NEED_SKILL_BOOK = 3;
constexpr int64_t NEED_PET_EGG = 10;
constexpr int64_t NEED_RARE_EGG = 1;
constexpr std::array<std::string_view, 3> RARE_EGGS = {"slime_egg", "slime_egg_gold", "platformer_egg"};
constexpr std::string_view SKILL_BOOK_PREFIX = "skill_book_";
/// Metres a refugee may wander from where it stands.
constexpr double PATROL_RADIUS = 1.5;
constexpr const char* CHARACTER_SCENE = "scenes/NPC";

struct City {
    std::string_view id;
    std::string_view label;
    std::array<glm::vec3, 3> anchors;
};
constexpr std::array<City, 4> CITIES = {{
    {"GreenCity", "绿缘城", {{{18.0f, 0.1f, 20.0f}, {-18.0f, 0.1f, 20.0f}, {0.0f, 0.1f, 26.0f}}}},
    {"MapleCity", "枫叶城", {{{14.0f, 0.1f, 14.0f}, {-14.0f, 0.1f, 14.0f}, {0.0f, 0.1f, 20.0f}}}},
    {"NorthWasteCity", "北荒城", {{{14.0f, 0.1f, 14.0f}, {-14.0f, 0.1f, 14.0f}, {0.0f, 0.1f, 20.0f}}}},
    {"FrostCity", "极寒之城", {{{14.0f, 0.1f, 14.0f}, {-14.0f, 0.1f, 14.0f}, {0.0f, 0.1f, 20.0f}}}},
}};

struct RefugeeType {
    std::string_view type;
    std::string_view profession;
    std::string_view label;
};
constexpr std::array<RefugeeType, 5> TYPES = {{
    {"refugee_breeder", "breeder", "宠物饲养员"},
    {"refugee_smith", "blacksmith", "铁匠"},
    {"refugee_alchemist", "alchemist", "药剂师"},
    {"refugee_grocer", "grocer", "杂货商"},
    {"refugee_guard", "guard", "守卫"},
}};

constexpr std::array<std::string_view, 10> SURNAMES = {"张", "李", "王", "赵", "陈", "刘", "杨", "黄", "周", "吴"};
constexpr std::array<std::string_view, 20> GIVEN_NAMES = {"安", "平", "铁", "宁", "禾", "山", "舟", "石", "云", "川",
                                                          "林", "河", "青", "白", "霜", "岚", "秋", "远", "归", "生"};

constexpr const char* REASON_GONE = "这位流民已经离开了。";
constexpr const char* REASON_RECRUITED = "这位流民已经入城了。";
constexpr const char* REASON_NOT_CLAIMED = "先完成他的三环委托，才能请他入城。";
constexpr const char* REASON_STAGES_LEFT = "三环委托还没办完，全部完成后才能请他入城。";
constexpr const char* REASON_NO_ROOM = "城里住不下了，先盖间屋子吧。";
constexpr const char* REASON_DEFAULT = "暂时无法收编";
constexpr const char* NO_BED_NOTICE = "没有空床位了，先盖间屋子吧。";
constexpr const char* NO_BED_REASON = "没有空床位";
constexpr const char* RECRUITED_NOTICE = "%s 成为了你的城民（%s）";

// ---- cities and slots ------------------------------------------------------------------

/// Whether the scene name is one of the four main cities.
bool is_city(std::string_view scene_name);
/// The city's label, "主城" for any other id.
std::string city_label(std::string_view city_id);
/// "refugee_" + city + "#" + index.
std::string slot_key(std::string_view city_id, int64_t index);
/// The city between the prefix and the first "#"; "" without either.
std::string city_of_slot(std::string_view key);
/// The character type's display name from the character-type table, "流民" without one.
std::string type_name(std::string_view type_id);

// ---- the pool --------------------------------------------------------------------------

/// Fills the city's three slots and rolls anew those 24 hours old (recruited ones too);
/// kept slots are brought to level 1 and to the chain form. The whole refugee pool.
/// @note A slot rolled anew first drops the quest system's record under its key, so a new
///       refugee never inherits another's progress. A refugee put back from a lost house
///       (it carries `gear_pool`) keeps its level and gear.
eng::Dict ensure_pool(const eng::SceneTree* tree, std::string_view city_id, int64_t player_level, double now = -1);
/// Hands every unrecruited slot's chain to the quest system (progress untouched).
void register_saved_quests(const eng::SceneTree* tree);
/// In a main city: pool upkeep at the player's level, the chains registered, and a body
/// with a "QuestGiver" for each unrecruited refugee at its free point.
/// @note Nothing for another scene or without a root or a player; no body without the character scene.
void spawn_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_name);

// ---- rolling ---------------------------------------------------------------------------

/// A three-stage chain definition for the slot, labelled with the giver label.
eng::Dict roll_quest(std::string_view key, std::string_view giver_label, int64_t player_level);
/// A single-objective definition (the old form some saves still hold).
eng::Dict _roll_kill_quest(std::string_view key, std::string_view giver_label, int64_t player_level);
eng::Dict _roll_turn_in_quest(std::string_view key, std::string_view giver_label, int64_t player_level);
/// A fresh slot record: type, profession, level 1, birth set for a guard, quest, `spawn_at` now.
eng::Dict _roll_entry(std::string_view city_id, int64_t index, int64_t player_level, double now = -1);
/// A guard's birth set of 2 or 3 pieces of one "warrior" set, wearable at the level; {} without one.
eng::Dict _roll_birth_set(int64_t level);
eng::Dict _roll_stage(int64_t stage_index, int64_t player_level);
eng::Dict _roll_kill_objective(int64_t player_level);
eng::Dict _roll_assassinate_objective(int64_t player_level);
eng::Dict _roll_turn_in_objective(int64_t player_level);
/// The kill targets: character types that are monsters ({ id, name }).
eng::Array monster_pool();
/// Every unique character type ({ id, name }).
eng::Array unique_npc_pool();
/// Every catalogue item that is no building; "potion" when the catalogue is empty.
eng::Array turn_in_item_pool();
/// How many of the item a turn-in stage asks for at the player's level.
int64_t turn_in_need(std::string_view item_type, int64_t player_level);

// ---- placing ---------------------------------------------------------------------------

/// Where the slot's refugee stands: its anchor, else the first of eight offsets that no
/// placed building of the scene covers (footprint half plus 1 m), else the anchor.
glm::vec3 _free_point(const eng::SceneTree* tree, std::string_view city_id, int64_t index, std::string_view scene_path);
/// Puts the birth set's pieces into the body's free slots and fills its hit points.
void _apply_birth_set(eng::Node* body, const eng::Var& birth_set);

// ---- chains and claims -----------------------------------------------------------------

/// Whether the quest's giver id begins with "refugee_".
bool is_refugee_quest(std::string_view quest_id);
/// True for a plain quest; for a chain, whether every stage is done.
bool all_stages_done(std::string_view quest_id);
/// Whether a refugee's finished chain may be claimed now: a refugee quest whose slot is in
/// the town's pool and not recruited, with every stage done and the quest READY. Changes
/// nothing. The player body asks it before it claims and pays for itself.
bool claimable(const eng::SceneTree* tree, std::string_view quest_id);
/// Claims a refugee's finished chain when it is `claimable`. The claim goes through the
/// player when one is given (else straight to the quest system); once the quest is DONE
/// the player saves and the result is true. Any failed step changes nothing and gives false.
/// @note The claim never recruits: the refugee stays in the city.
bool auto_claim(const eng::SceneTree* tree, std::string_view quest_id, CitizenPlayer* player);

// ---- recruitment -----------------------------------------------------------------------

/// The recruit action: claims a READY chain, then recruits when it can: { ok, claimed, reason }.
/// @note The silent refusals (no refugee quest, no slot, already recruited, not done) have an empty reason.
eng::Dict auto_settle(const eng::SceneTree* tree, std::string_view quest_id, eng::Node* player);
/// The preconditions in order: { ok, reason }; changes nothing.
eng::Dict can_recruit(const eng::SceneTree* tree, std::string_view key);
/// The refugee becomes a citizen with a bed in a house of the city scene: the slot is
/// recruited, the chain withdrawn, the refugee's body removed and the citizen's placed,
/// the player told and the game saved: { ok, uid, citizen } or { ok false, reason }.
/// @note Without a player the records change all the same; nothing is shown, saved or placed.
eng::Dict recruit(const eng::SceneTree* tree, std::string_view key, eng::Node* player);
/// Removes the refugee bodies tagged with the slot key from the player's scene.
void _despawn_refugee_node(std::string_view key, eng::Node* player);
/// One surname and one given name.
std::string _citizen_name(std::string_view profession = {});

}  // namespace game::refugee_system
