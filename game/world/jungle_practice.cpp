/*
 * Builds a round clearing in code, fills it with chicks and raises a portal home once none is left
 * alive. _ready does the setup in order: ground, trees and walls first, then player, chicks,
 * companions and counter, then a timer that calls _check_victory. That check refreshes the counter
 * and, the first time it finds nobody alive, reports the clear and builds the exit. _monsters ties
 * the parts together: spawning fills it, the counter and the victory check read it, and the
 * physics step pulls its members back inside the circle.
 */
#include "game/world/jungle_practice.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/light3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/ui/label.h"
#include "game/player/player.h"
#include "game/quests/daily_system.h"
#include "game/settings/settings.h"
#include "game/settings/settings_audio.h"
#include "game/world/room_counter.h"
#include "game/world/scene_portal.h"
#include "game/base/spawn_clearance.h"
#include "game/world/static_batch.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr eng::ui::Color LABEL_COLOR{0.62f, 0.72f, 0.85f, 1.0f};

// Each call makes a new material, so a caller can set roughness, transparency or emission on it
// without changing another mesh.
std::shared_ptr<eng::StandardMaterial> material(glm::vec4 albedo) {
    auto m = std::make_shared<eng::StandardMaterial>();
    m->albedo_color = albedo;
    return m;
}

// The body itself is left unplaced; the shape child carries the offset and the turn, so `at` is
// measured from the body.
eng::StaticBody3D* add_box(eng::Node* parent, const std::string& name, const glm::vec3& size, const glm::vec3& at,
                           float yaw = 0.0f) {
    auto* body = parent->make_child<eng::StaticBody3D>(name);
    body->set_collision_layer(1);
    body->set_collision_mask(1);
    auto* shape = body->make_child<eng::CollisionShape3D>(eng::Shape::box(size), "Shape");
    shape->set_position(at);
    shape->set_rotation({0.0f, yaw, 0.0f});
    return body;
}

}  // namespace

JunglePractice::JunglePractice(const eng::Dict& exports) : ForestCamp(exports) {
    set_name("JunglePractice");
    unknown_type_warning = "生成副本怪物失败：未知类型 ";
    fix_room_camera();
}

void JunglePractice::_ready() {
    settings::load_all();
    settings::ensure_buses();
    _build_clearing();

    // Placed at a pending arrival without turning, else at the entry point.
    const bool arrival = scene_portal::has_pending_arrival();
    // Flag and position are both read before the flag is cleared. Clearing it uses the arrival up,
    // so a later start without a portal falls back to ENTRY_POS.
    const glm::vec3 arrive_at = scene_portal::pending_arrival();
    scene_portal::set_has_pending_arrival(false);
    _spawn_player();
    // Saves made here name the camp, so no save brings a place of its own to this scene.
    if (eng::Node3D* player = _player.get()) player->set_global_position(arrival ? arrive_at : ENTRY_POS);
    open_room("丛林练习（每日副本）", LABEL_COLOR);
    _spawn_chicks();
    _bring_companions();
    // The counter comes after the chicks because its first refresh counts what _spawn_chicks put
    // into _monsters.
    _monster_hud = room_counter::build(this);
    _refresh_counter();
    // The timer's callback holds a NodeRef instead of `this`, and does nothing when the reference
    // yields null.
    eng::NodeRef<JunglePractice> self(this);
    room_counter::start_victory_timer(this, [self] {
        if (JunglePractice* j = self.get()) j->_check_victory();
    });
    _greet_player();
    // Runs last, when trees, decoration and chicks have been added; the exit is not there yet, as
    // _check_victory builds it later.
    static_batch::batch(this);
}

