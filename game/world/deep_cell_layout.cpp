// A deep-forest cell as it is built at every start: light and fog, the ground, walls and
// a band of trees and rocks on the closed sides, a portal across each open side with a
// sign beyond it naming the cell there, the inner trees, the ground cover and, in the
// entry cell, the camp gate with its tree walls and signpost. Every choice draws from
// the layout's own generator, seeded with the cell's seed.

#include <cmath>

#include <glm/mat3x3.hpp>

#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/label3d.h"
#include "engine/render/light3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/settings/sun_shadow_mobile.h"
#include "game/world/deep_cell_driver.h"
#include "game/world/scene_portal.h"
#include "game/world/signpost.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979323846f;
using deep_cell::Side;

const char* side_word(Side side) {
    switch (side) {
        case Side::N: return "North";
        case Side::S: return "South";
        case Side::W: return "West";
        case Side::E: return "East";
    }
    // Reached only by a value outside the four sides.
    return "";
}

// The parent owns the body, and the returned pointer only borrows it. The yaw is in radians, and
// the body itself stays unscaled, so callers size its shapes themselves.
eng::StaticBody3D* static_body(eng::Node* parent, const std::string& name, const glm::vec3& at, float yaw = 0.0f) {
    auto* body = parent->make_child<eng::StaticBody3D>(name);
    body->set_collision_layer(1);
    body->set_collision_mask(1);
    body->set_position(at);
    body->set_rotation({0.0f, yaw, 0.0f});
    return body;
}

// An upright cylinder standing on its body's origin.
void standing_cylinder(eng::Node* body, float radius, float height) {
    // The shape is centred on its own origin, so half the height lifts its base to the body's
    // origin: a height of 8 puts the centre at 4.
    body->make_child<eng::CollisionShape3D>(eng::Shape::cylinder(radius, height), "Col")->set_position({0.0f, height / 2.0f, 0.0f});
}

}  // namespace

