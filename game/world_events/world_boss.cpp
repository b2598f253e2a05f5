/*
 * Runs one timed boss turn per region and keeps a body standing for it while the player is in its
 * scene. Each half-second step ends expired turns, starts due ones, queues announcements, then
 * checks the running scene for a missing body. One slot per region holds that state: the turn
 * outlives the body, which comes and goes with scenes through a node reference. Changes to a turn
 * are written to the state file at once, and the first frame reads the file back before the first
 * step. A body that leaves the tree reports to its slot, which decides whether that was a defeat.
 */
#include "game/world_events/world_boss.h"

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
#include "game/base/schedule_file.h"
#include "game/citizens/citizen_roles.h"
#include "game/codex/codex_state.h"
#include "game/siege/siege_result.h"
#include "game/world_events/demon_lord.h"
#include "game/world_events/world_announcement.h"

namespace game {

// The row index ties everything together: `_slots[i]` belongs to row i, and `_pick` falls back to
// row 0. The ids are also the keys of the state file, so renaming one drops that region's saved
// turn. `count` must equal the number of names listed, because the rest of the 24 places are empty
// and a draw past the end would give a turn without a scene.
const std::array<WorldBoss::Region, 4> WorldBoss::SPAWN_REGIONS = {{
    {"green", "绿缘地区",
     {"scenes/ForestEdge", "scenes/GreenOutskirts", "scenes/GreenEastSuburb", "scenes/ForestDeep", "scenes/Cave01",
      "scenes/Cave02", "scenes/Cave03", "scenes/Cave04", "scenes/Cave05", "scenes/Cave06", "scenes/Cave07", "scenes/Cave08",
      "scenes/Cave09", "scenes/Cave10", "scenes/Cave11", "scenes/Cave12", "scenes/Cave13", "scenes/Cave14", "scenes/Cave15",
      "scenes/Cave16", "scenes/Cave17", "scenes/Cave18", "scenes/Cave19", "scenes/Cave20"},
     24},
    {"maple", "枫叶地区",
     {"scenes/MaplePath", "scenes/MapleSouthSuburb", "scenes/MapleWestSuburb", "scenes/MapleEastSuburb",
      "scenes/MapleNorthSuburb", "scenes/RedMapleEdge", "scenes/RedMapleForestEast", "scenes/RedMapleForestSouth",
      "scenes/RedMapleForestWest", "scenes/RedMapleForestNorth", "scenes/RedMapleForestCenter"},
     11},
    {"northwaste", "北荒地区",
     {"scenes/SandPath", "scenes/GobiSW", "scenes/GobiS", "scenes/GobiSE", "scenes/GobiW", "scenes/GobiC", "scenes/GobiE",
      "scenes/GobiNW", "scenes/GobiN", "scenes/GobiNE", "scenes/NorthWasteCityWestSuburb", "scenes/NorthWasteCityNorthSuburb",
      "scenes/NorthWasteCityEastSuburb", "scenes/NorthWasteCitySouthSuburb"},
     14},
    {"frost", "极寒之地",
     {"scenes/FrostPass", "scenes/Snowfield", "scenes/FrostGlade", "scenes/IceCanyon", "scenes/GlacierRim",
      "scenes/BlizzardSteppe", "scenes/FrozenLake", "scenes/FrostPeak", "scenes/AuroraPlain", "scenes/RimeValley",
      "scenes/Permafrost", "scenes/FrostGorge", "scenes/SnowRidge", "scenes/IceCave"},
     14},
}};

// Empty until something is installed, so it is tested before the call; without it, or when it
// returns nullopt, the search uses a square around the anchor.
std::function<std::optional<WorldBoss::Rect>(const eng::Node*)> WorldBoss::SPAWN_RECT_OF;
std::string WorldBoss::STATE_PATH = std::string(WorldBoss::DEFAULT_STATE_PATH);
bool WorldBoss::SCHEDULE_ENABLED = true;

namespace {

// Metadata key under which a spawned body carries the id of its region.
constexpr const char* REGION_META = "world_boss_region";

using schedule_file::real_of;
using schedule_file::scene_name;

/// A finite place from an array of at least three numbers, kept within the world's reach.
std::optional<glm::vec3> place_of(const eng::Var& v) {
    const eng::Array a = v.as_array();
    if (!v.is_array() || a.size() < 3) return std::nullopt;
    glm::vec3 p;
    for (int i = 0; i < 3; ++i) {
        // The range test runs on the double, before narrowing to float, and one bad member rejects
        // the whole place: [5, 2, "x"] gives nullopt, not a half-read point.
        if (!a[i].is_num() || !std::isfinite(a[i].as_real()) || std::abs(a[i].as_real()) > 1e6) return std::nullopt;
        p[i] = float(a[i].as_real());
    }
    return p;
}

eng::Node* player_of(const eng::SceneTree* tree) { return tree ? tree->get_first_node_in_group("player") : nullptr; }

// Built anew on each call, so a changed STATE_PATH holds from the next load or save.
schedule_file::Schedule schedule() {
    return {WorldBoss::STATE_PATH, WorldBoss::DEFAULT_STATE_PATH, "[WorldBoss]", WorldBoss::STATE_VERSION};
}

}  // namespace

WorldBoss::WorldBoss() : eng::Node(std::string(WorldBossBoardText::NODE_NAME)) {}

// The cast gives null when the node registered under this name is of another type, so callers have
// only null to check.
WorldBoss* world_boss(const eng::SceneTree* tree) {
    return tree ? dynamic_cast<WorldBoss*>(tree->shared_node(WorldBossBoardText::NODE_NAME)) : nullptr;
}

// Leaves SPAWN_RECT_OF installed and touches no instance; slots are cleared by `reset_state`.
void WorldBoss::reset_class_state() {
    STATE_PATH = std::string(DEFAULT_STATE_PATH);
    SCHEDULE_ENABLED = true;
}

// ---- lookups ------------------------------------------------------------------------------

int WorldBoss::_index(std::string_view region) const {
    for (size_t i = 0; i < SPAWN_REGIONS.size(); ++i)
        if (SPAWN_REGIONS[i].id == region) return int(i);
    return -1;
}

// A defeated turn still counts as active here until it expires. With maple and frost both active,
// an empty id means maple, the lower row. An unknown id gives -1, which callers must test before
// indexing.
int WorldBoss::_pick(std::string_view region) const {
    if (!region.empty()) return _index(region);
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].active) return int(i);
    return 0;
}