void JunglePractice::_build_clearing() {
    // Environment and sun.
    auto* env = make_child<eng::WorldEnvironment>("WorldEnvironment");
    env->environment.background = {0.55f, 0.72f, 0.55f, 1.0f};
    env->environment.ambient_color = {0.78f, 0.86f, 0.78f};
    env->environment.ambient_energy = 0.75f;
    env->environment.fog_enabled = true;
    env->environment.fog_color = {0.5f, 0.62f, 0.5f};
    env->environment.fog_density = 0.006f;
    auto* sun = make_child<eng::DirectionalLight3D>("Sun");
    sun->look_at_from_position({10.0f, 30.0f, 10.0f}, glm::vec3(0.0f));
    sun->light_color = {1.0f, 0.97f, 0.88f};
    sun->light_energy = 1.1f;

    // Ground: the visible plane and the solid box whose top is the plane.
    const float side = 2.6f * ROOM_RADIUS;
    // With ROOM_RADIUS 18 the side is 46.8, so the ground reaches 23.4 each way and passes under
    // the tree wall.
    auto* ground = make_child<eng::MeshInstance3D>("Ground");
    ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(side));
    auto grass = material({0.32f, 0.55f, 0.28f, 1.0f});
    grass->roughness = 1.0f;
    grass->metallic = 0.0f;
    ground->material_override = grass;
    ground->set_position({0.0f, -0.02f, 0.0f});
    // Centre -0.22 plus half the height, 0.2, puts the top at -0.02, level with the visible plane.
    add_box(this, "GroundBody", {side, 0.4f, side}, {0.0f, -0.22f, 0.0f});

    // The tree wall, then the invisible ring that really bounds the clearing.
    const int trees = int(std::ceil(2.0f * PI * ROOM_RADIUS / TREE_GAP));
    // The circumference is about 113.1, and 113.1 / 3 = 37.7 rounds up to 38 trees. Rounding up
    // keeps the spacing along the circle at or below TREE_GAP.
    for (int i = 0; i < trees; ++i) {
        const float a = float(i) / float(trees) * 2.0f * PI;
        std::unique_ptr<eng::Node3D> tree = eng::instantiate_model_file(std::string(MDL) + "tree.glb");
        if (!tree) break;  // one model for every tree: when it cannot be read there is no wall
        tree->set_name("Tree");
        eng::Node3D* t = add_child(std::move(tree));
        t->set_position({ROOM_RADIUS * std::cos(a), 0.0f, ROOM_RADIUS * std::sin(a)});
        t->set_rotation({0.0f, float(eng::random::randf_range(0.0, 2.0 * PI)), 0.0f});
        t->set_scale(glm::vec3(float(eng::random::randf_range(3.0, 4.5))));
    }
    auto* ring = make_child<eng::StaticBody3D>("BoundaryWall");
    ring->set_collision_layer(1);
    ring->set_collision_mask(1);
    for (int i = 0; i < RING_BOXES; ++i) {
        // Box i spans corners i and i + 1 of a 28-sided polygon. For the last box a1 is a full
        // turn, which closes the ring.
        const float a0 = float(i) / RING_BOXES * 2.0f * PI, a1 = float(i + 1) / RING_BOXES * 2.0f * PI;
        const glm::vec3 p0{ROOM_RADIUS * std::cos(a0), 0.0f, ROOM_RADIUS * std::sin(a0)};
        const glm::vec3 p1{ROOM_RADIUS * std::cos(a1), 0.0f, ROOM_RADIUS * std::sin(a1)};
        // Each chord is about 4.03 long. The extra 0.6 makes neighbouring boxes overlap; without
        // it, wedge-shaped gaps would open on the outer side of the joints, since the boxes are 2
        // thick and meet at an angle.
        const glm::vec3 d = p1 - p0;
        // The box's long side (its x) runs along the chord.
        auto* shape = ring->make_child<eng::CollisionShape3D>(eng::Shape::box({glm::length(d) + 0.6f, 6.0f, 2.0f}),
                                                              eng::format("Chord%d", i));
        shape->set_position((p0 + p1) * 0.5f);
        // A yaw of t turns the x axis towards (cos t, 0, -sin t), hence the negated z in atan2.
        shape->set_rotation({0.0f, std::atan2(-d.z, d.x), 0.0f});
    }

    // Decoration; rocks, stones and tents get a box, plants none.
    _decor_points.clear();
    for (int i = 0; i < DECO_COUNT; ++i) {
        const std::string_view file = DECO_FILES[size_t(eng::random::pick_index(int64_t(DECO_FILES.size())))];
        const glm::vec3 at = _random_interior_pos();
        const float yaw = float(eng::random::randf_range(0.0, 2.0 * PI));
        const float s = float(eng::random::randf_range(2.2, 3.2));
        std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(std::string(MDL) + std::string(file));
        // Unlike the trees, the pieces use several models, so one that fails to load costs only
        // its own piece, and no point is recorded for it.
        if (!model) continue;
        model->set_name("Decoration");
        eng::Node3D* piece = add_child(std::move(model));
        piece->set_position(at);
        piece->set_rotation({0.0f, yaw, 0.0f});
        piece->set_scale(glm::vec3(s));
        _decor_points.push_back(at);
        // Must follow the placing above: the collision box is worked out from the piece's final
        // transform.
        if (std::find(SOLID_DECO.begin(), SOLID_DECO.end(), file) != SOLID_DECO.end()) _add_deco_collision(*piece, s);
    }
}