// Sides, inner trees and ground cover all draw from one generator in this order. Adding, dropping
// or moving a single draw therefore changes everything placed after it in the cell.
void DeepCell::_build_world(const deep_cell::Cell& cell) {
    _build_environment();
    eng::Node* forest = make_child<eng::Node3D>("Forest");
    eng::Node* walls = make_child<eng::Node3D>("Walls");
    eng::Node* portals = make_child<eng::Node3D>("Portals");
    eng::Node* signs = make_child<eng::Node3D>("GroundSigns");

    for (Side side : deep_cell::SIDES) {
        const std::string_view neighbour = deep_cell::neighbor_id(side, cell.r, cell.c);
        // Tested before the neighbour, because the south of SE has no cell beyond it and would
        // otherwise be closed with a full wall.
        if (deep_cell::is_camp_gate(cell, side)) {
            _build_camp_gate(forest, walls, portals);
            continue;
        }
        if (!neighbour.empty()) {
            const bool across_z = side == Side::N || side == Side::S;
            // North and west lie on the negative half of their axis, so this one sign places the
            // portal, and its opposite gives the arrival coordinate.
            const float sign = (side == Side::N || side == Side::W) ? -1.0f : 1.0f;
            const glm::vec3 centre = across_z ? glm::vec3(0.0f, 1.5f, sign * WALL) : glm::vec3(sign * WALL, 1.5f, 0.0f);
            // The box covers the whole 96 of the side. Centred at a height of 1.5 and 3 tall, it
            // starts at the ground, and its depth of 1.8 reaches from 46.6 to 48.4.
            const glm::vec3 box = across_z ? glm::vec3(2.0f * GROUND_HALF, 3.0f, 1.8f) : glm::vec3(1.8f, 3.0f, 2.0f * GROUND_HALF);
            // The arrival lies on the opposite side from the portal: the north portal at z = −47.5
            // passes +36, the side of the northern neighbour that faces this cell.
            ScenePortal* portal = _make_portal(portals, centre, box, deep_cell::SCENE_PATH, neighbour, across_z ? "z" : "x",
                                               -sign * ARRIVE_IN, ALONG_CLAMP);
            portal->set_name(std::string("Portal") + side_word(side));
            // The id came out of the grid table, so find_cell cannot return null here.
            _add_edge_signs(signs, side, deep_cell::find_cell(neighbour)->title);
            continue;
        }
        // Only sides at the grid's rim get here. Each wall runs the full 96, so two walls meeting
        // at a corner, as in NW, overlap and leave no gap.
        switch (side) {
            case Side::N: _add_wall(walls, 0.0f, -WALL, 2.0f * GROUND_HALF, WALL_THICK); break;
            case Side::S: _add_wall(walls, 0.0f, WALL, 2.0f * GROUND_HALF, WALL_THICK); break;
            case Side::W: _add_wall(walls, -WALL, 0.0f, WALL_THICK, 2.0f * GROUND_HALF); break;
            case Side::E: _add_wall(walls, WALL, 0.0f, WALL_THICK, 2.0f * GROUND_HALF); break;
        }
        _band_side(forest, side);
    }

    // The inner trees keep the middle open; the centre cell is sparser.
    const int wanted = cell.center ? INNER_TREES_CENTER : INNER_TREES;
    int planted = 0;
    // Rejected points count as tries, which bounds the loop: 48 wanted trees allow at most 2880
    // draws of a point, and 16 allow 960.
    for (int tries = 0; planted < wanted && tries < wanted * INNER_TREE_TRIES_EACH; ++tries) {
        const float x = draw(-INNER_HALF, INNER_HALF), z = draw(-INNER_HALF, INNER_HALF);
        // A point at (8, 8) is 11.3 from the middle and is dropped; (9, 8) is 12.04 away and is
        // kept.
        if (std::hypot(x, z) < INNER_CLEAR) continue;
        const deep_cell::DecorModel& row = pick_tree();
        _obstacle(forest, row, {x, 0.0f, z}, draw(0.0f, 2.0f * PI));
        // Counted even when _obstacle returns null, so an unreadable model costs a tree but leaves
        // the number of draws as it was.
        ++planted;
    }

    // Ground cover; only the flat rocks block, and none of them in the camp gate's lane.
    const int pieces = cell.center ? DECOR_PIECES_CENTER : DECOR_PIECES;
    for (int i = 0; i < pieces; ++i) {
        const deep_cell::DecorModel& row = deep_cell::DECOR[size_t(_layout_rng.pick_index(int64_t(deep_cell::DECOR.size())))];
        float s = 1.0f;
        std::unique_ptr<eng::Node3D> model = _instance(row, &s);
        const float x = draw(-DECOR_HALF, DECOR_HALF), z = draw(-DECOR_HALF, DECOR_HALF);
        const float yaw = draw(0.0f, 2.0f * PI);
        // Checked only after the position and yaw are drawn, so an unreadable model does not shift
        // the pieces that follow.
        if (!model) continue;
        model->set_name("Decor");
        // Other ground cover is added as a bare model with no body, so characters walk through it.
        if (row.key != deep_cell::ROCK_FLAT) {
            eng::Node3D* piece = forest->add_child(std::move(model));
            piece->set_position({x, row.lift, z});
            piece->set_rotation({0.0f, yaw, 0.0f});
            continue;
        }
        // The draws for this rock are already made, so skipping it leaves the later pieces where
        // they were; the model is freed with its pointer.
        if (in_camp_corridor(x, z)) continue;
        auto* body = static_body(forest, "FlatRock", {x, row.lift, z}, yaw);
        // Only the model carries the scale, so the cylinder is multiplied by hand: at a scale of 2
        // its radius is 1.878 and its height 0.39.
        standing_cylinder(body, deep_cell::ROCK_FLAT_BODY_R * s, deep_cell::ROCK_FLAT_H * s);
        body->add_child(std::move(model));
    }
}

