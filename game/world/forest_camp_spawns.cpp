// The outdoor scene driver's wild populations: the dispatch by scene name, the
// monster buckets with their refill timers, and the rules that choose spawn points.
// Each spawner fills its buckets to their caps at once and leaves a repeating timer
// that tops each bucket up by one character per tick.

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/physics/static_body_3d.h"
#include "game/base/game_state.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"

namespace game {

using namespace spawn_tables;

namespace {

// Upper limit on random draws for one spawn point. It keeps the search finite when an area is full
// or mostly blocked; after that a fixed fallback point is used.
constexpr int PLACEMENT_TRIES = 40;

float rand_range(float a, float b) { return float(eng::random::randf_range(a, b)); }

// The remainder keeps the index within the array: with 4 types a draw of 10 picks index 2. N must
// not be 0.
template <size_t N>
std::string_view pick(const std::array<std::string_view, N>& types) {
    return types[size_t(eng::random::randi() % N)];
}

// The same draw for a list whose length is known only at run time. The list must not be empty, as
// the remainder by 0 is undefined; _spawn_one_scene_monster tests for that first.
std::string_view pick(std::span<const std::string_view> types) {
    return types[size_t(eng::random::randi() % types.size())];
}

}  // namespace

// ---- the dispatch ------------------------------------------------------------------------------

void ForestCamp::_spawn_npcs() {
    // The scene node's name alone decides what is spawned. A name that matches no branch spawns
    // nothing and starts no timer.
    const std::string& scene = name();
    if (scene == "ForestCamp") return _spawn_camp_npcs();
    // Three spawners run here, each with its own bucket and its own timer, so one tick of one kind
    // does not depend on the others.
    if (scene == "ForestEdge") {
        _spawn_edge_slimes();
        _spawn_edge_chickens();
        _spawn_edge_pigeons();
        return;
    }
    if (scene == "GreenOutskirts") return _spawn_outskirts_npcs();
    if (scene == "GreenEastSuburb")
        return _spawn_scene_monsters(EAST_SUBURB_MONSTERS, EAST_SUBURB_RECT, SUBURB_MONSTER_LEVEL_MIN,
                                     SUBURB_MONSTER_LEVEL_MAX, _east_suburb_monsters, NEW_SCENE_MONSTER_PERIOD);
    if (scene == "MapleSouthSuburb")
        return _spawn_scene_monsters(SOUTH_SUBURB_MONSTERS, SOUTH_SUBURB_RECT, SUBURB_MONSTER_LEVEL_MIN,
                                     SUBURB_MONSTER_LEVEL_MAX, _south_suburb_monsters, NEW_SCENE_MONSTER_PERIOD);
    if (scene == "MapleWestSuburb")
        return _spawn_scene_monsters(MAPLE_WEST_MONSTERS, MAPLE_WEST_SUBURB_RECT, SUBURB_MONSTER_LEVEL_MIN,
                                     SUBURB_MONSTER_LEVEL_MAX, _maple_west_monsters, NEW_SCENE_MONSTER_PERIOD);
    if (scene == "MapleEastSuburb")
        return _spawn_scene_monsters(MAPLE_EAST_MONSTERS, MAPLE_EAST_SUBURB_RECT, SUBURB_MONSTER_LEVEL_MIN,
                                     SUBURB_MONSTER_LEVEL_MAX, _maple_east_monsters, NEW_SCENE_MONSTER_PERIOD);
    if (scene == "MapleNorthSuburb")
        return _spawn_scene_monsters(MAPLE_NORTH_MONSTERS, MAPLE_NORTH_SUBURB_RECT, SUBURB_MONSTER_LEVEL_MIN,
                                     SUBURB_MONSTER_LEVEL_MAX, _maple_north_monsters, NEW_SCENE_MONSTER_PERIOD);
    if (scene == "RedMapleEdge")
        return _spawn_scene_monsters(RED_MAPLE_EDGE_MONSTERS, RED_MAPLE_RECT, RED_MAPLE_LEVEL_MIN, RED_MAPLE_LEVEL_MAX,
                                     _red_maple_edge_monsters, NEW_SCENE_MONSTER_PERIOD);
    if (scene == "RedMapleForestEast")
        return _spawn_red_maple_forest_cell(RED_MAPLE_FOREST_EAST_MONSTERS, RED_MAPLE_FOREST_EAST_BOSS, _red_maple_fe_monsters);
    if (scene == "RedMapleForestSouth")
        return _spawn_red_maple_forest_cell(RED_MAPLE_FOREST_SOUTH_MONSTERS, RED_MAPLE_FOREST_SOUTH_BOSS, _red_maple_fs_monsters);
    if (scene == "RedMapleForestWest")
        return _spawn_red_maple_forest_cell(RED_MAPLE_FOREST_WEST_MONSTERS, RED_MAPLE_FOREST_WEST_BOSS, _red_maple_fw_monsters);
    if (scene == "RedMapleForestNorth")
        return _spawn_red_maple_forest_cell(RED_MAPLE_FOREST_NORTH_MONSTERS, RED_MAPLE_FOREST_NORTH_BOSS, _red_maple_fn_monsters);
    if (scene == "RedMapleForestCenter")
        return _spawn_red_maple_forest_cell(RED_MAPLE_FOREST_CENTER_MONSTERS, RED_MAPLE_FOREST_CENTER_BOSS, _red_maple_fc_monsters);
    if (scene == "MaplePath") return _spawn_maple_path_monsters();
    // The lookup gives a pointer to the region row, or null when the name is not listed. The
    // region tables are asked before the city names, so a city listed in one of them would never
    // reach its own branch below.
    if (north_waste_scene(scene)) return _spawn_nw_scene(scene);
    if (frost_scene(scene)) return _spawn_frost_scene(scene);
    // The cities hold residents only, and the empty plots nothing.
    if (scene == "GreenCity") return _spawn_city_npcs();
    if (scene == "MapleCity") return _spawn_maple_city_npcs();
    if (scene == "NorthWasteCity") return _spawn_north_waste_city_npcs();
    if (scene == "FrostCity") return _spawn_frost_city_npcs();
}

// The tail of the camp's resident spawner.
void ForestCamp::_spawn_camp_animals() {
    // Fills through the same method the timer uses, so first and later animals follow the same
    // rules. A spawn that fails here is made up for by later ticks.
    for (int i = 0; i < CAMP_PET_MAX; ++i) _spawn_camp_pet();
    start_refill_timer(CAMP_PET_PERIOD, [this] { _replenish_camp_pets(); });
}

// The tail of the outskirts' spawner, after the two west gate guards.
void ForestCamp::_spawn_outskirts_animals() {
    for (int i = 0; i < OUTSKIRTS_PET_MAX; ++i) _spawn_outskirts_pet();
    // Elites come after the animals, and both buckets count as crowd when a point is chosen, so
    // elites keep their distance from animals already standing. One timer serves both buckets.
    for (int i = 0; i < OUTSKIRTS_ELITE_MAX; ++i) _spawn_outskirts_elite();
    start_refill_timer(OUTSKIRTS_PET_PERIOD, [this] { _replenish_outskirts_pets(); });
}

void ForestCamp::_spawn_edge_slimes() {
    for (int i = 0; i < EDGE_SLIME_MAX; ++i) _spawn_edge_slime();
    start_refill_timer(EDGE_SLIME_PERIOD, [this] { _replenish_edge_slimes(); });
}

// The chicken boss stands again at every start: no slain test, no refill.
void ForestCamp::_spawn_edge_chickens() {
    for (int i = 0; i < EDGE_ELITE_MAX; ++i) _spawn_edge_elite();
    // The boss goes into no bucket: it takes no slot of the elites' cap, and the timer below never
    // replaces it.
    _spawn_npc_at(EDGE_BOSS_TYPE, EDGE_BOSS_LEVEL, EDGE_BOSS_LEVEL, _random_edge_pos());
    start_refill_timer(EDGE_SLIME_PERIOD, [this] { _replenish_edge_elites(); });
}

void ForestCamp::_spawn_edge_pigeons() {
    for (int i = 0; i < EDGE_PIGEON_MAX; ++i) _spawn_edge_pigeon();
    start_refill_timer(EDGE_SLIME_PERIOD, [this] { _replenish_edge_pigeons(); });
}

// ---- generic populations and bosses ---------------------------------------------------------------

void ForestCamp::_spawn_scene_monsters(std::span<const std::string_view> types, const SpawnRect& rect, int lv_min,
                                       int lv_max, const Bucket& bucket, double period) {
    // Each pass sees the monsters placed by earlier ones through the bucket, so the gap is kept
    // during the first fill as well. The list and bucket must therefore be ready before this call.
    for (int i = 0; i < NEW_SCENE_MONSTER_MAX; ++i) _spawn_one_scene_monster(types, rect, lv_min, lv_max, bucket);
    // The timer's tick holds the very list the driver holds, so both see it cleaned.
    std::vector<std::string_view> kept(types.begin(), types.end());
    // Everything is captured by value because the tick runs long after the arguments are gone. The
    // kept list copies the views but not their characters, so the type names must outlive the
    // timer.
    start_refill_timer(period, [this, kept, rect, lv_min, lv_max, bucket] {
        _replenish_scene_monsters(kept, rect, lv_min, lv_max, bucket);
    });
}

void ForestCamp::_spawn_one_scene_monster(std::span<const std::string_view> types, const SpawnRect& rect, int lv_min,
                                          int lv_max, const Bucket& bucket) {
    // Guards the random pick, which cannot take an empty list. With no types the scene stays
    // empty, and each tick passes here without effect.
    if (types.empty()) return;
    const std::string_view type = pick(types);
    // Only this bucket's members count as crowd. If no free point is found, the monster goes to
    // the centre of the rectangle.
    spawn_into(bucket, type, lv_min, lv_max, _spawn_pos_in(rect, crowd_of({&bucket}), {rect.centre_x(), rect.centre_z()}));
}

void ForestCamp::_replenish_scene_monsters(std::span<const std::string_view> types, const SpawnRect& rect, int lv_min,
                                           int lv_max, const Bucket& bucket) {
    refill(bucket, NEW_SCENE_MONSTER_MAX, [&] { _spawn_one_scene_monster(types, rect, lv_min, lv_max, bucket); });
}

void ForestCamp::_spawn_table_boss(std::string_view boss_id, int level, const SpawnRect& rect, const Bucket& crowd,
                                   float fallback_x, float fallback_z) {
    // A slain boss stays away at later scene starts until its mark is cleared.
    if (game_state::is_slain(boss_id)) return;
    // The boss is not added to the crowd's bucket, so it uses no slot of the cap and is never
    // refilled. Later monsters do not measure their gap from it either.
    _spawn_npc_at(boss_id, level, level, _spawn_pos_in(rect, crowd_of({&crowd}), {fallback_x, fallback_z}));
}

void ForestCamp::_spawn_maple_path_monsters() {
    _spawn_scene_monsters(MAPLE_PATH_MONSTERS, MAPLE_PATH_RECT, MAPLE_PATH_LEVEL_MIN, MAPLE_PATH_LEVEL_MAX,
                          _maple_path_monsters, NEW_SCENE_MONSTER_PERIOD);
    // Comes after the monsters so that the boss's point is chosen with the gap to them in mind.
    // The fallback is the origin here, not the centre of the rectangle.
    _spawn_table_boss(MAPLE_PATH_BOSS_TYPE, MAPLE_PATH_BOSS_LEVEL, MAPLE_PATH_RECT, _maple_path_monsters, 0.0f, 0.0f);
}

// Shared by the five red maple forest scenes, which differ only in types, boss and bucket.
// Monsters draw a level from the common range, while the boss has a fixed one.
void ForestCamp::_spawn_red_maple_forest_cell(std::span<const std::string_view> types, std::string_view boss_id,
                                              const Bucket& bucket) {
    _spawn_scene_monsters(types, RED_MAPLE_RECT, RED_MAPLE_LEVEL_MIN, RED_MAPLE_LEVEL_MAX, bucket, NEW_SCENE_MONSTER_PERIOD);
    _spawn_table_boss(boss_id, RED_MAPLE_BOSS_LEVEL, RED_MAPLE_RECT, bucket, RED_MAPLE_RECT.centre_x(),
                      RED_MAPLE_RECT.centre_z());
}

void ForestCamp::_spawn_nw_scene(std::string_view scene_name) {
    const RegionScene* row = north_waste_scene(scene_name);
    if (!row) return;
    // Makes a bucket on the scene's first use and returns the existing one on a later call, so
    // members already listed are not forgotten.
    auto [it, fresh] = _nw_buckets.try_emplace(std::string(scene_name), make_bucket());
    // The row's level is both minimum and maximum, so monsters and boss all stand at one level: a
    // row with level 60 asks for 60 throughout.
    _spawn_scene_monsters(row->m, NORTH_WASTE_RECT, row->lv, row->lv, it->second, NEW_SCENE_MONSTER_PERIOD);
    _spawn_table_boss(row->boss, row->lv, NORTH_WASTE_RECT, it->second, NORTH_WASTE_RECT.centre_x(),
                      NORTH_WASTE_RECT.centre_z());
}

void ForestCamp::_spawn_frost_scene(std::string_view scene_name) {
    const RegionScene* row = frost_scene(scene_name);
    if (!row) return;
    // Frost buckets live in a map of their own but are made and reused in the same way as the
    // north waste ones.
    auto [it, fresh] = _frost_buckets.try_emplace(std::string(scene_name), make_bucket());
    _spawn_scene_monsters(row->m, FROST_RECT, row->lv, row->lv, it->second, NEW_SCENE_MONSTER_PERIOD);
    _spawn_table_boss(row->boss, row->lv, FROST_RECT, it->second, FROST_RECT.centre_x(), FROST_RECT.centre_z());
}

// ---- the named buckets ---------------------------------------------------------------------------

void ForestCamp::_spawn_camp_pet() {
    // Each row carries its own level range, so the type and the range are drawn together and
    // cannot be mixed up.
    const LevelledType& t = CAMP_PET_TYPES[size_t(eng::random::randi() % CAMP_PET_TYPES.size())];
    spawn_into(_camp_pets, t.type, t.lv_min, t.lv_max, _random_camp_pos());
}

void ForestCamp::_replenish_camp_pets() { refill(_camp_pets, CAMP_PET_MAX, [this] { _spawn_camp_pet(); }); }

void ForestCamp::_spawn_outskirts_pet() {
    spawn_into(_outskirts_pets, pick(OUTSKIRTS_PET_TYPES), OUTSKIRTS_PET_LEVEL_MIN, OUTSKIRTS_PET_LEVEL_MAX,
               _random_outskirts_pos());
}

void ForestCamp::_spawn_outskirts_elite() {
    spawn_into(_outskirts_elites, OUTSKIRTS_ELITE_TYPE, OUTSKIRTS_ELITE_LEVEL_MIN, OUTSKIRTS_ELITE_LEVEL_MAX,
               _random_outskirts_pos());
}

// One tick may add an animal and an elite.
void ForestCamp::_replenish_outskirts_pets() {
    // Each call adds at most one body. If both buckets are one short, this tick fills both; if the
    // animals lack three, they need three ticks.
    refill(_outskirts_pets, OUTSKIRTS_PET_MAX, [this] { _spawn_outskirts_pet(); });
    refill(_outskirts_elites, OUTSKIRTS_ELITE_MAX, [this] { _spawn_outskirts_elite(); });
}

void ForestCamp::_spawn_edge_slime() {
    spawn_into(_edge_slimes, pick(EDGE_SLIME_TYPES), EDGE_SLIME_LEVEL_MIN, EDGE_SLIME_LEVEL_MAX, _random_edge_pos());
}

void ForestCamp::_replenish_edge_slimes() { refill(_edge_slimes, EDGE_SLIME_MAX, [this] { _spawn_edge_slime(); }); }

void ForestCamp::_spawn_edge_elite() {
    spawn_into(_edge_elites, EDGE_ELITE_TYPE, EDGE_ELITE_LEVEL_MIN, EDGE_ELITE_LEVEL_MAX, _random_edge_pos());
}

void ForestCamp::_replenish_edge_elites() { refill(_edge_elites, EDGE_ELITE_MAX, [this] { _spawn_edge_elite(); }); }

void ForestCamp::_spawn_edge_pigeon() {
    spawn_into(_edge_pigeons, EDGE_PIGEON_TYPE, EDGE_PIGEON_LEVEL_MIN, EDGE_PIGEON_LEVEL_MAX, _random_edge_pos());
}

void ForestCamp::_replenish_edge_pigeons() { refill(_edge_pigeons, EDGE_PIGEON_MAX, [this] { _spawn_edge_pigeon(); }); }

// ---- bucket plumbing -------------------------------------------------------------------------------

int ForestCamp::living(const Bucket& bucket) {
    // Counts without removing anything, so between ticks the result can be lower than the bucket's
    // size: 5 entries with 2 gone give 3.
    return int(std::count_if(bucket->begin(), bucket->end(), [](const auto& m) { return !scene_bodies::is_gone(m.get()); }));
}

// Interval, repeat mode and handler are all set before the timer starts. The timer is a child of
// this node, and the handler is connected with this node as its owner.
void ForestCamp::start_refill_timer(double period, std::function<void()> tick) {
    auto* timer = make_child<eng::Timer>("RefillTimer");
    timer->wait_time = period;
    timer->one_shot = false;
    timer->timeout.connect(std::move(tick), this);
    timer->start();
    // Counts timers started; nothing here lowers it, so it is not a measure of timers still
    // running.
    ++refill_timers_;
}

int ForestCamp::refill_timer_count() const { return refill_timers_; }

void ForestCamp::spawn_into(const Bucket& bucket, std::string_view type, int lv_min, int lv_max, const glm::vec3& pos) {
    // A failed spawn leaves its slot empty; the refill tries again one per tick.
    if (eng::Node3D* body = _spawn_npc_at(type, lv_min, lv_max, pos)) bucket->emplace_back(body);
}

void ForestCamp::refill(const Bucket& bucket, int cap, const std::function<void()>& spawn_one) {
    // Gone members are removed before the size is compared; otherwise they would hold their slots
    // and the bucket would never refill. With a cap of 5 and 2 of 5 gone, 3 remain, this tick
    // makes 4 and the next makes 5.
    std::erase_if(*bucket, [](const auto& m) { return scene_bodies::is_gone(m.get()); });
    // An if rather than a loop keeps the refill gradual. The callback must add to this same
    // bucket, or the size would stay low and every tick would spawn again.
    if (int(bucket->size()) < cap) spawn_one();
}

// Gathers the members of several buckets into plain pointers, dropping references whose node no
// longer exists. The result is meant for immediate use, since the pointers do not follow a node
// that is freed later.
std::vector<eng::Node3D*> ForestCamp::crowd_of(std::initializer_list<const Bucket*> buckets) const {
    std::vector<eng::Node3D*> out;
    for (const Bucket* b : buckets)
        for (const auto& m : **b)
            if (eng::Node3D* n = m.get()) out.push_back(n);
    return out;
}

// ---- placement ------------------------------------------------------------------------------------

glm::vec3 ForestCamp::_spawn_pos_in(const SpawnRect& rect, const std::vector<eng::Node3D*>& crowd, glm::vec2 fallback) {
    // Obstacles must be gathered before the first test, as _outskirts_blocked only reads the
    // stored list and would find nothing in its way.
    _collect_outskirts_obstacles();
    for (int i = 0; i < PLACEMENT_TRIES; ++i) {
        // The rectangle is given by a corner and its extents: x0 = -10 with w = 20 draws x between
        // -10 and 10. The height is always 0.
        const float x = rand_range(rect.x0, rect.x0 + rect.w);
        const float z = rand_range(rect.z0, rect.z0 + rect.d);
        if (_outskirts_blocked(x, z) || _crowded(x, z, crowd)) continue;
        return {x, 0.0f, z};
    }
    // The second component of the fallback is the z coordinate. This point is not tested against
    // obstacles or crowd.
    return {fallback.x, 0.0f, fallback.y};
}

bool ForestCamp::_crowded(float x, float z, const std::vector<eng::Node3D*>& crowd) const {
    // Dead members that still stand count; the gap itself is allowed.
    for (eng::Node3D* member : crowd) {
        const glm::vec3 p = member->global_position();
        // Distance is measured on the ground, ignoring height. With a gap of 5, a member 3 away in
        // x and 4 in z is at exactly 5 and does not block; anything closer does.
        if (std::hypot(p.x - x, p.z - z) < OUTSKIRTS_PET_GAP) return true;
    }
    return false;
}

// Obstacles are points, and one clearance applies to all of them whatever their size. The y of
// each stored pair holds the world z.
bool ForestCamp::_outskirts_blocked(float x, float z) const {
    for (const glm::vec2& o : _outskirts_obstacles)
        if (std::hypot(o.x - x, o.y - z) < OUTSKIRTS_OBSTACLE_CLEAR) return true;
    return false;
}

void ForestCamp::_collect_outskirts_obstacles() {
    // The list is gathered once and then reused, so bodies added or moved later are not noticed.
    // In a scene where none are found it stays empty, and the search runs again for each point.
    if (!_outskirts_obstacles.empty()) return;
    for (const char* group : {"Trees", "Graveyard", "Homes"})
        if (eng::Node* node = find_child(group, false)) _collect_body_positions(node, _outskirts_obstacles);
}

void ForestCamp::_collect_body_positions(eng::Node* node, std::vector<glm::vec2>& out) {
    // Each body's place within its parent: the groups stand untransformed at the origin.
    if (auto* body = dynamic_cast<eng::StaticBody3D*>(node)) out.push_back({body->position().x, body->position().z});
    // Descends through the whole subtree, including children of a body already recorded. A group
    // that is moved or nested under a shifted node would yield wrong points, as only local
    // positions are stored.
    for (eng::Node* child : node->children()) _collect_body_positions(child, out);
}

glm::vec3 ForestCamp::_random_camp_pos() {
    for (int i = 0; i < PLACEMENT_TRIES; ++i) {
        const float x = rand_range(-CAMP_SPAWN_HALF, CAMP_SPAWN_HALF);
        const float z = rand_range(-CAMP_SPAWN_HALF, CAMP_SPAWN_HALF);
        // Draws from a square and rejects the disc around the origin. With a radius of 4, the
        // point (3, 2) lies at about 3.6 and is drawn again, while (3, 3) at about 4.2 is taken.
        // Other animals are not considered.
        if (std::hypot(x, z) >= CAMP_CLEAR_RADIUS) return {x, 0.0f, z};
    }
    // The fallback lies exactly on the edge of the clear disc, which the test above would also
    // accept.
    return {0.0f, 0.0f, -CAMP_CLEAR_RADIUS};
}

glm::vec3 ForestCamp::_random_edge_pos() {
    for (int i = 0; i < PLACEMENT_TRIES; ++i) {
        const float x = rand_range(EDGE_SPAWN_RECT.x0, EDGE_SPAWN_RECT.x0 + EDGE_SPAWN_RECT.w);
        const float z = rand_range(EDGE_SPAWN_RECT.z0, EDGE_SPAWN_RECT.z0 + EDGE_SPAWN_RECT.d);
        // A point in either rectangle is drawn again, which keeps spawns off the mountain and away
        // from the gate. Neither crowd nor obstacles are checked, so edge characters may stand
        // close together.
        if (EDGE_MTN_RECT.has_point(x, z) || EDGE_GATE_CLEAR.has_point(x, z)) continue;
        return {x, 0.0f, z};
    }
    return {0.0f, 0.0f, 0.0f};
}

glm::vec3 ForestCamp::_random_outskirts_pos() {
    // Animals and elites are passed as one crowd, so the gap holds between the two kinds as well
    // as within each.
    return _spawn_pos_in(OUTSKIRTS_SPAWN_RECT, crowd_of({&_outskirts_pets, &_outskirts_elites}),
                         {OUTSKIRTS_FALLBACK_X, OUTSKIRTS_FALLBACK_Z});
}

}  // namespace game