// Adds a solid box around a placed piece, from the model's own bounds. A model with no extent on
// any axis gets none.
void JunglePractice::_add_deco_collision(eng::Node3D& piece, float s) {
    const eng::Aabb box = eng::model_bounds(&piece);
    if (box.size.x <= 0.0f && box.size.y <= 0.0f && box.size.z <= 0.0f) return;
    // The box keeps the world axes: it does not turn with the piece.
    const glm::vec3 center = piece.to_global(box.position + box.size * 0.5f);
    // to_global has already applied the scale to the centre, but the size is still in model units
    // and needs `s`. A 1 x 1 x 1 model at scale 2.5 gets a box of 2.25 x 2.5 x 2.25, the sides
    // being drawn in by a tenth.
    add_box(this, "DecorationBody", box.size * s * glm::vec3(0.9f, 1.0f, 0.9f), center);
}

// Draws points from a square of half side 14.5 and rejects those more than 15.5 from the centre,
// such as the corners at about 20.5, or within 5 of the entry or exit. This keeps decoration off
// the arrival spot and the portal.
glm::vec3 JunglePractice::_random_interior_pos() const {
    const float h = BOUNDARY_RADIUS - 2.0f;
    for (int i = 0; i < 30; ++i) {
        const glm::vec3 p(float(eng::random::randf_range(-h, h)), 0.0f, float(eng::random::randf_range(-h, h)));
        if (std::hypot(p.x, p.z) > BOUNDARY_RADIUS - 1.0f) continue;
        if (glm::distance(p, ENTRY_POS) < 5.0f || glm::distance(p, EXIT_POS) < 5.0f) continue;
        return p;
    }
    // After 30 misses a point comes from a strip that needs no test: z stays between 2 and 8, at
    // least 7 from the entry at z = 15 and 16 from the exit at z = -14.
    return {float(eng::random::randf_range(-6.0, 6.0)), 0.0f, float(eng::random::randf_range(2.0, 8.0))};
}

// Works like _random_interior_pos but keeps 6 clear of the entry and ignores the exit, which does
// not exist while a chick lives.
glm::vec3 JunglePractice::_random_chick_pos() const {
    const float h = BOUNDARY_RADIUS - 2.0f;
    for (int i = 0; i < 30; ++i) {
        const glm::vec3 p(float(eng::random::randf_range(-h, h)), 0.0f, float(eng::random::randf_range(-h, h)));
        if (std::hypot(p.x, p.z) > BOUNDARY_RADIUS - 1.0f) continue;
        if (glm::distance(p, ENTRY_POS) < 6.0f) continue;
        return p;
    }
    // This fallback strip, z from -6 to 0, lies at least 15 from the entry.
    return {float(eng::random::randf_range(-6.0, 6.0)), 0.0f, float(eng::random::randf_range(-6.0, 0.0))};
}

// Only chicks that were really made enter _monsters. If 7 of 10 appear, the clear counts with
// those 7; only a total failure sets _broken_spawn.
void JunglePractice::_spawn_chicks() {
    for (int i = 0; i < CHICK_COUNT; ++i)
        if (eng::Node3D* chick = _spawn_npc_at(CHICK_TYPE, 1, 1, _random_chick_pos())) _monsters.emplace_back(chick);
    if (_monsters.empty()) {
        // Nothing to fight is not a clear: no toast, quest report or daily mark.
        _broken_spawn = true;
        eng::log::error("[JunglePractice] 没有生成任何经验小鸡，不计通关");
    }
}

std::string_view JunglePractice::_body_scene_for(const eng::Dict& entry) const {
    if (eng::text(entry, "monster_class") == "chick") return "scenes/ExpChick";
    return ForestCamp::_body_scene_for(entry);
}

int JunglePractice::_alive_count() const { return room_counter::alive(_monsters); }

void JunglePractice::_refresh_counter() {
    room_counter::show(_monster_hud.get(), _alive_count(), "剩余经验小鸡 %d", "副本已清空");
}