bool DeepCell::in_camp_corridor(float x, float z) const {
    // The lane is x from 26 to 42, ends included, and z from 36 outward. It needs no outer limit,
    // since ground cover is drawn no further out than 40. cell_id must already name the cell being
    // built.
    return cell_id == deep_cell::CELL_SE && x >= CAMP_CORRIDOR_X0 && x <= CAMP_CORRIDOR_X1 && z >= CAMP_CORRIDOR_Z0;
}

void DeepCell::_build_environment() {
    const glm::vec3 shade{0.3f, 0.42f, 0.38f};
    auto* env = make_child<eng::WorldEnvironment>("WorldEnvironment");
    // Background and ambient light share one colour, so the empty space beyond the ground matches
    // the tint of the shaded parts.
    env->environment.background = glm::vec4(shade, 1.0f);
    env->environment.ambient_color = shade;
    env->environment.ambient_energy = 0.55f;
    env->environment.fog_enabled = true;
    env->environment.fog_color = {0.35f, 0.45f, 0.38f};
    env->environment.fog_density = 0.02f;

    // The mobile shadow settings come with the sun's entry into the tree.
    auto* sun = make_child<SunShadowMobile>("Sun");
    sun->set_rotation_degrees({-55.0f, 30.0f, 0.0f});
    sun->light_energy = 1.0f;
    sun->shadow_enabled = true;

    auto* ground = static_body(this, "Ground", glm::vec3(0.0f));
    auto* mesh = ground->make_child<eng::MeshInstance3D>("Mesh");
    mesh->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(2.0f * GROUND_HALF));
    auto grass = std::make_shared<eng::StandardMaterial>();
    grass->albedo_color = {0.22f, 0.36f, 0.22f, 1.0f};
    grass->roughness = 1.0f;
    mesh->material_override = grass;
    // The box is 1 thick and centred at −0.5, so its top face lies at height 0, level with the
    // visible plane.
    ground->make_child<eng::CollisionShape3D>(eng::Shape::box({2.0f * GROUND_HALF, 1.0f, 2.0f * GROUND_HALF}), "Col")
        ->set_position({0.0f, -0.5f, 0.0f});
}

// The wall is a collision box without a mesh; what the player sees on a closed side is the band of
// trees in front of it. Its centre at half the height makes it stand from 0 to 5.
void DeepCell::_add_wall(eng::Node* parent, float cx, float cz, float size_x, float size_z) {
    auto* wall = static_body(parent, "Wall", {cx, WALL_HEIGHT / 2.0f, cz});
    wall->make_child<eng::CollisionShape3D>(eng::Shape::box({size_x, WALL_HEIGHT, size_z}), "Col");
}

// Plants one closed side in a single uneven row just inside its wall. Steps of 2.8 to 4 over a
// length of 94 give 24 to 34 places; a place whose model is unreadable stays empty.
void DeepCell::_band_side(eng::Node* forest, Side side) {
    // The step comes before the test's next look, so the last obstacle may stand past 47.
    for (float t = -47.0f; t <= 47.0f;) {
        t += draw(2.8f, 4.0f);
        const float jx = draw(-0.8f, 0.8f), jz = draw(-0.8f, 0.8f);
        glm::vec3 at(0.0f);
        // t runs along the side and BAND fixes the distance from the centre, so the two jitters
        // swap roles between the north and south sides and the west and east ones.
        switch (side) {
            case Side::N: at = {t + jx, 0.0f, -BAND + jz}; break;
            case Side::S: at = {t + jx, 0.0f, BAND + jz}; break;
            case Side::W: at = {-BAND + jx, 0.0f, t + jz}; break;
            case Side::E: at = {BAND + jx, 0.0f, t + jz}; break;
        }
        // About three places in four get a tree and the rest a rock.
        const bool tree = _layout_rng.randf() < 0.75;
        const deep_cell::DecorModel& row = tree ? pick_tree() : pick_rock();
        // The yaw is an argument, so it is drawn before the scale, which _obstacle draws inside.
        _obstacle(forest, row, at, draw(0.0f, 2.0f * PI));
    }
}

