// The physics cost of a busy scene on one core: 200 walking bodies sliding among 500
// static obstacles (ground snap, slide move and step-up each step), and ray casts.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"
#include "game/base/ground_snap.h"

namespace {

// Scatters obstacles and walkers over a flat ground, lets the walkers settle, and then times
// either single physics steps or a fixed batch of rays against the resting scene. Each Wanderer
// steers itself in its physics callback, drawing new headings from the one generator that Scene
// owns, so the order in which walkers are stepped affects the paths they take. In the ray
// benchmark the scene is not stepped while timing, so every pass casts into the same world.
constexpr float HALF_SIZE = 60.0f;  // the scene spans 120 x 120 m

class Wanderer : public eng::CharacterBody3D {
public:
    // The member defaults are applied before the constructor body runs, so the heading and
    // countdown set by pick() are kept.
    explicit Wanderer(eng::Rng* rng) : rng_(rng) { pick(); }
    void _physics_process(double delta) override {
        // A countdown of 30 gives a new heading on the 30th step.
        if (--turn_in_ <= 0) pick();
        velocity.x = wish_.x;
        velocity.z = wish_.z;
        // Saved before the slide, so step_up gets the motion that was asked for, whatever the
        // slide leaves in velocity.
        glm::vec3 wanted(velocity.x, 0.0f, velocity.z);
        game::ground_snap::apply(*this, delta);
        move_and_slide();
        game::ground_snap::step_up(*this, wanted);
        glm::vec3 p = global_position();
        // Past 58 m on either axis the walker heads for the centre: at (59, 0, 0) the wish becomes
        // (-4, 0, 0), used from the next step. The vector cannot have zero length here, so
        // normalizing it is defined.
        if (std::abs(p.x) > HALF_SIZE - 2 || std::abs(p.z) > HALF_SIZE - 2) wish_ = -glm::normalize(glm::vec3(p.x, 0, p.z)) * 4.0f;
    }

private:
    void pick() {
        float a = float(rng_->randf_range(0.0, 6.2831853));
        // Cosine and sine give a unit direction, so the speed is 4 whatever the angle.
        wish_ = glm::vec3(std::cos(a), 0.0f, std::sin(a)) * 4.0f;
        turn_in_ = int(rng_->randi_range(30, 120));
    }
    eng::Rng* rng_;
    glm::vec3 wish_{0.0f};
    int turn_in_ = 0;
};

struct Scene {
    eng::SceneTree tree;
    eng::Rng rng{42};

    Scene(int obstacles, int walkers) {
        eng::Node* root = tree.root()->make_child<eng::Node>("Scene");
        auto* ground = root->make_child<eng::StaticBody3D>("Ground");
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({2 * HALF_SIZE, 1, 2 * HALF_SIZE}))->set_position({0, -0.5f, 0});
        for (int i = 0; i < obstacles; ++i) {
            auto* body = root->make_child<eng::StaticBody3D>();
            glm::vec3 at(rng.randf_range(-HALF_SIZE, HALF_SIZE), 0, rng.randf_range(-HALF_SIZE, HALF_SIZE));
            body->set_position(at);
            body->set_rotation({0, float(rng.randf_range(0, 3.14)), 0});
            // The kinds alternate; 500 obstacles make 167 boxes, 167 cylinders and 166 kerbs. Each
            // shape is raised by half its height to stand on the ground.
            switch (i % 3) {
            case 0: body->make_child<eng::CollisionShape3D>(eng::Shape::box({1.5f, 2.0f, 1.0f}))->set_position({0, 1.0f, 0}); break;
            case 1: body->make_child<eng::CollisionShape3D>(eng::Shape::cylinder(0.8f, 3.0f))->set_position({0, 1.5f, 0}); break;
            // Kerbs low enough to step onto.
            default: body->make_child<eng::CollisionShape3D>(eng::Shape::box({2.0f, 0.15f, 2.0f}))->set_position({0, 0.075f, 0}); break;
            }
        }
        for (int i = 0; i < walkers; ++i) {
            auto* w = root->make_child<Wanderer>(&rng);
            w->set_collision_layer(eng::layer_bit(3));
            // The mask includes the walkers' own layer, so they also block one another.
            w->set_collision_mask(eng::layer_bit(1) | eng::layer_bit(3));
            w->set_capsule(0.35f, 1.0f);
            w->set_global_position({rng.randf_range(-HALF_SIZE, HALF_SIZE), 0.5f, rng.randf_range(-HALF_SIZE, HALF_SIZE)});
        }
        for (int i = 0; i < 60; ++i) tree.step_physics_once();  // settle
    }
};

void BM_WalkersAmongObstacles(benchmark::State& state) {
    Scene scene(500, int(state.range(0)));
    for (auto _ : state) scene.tree.step_physics_once();
    state.counters["bodies"] = double(state.range(0));
    state.SetLabel("one physics step");
}
BENCHMARK(BM_WalkersAmongObstacles)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_RayCasts(benchmark::State& state) {
    Scene scene(500, 200);
    eng::PhysicsWorld& world = scene.tree.service<eng::PhysicsWorld>();
    std::vector<eng::RayQuery> rays;
    eng::Rng rng(7);
    for (int i = 0; i < 1000; ++i) {
        glm::vec3 from(rng.randf_range(-HALF_SIZE, HALF_SIZE), 1.0f, rng.randf_range(-HALF_SIZE, HALF_SIZE));
        float a = float(rng.randf_range(0, 6.2831853));
        // Level rays of 10 m (attack and sight probes) and floor probes straight down, alternately.
        glm::vec3 to = i % 2 ? from + glm::vec3(std::cos(a), 0, std::sin(a)) * 10.0f : from - glm::vec3(0, 31, 0);
        rays.push_back({from, to});
    }
    int hits = 0;
    for (auto _ : state) {
        for (const eng::RayQuery& q : rays) hits += world.cast_ray(q).has_value();
    }
    // Using the sum after the loop keeps the casts from being optimized away.
    benchmark::DoNotOptimize(hits);
    state.SetLabel("1000 rays");
}
BENCHMARK(BM_RayCasts)->Unit(benchmark::kMicrosecond);

}  // namespace
