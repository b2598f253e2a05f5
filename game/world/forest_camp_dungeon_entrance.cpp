// The green outskirts' way into the endless dungeon, built at every start of that scene:
// a square pit cut into the ground near the north-east corner, its stairs and ramp, the
// portal on its floor, and the gatekeeper at its post or, once it is slain, the record
// stone. The time capsule's trigger sits on the graveyard's dirt pile.

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/base/game_state.h"
#include "game/store_platform/time_capsule_interact.h"
#include "game/world/dungeon_entry_portal.h"
#include "game/world/dungeon_floor.h"
#include "game/world/dungeon_record_stone.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"

namespace game {

namespace {

// Clears the pit's square first, then swaps the scene's `Ground` for strips around a hole, then
// fills the hole and settles who stands at the post. The clearing walks the whole tree and moves
// whatever lies in the square, so it has to run before the pit's own nodes exist. The slain mark
// in `game_state` picks gatekeeper or stone, and the stone's fixed node name is how the build and
// clear methods find it again. The capsule trigger shares only the scene and player test with the
// rest.
constexpr float PI = 3.14159265358979323846f;

bool is_outskirts_with_player(const ForestCamp& camp) { return camp.name() == "GreenOutskirts" && camp._player.get(); }

std::shared_ptr<eng::Material> plain_material(glm::vec3 color) {
    auto m = std::make_shared<eng::StandardMaterial>();
    m->albedo_color = glm::vec4(color, 1.0f);
    m->roughness = 1.0f;
    return m;
}

}  // namespace

void ForestCamp::_build_time_capsule() {
    if (!is_outskirts_with_player(*this)) return;
    // Null when the lookup gives no `Node3D`; the trigger then stands at the fixed fallback point
    // and skips the fitting.
    auto* pile = dynamic_cast<eng::Node3D*>(get_node(CAPSULE_PILE_PATH));
    auto trigger = std::make_unique<TimeCapsuleInteract>();
    trigger->panel_open = [](const eng::Node* player) { return scene_bodies::panel_open(player); };
    trigger->open_requested.connect([](eng::Node* player) { scene_bodies::show_time_capsule(player); });
    TimeCapsuleInteract* added = add_child(std::move(trigger));
    added->set_global_position(pile ? pile->global_position() : CAPSULE_PILE_POS);
    if (pile) added->fit_to(pile);
}

// The order of the steps matters: run later, `_relocate_pit_strays` would find the stairs, ramp
// and portal inside the square and push them out onto the ring.
void ForestCamp::_build_dungeon_entrance() {
    // 1.
    if (!is_outskirts_with_player(*this)) return;
    // 2, 3.
    _relocate_pit_strays();
    _replace_ground_with_pit();
    const glm::vec3 c = DUNGEON_STAIRS_POS;
    // 4. The model is only the look: the ramp carries the player.
    if (std::unique_ptr<eng::Node3D> stairs =
            eng::instantiate_model_file(std::string(DungeonFloor::MDL) + "stairs.glb")) {
        stairs->set_name("DungeonStairs");
        eng::Node3D* s = add_child(std::move(stairs));
        s->set_scale({2.4f, 1.4f, 2.4f});
        s->set_position(c + glm::vec3(0.0f, DUNGEON_PIT_FLOOR_Y + 0.12f, DUNGEON_STAIR_Z_OFF));
    }
    // 5. High at the pit's north edge, low near its floor.
    auto* ramp = make_child<eng::StaticBody3D>("DungeonStairsRamp");
    ramp->set_collision_layer(1);
    ramp->set_collision_mask(0);
    // The length is the slope's hypotenuse: a rise of 1.26 over a run of 2.4 gives sqrt(1.59 +
    // 5.76), about 2.71. Change it together with the angle below.
    ramp->make_child<eng::CollisionShape3D>(eng::Shape::box({2.4f, 0.2f, 2.71f}), "Shape");
    ramp->set_position(c + glm::vec3(0.0f, DUNGEON_PIT_FLOOR_Y + 0.65f, DUNGEON_STAIR_Z_OFF));
    // About 27.7 degrees. A positive turn about x lowers the +z end, so the box's centre line
    // falls from y -0.12 at z -44.0 to y -1.38 at z -41.6.
    ramp->set_rotation({std::atan(1.26f / 2.4f), 0.0f, 0.0f});
    // 6.
    auto portal = std::make_unique<DungeonEntryPortal>();
    portal->target_scene = std::string(DungeonFloor::SCENE_PATH);
    portal->arrival = DungeonFloor::ENTRY_POS;
    portal->hint = "无限地牢入口";
    // With the position below, the box spans y -1.55 to -0.95 and z -42.3 to -40.7, so it reaches
    // from under the pit floor to well below ground level and is met only down in the pit.
    portal->make_child<eng::CollisionShape3D>(eng::Shape::box({3.0f, 0.6f, 1.6f}), "Shape");
    add_child(std::move(portal))->set_position(c + glm::vec3(0.0f, -1.25f, 0.5f));
    // 7.
    if (game_state::is_slain(DUNGEON_GATEKEEPER_TYPE)) {
        // The slain test has to be made here, because `_spawn_unique` makes none; the return keeps
        // stone and gatekeeper from sharing the post.
        _build_dungeon_record_stone();
        return;
    }
    // The revival places it the same way.
    _spawn_unique(DUNGEON_GATEKEEPER_TYPE);
}

void ForestCamp::_build_dungeon_record_stone() {
    // Repeated calls add nothing while a stone of this name is a child.
    if (find_child(DUNGEON_RECORD_STONE_NAME, false)) return;
    auto stone = std::make_unique<DungeonRecordStone>();
    stone->set_name(std::string(DUNGEON_RECORD_STONE_NAME));
    DungeonRecordStone* added = add_child(std::move(stone));
    added->set_position(DUNGEON_GATEKEEPER_POS);
    added->player = _player.get();
}

void ForestCamp::_clear_dungeon_record_stone() {
    if (eng::Node* stone = find_child(DUNGEON_RECORD_STONE_NAME, false)) stone->queue_free();
}

// Tests a node's origin, not its extent. A node inside the square is taken whole and not searched
// further, since its children move along with it; taking them too would shift them twice. Players,
// characters and nodes that are not `Node3D` are skipped with everything below them.
void ForestCamp::_collect_pit_movers(eng::Node* node, std::vector<eng::Node3D*>& out, float cx, float cz) {
    for (eng::Node* child : node->children()) {
        auto* n3 = dynamic_cast<eng::Node3D*>(child);
        if (!n3 || n3->is_in_group("player") || n3->is_in_group("npc")) continue;
        const glm::vec3 p = n3->global_position();
        if (std::abs(p.x - cx) <= DUNGEON_PIT_HALF && std::abs(p.z - cz) <= DUNGEON_PIT_HALF) out.push_back(n3);
        else _collect_pit_movers(n3, out, cx, cz);
    }
}

void ForestCamp::_relocate_pit_strays() {
    const float cx = DUNGEON_STAIRS_POS.x, cz = DUNGEON_STAIRS_POS.z;
    std::vector<eng::Node3D*> movers;
    // Collected in full before anything moves, because the spacing on the ring depends on the
    // final count.
    _collect_pit_movers(this, movers, cx, cz);
    // 1.7 + 1.3 = 3.0, which also clears the square's corners, 2.4 from its centre.
    const float ring = DUNGEON_PIT_HALF + 1.3f;
    for (size_t i = 0; i < movers.size(); ++i) {
        // Even steps starting from the west: two props land at x 46 and x 52, both at z -42. Each
        // keeps its own height.
        const float a = PI + 2.0f * PI * float(i) / float(std::max<size_t>(movers.size(), 1));
        const glm::vec3 p = movers[i]->global_position();
        movers[i]->set_global_position({cx + ring * std::cos(a), p.y, cz + ring * std::sin(a)});
    }
}

void ForestCamp::_ground_strip(eng::StaticBody3D& body, const std::shared_ptr<eng::Material>& material, glm::vec2 center,
                               float size_x, float size_z) {
    auto* mesh = body.make_child<eng::MeshInstance3D>("Strip");
    mesh->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(size_x, size_z));
    mesh->material_override = material;
    mesh->set_position({center.x, 0.0f, center.y});
    // One metre thick and centred at -0.5, so its top lies level with the visible plane at y 0.
    auto* col = body.make_child<eng::CollisionShape3D>(eng::Shape::box({size_x, 1.0f, size_z}), "StripCol");
    col->set_position({center.x, -0.5f, center.y});
}

