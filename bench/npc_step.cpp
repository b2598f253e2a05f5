// One physics step of a crowd of characters: 100 or 400 bodies of two races on a ground
// among 50 pillars, chasing, striking, steering round the pillars and patrolling, plain or
// fully geared with a skill repository each. They are given hit points enough that nobody
// dies while it is measured. And the deaths of 100 bodies carrying 10 items each, with
// their kill experience and drops.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "kept_setup.h"

namespace {

constexpr int PILLARS = 50;
constexpr float HALF_SIZE = 40.0f;
/// Five golden pieces and a necklace: a set with its tiers and its skills.
constexpr const char* GEAR[] = {"gold_sword", "shield_golden", "helmet_golden", "boots_golden", "armor_golden",
                                "necklace"};
constexpr const char* SKILLS[] = {"fireball", "triple_slash", "heavy_blow", "mana_shield", "sneak", "heal"};

// A settled battlefield, ready to be stepped: the constructor builds the field, places the bodies
// and runs them in. The benchmarks keep one between calls, so it goes on ageing from one call to
// the next.
struct Crowd {
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    std::vector<eng::NodeRef<game::Npc>> bodies;

    explicit Crowd(int count, bool geared = false) {
        eng::random::seed(5);
        game::game_setup::install(tree);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
        tree.step(0.0);
        scene = tree.current_scene();
        // One unit thick and centred at -0.5, so its top is at height 0, where the bodies are
        // placed.
        add_static(eng::Shape::box({HALF_SIZE * 2, 1, HALF_SIZE * 2}), {0, -0.5f, 0});
        // Placement has its own generator, apart from the shared one seeded above. Pillars draw
        // first, then each body draws twice whether geared or not, so plain and geared crowds
        // start from the same spots, and a crowd of 100 from those of the first 100 in 400.
        eng::Rng rng(17);
        for (int i = 0; i < PILLARS; ++i)
            add_static(eng::Shape::cylinder(0.8f, 4.0f),
                       {float(rng.randf_range(-HALF_SIZE, HALF_SIZE)), 2.0f, float(rng.randf_range(-HALF_SIZE, HALF_SIZE))});
        for (int i = 0; i < count; ++i) {
            const bool orc = i % 2 == 1;
            const std::string type = orc ? "orc" : "green_blob";
            std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for(type));
            std::unique_ptr<game::Npc> npc(dynamic_cast<game::Npc*>(made.release()));
            // The type's settings go in first, so that the race, level and gear set below have the
            // last word; all of it is done before the body joins the scene.
            npc->apply_type_config(type);
            if (orc) npc->_race = "orc";
            if (geared) {
                // Both ends are 20, which leaves no spread of levels in the geared crowd.
                npc->level_range[0] = npc->level_range[1] = 20;
                npc->birth_items = eng::Array();
                for (const char* item : GEAR) npc->birth_items.push_back(eng::Dict{{"type", item}, {"count", 1}});
                npc->birth_skills = eng::Array();
                for (const char* skill : SKILLS) npc->birth_skills.push_back(skill);
                npc->equip_slot_count = 6;
            }
            // Two camps facing each other, so fights start at once.
            const float x = float(rng.randf_range(3, HALF_SIZE - 2)) * (orc ? -1.0f : 1.0f) * 0.5f;
            const glm::vec3 at(x, 0, float(rng.randf_range(-HALF_SIZE + 2, HALF_SIZE - 2)));
            game::Npc* placed = scene->add_child(std::move(npc));
            placed->set_global_position(at);
            placed->set_patrol_home(at);
            // Only the ceiling is raised here; `heal` fills the current points after the first
            // step.
            placed->max_hp = 1e12;
            bodies.emplace_back(placed);
        }
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        heal();
        // Let the crowd close in before measuring.
        for (int i = 0; i < 120; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    void add_static(const eng::Shape& shape, const glm::vec3& at) {
        auto* body = scene->make_child<eng::StaticBody3D>("Static");
        body->set_position(at);
        body->make_child<eng::CollisionShape3D>(shape);
    }
    // Goes through node references and skips those that no longer lead to a body.
    void heal() {
        for (const auto& ref : bodies)
            if (game::Npc* npc = ref.get()) npc->set_hp(1e12);
    }
};

void BM_NpcPhysicsStep(benchmark::State& state) {
    // The cast and the explicit `false` matter: both crowd benchmarks then use the same
    // `kept_setup<Crowd, int, bool>` and share its one kept crowd. Leaving out the flag would make
    // a second instantiation, with another crowd kept alive beside the first.
    Crowd& crowd = bench_support::kept_setup<Crowd>(int(state.range(0)), false);
    int frames = 0;
    for (auto _ : state) {
        crowd.tree.step(eng::SceneTree::PHYSICS_DELTA);
        // Counts from zero at each call, so a run of fewer than 600 steps does no healing. The
        // healing is timed, but spread over 600 steps.
        if (++frames % 600 == 0) crowd.heal();
    }
    state.counters["characters"] = double(state.range(0));
    // An item is one character moved by one step, so the rates for 100 and 400 can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NpcPhysicsStep)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_GearedNpcPhysicsStep(benchmark::State& state) {
    // The `true` differs from the plain benchmark's arguments, so the kept plain crowd is deleted
    // before this one is built.
    Crowd& crowd = bench_support::kept_setup<Crowd>(int(state.range(0)), true);
    int frames = 0;
    for (auto _ : state) {
        crowd.tree.step(eng::SceneTree::PHYSICS_DELTA);
        if (++frames % 600 == 0) crowd.heal();
    }
    state.counters["characters"] = double(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GearedNpcPhysicsStep)->Arg(400)->Unit(benchmark::kMillisecond);

// 100 bodies die at once, each with 10 items in its backpack and two killers on its
// threat table: the death, the experience split and the drops.
void BM_DeathAndDrops(benchmark::State& state) {
    constexpr int BODIES = 100, ITEMS = 10;
    eng::SceneTree tree;
    eng::random::seed(9);
    game::game_setup::install(tree);
    tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
    tree.step(0.0);
    eng::Node* scene = tree.current_scene();
    // Killers carry no random items and stay for the whole run; the cleanup below must spare them,
    // since `a` and `b` are plain pointers used again in every round.
    auto killer = [&](float x) {
        auto npc = std::make_unique<game::Npc>();
        npc->random_items = eng::Array();
        npc->_race = "human";
        game::Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position({x, 0, -3});
        return placed;
    };
    game::Npc* a = killer(-2);
    game::Npc* b = killer(2);
    std::vector<game::Npc*> bodies;
    for (auto _ : state) {
        state.PauseTiming();
        bodies.clear();
        for (int i = 0; i < BODIES; ++i) {
            auto npc = std::make_unique<game::Npc>();
            npc->random_items = eng::Array();
            npc->kill_exp_value = 10;
            game::Npc* placed = scene->add_child(std::move(npc));
            // A grid of 10 by 10, 2 apart: body 37 stands at x 14, z 6.
            placed->set_global_position({float(i % 10) * 2.0f, 0, float(i / 10) * 2.0f});
            for (int k = 0; k < ITEMS; ++k)
                placed->_inventory.push_back(eng::Dict{{"type", k % 2 ? "wall_stone" : "potion"}, {"stats", eng::Dict()}, {"count", 1}});
            // The two threats are unequal, 2 to 1, so `a` holds two thirds of each body's total.
            placed->_add_threat(a, 2.0, false);
            placed->_add_threat(b, 1.0, false);
            bodies.push_back(placed);
        }
        state.ResumeTiming();
        // Deaths are called directly, so no combat or damage is in the timing.
        for (game::Npc* npc : bodies) npc->_die();
        state.PauseTiming();
        // Clears the bodies and whatever else the deaths left directly under the scene, so drops
        // don't pile up from round to round. The nodes are only queued while the children are
        // being walked; the step after the loop lets the queue be dealt with.
        for (eng::Node* child : scene->children())
            if (child != a && child != b) child->queue_free();
        tree.step(0.0);
        // The timer must be running again when the loop comes round, as the next round begins by
        // pausing it.
        state.ResumeTiming();
    }
    state.counters["bodies"] = BODIES;
    state.SetItemsProcessed(state.iterations() * BODIES);
}
BENCHMARK(BM_DeathAndDrops)->Unit(benchmark::kMillisecond);

}  // namespace