glm::vec3 DeepCell::_dir_outward(Side side) {
    switch (side) {
        case Side::N: return {0.0f, 0.0f, -1.0f};
        case Side::S: return {0.0f, 0.0f, 1.0f};
        case Side::W: return {-1.0f, 0.0f, 0.0f};
        case Side::E: return {1.0f, 0.0f, 0.0f};
    }
    return {0.0f, 0.0f, -1.0f};
}

glm::vec3 DeepCell::_edge_pos(Side side, float along, float distance) {
    // The sign turns about its middle, so the tilt lowers the text's near edge by 2.5 × sin 15° =
    // 0.647. Raising the middle to 0.727 keeps that edge 0.08 above the ground.
    const float y = SIGN_BASE_Y + SIGN_TEXT_HALF * std::sin(SIGN_TILT);
    switch (side) {
        case Side::N: return {along, y, -distance};
        case Side::S: return {along, y, distance};
        case Side::W: return {-distance, y, along};
        case Side::E: return {distance, y, along};
    }
    return {along, y, -distance};
}

void DeepCell::_add_edge_signs(eng::Node* signs, Side side, std::string_view title) {
    // glm takes a matrix by columns, here the sign's right, top and face. For the north side the
    // cross product is (1, 0, 0), so the text runs from west to east for a reader looking north.
    const glm::vec3 outward = _dir_outward(side), up{0.0f, 1.0f, 0.0f};
    // Flat and face up, its top away from the cell, read left to right from inside; then
    // lifted at its outer end so that the face leans toward the cell.
    const glm::mat3 flat(glm::cross(outward, up), outward, up);
    const float c = std::cos(SIGN_TILT), s = std::sin(SIGN_TILT);
    // A turn of 15° about the sign's own x axis, which moves its top from y toward z, the way its
    // face points.
    const glm::mat3 tilt(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, c, s), glm::vec3(0.0f, -s, c));
    eng::Node3D* sign = _make_ground_sign(signs, title);
    sign->set_name(std::string("Sign") + side_word(side));
    // The right-hand factor applies first: the tilt happens in the sign's own frame, then flat
    // lays it on its side of the cell. In the other order the tilt would turn about the world's x
    // axis, which is wrong for west and east.
    sign->set_basis(flat * tilt);
    // At 63 from the centre the sign lies past the ground's edge at 48, beyond the portal.
    sign->set_position(_edge_pos(side, 0.0f, SIGN_IN));
}

// Builds the sign upright in its own frame, reading along x with its top toward y; the caller
// turns and places it. The text is centred on the origin, and the chevrons follow above it.
eng::Node3D* DeepCell::_make_ground_sign(eng::Node* parent, std::string_view title) {
    auto* sign = parent->make_child<eng::Node3D>("Sign");
    auto* text = sign->make_child<eng::Label3D>("Text");
    text->text = std::string(title);
    text->font_size = SIGN_TEXT_SIZE;
    text->pixel_size = SIGN_TEXT_PIXEL;
    text->outline_size = 0;
    text->modulate = glm::vec4(1.0f);
    text->billboard = false;
    text->centered = true;

    // The two chevrons share one mesh and one material.
    auto white = std::make_shared<eng::StandardMaterial>();
    white->albedo_color = glm::vec4(1.0f);
    white->unshaded = true;
    white->cull_mode = eng::StandardMaterial::Cull::Disabled;
    // Unshaded and free of fog, the arrows keep their plain white at that distance.
    white->disable_fog = true;
    const float first = SIGN_TEXT_HALF + ARROW_TEXT_GAP;
    // The chevrons start at 2.5 + 0.4 = 2.9 and at 2.9 + 2.3 + 0.75 = 5.95. They point along the
    // sign's y, which ends up facing away from the cell.
    for (float at : {first, first + ARROW_LEN + ARROW_GAP}) {
        auto* arrow = sign->make_child<eng::MeshInstance3D>("Chevron");
        arrow->mesh = _chevron_mesh();
        arrow->material_override = white;
        arrow->set_position({0.0f, at, 0.0f});
    }
    return sign;
}

