/*
 * Keeps a demon lord's timetable and its body apart: the saved fields say which lord is due, where
 * and until when, while `_node` refers to the body standing in the current scene, if there is one.
 * The state is loaded on the first frame, before the first tick. Each tick may start a turn,
 * announce it, end it, and then place the body if the player is on the right plot. A body that
 * leaves the tree with no health left marks the turn defeated, and changes to the turn are written
 * to the state file.
 */
#include "game/world_events/demon_lord.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/base/data_loader.h"
#include "game/base/drop_placement.h"
#include "game/base/launch_options.h"
#include "game/citizens/citizen_roles.h"
#include "game/codex/codex_state.h"
#include "game/siege/siege_result.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/world_events/world_announcement.h"

namespace game {

std::string DemonLord::STATE_PATH = std::string(DemonLord::DEFAULT_STATE_PATH);
bool DemonLord::SCHEDULE_ENABLED = true;

namespace {

using schedule_file::real_of;
using schedule_file::scene_name;

// Built anew on each call, so a changed STATE_PATH takes effect at the next load or save.
schedule_file::Schedule schedule() {
    return {DemonLord::STATE_PATH, DemonLord::DEFAULT_STATE_PATH, "[DemonLord]", DemonLord::STATE_VERSION};
}

}  // namespace

DemonLord::DemonLord() : eng::Node(std::string(world_events::DEMON_LORD_NODE)) {}

void DemonLord::reset_class_state() {
    STATE_PATH = std::string(DEFAULT_STATE_PATH);
    SCHEDULE_ENABLED = true;
}

std::string DemonLord::announce_text() const {
    return eng::format("魔王【%s】降临于 %s，各位勇士速去围剿！！！", codex_state::monster_name(_lord_type),
                       siege_result::_city_name(_scene_path));
}

eng::Array DemonLord::empty_scenes() const {
    eng::Array out;
    for (std::string_view s : EMPTY_SCENES) out.push_back(std::string(s));
    return out;
}

eng::Array DemonLord::available_scenes() const {
    eng::Array out;
    for (std::string_view s : EMPTY_SCENES)
        if (!_scene_has_player_city(s)) out.push_back(std::string(s));
    return out;
}

bool DemonLord::_scene_has_player_city(std::string_view scene_path) const {
    const BuildState& town = build_state_ref::get_state(is_inside_tree() ? tree() : nullptr);
    // Scenes are compared by `scene_name` as well, so two spellings of a path that yield the same
    // name count as one scene. The recorded city scene is enough on its own; otherwise a city hall
    // among the placed buildings decides.
    if (!town.city_scene.empty() && scene_name(town.city_scene) == scene_name(scene_path)) return true;
    for (const eng::Var& v : town.placed) {
        const eng::Dict entry = v.as_dict();
        const std::string scene = eng::text(entry, "scene");
        if ((scene == scene_path || scene_name(scene) == scene_name(scene_path)) && build_db::is_city_hall(eng::text(entry, "type")))
            return true;
    }
    return false;
}

int64_t DemonLord::_resolve_lord_level() {
    if (_lord_level > 0) return _lord_level;
    const int64_t p = world_events::player_level(is_inside_tree() ? tree() : nullptr);
    // No player gives -1. The fallback level is returned without being stored, so a later call can
    // still take the real player's level.
    if (p <= 0) return MIN_LORD_LEVEL;
    // Stored, so the lord keeps its level for the whole turn even if the player gains levels: a
    // player at 12 gives 17, and 17 stays until `_lord_level` is set back to 0.
    _lord_level = std::max(MIN_LORD_LEVEL, p + LEVEL_OFFSET);
    return _lord_level;
}

// ---- the tick ----------------------------------------------------------------------------------

void DemonLord::_ready() {
    // The switch is static and stays off until it is set again. With it off no turn starts and
    // nothing is announced, but expiry and the placing of a body go on, so a forced lord still
    // works.
    if (launch_options::is_script_run()) SCHEDULE_ENABLED = false;
}

void DemonLord::_process(double delta) {
    // Must come before the first tick: with `_last_spawn_time` still 0 a turn would look due, and
    // the new lord would overwrite the saved one.
    if (_pace.first_frame()) load_state();
    if (_pace.tick_due(delta)) tick();
}

void DemonLord::tick() {
    const double now = eng::clock::unix_time();
    if (SCHEDULE_ENABLED) {
        // A last spawn time of 0 makes a turn due at once. However long the game was closed, one
        // new turn starts, not one for each interval missed.
        if (now - _last_spawn_time >= SPAWN_INTERVAL) _generate(now);
        if (_active && !_defeated && !_announced) {
            // Set before the queue is looked up, so a turn is called out at most once. The push
            // has an empty id, so the queue's seen list doesn't hold back a later turn with the
            // same text.
            _announced = true;
            if (WorldAnnounce* queue = world_announce(is_inside_tree() ? tree() : nullptr)) queue->push(announce_text(), "", "red");
        }
    }
    // Stands outside the schedule switch, so forced lords expire too. It runs before the body is
    // placed, so a lord whose time is up isn't put back in the same tick.
    if (_active && eng::clock::unix_time() >= _expire_time) {
        _remove_body();
        _active = false;
        _announced = true;
        _save();
    }
    spawn_now_if_here();
}

void DemonLord::_generate(double now) {
    const eng::Array ids = codex_state::all_demon_lord_ids();
    // Leaves `_last_spawn_time` alone, so the next tick tries again instead of losing a whole
    // interval.
    if (ids.empty()) return;
    eng::Array scenes = available_scenes();
    // With a city on every plot the turn is still drawn and announced, but `spawn_now_if_here`
    // refuses a plot while it holds the city.
    if (scenes.empty()) scenes = empty_scenes();
    _remove_body();
    _lord_type = ids[_rng.randi_range(0, ids.size() - 1)].as_text();
    _scene_path = scenes[_rng.randi_range(0, scenes.size() - 1)].as_text();
    _spawn_time = now;
    _expire_time = now + LIFETIME;
    _last_spawn_time = now;
    // Clears the last lord's level first, because `_resolve_lord_level` returns any level above 0
    // unchanged.
    _lord_level = 0;
    _resolve_lord_level();
    _active = true;
    _defeated = false;
    _announced = false;
    _save();
}

void DemonLord::mark_defeated(std::string_view) {
    // A second report changes nothing and writes no file. The turn stays active until it expires;
    // the defeated flag alone keeps the body from coming back.
    if (_defeated) return;
    _defeated = true;
    _save();
}

void DemonLord::_remove_body() {
    if (eng::Node* body = _node.get(); body && !body->is_queued_for_deletion()) body->queue_free();
    // Dropping the reference now, before the queued deletion takes place, tells the body's exit
    // handler that this was a removal and not a defeat.
    _node.reset();
}

void DemonLord::spawn_now_if_here() {
    eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    // Called on each tick, so each condition is simply tried again until the player stands on the
    // plot. The expiry test is repeated here for callers that don't come through `tick`.
    if (!t || !t->current_scene() || !_active || _defeated || eng::clock::unix_time() >= _expire_time) return;
    if (t->current_scene_path() != _scene_path || _scene_has_player_city(_scene_path)) return;
    // One body at a time; a body already queued for deletion doesn't block its successor.
    if (eng::Node* body = _node.get(); body && !body->is_queued_for_deletion()) return;
    if (!t->get_first_node_in_group("player")) return;
    _spawn_lord_node();
}

void DemonLord::_spawn_lord_node() {
    eng::SceneTree* t = tree();
    const eng::Var entry = eng::dict_of(DataLoader::load_json("data/npc_types.json").as_dict(), "types").get(_lord_type);
    if (!entry.is_dict()) {
        eng::log::warning("[DemonLord] 未知魔王类型: " + _lord_type);
        return;
    }
    const std::string path = world_events::boss_scene_for(entry.as_dict(), true);
    std::unique_ptr<eng::Node> made = t->load_scene(path);
    auto* role = dynamic_cast<CitizenBody*>(made.get());
    auto* body3d = dynamic_cast<eng::Node3D*>(made.get());
    // The scene must be both a citizen body and a 3D node. On failure `made` frees whatever was
    // loaded, and since `_node` stays empty the next tick tries again.
    if (!made || !role || !body3d) {
        eng::log::warning("[DemonLord] 无法加载场景: " + path);
        return;
    }
    const int64_t level = _resolve_lord_level();
    // The level may have been settled only now, with a player present, so it is saved for the next
    // load of this turn.
    _save();
    role->set_level_range(level, level);
    role->apply_type_config(_lord_type);
    eng::Node* scene = t->current_scene();
    eng::Node* added = scene->add_child(std::move(made));

    // Without a PlayerSpawn marker the scene's origin serves as the anchor.
    glm::vec3 anchor(0.0f);
    if (const auto* marker = dynamic_cast<const eng::Node3D*>(scene->find_child("PlayerSpawn", false)))
        anchor = marker->global_position();
    glm::vec3 at(anchor.x, anchor.y + SPAWN_ALTITUDE, anchor.z);
    if (const eng::PhysicsWorld* space = eng::PhysicsWorld::of(scene)) {
        const float g = drop_placement::_ground_y(*space, anchor.x, anchor.z, anchor.y + 4.0f);
        // A ground height that isn't finite leaves the height measured from the anchor. With the
        // anchor at 0 and ground at 2 the body starts at 3.5; without ground it starts at 1.5.
        if (std::isfinite(g)) at.y = g + SPAWN_ALTITUDE;
    }
    body3d->set_global_position(at);
    role->set_player(t->get_first_node_in_group("player"));
    role->set_patrol_home(at);
    added->set_meta(DEMON_LORD_META, true);
    _node = added;
    const eng::NodeId id = added->id();
    added->tree_exiting.connect(
        [this, id] {
            // The handler acts only for the body still on record, so one removed or replaced
            // earlier can't clear its successor's reference or count as a defeat.
            if (_node.id() != id) return;
            const auto* unit = dynamic_cast<const CombatUnit*>(_node.get());
            _node.reset();
            // Leaving the scene takes the body out with health left, so the turn stays open and
            // the lord is placed again when the player returns.
            if (unit && unit->hp() <= 0.0) mark_defeated();
        },
        this);
}

// ---- maintenance and the file -------------------------------------------------------------------

void DemonLord::force_spawn(std::string_view type_id, std::string_view scene_path, double t, int64_t level) {
    _remove_body();
    _lord_type = std::string(type_id);
    _scene_path = std::string(scene_path);
    _spawn_time = t;
    _expire_time = t + LIFETIME;
    _last_spawn_time = t;
    // A level above 0 is taken as given; 0 or the default -1 derives it from the player.
    if (level > 0) _lord_level = level;
    else {
        _lord_level = 0;
        _lord_level = _resolve_lord_level();  // 1 without a player, and stored
    }
    _active = true;
    _defeated = false;
    _announced = false;
    _save();
}

void DemonLord::reset_state() {
    _remove_body();
    _active = _defeated = _announced = false;
    _lord_type.clear();
    _scene_path.clear();
    // With the last spawn time at 0, the next tick starts a new turn if the schedule is on.
    _spawn_time = _expire_time = _last_spawn_time = 0;
    _lord_level = 0;
    _save();
}

void DemonLord::_save() const {
    schedule_file::save(schedule(), eng::Dict{{"active", _active},
                                              {"lord_type", _lord_type},
                                              {"scene_path", _scene_path},
                                              {"spawn_time", _spawn_time},
                                              {"expire_time", _expire_time},
                                              {"last_spawn_time", _last_spawn_time},
                                              {"lord_level", _lord_level},
                                              {"defeated", _defeated},
                                              {"announced", _announced}});
}

void DemonLord::load_state() {
    const schedule_file::Loaded loaded = schedule_file::load(schedule());
    if (!loaded.found) return;
    const eng::Dict& file = loaded.file;
    const double now = loaded.now;
    // Refused without a line: the next lord simply comes a full turn from now.
    if (loaded.from_future) {
        reset_state();
        // `reset_state` sets this to 0, which would make a lord due at once; setting it to now and
        // saving again gives the full wait.
        _last_spawn_time = now;
        _save();
        return;
    }
    // Taken before the early return below, so the interval keeps running after a lord has gone. A
    // lord that came 3 hours ago isn't restored, and the next is due in 21 hours.
    _last_spawn_time = real_of(file, "last_spawn_time", 0);
    const double spawn = real_of(file, "spawn_time", 0);
    if (spawn <= 0 || now - spawn >= LIFETIME || !eng::flag_true_only(file, "active")) return;
    _lord_type = eng::text(file, "lord_type");
    _scene_path = eng::text(file, "scene_path");
    _spawn_time = spawn;
    _expire_time = real_of(file, "expire_time", spawn + LIFETIME);
    // 0 means not settled yet; the level is then worked out when the body is placed.
    _lord_level = schedule_file::whole_in(file, "lord_level", 0, 100000);
    _defeated = eng::flag_true_only(file, "defeated");
    _announced = eng::flag_true_only(file, "announced");
    _active = true;
    _node.reset();
}

namespace demon_lord_ref {

DemonLord* get_system(const eng::SceneTree* tree) {
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<DemonLord*>(tree->root()->find_child(std::string(world_events::DEMON_LORD_NODE), false));
}

}  // namespace demon_lord_ref

}  // namespace game
