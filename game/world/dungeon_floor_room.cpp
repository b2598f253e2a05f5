// The dungeon floor's room, built in code at every start: kit pieces for the look,
// invisible static boxes for the walking and blocking geometry, the well at the back
// wall (sealed until the floor is won), the way down it and the exit.

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/light3d.h"
#include "engine/render/model_instance.h"
#include "game/base/drop_placement.h"
#include "game/world/dungeon_descend_portal.h"
#include "game/world/dungeon_floor.h"
#include "game/world/static_batch.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr uint32_t OBSTACLE_LAYER = 1;

}  // namespace

eng::Node3D* DungeonFloor::_add_piece(std::string_view file, const glm::vec3& scale, const glm::vec3& pos, float yaw,
                                      const std::string& name) {
    // A file without a model shows a stand-in; one that is present but unreadable is left out.
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(std::string(MDL) + std::string(file));
    // The caller gets null here, so a caller that keeps the piece has to test it first, as the
    // well cover and the decoration do. The pointer returned below is borrowed: add_child has
    // taken the node.
    if (!model) return nullptr;
    if (!name.empty()) model->set_name(name);
    eng::Node3D* piece = add_child(std::move(model));
    piece->set_position(pos);
    piece->set_rotation({0.0f, yaw, 0.0f});
    piece->set_scale(scale);
    return piece;
}

// `size` holds full edge lengths and `center` the middle of the box, so a box stands on the floor
// only when its centre is half its height up: the 8 m boundary boxes sit at y = 4.
eng::StaticBody3D* DungeonFloor::_add_box_collider(const glm::vec3& size, const glm::vec3& center, const std::string& name) {
    auto* body = make_child<eng::StaticBody3D>(name.empty() ? std::string("Collider") : name);
    body->set_collision_layer(OBSTACLE_LAYER);
    // With an empty mask the box looks for nothing itself; it stops only bodies whose own mask
    // includes OBSTACLE_LAYER.
    body->set_collision_mask(0);
    body->set_position(center);
    body->make_child<eng::CollisionShape3D>(eng::Shape::box(size), "Shape");
    return body;
}

void DungeonFloor::_add_floor_slab(float x0, float x1, float z0, float z1) {
    // Half a metre thick and centred at −0.25, so the top face lies exactly at y = 0, level with
    // the floor pieces. For x 4..8 and z −12..18 this gives a 4 × 0.5 × 30 box centred on (6,
    // −0.25, 3). The first bound of each pair must be the smaller one, or the size turns negative.
    _add_box_collider({x1 - x0, 0.5f, z1 - z0}, {(x0 + x1) / 2, -0.25f, (z0 + z1) / 2}, "FloorSlab");
}

void DungeonFloor::_add_torch_light(const glm::vec3& pos) {
    auto* light = make_child<eng::OmniLight3D>("Torch");
    light->set_position(pos);
    light->light_color = {1.0f, 0.72f, 0.38f};
    light->light_energy = 1.5f;
    light->omni_range = 10.0f;
    // Six columns carry such a light, and each one casting shadows would need its own shadow
    // rendering.
    light->shadow_enabled = false;
}

void DungeonFloor::_add_drop_avoid_zone(const std::string& name, glm::vec2 center, glm::vec2 half) {
    auto* marker = make_child<eng::Node3D>(name);
    marker->set_position({center.x, 0.0f, center.y});
    marker->add_to_group(drop_placement::AVOID_GROUP);
    // `half.y` is the half extent along z, since the ground rectangle is a vec2 of x and z. Drop
    // placement finds the marker by group and reads the two numbers in this order.
    marker->set_meta(drop_placement::AVOID_HALF_META, eng::Array{double(half.x), double(half.y)});
}

void DungeonFloor::_build_environment() {
    auto* env = make_child<eng::WorldEnvironment>("WorldEnvironment");
    env->environment.background = {0.015f, 0.015f, 0.025f, 1.0f};
    env->environment.ambient_color = {0.45f, 0.42f, 0.52f};
    env->environment.ambient_energy = 0.35f;
    env->environment.fog_enabled = true;
    env->environment.fog_color = {0.05f, 0.05f, 0.08f};
    env->environment.fog_density = 0.012f;
}

