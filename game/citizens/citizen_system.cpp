/*
 * Gives the town's recorded citizens bodies in the running scene, works out where they stand, and
 * takes the bodies away when their owners leave. Scene entry, recruitment and the companion's
 * arrival all end in _spawn, which uses the point it is handed or else derives one from the
 * citizen's house and bed. Departures run the other way: the town record drops the citizen first,
 * and the uids of the removed records then pick out the bodies to despawn. Citizens of a lost
 * house are also written back into the refugee pool, in the slot layout that refugee_system reads.
 */
#include "game/citizens/citizen_system.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/notice_target.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_interact.h"
#include "game/citizens/citizen_produce.h"
#include "game/citizens/citizen_roles.h"
#include "game/citizens/citizen_team.h"
#include "game/citizens/refugee_system.h"
#include "game/quests/quest_system.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"

namespace game::citizen_system {

namespace {

// The cast gives null for a null player as well as for one that takes no notices, and it is tested
// before the player is touched, so callers pass the pointer unchecked.
void notify(eng::Node* player, const std::string& text) {
    if (auto* target = dynamic_cast<NoticeTarget*>(player); target && !player->is_queued_for_deletion())
        target->show_notice(text, "info");
}

// A missing name and an empty one both end as the default, so a notice never shows a gap where the
// name belongs.
std::string name_or_default(const eng::Dict& citizen) {
    const std::string name = eng::text(citizen, "name");
    return name.empty() ? std::string("城民") : name;
}

}  // namespace

// The tests are case-sensitive and run in order, so a path holding both "Maple" and "Frost" gives
// MapleCity. An empty path falls through to GreenCity. _put_back_to_pool builds its slot keys from
// the result, so the names must match the city ids of the refugee pool.
std::string _city_of_scene(std::string_view scene_path) {
    if (scene_path.find("Maple") != std::string_view::npos) return "MapleCity";
    if (scene_path.find("NorthWaste") != std::string_view::npos) return "NorthWasteCity";
    if (scene_path.find("Frost") != std::string_view::npos) return "FrostCity";
    return "GreenCity";
}

// ---- bodies -------------------------------------------------------------------------------------

eng::Node* _spawn(eng::Node* scene_root, eng::Node* player, const eng::Dict& citizen, std::optional<glm::vec3> at) {
    if (!scene_root) return nullptr;
    const eng::SceneTree* tree = scene_root->tree();
    // 1, 2. A template a save got wrong still gives the citizen a body.
    std::string type = eng::text(citizen, "template", DEFAULT_TEMPLATE);
    // The fallback changes the local type only; the citizen's record keeps its unknown template,
    // so the warning comes again at the next spawn.
    if (!citizen_bodies::known_type(type)) {
        eng::log::warning(eng::format("[Town] 城民 %s 的模板未知，按 %s 生成: %s", eng::text(citizen, "uid"),
                                      std::string(DEFAULT_TEMPLATE), type));
        type = std::string(DEFAULT_TEMPLATE);
    }
    // A stored level of 0 or below counts as 1, and the same number goes to both level arguments
    // of make.
    const int64_t level = std::max<int64_t>(1, eng::whole(citizen, "level", 1));
    std::unique_ptr<eng::Node3D> made = citizen_bodies::make(tree, type, level, level);
    if (!made) return nullptr;
    // Taken before ownership moves to the scene: the move leaves `made` empty, while this pointer
    // still names the same object.
    auto* body = dynamic_cast<CitizenBody*>(made.get());
    // 3.
    body->configure_as_citizen(citizen.duplicate(true));
    // 4.
    eng::Node3D* added = scene_root->add_child(std::move(made));
    const glm::vec3 point = at ? *at : citizen_stand_pos(tree, citizen);
    added->set_global_position(point);
    // The patrol centre follows the spawn point, so a companion set down beside the player has its
    // home there and not at its house.
    body->set_patrol_home(point);
    body->set_player(player);
    // 5 to 7.
    citizen_gear::apply_to_node(added, citizen);
    const std::string uid = eng::text(citizen, "uid");
    // The empty check matters when nobody is teamed: an empty uid would equal the empty companion
    // slot and the body would start following.
    if (!uid.empty() && build_state_ref::get_state(tree).teamed_uid() == uid) body->set_follow_enabled(true);
    // The trigger is filled in before it is added, so it already knows its citizen, body and
    // player when it enters the tree. The citizen's node owns it from then on, and it goes when
    // that node goes.
    auto trigger = std::make_unique<CitizenInteract>();
    trigger->npc = added;
    trigger->player = dynamic_cast<eng::Node3D*>(player);
    trigger->citizen_uid = uid;
    added->add_child(std::move(trigger));
    return added;
}

// Pruning and production run before the bodies are made, so _spawn dresses each one from a record
// that both steps have already updated. Citizens whose body cannot be made are simply left out of
// the result.
std::vector<eng::Node*> rebuild_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_path) {
    std::vector<eng::Node*> made;
    if (!scene_root || !player || scene_path.empty()) return made;
    const eng::SceneTree* tree = scene_root->tree();
    BuildState& town = build_state_ref::get_state(tree);
    // 1, 2.
    citizen_gear::prune_all(&town);
    citizen_produce::catch_up_all(tree, -1, player);
    // 3.
    for (const eng::Var& v : town.citizens_in_scene(scene_path)) {
        const eng::Dict citizen = v.as_dict();
        // Makes a second call in the same scene harmless, and keeps a teamed citizen already set
        // down by spawn_companion from getting a twin at its house.
        if (citizen_team::live_citizen(tree, eng::text(citizen, "uid"))) continue;
        if (eng::Node* body = _spawn(scene_root, player, citizen)) made.push_back(body);
    }
    return made;
}