// Stays true for a defeated boss until its lifetime ends; ask `is_defeated` as well to learn
// whether it can still be fought.
bool WorldBoss::is_active(std::string_view region) const {
    if (region.empty()) return std::any_of(_slots.begin(), _slots.end(), [](const Slot& s) { return s.active; });
    const int i = _index(region);
    return i >= 0 && _slots[size_t(i)].active;
}
// This getter and the ones below answer an unknown region with an empty string, 0 or false instead
// of failing. With an empty id they describe whatever slot `_pick` finds at that moment, so values
// read before and after a tick may belong to different regions.
std::string WorldBoss::current_boss_type(std::string_view r) const { const int i = _pick(r); return i < 0 ? "" : _slots[size_t(i)].boss_type; }
std::string WorldBoss::current_scene_path(std::string_view r) const { const int i = _pick(r); return i < 0 ? "" : _slots[size_t(i)].scene_path; }
double WorldBoss::spawn_time(std::string_view r) const { const int i = _pick(r); return i < 0 ? 0 : _slots[size_t(i)].spawn_time; }
double WorldBoss::expire_time(std::string_view r) const { const int i = _pick(r); return i < 0 ? 0 : _slots[size_t(i)].expire_time; }
double WorldBoss::last_spawn_time(std::string_view r) const { const int i = _pick(r); return i < 0 ? 0 : _slots[size_t(i)].last_spawn_time; }
bool WorldBoss::is_defeated(std::string_view r) const { const int i = _pick(r); return i >= 0 && _slots[size_t(i)].defeated; }
int64_t WorldBoss::boss_level(std::string_view r) const { const int i = _pick(r); return i < 0 ? 0 : _slots[size_t(i)].boss_level; }

// Counted from the start of the last turn, not from its end or the boss's defeat: a turn begun at
// 1000 makes the next one due at 1000 + 14400 = 15400. Unlike the getters above it does not
// resolve an empty id, which gives 0.
double WorldBoss::next_spawn_time(std::string_view region) const {
    const int i = _index(region);
    return i < 0 ? 0.0 : _slots[size_t(i)].last_spawn_time + SPAWN_INTERVAL;
}