const std::shared_ptr<eng::Mesh>& DeepCell::_chevron_mesh() {
    // Built on the first call and then kept for the life of the program, so reloading the scene
    // for another cell reuses the same mesh.
    static const std::shared_ptr<eng::Mesh> mesh = [] {
        // The inner corners stand at 1.36 − 0.66 = 0.7 from the middle line, and the notch under
        // the tip at a height of 2.3 − 1.36 = 0.94.
        const float inner = ARROW_HALF - ARROW_THICK;
        const std::vector<glm::vec3> corners = {
            {0.0f, ARROW_LEN, 0.0f}, {ARROW_HALF, 0.0f, 0.0f},  {inner, 0.0f, 0.0f},
            {0.0f, ARROW_LEN - ARROW_TIP, 0.0f}, {-inner, 0.0f, 0.0f}, {-ARROW_HALF, 0.0f, 0.0f},
        };
        // Tip to each of the other corners: two triangles per arm, facing +z.
        const std::vector<uint32_t> triangles = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4};
        // The outline is concave at the notch, but a fan from the tip still stays inside it,
        // because the tip sees every other corner.
        eng::MeshBuilder builder;
        builder.add_polygon(corners, triangles);
        return builder.commit();
    }();
    return mesh;
}

std::unique_ptr<eng::Node3D> DeepCell::_instance(const deep_cell::DecorModel& row, float* scale_out) {
    // Drawn before the file is loaded and reported even when the result is null, so each call
    // takes exactly one draw whatever the loader finds.
    const float s = draw(row.scale_min, row.scale_max);
    if (scale_out) *scale_out = s;
    // A missing file shows the engine's stand-in; a file that is there but unreadable is left out.
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(deep_cell::model_path(row));
    if (model) model->set_scale(glm::vec3(s));
    return model;
}

// The body carries the position and yaw while the scale goes on the model alone, so the cylinder
// is sized from the same s. A tree at scale 5 gets a radius of 0.56 and a height of 7.055.
eng::Node3D* DeepCell::_obstacle(eng::Node* parent, const deep_cell::DecorModel& row, const glm::vec3& pos, float yaw) {
    float s = 1.0f;
    std::unique_ptr<eng::Node3D> model = _instance(row, &s);
    // Without its model the obstacle is left out whole: no invisible trunk to walk into.
    if (!model) return nullptr;
    auto* body = static_body(parent, std::string(row.key), pos, yaw);
    standing_cylinder(body, row.radius * s, row.height * s);
    model->set_name("Model");
    body->add_child(std::move(model));
    return body;
}

// Leaves the south side of SE open from x = 26 to 42, with a portal to the camp across the gap and
// a wall with trees on both sides of it. The trees stop 1.5 short of the gap.
void DeepCell::_build_camp_gate(eng::Node* forest, eng::Node* walls, eng::Node* portals) {
    ScenePortal* gate = _make_portal(portals, {CAMP_GATE_X, 1.5f, WALL}, {CAMP_GATE_W, 3.0f, 1.8f}, CAMP_SCENE, "", "z",
                                     CAMP_ARRIVE_Z, CAMP_CLAMP_X);
    gate->set_name("PortalCamp");
    // Replaces the hint _make_portal composes from the target cell, which is empty here.
    gate->hint = "森林深处南门，通往森林营地";
    const float open_from = CAMP_GATE_X - CAMP_GATE_W / 2.0f, open_to = CAMP_GATE_X + CAMP_GATE_W / 2.0f;
    // This wall is centred at (−47 + 26) / 2 = −10.5 and is 73 long, while its trees end at 24.5.
    _tree_wall_span(forest, walls, -47.0f, open_from, -47.0f, open_from - CAMP_GATE_CLEAR);
    _tree_wall_span(forest, walls, open_to, 47.0f, open_to + CAMP_GATE_CLEAR, 47.0f);
    _add_signpost(forest, CAMP_SIGN_POS, PI / 2.0f, CAMP_SIGN_HINT);
}