void ForestCamp::_pit_box(eng::StaticBody3D& body, const std::shared_ptr<eng::Material>& material, const glm::vec3& size,
                          const glm::vec3& position) {
    auto* mesh = body.make_child<eng::MeshInstance3D>("Box");
    mesh->mesh = std::make_shared<eng::BoxMesh>(size);
    mesh->material_override = material;
    mesh->set_position(position);
    body.make_child<eng::CollisionShape3D>(eng::Shape::box(size), "BoxCol")->set_position(position);
}

void ForestCamp::_replace_ground_with_pit() {
    // 1. The old ground leaves the tree at once, so the new one takes its name this frame.
    std::shared_ptr<eng::Material> material;
    if (eng::Node* old = find_child("Ground", false)) {
        if (auto* mesh = dynamic_cast<eng::MeshInstance3D*>(old->find_child("Mesh", false)))
            if (mesh->mesh && mesh->mesh->surface_count() > 0) {
                // An override wins over the mesh's own surface material. The shared pointer keeps
                // the look alive once the old ground is destroyed below.
                material = mesh->material_override ? mesh->material_override : mesh->mesh->surface_material(0);
            }
        // `remove_child` hands over ownership, so the reset destroys the old ground here and `old`
        // must not be used afterwards.
        std::unique_ptr<eng::Node> taken = remove_child(old);
        taken.reset();
    }
    // 2.
    if (!material) material = plain_material({0.34f, 0.5f, 0.29f});
    // 3.
    const float h = DUNGEON_PIT_HALF, g = OUTSKIRTS_GROUND_HALF;
    const float cx = DUNGEON_STAIRS_POS.x, cz = DUNGEON_STAIRS_POS.z;
    // The hole runs from x 47.3 to 50.7 and from z -43.7 to -40.3.
    const float x0 = cx - h, x1 = cx + h, z0 = cz - h, z1 = cz + h;
    auto* ground = make_child<eng::StaticBody3D>("Ground");
    ground->set_collision_layer(1);
    ground->set_collision_mask(0);
    // The north and south strips take the full 128 m width, 20.3 and 104.3 m deep; the west and
    // east ones fill only the 3.4 m band between them, 111.3 and 13.3 m wide. Together they meet
    // without overlapping and leave just the square open.
    _ground_strip(*ground, material, {0.0f, (-g + z0) / 2}, 2 * g, z0 + g);
    _ground_strip(*ground, material, {0.0f, (z1 + g) / 2}, 2 * g, g - z1);
    _ground_strip(*ground, material, {(-g + x0) / 2, cz}, x0 + g, z1 - z0);
    _ground_strip(*ground, material, {(x1 + g) / 2, cz}, g - x1, z1 - z0);
    // 4. Dark walls just outside the hole's edges, from the pit floor to 2 cm below the ground.
    auto* pit = make_child<eng::StaticBody3D>("DungeonPit");
    pit->set_collision_layer(1);
    pit->set_collision_mask(0);
    const auto dark = plain_material({0.13f, 0.11f, 0.1f});
    // Walls are 1.38 high and centred at y -0.71, so they run from -1.4 to -0.02. The outer side
    // is 3.4 + 2 * 0.25 = 3.9.
    const float t = 0.25f, side = 2 * h + 2 * t, wall_h = -0.02f - DUNGEON_PIT_FLOOR_Y, wall_y = (DUNGEON_PIT_FLOOR_Y - 0.02f) / 2;
    // Centred 0.1 below the floor level, half its thickness, so its top face is the pit floor.
    _pit_box(*pit, dark, {side, 0.2f, side}, {cx, DUNGEON_PIT_FLOOR_Y - 0.1f, cz});
    // The north and south walls span the full 3.9 and close the corners; the other two are only as
    // long as the hole, so the boxes do not overlap there.
    _pit_box(*pit, dark, {side, wall_h, t}, {cx, wall_y, z0 - t / 2});
    _pit_box(*pit, dark, {side, wall_h, t}, {cx, wall_y, z1 + t / 2});
    _pit_box(*pit, dark, {t, wall_h, 2 * h}, {x0 - t / 2, wall_y, cz});
    _pit_box(*pit, dark, {t, wall_h, 2 * h}, {x1 + t / 2, wall_y, cz});
}

}  // namespace game