void DungeonFloor::_build_layout() {
    // 1. Floor tiles, the well's tile left open.
    for (int i = 0; i < ROOM_TX; ++i) {
        for (int j = 0; j < ROOM_TZ; ++j) {
            const float x = -ROOM_HALF_W + TILE * (float(i) + 0.5f);
            const float z = -ROOM_HALF_D + TILE * (float(j) + 0.5f);
            // Exactly one tile passes this test: i = 6 gives x = −20 + 4 · 6.5 = 6, and j = 0
            // gives z = −16 + 2 = −14. The neighbouring centres are 4 m away, well over the 2 m
            // limit.
            if (std::abs(x - WELL_CX) < TILE / 2 && std::abs(z - WELL_CZ) < TILE / 2) continue;
            _add_piece("floor.glb", {TILE, 1.0f, TILE}, {x, 0.0f, z});
        }
    }
    // 2.
    _build_well_shaft();
    // 3. Walls along the four sides.
    for (int i = 0; i < ROOM_TX; ++i) {
        const float x = -ROOM_HALF_W + TILE * (float(i) + 0.5f);
        _add_piece("wall.glb", {TILE, WALL_SCALE_Y, 1.4f}, {x, 0.0f, -ROOM_HALF_D});
        _add_piece("wall.glb", {TILE, WALL_SCALE_Y, 1.4f}, {x, 0.0f, ROOM_HALF_D});
    }
    for (int j = 0; j < ROOM_TZ; ++j) {
        const float z = -ROOM_HALF_D + TILE * (float(j) + 0.5f);
        _add_piece("wall.glb", {1.4f, WALL_SCALE_Y, TILE}, {-ROOM_HALF_W, 0.0f, z});
        _add_piece("wall.glb", {1.4f, WALL_SCALE_Y, TILE}, {ROOM_HALF_W, 0.0f, z});
    }
    // 4. The collision floor, with a hole exactly over the well.
    _add_floor_slab(-22.0f, WELL_X0, -18.0f, 18.0f);
    _add_floor_slab(WELL_X1, 22.0f, -18.0f, 18.0f);
    // The four slabs together cover x −22..22 and z −18..18 except x 4..8, z −16..−12. These two
    // fill the well's own column, behind and in front of the hole. A change to the well's bounds
    // has to keep the slabs, the cover box and the shaft walls in step.
    _add_floor_slab(WELL_X0, WELL_X1, -18.0f, WELL_Z_N);
    _add_floor_slab(WELL_X0, WELL_X1, WELL_Z_S, 18.0f);
    // 5.
    _add_box_collider({44.0f, 8.0f, 2.0f}, {0.0f, 4.0f, -17.0f}, "Boundary");
    // The boundary boxes have their inner faces at z = ±16 and x = ±20, on the room's edge, and
    // rest on the 2 m by which the slabs reach past it.
    _add_box_collider({44.0f, 8.0f, 2.0f}, {0.0f, 4.0f, 17.0f}, "Boundary");
    _add_box_collider({2.0f, 8.0f, 36.0f}, {-21.0f, 4.0f, 0.0f}, "Boundary");
    _add_box_collider({2.0f, 8.0f, 36.0f}, {21.0f, 4.0f, 0.0f}, "Boundary");
    // 6.
    _build_drop_avoid_zones();
    // 7.
    _add_piece("stairs.glb", {2.6f, 1.6f, 2.6f}, {0.0f, 0.0f, 15.0f}, PI, "EntranceStairs");
    // 8.
    for (const glm::vec2 c : {glm::vec2(-12, -8), glm::vec2(12, -8), glm::vec2(-12, 8), glm::vec2(12, 8), glm::vec2(-12, 0),
                              glm::vec2(12, 0)}) {
        _add_piece("column.glb", {2.5f, WALL_SCALE_Y, 2.5f}, {c.x, 0.0f, c.y});
        _add_torch_light({c.x, 3.0f, c.y});
    }
    // 9.
    _scatter_decoration();
}