void DeepCell::_tree_wall_span(eng::Node* forest, eng::Node* walls, float wall_from, float wall_to, float trees_from,
                               float trees_to) {
    _add_wall(walls, (wall_from + wall_to) / 2.0f, WALL, wall_to - wall_from, WALL_THICK);
    // Two rows, at z = 43 and 39.6, where a plain closed side has one.
    for (float row_z : {BAND, BAND - 3.4f}) {
        for (float t = trees_from; t <= trees_to;) {
            const float jx = draw(-0.6f, 0.6f);
            // Ends the row as soon as the jitter would carry a tree past the limit, so none leans
            // into the gap from the west. East of it, a tree starting at 43.5 can shift only to
            // 42.9, still outside the opening's end at 42.
            if (t + jx > trees_to) break;
            const float jz = draw(-0.6f, 0.6f);
            const deep_cell::DecorModel& row = pick_tree();
            _obstacle(forest, row, {t + jx, 0.0f, row_z + jz}, draw(0.0f, 2.0f * PI));
            // The step comes after planting, so the first tree stands at the start of the span,
            // give or take its jitter.
            t += draw(2.6f, 3.4f);
        }
    }
}

// Places a signpost with a body to bump into and a wider area around it. It takes nothing from the
// generator, so changing it leaves the cell's other pieces where they are.
void DeepCell::_add_signpost(eng::Node* parent, const glm::vec3& pos, float yaw, std::string_view hint) {
    eng::Dict exports;
    exports.set("hint_text", std::string(hint));
    auto* sign = parent->add_child(std::make_unique<SignpostHint>(exports));
    sign->set_name("Sign_Camp");
    sign->set_position(pos);
    sign->set_rotation({0.0f, yaw, 0.0f});
    // Without a model the post's body and area are still made, unlike a tree or rock, which is
    // left out whole.
    if (std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(deep_cell::model_path(deep_cell::SIGNPOST))) {
        model->set_name("Model");
        model->set_scale(glm::vec3(3.0f));
        sign->add_child(std::move(model));
    }
    auto* post = static_body(sign, "Body", glm::vec3(0.0f));
    post->make_child<eng::CollisionShape3D>(eng::Shape::cylinder(0.2f, 1.4f), "Col")->set_position({0.0f, 0.7f, 0.0f});
    auto* area = sign->make_child<eng::Area3D>("Area");
    // On no layer itself, the area only detects bodies on the masked layer and blocks nothing. Its
    // radius of 2.2 reaches well past the post's 0.2.
    area->set_collision_layer(0);
    area->set_collision_mask(1);
    area->make_child<eng::CollisionShape3D>(eng::Shape::cylinder(2.2f, 3.0f), "Col")->set_position({0.0f, 1.5f, 0.0f});
}

// Sets up the portal completely, with its targets, shape, handler and position, before the last
// line adds it to the parent, which then owns it. The returned pointer is for naming it or
// changing its hint.
ScenePortal* DeepCell::_make_portal(eng::Node* parent, const glm::vec3& centre, const glm::vec3& box,
                                    std::string_view target_scene, std::string_view target_cell, std::string_view mirror_axis,
                                    float arrive_in, float along_clamp) {
    auto portal = std::make_unique<ScenePortal>();
    portal->target_scene = std::string(target_scene);
    portal->target_cell = std::string(target_cell);
    portal->mirror_axis = std::string(mirror_axis);
    portal->arrive_in = arrive_in;
    portal->along_clamp = along_clamp;
    portal->hint = "森林深处 " + std::string(target_cell);
    portal->set_collision_layer(0);
    portal->set_collision_mask(PORTAL_MASK);
    portal->make_child<eng::CollisionShape3D>(eng::Shape::box(box), "Shape");
    // Connected before the portal's own handler, so a character is out of its bucket first.
    portal->body_entered.connect([this](eng::CollisionObject3D* body) { _on_portal_body_entered(body); }, this);
    portal->set_position(centre);
    return parent->add_child(std::move(portal));
}

}  // namespace game
