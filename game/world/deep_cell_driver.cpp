/*
 * Chooses one grid cell, starts the scene around it and keeps its monster numbers in step with the
 * quota table. The start sets the cell, its id and the layout seed first, because the layout, the
 * spawns and the refill tick read them. The buckets are the shared record: spawning adds to them,
 * the refill tick prunes and tops them up, and the sweep and the portals take a body out before
 * despawning it.
 */
#include "game/world/deep_cell_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/collision_object_3d.h"
#include "game/world/scene_bodies.h"
#include "game/world/scene_portal.h"

namespace game {

DeepCell::DeepCell(const eng::Dict& exports) : ForestCamp(exports) {
    set_name(std::string(deep_cell::SCENE_ID));
    cell_id = std::string(deep_cell::CELL_SE);
}

void DeepCell::_ready() {
    // The cell asked for, else the entry cell; the request is used up either way.
    const deep_cell::Cell* cell = deep_cell::find_cell(scene_portal::pending_cell());
    // SE is a row of the table, so this second lookup cannot fail and cell is not null from here
    // on.
    if (!cell) cell = deep_cell::find_cell(deep_cell::CELL_SE);
    scene_portal::set_pending_cell("");
    _cell = cell;
    // Set before the build and the base start: the camp corridor test and the quota lookup both go
    // by cell_id.
    cell_id = std::string(cell->id);
    scene_title = std::string(cell->title);
    // The layout's own generator: the same cell on every visit, and the game-wide
    // sequence is left where it was.
    _layout_rng.seed(cell->seed);
    _build_world(*cell);
    ForestCamp::_ready();
}

// ---- monsters ----------------------------------------------------------------------------------

void DeepCell::_spawn_npcs() {
    _deep_monsters.clear();
    int total = 0;
    for (const deep_cell::Quota& q : deep_cell::quotas_of(cell_id)) {
        Bucket bucket = make_bucket();
        for (int i = 0; i < q.count; ++i)
            if (eng::Node3D* npc = _spawn_npc_at(q.type, q.lv_min, q.lv_max, _random_deep_pos())) bucket->emplace_back(npc);
        _deep_monsters[std::string(q.type)] = bucket;
        total += q.count;
    }
    // The total adds up the table's counts, not the spawns that succeeded, so the warning points
    // at the table: NE's 20 + 20 gives the expected 40.
    if (total != deep_cell::CELL_MONSTER_MAX)
        eng::log::warning(eng::format("森林深处 %s 格普通怪合计 %d，应为 %d", cell_id, total, deep_cell::CELL_MONSTER_MAX));
    // The boss goes into no bucket, so refills neither count it nor replace it.
    if (_cell && _cell->center)
        _deep_boss = _spawn_npc_at(deep_cell::DEEP_BOSS, deep_cell::DEEP_BOSS_LEVEL, deep_cell::DEEP_BOSS_LEVEL, _random_deep_pos());
    start_refill_timer(DEEP_MONSTER_PERIOD, [this] { _replenish_deep_monsters(); });
    start_refill_timer(LOST_SWEEP_PERIOD, [this] { _sweep_lost_monsters(); });
}

glm::vec3 DeepCell::_rect_point() {
    const float x = float(eng::random::randf_range(SPAWN_RECT.x0, SPAWN_RECT.x0 + SPAWN_RECT.w));
    const float z = float(eng::random::randf_range(SPAWN_RECT.z0, SPAWN_RECT.z0 + SPAWN_RECT.d));
    return {x, 0.0f, z};
}

glm::vec3 DeepCell::_random_deep_pos() {
    eng::Node3D* player = _player.get();
    if (!player) return _rect_point();
    const glm::vec3 p = player->global_position();
    for (int i = 0; i < DEEP_SPAWN_TRIES; ++i) {
        const glm::vec3 c = _rect_point();
        if (std::hypot(c.x - p.x, c.z - p.z) >= DEEP_SPAWN_PLAYER_CLEAR) return c;
    }
    return _rect_point();
}

std::vector<eng::Node3D*> DeepCell::_alive_of(std::string_view type) const {
    std::vector<eng::Node3D*> out;
    auto it = _deep_monsters.find(type);
    if (it == _deep_monsters.end()) return out;
    for (const auto& m : *it->second)
        if (!scene_bodies::is_gone(m.get())) out.push_back(m.get());
    return out;
}

void DeepCell::_replenish_deep_monsters() {
    const std::vector<deep_cell::Quota> quotas = deep_cell::quotas_of(cell_id);
    for (const deep_cell::Quota& q : quotas) {
        Bucket& bucket = _deep_monsters[std::string(q.type)];
        // _alive_of dereferences the bucket it finds, so an empty handle must be filled before
        // that call.
        if (!bucket) bucket = make_bucket();
        std::vector<eng::NodeRef<eng::Node3D>> kept;
        for (eng::Node3D* m : _alive_of(q.type)) kept.emplace_back(m);
        *bucket = std::move(kept);
    }
    for (int spawned = 0; spawned < DEEP_MONSTER_REFILL; ++spawned) {
        const deep_cell::Quota* picked = nullptr;
        int widest = 0;
        for (const deep_cell::Quota& q : quotas) {
            const int gap = q.count - int(_deep_monsters[std::string(q.type)]->size());
            // With 18 of 20 mushnub and 15 of 20 mushnub_evolved_elite in S, the gaps are 2 and 5
            // and the second is picked. Starting from 0 with a strict comparison passes over full
            // or overfull types.
            if (gap > widest) widest = gap, picked = &q;
        }
        if (!picked) return;
        eng::Node3D* npc = _spawn_npc_at(picked->type, picked->lv_min, picked->lv_max, _random_deep_pos());
        // A failed spawn ends the tick; the bucket is unchanged, so another pass would only pick
        // the same row.
        if (!npc) return;
        _deep_monsters[std::string(picked->type)]->emplace_back(npc);
    }
}

void DeepCell::_sweep_lost_monsters() {
    // Despawning frees at the end of the frame; the children are walked before any goes.
    std::vector<eng::Node3D*> lost;
    for (eng::Node* child : children()) {
        auto* body = dynamic_cast<eng::Node3D*>(child);
        if (!body || !scene_bodies::answers_despawn(body)) continue;
        const glm::vec3 p = body->position();
        // The limit of 52 lies 4 beyond the ground's edge at 48, so a body pressed against a wall
        // at 47.5 is left alone.
        if (std::abs(p.x) > LOST_RADIUS || std::abs(p.z) > LOST_RADIUS) lost.push_back(body);
    }
    for (eng::Node3D* body : lost) _remove_deep_npc(body);
}

void DeepCell::_on_portal_body_entered(eng::CollisionObject3D* body) {
    if (!body || !scene_bodies::answers_despawn(body)) return;
    _remove_deep_npc(body);
}

void DeepCell::_remove_deep_npc(eng::Node3D* npc) {
    // The callers know the body but not its type, so every bucket is searched. A body in none of
    // them, such as the boss, is simply despawned.
    for (auto& [type, bucket] : _deep_monsters)
        std::erase_if(*bucket, [npc](const eng::NodeRef<eng::Node3D>& m) { return m.get() == npc; });
    scene_bodies::despawn(npc);
}

}  // namespace game