// Tries random points until one fits. A piece that finds no place in 30 tries is dropped, so fewer
// than the drawn count may stand. The ranges keep points 2 m inside the walls, and the distances
// keep the arrival, the exit and the well's square open.
void DungeonFloor::_scatter_decoration() {
    _decor_points.clear();
    const int64_t count = eng::random::randi_range(14, 20);
    for (int64_t n = 0; n < count; ++n) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            const glm::vec3 p(float(eng::random::randf_range(-18.0, 18.0)), 0.0f, float(eng::random::randf_range(-14.0, 14.0)));
            if (glm::distance(p, ENTRY_POS) < 5.0f || glm::distance(p, EXIT_POS) < 5.0f || _in_well(p)) continue;
            bool near_other = false;
            for (const glm::vec3& q : _decor_points) near_other = near_other || glm::distance(p, q) < 2.5f;
            if (near_other) continue;
            const std::string_view file = DECOR_MODELS[size_t(eng::random::pick_index(int64_t(DECOR_MODELS.size())))];
            const float s = float(eng::random::randf_range(1.0, 1.6));
            const float yaw = float(eng::random::randf_range(0.0, 2.0 * PI));
            // Only a piece that really appeared reserves its 2.5 m of space. The break below
            // follows either way, so an unreadable model uses up its turn and is not drawn again.
            if (_add_piece(file, glm::vec3(s), p, yaw, "Decoration")) _decor_points.push_back(p);
            break;
        }
    }
}

void DungeonFloor::_build_well_shaft() {
    // 1.
    _add_piece("floor.glb", {TILE, 1.0f, TILE}, {WELL_CX, -WELL_DEPTH, WELL_CZ}, 0.0f, "WellBottom");
    // Its top face is at −2.85 + 0.25 = −2.6, flush with the bottom tile.
    _add_box_collider({TILE, 0.5f, TILE}, {WELL_CX, -WELL_DEPTH - 0.25f, WELL_CZ}, "WellBottomBox");
    // 2.
    const glm::vec3 along_x{TILE, WELL_DEPTH / 1.1f, 1.4f};
    _add_piece("wall.glb", along_x, {WELL_CX, -WELL_DEPTH, -16.7f});
    _add_piece("wall.glb", along_x, {WELL_CX, -WELL_DEPTH, -11.3f});
    _add_piece("wall.glb", along_x, {3.3f, -WELL_DEPTH, WELL_CZ}, PI / 2);
    _add_piece("wall.glb", along_x, {8.7f, -WELL_DEPTH, WELL_CZ}, PI / 2);
    // 3. From −4.65 up to −0.05.
    const float h = WELL_DEPTH + 2.0f, cy = -2.35f;
    // The inner faces of the four boxes fall on z = −16 and −12 and x = 4 and 8, flush with the
    // hole in the slabs. Their tops stop 0.05 below the floor, so no edge sticks up around the
    // sealed well.
    _add_box_collider({TILE, h, 1.0f}, {WELL_CX, cy, -16.5f}, "ShaftWall");
    _add_box_collider({TILE, h, 1.0f}, {WELL_CX, cy, -11.5f}, "ShaftWall");
    _add_box_collider({1.0f, h, TILE}, {3.5f, cy, WELL_CZ}, "ShaftWall");
    _add_box_collider({1.0f, h, TILE}, {8.5f, cy, WELL_CZ}, "ShaftWall");
}

// Laid down with the room, before the exit or the way down exists, so both places are already
// marked while the monsters are still being fought. The well's zone reaches 0.4 m past the hole on
// each side.
void DungeonFloor::_build_drop_avoid_zones() {
    _add_drop_avoid_zone("DropAvoidExit", DROP_AVOID_EXIT_C, DROP_AVOID_EXIT_HALF);
    _add_drop_avoid_zone("DropAvoidWell", DROP_AVOID_WELL_C, DROP_AVOID_WELL_HALF);
}

void DungeonFloor::_build_well_cover() {
    // A second call while either half of the cover is alive changes nothing.
    if (_well_cover.get() || _well_cover_box.get()) return;
    if (eng::Node3D* cover = _add_piece("floor.glb", {TILE, 1.0f, TILE}, {WELL_CX, 0.0f, WELL_CZ}, 0.0f, "WellCover")) {
        // Kept out of the merging of static decor, because _open_well has to remove this one tile
        // by itself.
        cover->add_to_group(static_batch::NO_BATCH_GROUP);
        _well_cover = cover;
    }
    // Added even when the cover's model could not be read: this box, not the tile, is what closes
    // the hole in the slabs.
    _well_cover_box = _add_box_collider({TILE, 0.5f, TILE}, {WELL_CX, -0.25f, WELL_CZ}, "WellCoverBox");
}