// An unknown id comes back unchanged, so a caller still has something to show.
std::string WorldBoss::region_title(std::string_view region) const {
    const int i = _index(region);
    return i < 0 ? std::string(region) : std::string(SPAWN_REGIONS[size_t(i)].title);
}

// Empty when the slot holds no boss type, as before a first turn or after one has expired.
std::string WorldBoss::announce_text(std::string_view region) const {
    const int i = _pick(region);
    if (i < 0 || _slots[size_t(i)].boss_type.empty()) return {};
    const Slot& s = _slots[size_t(i)];
    return eng::format("%s 正在 %s 为非作歹，各位勇士速去围剿！！！", codex_state::monster_name(s.boss_type),
                       siege_result::_city_name(s.scene_path));
}

std::optional<glm::vec3> WorldBoss::spawn_pos(std::string_view region) const {
    const int i = _index(region);
    if (i < 0 || !_slots[size_t(i)].has_spawn_pos) return std::nullopt;
    return _slots[size_t(i)].spawn_pos;
}

eng::Node* WorldBoss::spawned_node(std::string_view region) const {
    const int i = _index(region);
    return i < 0 ? nullptr : _slots[size_t(i)].node.get();
}

// Both sides are reduced by `scene_name` before they are compared, so the match is on the name and
// not the full path. The first region that lists the name wins.
std::string WorldBoss::_region_of_scene(std::string_view scene_path) {
    const std::string_view name = scene_name(scene_path);
    for (const Region& r : SPAWN_REGIONS)
        for (size_t k = 0; k < r.count; ++k)
            if (scene_name(r.scenes[k]) == name) return std::string(r.id);
    return {};
}

// Fractions are cut, not rounded: 5399 s gives 1 hour 29 minutes and 59 s gives 0 minutes.
// Negative and non-finite values count as 0, as converting NaN or infinity to an integer is
// undefined.
std::string WorldBoss::_format_duration(double seconds) {
    const int64_t s = std::max<int64_t>(0, int64_t(std::isfinite(seconds) ? seconds : 0));
    const int64_t h = s / 3600, m = (s % 3600) / 60;
    return h > 0 ? eng::format("%d小时%d分钟", h, m) : eng::format("%d分钟", m);
}