// Safe to call repeatedly: _victory lets the part after the refresh run once, so the reports and
// the exit are not doubled.
void JunglePractice::_check_victory() {
    _refresh_counter();
    if (_victory || _alive_count() > 0) return;
    _victory = true;
    if (!_broken_spawn) {
        if (auto* player = dynamic_cast<Player*>(_player.get())) {
            player->_show_toast("丛林练习已清空！");
            player->notify_quest_dungeon_clear_scene(std::string(SCENE_ID));
        }
        // Stands outside the player check, so the day is marked even when no player can be found
        // at that moment.
        daily_system::on_dungeon_cleared();
    }
    // The exit rises either way, so the player is never shut in.
    _build_exit();
}

// All parts share EXIT_POS.z, -14, on the side opposite the entry. The pillar is 10 high and
// centred at 5, so its foot stands at ground height.
void JunglePractice::_build_exit() {
    auto* light = make_child<eng::OmniLight3D>("ExitLight");
    light->set_position({0.0f, 4.0f, EXIT_POS.z});
    light->light_color = {1.0f, 0.84f, 0.36f};
    light->light_energy = 2.2f;
    light->omni_range = 12.0f;

    auto* pillar = make_child<eng::MeshInstance3D>("ExitPillar");
    pillar->mesh = std::make_shared<eng::CylinderMesh>(1.1f, 1.1f, 10.0f);
    auto gold = material({1.0f, 0.84f, 0.28f, 0.38f});
    gold->transparency = eng::StandardMaterial::Transparency::Alpha;
    gold->emission_enabled = true;
    gold->emission = {1.0f, 0.8f, 0.25f};
    gold->emission_energy = 1.2f;
    pillar->material_override = gold;
    pillar->set_position({0.0f, 5.0f, EXIT_POS.z});

    auto* ring = make_child<eng::MeshInstance3D>("ExitRing");
    ring->mesh = std::make_shared<eng::TorusMesh>(1.25f, 1.7f);
    auto orange = material({1.0f, 0.482f, 0.082f, 1.0f});
    orange->emission_enabled = true;
    orange->emission = {1.0f, 1.0f, 1.0f};
    orange->emission_energy = 0.7f;
    ring->material_override = orange;
    ring->set_position({0.0f, 0.03f, EXIT_POS.z});
    ring->set_scale({1.0f, 0.25f, 1.0f});

    auto portal = std::make_unique<ScenePortal>();
    portal->set_name("ExitPortal");
    portal->target_scene = std::string(RETURN_SCENE);
    portal->arrival = RETURN_POS;
    portal->hint = "返回森林营地";
    portal->set_collision_layer(0);
    // On no layer itself and watching layer 1, the portal can sense a body there without being an
    // obstacle.
    portal->set_collision_mask(1);
    portal->make_child<eng::CollisionShape3D>(eng::Shape::box({2.4f, 2.8f, 2.4f}), "Shape");
    // The portal enters the tree only after its target, arrival point, hint and shape are set.
    add_child(std::move(portal))->set_position({0.0f, 1.2f, EXIT_POS.z});
}

// Scales x and z by the same factor and leaves the height alone. With radius 16.5, a node at x =
// 18, z = 24 is 30 out, so the factor 0.55 brings it to 9.9 and 13.2. The early return also rules
// out a division by zero.
void JunglePractice::_clamp_to_circle(eng::Node3D& node, float radius) {
    glm::vec3 p = node.global_position();
    const float r = std::hypot(p.x, p.z);
    if (r <= radius) return;
    p.x *= radius / r;
    p.z *= radius / r;
    node.set_global_position(p);
}

// Does not call ForestCamp's version, so whatever the clearing needs each step has to be done
// here. The shake is zeroed before the camera update so that the update finds none left.
void JunglePractice::_physics_process(double delta) {
    // The clearing's camera never shakes.
    _shake_left = 0.0;
    _update_camera(delta);
    // Both limits come to 16.5, just inside the ring's inner faces, which are about 16.9 out at
    // the middle of each box.
    if (eng::Node3D* player = _player.get()) _clamp_to_circle(*player, PLAYER_BOUND);
    for (const auto& m : _monsters)
        if (eng::Node3D* chick = m.get()) _clamp_to_circle(*chick, BOUNDARY_RADIUS);
}

}  // namespace game