// Null here does not undo the recruitment. When the player is in another scene, the citizen stays
// in the town record and rebuild_for_scene makes its body on the next entry to its home.
eng::Node* create_from_refugee(const eng::Dict& citizen, eng::Node* player) {
    if (!player || citizen.empty() || !player->is_inside_tree()) return nullptr;
    eng::SceneTree* tree = player->tree();
    eng::Node* scene = tree->current_scene();
    const std::string home = eng::text(citizen, "scene");
    if (!scene || home.empty() || home != tree->current_scene_path()) return nullptr;
    return _spawn(scene, player, citizen);
}

eng::Node* spawn_companion(eng::Node* scene_root, eng::Node* player, const eng::Dict& citizen) {
    auto* p = dynamic_cast<eng::Node3D*>(player);
    if (!scene_root || !p || !p->is_inside_tree() || citizen.empty()) return nullptr;
    const double yaw = p->rotation().y;
    // Forward is -z at yaw 0. A player at (10, 0, 5) with yaw 0 gets the companion at (10, 0,
    // 3.4); turned by a quarter, yaw pi/2, it stands at (8.4, 0, 5). The height is the player's
    // own.
    const glm::vec3 ahead = p->global_position() + glm::vec3(-std::sin(yaw), 0.0, -std::cos(yaw)) * float(COMPANION_GAP);
    return _spawn(scene_root, player, citizen, ahead);
}

// ---- where citizens stand -----------------------------------------------------------------------

namespace {

// A placed house's position and facing, read once from the town record for the door and bed
// calculations.
struct HousePlace {
    // False when the uid names no placed house or its "pos" is not three numbers; the other fields
    // then keep their zeros and must not be taken for a real place.
    bool found = false;
    glm::vec3 pos{0.0f};
    double yaw = 0.0;
    glm::vec2 door{0.0f};  ///< the door offset turned by the yaw
};

HousePlace house_place(const eng::SceneTree* tree, std::string_view house_uid) {
    HousePlace out;
    const eng::Dict house = build_state_ref::get_state(tree).get_placed(house_uid);
    if (house.empty()) return out;
    const eng::Array pos = eng::array_of(house, "pos");
    if (pos.size() < 3 || !pos[0].is_num() || !pos[1].is_num() || !pos[2].is_num()) return out;
    out.found = true;
    out.pos = {float(pos[0].as_real()), float(pos[1].as_real()), float(pos[2].as_real())};
    out.yaw = eng::num(house, "yaw", 0.0);
    const auto [x, z] = build_db::get_door_offset(eng::text(house, "type"));
    const double c = std::cos(out.yaw), s = std::sin(out.yaw);
    // Turns the catalogue offset about the vertical axis; the second component is the world z. An
    // offset of (0, 2) stays (0, 2) at yaw 0 and becomes (2, 0) at yaw pi/2.
    out.door = {float(x * c + z * s), float(-x * s + z * c)};
    return out;
}

}  // namespace

glm::vec3 door_world_pos(const eng::SceneTree* tree, std::string_view house_uid) {
    const HousePlace h = house_place(tree, house_uid);
    if (!h.found) return {0.0f, float(DOOR_LIFT), 0.0f};
    return {h.pos.x + h.door.x, h.pos.y + float(DOOR_LIFT), h.pos.z + h.door.y};
}

