#pragma once
// A headless tree with helpers that build the static world and walking bodies.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"

namespace eng::testing {

class PhysicsTest : public ::testing::Test {
protected:
    std::vector<std::string> log;  // before the tree: handlers still write here while it tears down
    SceneTree tree;
    Node* scene = tree.root()->make_child<Node>("Scene");

    PhysicsWorld& world() { return tree.service<PhysicsWorld>(); }

    StaticBody3D* add_static(const Shape& shape, const glm::vec3& at, uint32_t layer = 1) {
        auto* body = scene->make_child<StaticBody3D>();
        body->set_collision_layer(layer);
        body->set_position(at);
        body->make_child<CollisionShape3D>(shape);
        return body;
    }
    /// A box whose top face is at `top`, centred on (x, z).
    StaticBody3D* add_block(float x, float z, const glm::vec3& size, float top) {
        return add_static(Shape::box(size), {x, top - size.y * 0.5f, z});
    }
    StaticBody3D* add_ground(float top = 0.0f) { return add_block(0, 0, {200, 1, 200}, top); }

    CharacterBody3D* add_walker(const glm::vec3& at, float radius = 0.35f, float height = 1.0f) {
        auto* body = scene->make_child<CharacterBody3D>();
        body->set_capsule(radius, height);
        body->set_global_position(at);
        return body;
    }
    Area3D* add_area(const Shape& shape, const glm::vec3& at, uint32_t mask = ALL_LAYERS) {
        auto* area = scene->make_child<Area3D>();
        area->set_collision_mask(mask);
        area->set_position(at);
        area->make_child<CollisionShape3D>(shape);
        return area;
    }
    void physics_steps(int n) {
        for (int i = 0; i < n; ++i) tree.step_physics_once();
    }
    void frame() { tree.step(0.0); }
};

}  // namespace eng::testing
