/*
 * Drives a cave scene: it fills the cave with monsters from a table and keeps their number up.
 * _ready() sets up the player, the camera and the rest, and _spawn_npcs() puts the monsters into
 * buckets by type and starts two timers. One calls _replenish_cave_monsters(), which counts the
 * buckets against the table; the other calls _sweep_lost_cave_monsters(), which removes bodies
 * that have strayed too far. The buckets in _cave_monsters are the state they share.
 */
#include "game/world/cave_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/settings/settings.h"
#include "game/settings/settings_audio.h"
#include "game/world/scene_bodies.h"
#include "game/world/static_batch.h"

namespace game {

namespace {

constexpr eng::ui::Color CAVE_LABEL_COLOR{0.78f, 0.74f, 0.62f, 1.0f};

using R = CaveScene::Row;
constexpr R NO_BOSS{"", 0, 0, 0};

// The number after the rows says how many are real; the third slot is only filled up with NO_BOSS.
CaveScene::Monsters two(R a, R b) { return {{a, b, NO_BOSS}, 2, NO_BOSS, false}; }
CaveScene::Monsters three(R a, R b, R c) { return {{a, b, c}, 3, NO_BOSS, false}; }

// Only the camera's dead zones are the scene file's to set; the rest of the frame is fixed.
eng::Dict camera_exports(const eng::Dict& exports) {
    eng::Dict kept;
    for (const char* key : {"camera_dead_zone", "camera_dead_zone_y"})
        if (const eng::Var* v = exports.find(key)) kept.set(key, *v);
    return kept;
}

}  // namespace

// A row is type, lowest level, highest level and count; the caves without a boss come to 16 each,
// as 8 + 8 or 5 + 5 + 6. A type may stand only once in a cave: the buckets are keyed by type, and
// a second row would replace the first one's bucket.
const std::map<int, CaveScene::Monsters> CaveScene::CAVE_MONSTERS = {
    {1, two({"pink_blob", 13, 18, 8}, {"green_blob", 13, 18, 8})},
    {2, two({"pink_blob_elite", 25, 30, 8}, {"green_spiky_blob_elite", 25, 30, 8})},
    {3, two({"green_spiky_blob_elite", 19, 24, 8}, {"green_spiky_blob", 19, 24, 8})},
    {4, two({"ghost_skull_elite", 22, 27, 8}, {"orc", 22, 27, 8})},
    {5, two({"green_spiky_blob_elite", 22, 27, 8}, {"green_spiky_blob", 22, 27, 8})},
    {6, two({"green_blob_elite", 25, 30, 8}, {"green_blob_big", 25, 30, 8})},
    {7, three({"demon", 22, 27, 5}, {"demon_elite", 22, 27, 5}, {"green_spiky_blob_elite", 22, 27, 6})},
    {8, two({"green_spiky_blob_elite", 25, 30, 8}, {"pink_blob_elite", 25, 30, 8})},
    {9, three({"green_blob_big", 19, 24, 5}, {"demon", 19, 24, 5}, {"demon_elite", 19, 24, 6})},
    {10, two({"green_blob_elite", 22, 27, 8}, {"green_blob_big", 22, 27, 8})},
    {11, three({"demon", 25, 30, 5}, {"demon_elite", 25, 30, 5}, {"orc_elite", 25, 30, 6})},
    {12, two({"green_blob_elite", 16, 21, 8}, {"pink_blob_elite", 16, 21, 8})},
    {13, {{NO_BOSS, NO_BOSS, NO_BOSS}, 0, {"green_spiky_blob_boss", 35, 35, 1}, true}},
    {14, two({"green_blob_elite", 16, 21, 8}, {"green_spiky_blob", 16, 21, 8})},
    {15, two({"green_spiky_blob_elite", 19, 24, 8}, {"ghost", 19, 24, 8})},
    {16, two({"ghost_skull", 19, 24, 8}, {"ghost", 19, 24, 8})},
    {17, two({"green_spiky_blob_elite", 22, 27, 8}, {"pink_blob_elite", 22, 27, 8})},
    {18, two({"goleling_elite", 25, 30, 8}, {"dragon", 25, 30, 8})},
    {19, two({"pink_blob_elite", 25, 30, 8}, {"green_blob", 25, 30, 8})},
    {20, two({"pink_blob", 19, 24, 8}, {"green_spiky_blob_elite", 19, 24, 8})},
};

const CaveScene::Monsters* CaveScene::monsters_of(int index) {
    auto it = CAVE_MONSTERS.find(index);
    return it == CAVE_MONSTERS.end() ? nullptr : &it->second;
}

CaveScene::CaveScene(const eng::Dict& exports) : ForestCamp(camera_exports(exports)) {
    set_name("CaveScene");
    title = eng::text(exports, "title");
    room_half = eng::num(exports, "room_half", room_half);
    cave_index = int(eng::num(exports, "cave_index", double(cave_index)));
    if (const eng::Var* v = exports.find("mezzanine")) mezzanine = v->truthy();
}

// The player has to come before the monsters, since _random_cave_pos() keeps them away from
// _player and skips that test when there is none.
void CaveScene::_ready() {
    // 1.
    settings::load_all();
    settings::ensure_buses();
    // 2 to 6.
    _spawn_player();
    _build_camera();
    _build_music();
    build_scene_label(title, CAVE_LABEL_COLOR);
    _spawn_npcs();
    // 7. Both are always asked; each brings its companion only when it is in the team.
    _bring_companions();
    // 8.
    _greet_player();
    // 9.
    static_batch::batch(this);
}

void CaveScene::_spawn_npcs() {
    _cave_monsters.clear();
    const Monsters* entry = monsters_of(cave_index);
    int total = 0;
    if (entry) {
        for (const Row& row : entry->m()) {
            Bucket bucket = make_bucket();
            for (int i = 0; i < row.count; ++i)
                if (eng::Node3D* npc = _spawn_npc_at(row.type, row.lv_min, row.lv_max, _random_cave_pos())) bucket->push_back(npc);
            _cave_monsters[std::string(row.type)] = bucket;
            // Adds up what the table asks for, not what was spawned, so the warning below is about
            // the table.
            total += row.count;
        }
        if (total > CAVE_MONSTER_MAX)
            eng::log::warning(eng::format("废弃矿洞 %d 普通+精英怪合计 %d，应 ≤ %d", cave_index, total, CAVE_MONSTER_MAX));
        // The boss goes into no bucket, so the refill does not replace it.
        if (entry->has_boss) _cave_boss = _spawn_npc_at(entry->boss.type, entry->boss.lv_min, entry->boss.lv_max, _random_cave_pos());
    }
    start_refill_timer(CAVE_MONSTER_PERIOD, [this] { _replenish_cave_monsters(); });
    start_refill_timer(CAVE_LOST_SWEEP_PERIOD, [this] { _sweep_lost_cave_monsters(); });
}

eng::Node3D* CaveScene::_spawn_npc_at(std::string_view type_id, int lv_min, int lv_max, const glm::vec3& pos) {
    return spawn_character(type_id, lv_min, lv_max, pos, "生成矿洞怪物失败：未知类型 ", false);
}

// Looks at the floor plan alone, without height. The centre circle and the stair box count in
// every cave, the platform only with mezzanine set.
bool CaveScene::in_kept_clear_zone(float x, float z) const {
    if (std::hypot(x, z) < CENTRE_CLEAR) return true;
    if (x >= STAIR_X0 && x <= STAIR_X1 && z >= STAIR_Z0 && z <= STAIR_Z1) return true;
    const float reach = float(room_half) - PLATFORM_WALL_GAP;
    return mezzanine && x >= PLATFORM_X0 && x <= reach && z >= -reach && z <= reach;
}

glm::vec3 CaveScene::_random_cave_pos() {
    const double s = room_half - WALL_INSET;
    auto draw = [s] { return glm::vec3(float(eng::random::randf_range(-s, s)), 0.0f, float(eng::random::randf_range(-s, s))); };
    // The fallback improves as the tries go on: first any point, then the latest one outside the
    // kept-clear zones, even if near the player. A caller therefore gets a position even when all
    // SPAWN_TRIES draws fail.
    glm::vec3 fallback = draw();
    eng::Node3D* player = _player.get();
    for (int i = 0; i < SPAWN_TRIES; ++i) {
        const glm::vec3 c = draw();
        if (in_kept_clear_zone(c.x, c.z)) continue;
        fallback = c;
        if (player) {
            const glm::vec3 p = player->global_position();
            if (std::hypot(c.x - p.x, c.z - p.z) < CAVE_SPAWN_PLAYER_CLEAR) continue;
        }
        return c;
    }
    return fallback;
}

std::vector<eng::Node3D*> CaveScene::_alive_cave_of(std::string_view type_id) const {
    std::vector<eng::Node3D*> out;
    auto it = _cave_monsters.find(type_id);
    if (it == _cave_monsters.end()) return out;
    for (const auto& m : *it->second)
        if (!scene_bodies::is_gone(m.get())) out.push_back(m.get());
    return out;
}

void CaveScene::_replenish_cave_monsters() {
    const Monsters* entry = monsters_of(cave_index);
    if (!entry) return;
    // 1.
    for (const Row& row : entry->m()) {
        auto it = _cave_monsters.find(row.type);
        // Makes sure that each row has a bucket, since the shortfall count below dereferences it.
        if (it == _cave_monsters.end()) it = _cave_monsters.emplace(std::string(row.type), make_bucket()).first;
        std::vector<eng::NodeRef<eng::Node3D>> kept;
        for (eng::Node3D* m : _alive_cave_of(row.type)) kept.emplace_back(m);
        *it->second = std::move(kept);
    }
    // 2 to 4.
    for (int spawned = 0; spawned < CAVE_MONSTER_REFILL;) {
        const Row* picked = nullptr;
        int worst = 0;
        for (const Row& row : entry->m()) {
            const int shortfall = row.count - int(_cave_monsters[std::string(row.type)]->size());
            // Strictly greater, so the earlier row wins a tie. In cave 1 with 5 pink and 6 green
            // blobs left, the shortfalls are 3 and 2: pink comes first, then pink again at 2 to 2,
            // then green at 1 to 2, as far as CAVE_MONSTER_REFILL allows.
            if (shortfall > worst) worst = shortfall, picked = &row;
        }
        if (!picked) return;
        eng::Node3D* npc = _spawn_npc_at(picked->type, picked->lv_min, picked->lv_max, _random_cave_pos());
        // A failed spawn ends the round; otherwise spawned would not grow and the same row could
        // be picked without end.
        if (!npc) return;
        _cave_monsters[std::string(picked->type)]->push_back(npc);
        ++spawned;
    }
}

void CaveScene::_sweep_lost_cave_monsters() {
    // Despawning takes effect at the end of the frame, so the list stays as it is meanwhile.
    std::vector<eng::Node3D*> lost;
    for (eng::Node* child : children()) {
        auto* body = dynamic_cast<eng::Node3D*>(child);
        if (!body || !scene_bodies::answers_despawn(body)) continue;
        const glm::vec3 p = body->position();
        // The limit is a square, not a circle: one coordinate beyond it is enough.
        if (std::abs(p.x) > CAVE_LOST_RADIUS || std::abs(p.z) > CAVE_LOST_RADIUS) lost.push_back(body);
    }
    for (eng::Node3D* body : lost) _remove_cave_npc(body);
}

void CaveScene::_remove_cave_npc(eng::Node3D* npc) {
    // Taken out of the buckets at once, as the body itself lives on until the frame ends. A body
    // that is in no bucket is simply despawned.
    for (auto& [type, bucket] : _cave_monsters)
        std::erase_if(*bucket, [npc](const eng::NodeRef<eng::Node3D>& m) { return m.get() == npc; });
    scene_bodies::despawn(npc);
}

}  // namespace game