glm::vec3 stand_world_pos(const eng::SceneTree* tree, std::string_view house_uid, int64_t bed_index) {
    // A negative index, such as the -1 that stands for no bed, is treated as bed 0 and gives the
    // door itself.
    const int64_t index = std::max<int64_t>(0, bed_index);
    const glm::vec3 door = door_world_pos(tree, house_uid);
    if (index == 0) return door;
    // Looked up again because door_world_pos returns only the finished point, while the rows need
    // the yaw and the door's direction.
    const HousePlace h = house_place(tree, house_uid);
    if (!h.found) return door;
    // The house's own x axis under the same turn as the door offset: (1, 0, 0) at yaw 0 and (0, 0,
    // -1) at yaw pi/2. Changing the sign convention here means changing it in house_place too.
    const glm::vec3 right(float(std::cos(h.yaw)), 0.0f, float(-std::sin(h.yaw)));
    const double door_len = std::hypot(double(h.door.x), double(h.door.y));
    // Outward is the direction from the house's centre to its door, scaled to length 1. A door
    // offset of almost zero has no direction and would divide by zero, so +z stands in.
    const glm::vec3 outward = door_len > 0.001 ? glm::vec3(h.door.x / float(door_len), 0.0f, h.door.y / float(door_len))
                                               : glm::vec3(0.0f, 0.0f, 1.0f);
    // Integer division puts beds 1 and 2 in pair 1, beds 3 and 4 in pair 2. Bed 3 is odd, so it
    // stands 2 * 1.6 = 3.2 to the right and (2 - 1) * 1.1 = 1.1 outward; bed 4 mirrors it on the
    // left. Pair 1 is level with the door.
    const int64_t pair = (index + 1) / 2;
    const double side = index % 2 == 1 ? 1.0 : -1.0;
    return door + right * float(side * BED_SPACING * double(pair)) + outward * float(BED_ROW_DEPTH * double(pair - 1));
}

glm::vec3 citizen_stand_pos(const eng::SceneTree* tree, const eng::Dict& citizen) {
    return stand_world_pos(tree, eng::text(citizen, "house_uid"), eng::whole(citizen, "bed_index", 0));
}

bool relocate_citizen(const eng::SceneTree* tree, std::string_view uid) {
    BuildState& town = build_state_ref::get_state(tree);
    const eng::Dict citizen = town.citizen_by_uid(uid);
    if (citizen.empty() || town.teamed_uid() == uid || !tree) return false;
    eng::Node* node = citizen_team::live_citizen(tree, uid);
    auto* body = dynamic_cast<CitizenBody*>(node);
    auto* n3 = dynamic_cast<eng::Node3D*>(node);
    // Both casts look at the same node: one gives the citizen's behaviour, the other its
    // transform, and the move needs both.
    if (!body || !n3) return false;
    const glm::vec3 point = citizen_stand_pos(tree, citizen);
    n3->set_global_position(point);
    // The home has to move with the body, or the citizen would go on patrolling around its old
    // bed.
    body->set_patrol_home(point);
    return true;
}

// ---- leaving ------------------------------------------------------------------------------------

void _despawn_nodes(const eng::SceneTree* tree, const eng::Array& records) {
    // Only the uid of a record is read, which lets exile_citizens_in_scene pass small dicts
    // holding nothing else.
    std::unordered_set<std::string> uids;
    for (const eng::Var& r : records)
        if (r.is_dict()) uids.insert(eng::text(r.as_dict(), "uid"));
    if (!tree || uids.empty()) return;
    for (CitizenBody* body : citizen_bodies::live(tree)) {
        // The is_citizen test keeps refugees and other characters out, whatever uid text they
        // report.
        if (!body->is_citizen() || !uids.contains(body->body_citizen_uid())) continue;
        // Cleared before the call, so despawn finds a body that is no longer marked to stay.
        body->set_no_despawn(false);
        body->despawn();
    }
}