std::string WorldBoss::board_text() const {
    const double now = eng::clock::unix_time();
    std::vector<std::string> active, waiting;
    for (size_t i = 0; i < _slots.size(); ++i) {
        const Slot& s = _slots[i];
        const std::string title(SPAWN_REGIONS[i].title);
        // The expiry is tested here too, since the board may be read between the moment a turn
        // ends and the tick that clears it. A defeated boss moves to the waiting list although its
        // slot is still active.
        if (s.active && !s.defeated && now < s.expire_time) {
            active.push_back(eng::format("· 【%s】%s 降临于 %s", title, codex_state::monster_name(s.boss_type),
                                         siege_result::_city_name(s.scene_path)));
        } else {
            // For a turn begun at 1000 and read at 2200, 1000 + 14400 - 2200 = 13200 s are left,
            // shown as 3 hours 40 minutes. A region that never had a turn has last_spawn_time 0
            // and is shown as imminent. The player's level, which can hold a turn back, is not
            // considered.
            const double left = s.last_spawn_time + SPAWN_INTERVAL - now;
            const std::string countdown = s.last_spawn_time <= 0 || left <= 0 ? std::string("即将降临") : _format_duration(left);
            waiting.push_back(eng::format("· %s 世界BOSS降临剩余时间：%s", title, countdown));
        }
    }
    std::vector<std::string> lines;
    if (active.empty()) lines.push_back("当前没有世界BOSS降临。");
    else {
        lines.push_back("【当前降临的世界BOSS】");
        lines.insert(lines.end(), active.begin(), active.end());
    }
    if (!waiting.empty()) {
        lines.push_back("");
        lines.push_back("【待降临】");
        lines.insert(lines.end(), waiting.begin(), waiting.end());
    }
    // Without a demon lord system, or outside the tree, the whole section is left out.
    if (const DemonLord* lord = demon_lord_ref::get_system(is_inside_tree() ? tree() : nullptr)) {
        lines.push_back("");
        lines.push_back("【魔王】");
        if (lord->is_active() && !lord->is_defeated() && now < lord->expire_time()) {
            lines.push_back(eng::format("· 魔王【%s】降临于 %s（存活剩余：%s）", codex_state::monster_name(lord->current_lord_type()),
                                        siege_result::_city_name(lord->current_scene_path()),
                                        _format_duration(lord->expire_time() - now)));
        } else {
            const double left = lord->next_spawn_time() - now;
            lines.push_back("· 魔王下次降临剩余时间：" + (left <= 0 ? std::string("即将降临") : _format_duration(left)));
        }
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// ---- the schedule -----------------------------------------------------------------------------

void WorldBoss::_ready() {
    // Only the timed part is switched off: the state is still loaded, and a turn set through
    // `force_spawn` still gets its body.
    if (launch_options::is_script_run()) SCHEDULE_ENABLED = false;
}

void WorldBoss::_process(double delta) {
    // Loading must come before the first tick; otherwise the slots would still have
    // last_spawn_time 0, every region would look due, and new turns could overwrite the saved
    // ones.
    if (_pace.first_frame()) load_state();
    if (_pace.tick_due(delta)) tick();
}

void WorldBoss::tick() {
    if (SCHEDULE_ENABLED) {
        const double now = eng::clock::unix_time();
        for (size_t i = 0; i < _slots.size(); ++i) {
            Slot& s = _slots[i];
            // Clearing comes first so that a slot can end one turn and be judged for the next in
            // the same step. Defeated turns also stay until this point, which keeps them from
            // being replaced early.
            if (s.active && now >= s.expire_time) _clear_active(int(i));
            if (s.active || s.defeated) continue;
            if (now - s.last_spawn_time < SPAWN_INTERVAL) continue;
            // The limit itself is excluded: level 10 gets no boss, level 11 does. The due time is
            // not moved, so a region held back here starts on the first tick after the player
            // passes the limit.
            if (world_events::player_level(is_inside_tree() ? tree() : nullptr) <= MIN_PLAYER_LEVEL) continue;
            _generate(int(i), now);
        }
        _maybe_announce(eng::clock::unix_time());
    }
    // Outside the switch, so bodies appear for active turns even when the schedule is off.
    _maybe_spawn_in_current_scene();
}

// The reference is dropped at once while the node is only queued for deletion. When it later
// leaves the tree, its id no longer matches the slot, so a body removed here is not taken for a
// defeated one.
void WorldBoss::_remove_body(int i) {
    Slot& s = _slots[size_t(i)];
    if (eng::Node* body = s.node.get(); body && !body->is_queued_for_deletion()) body->queue_free();
    s.node.reset();
}

// `last_spawn_time` is kept on purpose, because the wait for the next turn is counted from it;
// zeroing it would make the region due again immediately. The old standing place also stays, until
// the next turn resets it.
void WorldBoss::_clear_active(int i) {
    _remove_body(i);
    Slot& s = _slots[size_t(i)];
    s.active = false;
    s.boss_type.clear();
    s.scene_path.clear();
    s.spawn_time = s.expire_time = 0;
    s.boss_level = 0;
    s.announced = false;
    s.last_repeat_t = 0;
    s.defeated = false;
    _save();
}

void WorldBoss::_generate(int i, double now) {
    const Region& region = SPAWN_REGIONS[size_t(i)];
    const eng::Array ids = codex_state::all_world_boss_ids();
    // Returns before touching the slot, so the region remains due and is tried again on the next
    // tick.
    if (region.count == 0 || ids.empty()) return;
    Slot& s = _slots[size_t(i)];
    // The upper bound is the last index because `randi_range` includes both ends.
    s.boss_type = ids[_rng.randi_range(0, ids.size() - 1)].as_text();
    s.scene_path = std::string(region.scenes[size_t(_rng.randi_range(0, int64_t(region.count) - 1))]);
    s.spawn_time = now;
    s.expire_time = now + LIFETIME;
    s.last_spawn_time = now;
    // Must be 0 before the call below, which otherwise keeps the level of an earlier turn.
    s.boss_level = 0;
    _resolve_boss_level(i);
    s.active = true;
    s.announced = false;
    s.last_repeat_t = 0;
    s.defeated = false;
    s.node.reset();
    // A place belongs to one scene, and the new turn may have drawn another, so the search has to
    // start afresh.
    s.spawn_pos = glm::vec3(0.0f);
    s.has_spawn_pos = false;
    _save();
}

// Fixes the level once per turn: a level above 0 is returned as it stands, so a boss met again
// keeps its level even if the player has risen since. A player at 20 gives 25; with no known
// player level (0 or less) it is MIN_BOSS_LEVEL.
int64_t WorldBoss::_resolve_boss_level(int i) {
    Slot& s = _slots[size_t(i)];
    if (s.boss_level > 0) return s.boss_level;
    const int64_t p = world_events::player_level(is_inside_tree() ? tree() : nullptr);
    s.boss_level = p <= 0 ? MIN_BOSS_LEVEL : std::max(MIN_BOSS_LEVEL, p + LEVEL_OFFSET);
    return s.boss_level;
}

void WorldBoss::_maybe_announce(double now) {
    WorldAnnounce* queue = world_announce(is_inside_tree() ? tree() : nullptr);
    for (size_t i = 0; i < _slots.size(); ++i) {
        Slot& s = _slots[i];
        if (!s.active || s.defeated) continue;
        // A new or just loaded turn has `announced` false and is called out at once; after that
        // 300 s must pass. Neither field is saved, so a restart during a turn announces it again.
        if (s.announced && now - s.last_repeat_t < REPEAT_INTERVAL) continue;
        if (queue) queue->push(announce_text(SPAWN_REGIONS[i].id), "", "red");
        s.announced = true;
        s.last_repeat_t = now;
    }
}

void WorldBoss::mark_defeated(std::string_view region) {
    int i = -1;
    if (region.empty()) {
        // Without a region id the defeat counts only if exactly one undefeated turn is active.
        // With none or several nothing changes, rather than crediting the wrong region.
        for (size_t k = 0; k < _slots.size(); ++k) {
            if (!_slots[k].active || _slots[k].defeated) continue;
            if (i >= 0) return;  // several: nothing to tell them apart
            i = int(k);
        }
    } else {
        i = _index(region);
    }
    if (i < 0 || _slots[size_t(i)].defeated) return;
    // Only the flag changes. The slot stays active until its expiry, which holds back
    // announcements, bodies and a new turn in the meantime.
    _slots[size_t(i)].defeated = true;
    _save();
}

// ---- bodies --------------------------------------------------------------------------------

void WorldBoss::spawn_now_if_here() { _maybe_spawn_in_current_scene(); }

void WorldBoss::_maybe_spawn_in_current_scene() {
    eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    // The player is required because a new body is handed one as its target and the level may
    // still have to be worked out from it.
    if (!t || !t->current_scene() || !player_of(t)) return;
    for (size_t i = 0; i < _slots.size(); ++i) {
        const Slot& s = _slots[i];
        // Compared as whole strings, so the names in SPAWN_REGIONS and those passed to
        // `force_spawn` must have exactly the form the tree reports.
        if (!s.active || s.defeated || s.scene_path != t->current_scene_path()) continue;
        // One living body per slot; one already queued for deletion does not count and is
        // replaced.
        if (eng::Node* body = s.node.get(); body && !body->is_queued_for_deletion()) continue;
        _spawn_boss_node(int(i));
    }
}

void WorldBoss::_spawn_boss_node(int i) {
    Slot& s = _slots[size_t(i)];
    eng::SceneTree* t = tree();
    const eng::Var entry = eng::dict_of(DataLoader::load_json("data/npc_types.json").as_dict(), "types").get(s.boss_type);
    if (!entry.is_dict()) {
        eng::log::warning("[WorldBoss] 未知世界 boss 类型: " + s.boss_type);
        return;
    }
    const std::string path = world_events::boss_scene_for(entry.as_dict(), false);
    std::unique_ptr<eng::Node> made = t->load_scene(path);
    // Both pointers look into `made` and remain usable after the move below, since the scene then
    // owns the same object.
    auto* role = dynamic_cast<CitizenBody*>(made.get());
    auto* body3d = dynamic_cast<eng::Node3D*>(made.get());
    if (!made || !role || !body3d) {
        eng::log::warning("[WorldBoss] 无法加载场景: " + path);
        return;
    }
    const int64_t level = _resolve_boss_level(i);
    // Equal bounds leave no spread, so the body gets exactly the slot's level; it is set before
    // the type configuration is applied.
    role->set_level_range(level, level);
    role->apply_type_config(s.boss_type);
    eng::Node* scene = t->current_scene();
    // Added before it is placed, because a global position depends on the parent's transform.
    eng::Node* added = scene->add_child(std::move(made));
    const glm::vec3 at = _resolve_spawn_pos(i, scene);
    body3d->set_global_position(at);
    role->set_player(player_of(t));
    // Home is the resolved place, so patrols centre on where the boss stands and not on the
    // scene's origin.
    role->set_patrol_home(at);
    added->set_meta(REGION_META, std::string(SPAWN_REGIONS[size_t(i)].id));
    s.node = added;
    // The id is captured instead of the pointer, so the handler can tell this body from a later
    // one of the same slot.
    const eng::NodeId id = added->id();
    added->tree_exiting.connect([this, i, id] { _on_boss_tree_exiting(i, id); }, this);
}

// Runs whenever a body leaves the tree, including on a scene change. Only one with no hp left
// counts as defeated; a living one just empties the reference, and the turn gets a new body when
// the player returns.
void WorldBoss::_on_boss_tree_exiting(int i, eng::NodeId id) {
    Slot& s = _slots[size_t(i)];
    // Only this slot's own body: an old one leaving must not clear or defeat a new turn.
    if (s.node.id() != id) return;
    // Read before the reset below, which would lose the way to the unit.
    const auto* unit = dynamic_cast<const CombatUnit*>(s.node.get());
    s.node.reset();
    if (unit && unit->hp() <= 0.0) mark_defeated(SPAWN_REGIONS[size_t(i)].id);
}

// Tries the remembered place, then random points, then falls back to the anchor. Whatever a new
// search yields is stored and saved, the fallback included, so later visits start from it.
glm::vec3 WorldBoss::_resolve_spawn_pos(int i, eng::Node* scene) {
    Slot& s = _slots[size_t(i)];
    const eng::PhysicsWorld* space = eng::PhysicsWorld::of(scene);
    glm::vec3 anchor(0.0f);
    if (const auto* marker = dynamic_cast<const eng::Node3D*>(scene->find_child("PlayerSpawn", false)))
        anchor = marker->global_position();
    // With the anchor at x = 0 this spans -28 to 28. Its corners lie about 39.6 away, which is why
    // the distance is tested again for each point.
    Rect rect{anchor.x - SPAWN_DIST_MAX, anchor.z - SPAWN_DIST_MAX, 2 * SPAWN_DIST_MAX, 2 * SPAWN_DIST_MAX};
    if (SPAWN_RECT_OF)
        if (const std::optional<Rect> own = SPAWN_RECT_OF(scene)) rect = *own;

    // The remembered place is checked against the present world: it must lie in the rectangle, on
    // nearly the same ground, and be free. With a stored y of 1.5 and ground now at 0.6, the
    // difference is 0.6 + 1.5 - 1.5 = 0.6, within the tolerance of 1, and the place is used again
    // unchanged.
    if (s.has_spawn_pos && space && rect.has(s.spawn_pos.x, s.spawn_pos.z)) {
        const float g = drop_placement::_ground_y(*space, s.spawn_pos.x, s.spawn_pos.z, s.spawn_pos.y + 1.0f);
        if (std::isfinite(g) && std::abs(g + SPAWN_ALTITUDE - s.spawn_pos.y) <= SPAWN_GROUND_TOLERANCE &&
            drop_placement::_is_free(*space, {s.spawn_pos.x, g, s.spawn_pos.z}))
            return s.spawn_pos;
    }

    // Minus infinity marks missing ground; the `isfinite` tests below then skip the height
    // comparison and leave the raw anchor as the fallback.
    const float a = space ? drop_placement::_ground_y(*space, anchor.x, anchor.z, anchor.y + 4.0f) : -INFINITY;
    glm::vec3 place = std::isfinite(a) ? glm::vec3(anchor.x, a + SPAWN_ALTITUDE, anchor.z) : anchor;
    if (space) {
        for (int k = 0; k < SPAWN_TRIES; ++k) {
            const float x = float(_rng.randf_range(rect.x0, rect.x0 + rect.w));
            const float z = float(_rng.randf_range(rect.z0, rect.z0 + rect.d));
            const float dist = std::hypot(x - anchor.x, z - anchor.z);
            // Applies to a rectangle from SPAWN_RECT_OF as well: a room that lies wholly within 10
            // units of the anchor yields no point, and the boss stands at the anchor.
            if (dist < SPAWN_DIST_MIN || dist > SPAWN_DIST_MAX) continue;
            const float g = drop_placement::_ground_y(*space, x, z, anchor.y + 4.0f);
            // Rejects points with no ground and those more than 1 unit above or below the anchor's
            // ground, such as ledges and pits.
            if (!std::isfinite(g) || (std::isfinite(a) && std::abs(g - a) > SPAWN_GROUND_TOLERANCE)) continue;
            if (!drop_placement::_is_free(*space, {x, g, z})) continue;
            place = {x, g + SPAWN_ALTITUDE, z};
            break;
        }
    }
    s.spawn_pos = place;
    s.has_spawn_pos = true;
    _save();
    return place;
}

// ---- maintenance ------------------------------------------------------------------------------

void WorldBoss::force_spawn(std::string_view region, std::string_view type_id, std::string_view scene_path, double t,
                            int64_t level) {
    // Starts a turn regardless of schedule, player level and waiting time; type and scene are
    // stored unchecked. As `t` also becomes last_spawn_time, the regular rhythm continues from it.
    // With the schedule on, a `t` more than 30 minutes in the past is cleared by the next tick.
    const int i = _index(region);
    if (i < 0) return;
    // A standing body goes with the turn it belonged to.
    _remove_body(i);
    Slot& s = _slots[size_t(i)];
    s.boss_type = std::string(type_id);
    s.scene_path = std::string(scene_path);
    s.spawn_time = t;
    s.expire_time = t + LIFETIME;
    s.last_spawn_time = t;
    // The default of -1 becomes 0, which means "not yet decided" and is resolved from the player;
    // a positive level is taken as given.
    s.boss_level = std::max<int64_t>(0, level);
    if (s.boss_level == 0) _resolve_boss_level(i);
    s.active = true;
    s.announced = false;
    s.last_repeat_t = 0;
    s.defeated = false;
    s.spawn_pos = glm::vec3(0.0f);
    s.has_spawn_pos = false;
    _save();
}

void WorldBoss::reset_state() {
    for (size_t i = 0; i < _slots.size(); ++i) {
        // Must come before the slot is replaced, since the slot's reference is the only one kept
        // and the body would be left standing.
        _remove_body(int(i));
        // Also sets last_spawn_time to 0, so each region is due on the next tick, subject to the
        // player's level.
        _slots[i] = Slot();
    }
    _save();
}

// ---- the state file ---------------------------------------------------------------------------

void WorldBoss::_save() const {
    eng::Dict regions;
    for (size_t i = 0; i < _slots.size(); ++i) {
        const Slot& s = _slots[i];
        // `announced`, `last_repeat_t` and the body reference are left out, as they have meaning
        // only within one run. A field added here must also be read in `_load_v2` or
        // `restore_turn`.
        regions.set(std::string(SPAWN_REGIONS[i].id),
                    eng::Dict{{"active", s.active},
                              {"boss_type", s.boss_type},
                              {"scene_path", s.scene_path},
                              {"spawn_time", s.spawn_time},
                              {"expire_time", s.expire_time},
                              {"last_spawn_time", s.last_spawn_time},
                              {"boss_level", s.boss_level},
                              {"defeated", s.defeated},
                              {"spawn_pos", eng::Array{double(s.spawn_pos.x), double(s.spawn_pos.y), double(s.spawn_pos.z)}},
                              {"has_spawn_pos", s.has_spawn_pos}});
    }
    schedule_file::save(schedule(), eng::Dict{{"regions", regions}});
}

void WorldBoss::load_state() {
    const schedule_file::Loaded loaded = schedule_file::load(schedule());
    if (!loaded.found) return;
    const eng::Dict& file = loaded.file;
    const double now = loaded.now;
    // A file stamped later than the clock is not restored. Each slot is emptied and counted as
    // just started, so every region waits the full 4 hours, and saving at once makes that stick.
    if (loaded.from_future) {
        // The bound keeps the value within what an int64_t can hold before it is converted.
        eng::log::warning(eng::format("[WorldBoss] 存档时间戳异常（写档时刻 %d 晚于本地时间），拒绝恢复，视为损坏；惩罚性强制进入 4 小时冷却",
                                      int64_t(std::min(loaded.saved_at, 9e15))));
        for (Slot& s : _slots) {
            s = Slot();
            s.last_spawn_time = now;
        }
        _save();
        return;
    }
    // The "regions" member tells the layouts apart: with it, one entry per region; without it, a
    // single turn at the top level.
    if (file.has("regions")) _load_v2(file, now);
    else _migrate_legacy(file, now);
}

namespace {

/// A live turn read from a file entry into a slot's fields.
template <class SlotT>
void restore_turn(SlotT& s, const eng::Dict& entry, bool default_has_pos) {
    s.boss_type = eng::text(entry, "boss_type");
    s.scene_path = eng::text(entry, "scene_path");
    s.spawn_time = real_of(entry, "spawn_time", 0);
    s.expire_time = real_of(entry, "expire_time", 0);
    // A level of 0 is not an error: `_resolve_boss_level` works it out when the body is made.
    s.boss_level = schedule_file::whole_in(entry, "boss_level", 0, 100000);
    s.defeated = eng::flag_true_only(entry, "defeated");
    s.active = true;
    s.announced = false;
    s.last_repeat_t = 0;
    s.node.reset();
    // An unreadable place leaves the slot without one, and the first visit searches anew. An entry
    // with a place but no flag takes the caller's default.
    if (const std::optional<glm::vec3> p = place_of(entry.get("spawn_pos"))) {
        s.spawn_pos = *p;
        s.has_spawn_pos = entry.has("has_spawn_pos") ? eng::flag_true_only(entry, "has_spawn_pos") : default_has_pos;
    }
}

}  // namespace

void WorldBoss::_load_v2(const eng::Dict& file, double now) {
    const eng::Var regions = file.get("regions");
    if (!regions.is_dict()) return;
    for (size_t i = 0; i < _slots.size(); ++i) {
        const eng::Var v = regions.as_dict().get(std::string(SPAWN_REGIONS[i].id));
        if (!v.is_dict()) continue;
        const eng::Dict entry = v.as_dict();
        Slot& s = _slots[i];
        // Read before the test for a live turn, so an expired one still counts towards the wait:
        // started at 1000 and loaded at 5000, it is not restored, but the next comes at 15400 and
        // not immediately.
        s.last_spawn_time = real_of(entry, "last_spawn_time", 0);
        if (!eng::flag_true_only(entry, "active") || real_of(entry, "spawn_time", 0) <= 0 || now >= real_of(entry, "expire_time", 0))
            continue;
        restore_turn(s, entry, true);
    }
}

// Takes over a file that knew one turn for the whole world. The turn goes to the region whose pool
// holds its scene, and only if it is still running.
void WorldBoss::_migrate_legacy(const eng::Dict& file, double now) {
    const std::string region = _region_of_scene(eng::text(file, "scene_path"));
    const double spawn = real_of(file, "spawn_time", 0);
    const double legacy_last = real_of(file, "last_spawn_time", spawn);
    const bool live = !region.empty() && eng::flag_true_only(file, "active") && spawn > 0 && now < real_of(file, "expire_time", 0);
    const int live_index = live ? _index(region) : -1;
    if (live_index >= 0) restore_turn(_slots[size_t(live_index)], file, true);
    // The region with the live turn keeps its old start time, while the others count from now and
    // wait a full interval; otherwise they would all be due at once.
    for (size_t i = 0; i < _slots.size(); ++i) _slots[i].last_spawn_time = int(i) == live_index ? legacy_last : now;
    // Writes the new layout straight away, so the next start reads regions and does not restart
    // the other waits.
    _save();
}

}  // namespace game
