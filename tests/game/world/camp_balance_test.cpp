// A fresh hero of each kind, in its starting gear and on automatic combat, against one of
// the camp's chickens (Lv.1–3, drawn as the camp draws them) on flat ground, seed after
// seed, the way a fast run plays it: every kind has to win most of its fights, the first a
// new player meets. The table of wins is printed for a look at the balance.

#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "engine/app/headless_loop.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/base/character_catalog.h"
#include "game/base/game_state.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/world/spawn_tables.h"
#include "support/reset_run.h"
#include "support/starting_gear.h"

namespace {

using game::Npc;
using game::Player;

constexpr int SEEDS = 20;
/// A fight that is not over within a minute counts as lost: the player would walk away.
constexpr int MAX_STEPS = 60 * 60;
/// The least share of fights every kind wins.
constexpr int MIN_WINS = 16;

enum class Outcome { WON, LOST, UNDECIDED };

struct Fight {
    Outcome outcome = Outcome::UNDECIDED;
    std::string animal;
    int64_t level = 0;
};

/// One fight: the hero at the origin, a chicken of a level the camp draws, 3 m ahead.
Fight fight(const std::string& hero, uint64_t seed) {
    testing_support::reset_run();
    eng::random::seed(seed);
    eng::log::Capture quiet;
    eng::FastClock fast_clock;
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character(hero);

    auto root = std::make_unique<eng::Node3D>("Meadow");
    auto* ground = root->make_child<eng::StaticBody3D>("Ground");
    ground->set_position({0.0f, -0.5f, 0.0f});
    ground->make_child<eng::CollisionShape3D>(eng::Shape::box({200.0f, 1.0f, 200.0f}));
    eng::Node3D* scene = root.get();
    tree.change_scene_to_node(std::move(root), "scenes/Meadow");
    tree.step(eng::SceneTree::PHYSICS_DELTA);

    std::unique_ptr<eng::Node> made = tree.load_scene("scenes/Player");
    auto* body = dynamic_cast<Player*>(made.get());
    if (!body) return {};
    made.release();
    std::unique_ptr<Player> owned(body);
    owned->set_character_id(hero);
    Player* p = scene->add_child(std::move(owned));
    p->set_global_position({0.0f, 0.0f, 0.0f});
    testing_support::wear_starting_gear(*p);

    const auto& kind = game::spawn_tables::CAMP_PET_TYPES[0];
    const int64_t level = eng::random::randi_range(kind.lv_min, kind.lv_max);
    std::unique_ptr<eng::Node> animal_made = tree.load_scene(game::npc::body_scene_for(kind.type));
    auto* animal_body = dynamic_cast<Npc*>(animal_made.get());
    if (!animal_body) return {};
    animal_made.release();
    std::unique_ptr<Npc> animal_owned(animal_body);
    animal_owned->level_range[0] = animal_owned->level_range[1] = level;
    animal_owned->apply_type_config(kind.type);
    Npc* animal = scene->add_child(std::move(animal_owned));
    animal->set_global_position({0.0f, 0.0f, 3.0f});
    animal->set_patrol_home({0.0f, 0.0f, 3.0f});

    p->set_auto_combat_enabled(true);
    Fight f{Outcome::UNDECIDED, std::string(kind.type), level};
    for (int i = 0; i < MAX_STEPS; ++i) {
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        fast_clock.next_frame();
        if (p->is_dead()) return f.outcome = Outcome::LOST, f;
        if (animal->is_dead()) return f.outcome = Outcome::WON, f;
    }
    return f;
}

TEST(CampBalance, EveryNewHeroBeatsACampChickenInMostFights) {
    ASSERT_EQ(game::spawn_tables::CAMP_PET_TYPES[0].type, "chicken");
    for (const std::string& hero : game::character_catalog::ids()) {
        int won = 0, lost = 0;
        std::map<std::string, std::pair<int, int>> by_animal;
        for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
            const Fight f = fight(hero, seed);
            won += f.outcome == Outcome::WON;
            lost += f.outcome == Outcome::LOST;
            auto& [w, n] = by_animal[f.animal + " Lv." + std::to_string(f.level)];
            w += f.outcome == Outcome::WON;
            ++n;
        }
        std::cout << eng::format("[Balance] %s %s won %d lost %d of %d:", hero, game::character_catalog::display_name(hero),
                                 won, lost, SEEDS);
        for (const auto& [animal, wn] : by_animal) std::cout << eng::format(" %s %d/%d", animal, wn.first, wn.second);
        std::cout << "\n";
        EXPECT_GE(won, MIN_WINS) << hero << " " << game::character_catalog::display_name(hero);
    }
}

}  // namespace