// To be called once per floor: the references guard the removal of the cover, but the stairs, ramp
// and portal are built anew on every call.
void DungeonFloor::_open_well() {
    // 1. Gone at the end of the frame.
    if (eng::Node* cover = _well_cover.get()) cover->queue_free();
    if (eng::Node* box = _well_cover_box.get()) box->queue_free();
    _well_cover = nullptr;
    _well_cover_box = nullptr;
    _build_descend_stairs();
}

void DungeonFloor::_build_descend_stairs() {
    // 2.
    _add_piece("stairs.glb", {2.6f, WELL_DEPTH / 0.9f, RAMP_RUN}, {WELL_CX, -WELL_DEPTH, WELL_Z_S - RAMP_RUN / 2}, PI,
               "DescendStairs");
    // 3. The walkable ramp: high at the well's front edge, down toward the back wall.
    const float a = std::atan2(WELL_DEPTH, RAMP_RUN);
    // The slope from the floor to the shaft bottom is √(3.4² + 2.6²) ≈ 4.28 m at about 37°. The
    // extra 0.6 m pushes the lower end to about −2.9, below the bottom at −2.6, so no gap is left
    // at the foot.
    const float len = std::sqrt(RAMP_RUN * RAMP_RUN + WELL_DEPTH * WELL_DEPTH) + 0.6f;
    // The terms with RAMP_THICK move the centre from the walking surface to the middle of the
    // slab, which makes the upper face, not the axis, start at the front edge, about level with
    // the floor.
    const glm::vec3 center{WELL_CX, -WELL_DEPTH / 2 - (RAMP_THICK / 2) / std::cos(a),
                           WELL_Z_S - (len / 2) * std::cos(a) + (RAMP_THICK / 2) * std::sin(a)};
    eng::StaticBody3D* ramp = _add_box_collider({TILE, RAMP_THICK, len}, center, "Ramp");
    // A negative turn about x lifts the +z end, which is the side facing the room.
    ramp->set_rotation({-a, 0.0f, 0.0f});
    // 4. Wholly below the floor: only a player who walked down the ramp reaches it.
    auto portal = std::make_unique<DungeonDescendPortal>();
    portal->set_name("DescendPortal");
    portal->setup(floor_n, ENTRY_POS, eng::format("无限地牢第%d层 → 第%d层（井底）", floor_n, floor_n + 1));
    portal->make_child<eng::CollisionShape3D>(eng::Shape::box({TILE - 0.4f, 2.2f, 1.1f}), "Shape");
    DungeonDescendPortal* added = add_child(std::move(portal));
    // The trigger spans y −2.5..−0.3 and z −15.9..−14.8, at the ramp's foot. Raising it above y =
    // 0 would let it touch players standing on the floor.
    added->set_position({WELL_CX, -WELL_DEPTH + 1.2f, WELL_Z_S - RAMP_RUN + 0.05f});
}

void DungeonFloor::_build_exit_portal() {
    // 1 to 3.
    _add_piece("stairs.glb", {2.6f, 1.6f, 2.6f}, {0.0f, 0.0f, EXIT_POS.z + 1.0f}, 0.0f, "ExitStairs");
    auto* light = make_child<eng::OmniLight3D>("ExitLight");
    light->set_position({0.0f, 2.5f, EXIT_POS.z});
    light->light_color = {0.55f, 0.75f, 1.0f};
    light->light_energy = 1.6f;
    light->omni_range = 8.0f;
    auto portal = std::make_unique<ScenePortal>();
    portal->set_name("ExitPortal");
    portal->target_scene = std::string(EXIT_TARGET);
    portal->arrival = RETURN_POS;
    portal->hint = "无限地牢出口";
    // On no layer, so nothing collides with the portal; it only watches for bodies on layer bit 1.
    portal->set_collision_layer(0);
    portal->set_collision_mask(1);
    portal->make_child<eng::CollisionShape3D>(eng::Shape::box({2.4f, 2.8f, 2.4f}), "Shape");
    ScenePortal* added = add_child(std::move(portal));
    added->set_position({0.0f, 1.2f, EXIT_POS.z});
}

}  // namespace game