bool _put_back_to_pool(const eng::SceneTree* tree, const eng::Dict& citizen) {
    BuildState& town = build_state_ref::get_state(tree);
    const std::string city = _city_of_scene(eng::text(citizen, "scene"));
    std::string key;
    // Stops at the first usable slot. One counts as usable when it is absent, empty or already
    // recruited; a refugee still waiting is never overwritten.
    for (int64_t i = 0; i < refugee_system::REFUGEE_PER_CITY && key.empty(); ++i) {
        const std::string k = refugee_system::slot_key(city, i);
        const eng::Var slot = town.refugee_pool.get(k);
        if (!slot.is_dict() || slot.as_dict().empty() || eng::flag(slot.as_dict(), "recruited")) key = k;
    }
    if (key.empty()) return false;

    const std::string name = eng::text(citizen, "name", "流民");
    const int64_t level = std::max<int64_t>(1, eng::whole(citizen, "level", 1));
    // The slot's old progress is someone else's.
    quest_system::unregister_runtime_def(key);
    // The key serves as pool key, quest id and giver at once, so the old definition must be gone
    // before the new chain takes its place. The citizen's own name becomes the giver's name.
    const eng::Dict chain = refugee_system::roll_quest(key, name.empty() ? "流民" : name, level);
    quest_system::register_runtime_def(key, chain);
    const eng::Var birth = citizen.get("birth_set");
    // Same fields as a slot from _roll_entry, plus "gear_pool". That key's presence, even with an
    // empty list, is what stops ensure_pool from resetting the refugee to level 1. The present
    // time in "spawn_at" gives it a full stay, and the deep copies keep the slot apart from the
    // removed record.
    town.refugee_pool.set(key, eng::Dict{{"type", eng::text(citizen, "template", DEFAULT_TEMPLATE)},
                                         {"profession", eng::text(citizen, "profession", "breeder")},
                                         {"profession_label", eng::text(citizen, "profession_label")},
                                         {"level", level},
                                         {"is_guard", eng::flag(citizen, "is_guard")},
                                         {"birth_set", birth.is_dict() ? birth.as_dict().duplicate(true) : eng::Dict()},
                                         // The house question promised it keeps its equipment.
                                         {"gear_pool", eng::array_of(citizen, "gear_pool").duplicate(true)},
                                         {"spawn_at", int64_t(std::floor(eng::clock::unix_time()))},
                                         {"quest_id", key},
                                         {"quest", chain},
                                         {"recruited", false}});
    return true;
}

eng::Array dismiss_house(const eng::SceneTree* tree, std::string_view house_uid, eng::Node* player) {
    if (house_uid.empty()) return eng::Array();
    BuildState& state = build_state_ref::get_state(tree);
    // 1, 2.
    eng::Array removed = state.dismiss_citizens_of_house(house_uid);
    if (removed.empty()) return removed;
    // 3, 4.
    for (const eng::Var& citizen : removed) citizen_team::on_citizen_removed(tree, eng::text(citizen.as_dict(), "uid"));
    _despawn_nodes(tree, removed);
    // 5, 6.
    int64_t back = 0;
    // A citizen put back fills its slot, so the next one searches on. With three citizens and one
    // usable slot, back is 1 and lost is 2, and the player hears both notices.
    for (const eng::Var& citizen : removed)
        if (_put_back_to_pool(tree, citizen.as_dict())) ++back;
    const int64_t lost = removed.size() - back;
    if (back > 0) notify(player, eng::format(HOUSE_LOST_NOTICE, back));
    if (lost > 0) notify(player, eng::format(HOUSE_LOST_NO_SLOT_NOTICE, lost));
    return removed;
}

eng::Dict exile_citizen(const eng::SceneTree* tree, std::string_view uid, eng::Node* player) {
    const eng::Dict removed = build_state_ref::get_state(tree).exile_citizen(uid);
    // An unknown uid ends here, with no body touched and no notice.
    if (removed.empty()) return removed;
    _despawn_nodes(tree, eng::Array{removed});
    notify(player, eng::format(EXILED_NOTICE, name_or_default(removed)));
    return removed;
}

int64_t exile_citizens_in_scene(const eng::SceneTree* tree, std::string_view scene_path, eng::Node* player) {
    BuildState& state = build_state_ref::get_state(tree);
    // The uids are copied out before the first exile, since exiling changes the very list of
    // citizens they come from.
    eng::Array records;
    for (const eng::Var& citizen : state.citizens_in_scene(scene_path))
        records.push_back(eng::Dict{{"uid", eng::text(citizen.as_dict(), "uid")}});
    int64_t count = 0;
    // Counts the exiles that really removed a record; the despawn below still covers all the uids
    // gathered.
    for (const eng::Var& r : records)
        if (!state.exile_citizen(eng::text(r.as_dict(), "uid")).empty()) ++count;
    if (!records.empty()) _despawn_nodes(tree, records);
    if (count > 0) notify(player, eng::format(CITY_EXILED_NOTICE, count));
    return count;
}

}  // namespace game::citizen_system
