// A fresh hero of each kind, in its starting gear and on automatic combat, against every
// animal the camp spawns, at every level it spawns it, on flat ground, seed after seed, the
// way a fast run plays it: every kind has to win most of its fights against each of them,
// the first a new player meets, and the toughest of them must still take a while to fall,
// to arrows as to swings.
// The table of wins and fight lengths is printed for a look at the balance.

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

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
/// The least share of fights every kind wins against each animal at each level.
constexpr int MIN_WINS = 16;
/// The toughest animal of the camp still takes this long on average, in seconds, to fall to
/// any hero: a fight, not a single blow or a volley from afar.
constexpr double MIN_TOUGHEST_FIGHT = 2.0;

enum class Outcome { WON, LOST, UNDECIDED };

struct Fight {
    Outcome outcome = Outcome::UNDECIDED;
    double seconds = 0.0;
    double animal_hp = 0.0;
};

/// One fight: the hero at the origin, an animal of the given type and level 3 m ahead.
Fight fight(const std::string& hero, std::string_view type, int64_t level, uint64_t seed) {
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

    std::unique_ptr<eng::Node> animal_made = tree.load_scene(game::npc::body_scene_for(type));
    auto* animal_body = dynamic_cast<Npc*>(animal_made.get());
    if (!animal_body) return {};
    animal_made.release();
    std::unique_ptr<Npc> animal_owned(animal_body);
    animal_owned->level_range[0] = animal_owned->level_range[1] = level;
    animal_owned->apply_type_config(type);
    Npc* animal = scene->add_child(std::move(animal_owned));
    animal->set_global_position({0.0f, 0.0f, 3.0f});
    animal->set_patrol_home({0.0f, 0.0f, 3.0f});

    p->set_auto_combat_enabled(true);
    Fight f;
    f.animal_hp = animal->_total_max_hp();
    for (int i = 0; i < MAX_STEPS; ++i) {
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        fast_clock.next_frame();
        f.seconds = (i + 1) * eng::SceneTree::PHYSICS_DELTA;
        if (p->is_dead()) return f.outcome = Outcome::LOST, f;
        if (animal->is_dead()) return f.outcome = Outcome::WON, f;
    }
    return f;
}

class CampBalance : public testing::TestWithParam<std::string> {};

TEST_P(CampBalance, TheNewHeroBeatsEveryCampAnimalAtEveryLevelInMostFights) {
    const std::string& hero = GetParam();
    struct Cell {
        std::string animal;
        int won = 0;
        double seconds = 0.0, hp = 0.0;
    };
    std::vector<Cell> cells;
    for (const auto& kind : game::spawn_tables::CAMP_PET_TYPES)
        for (int level = kind.lv_min; level <= kind.lv_max; ++level) {
            Cell c{eng::format("%s Lv.%d", std::string(kind.type), level)};
            for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
                const Fight f = fight(hero, kind.type, level, seed);
                c.won += f.outcome == Outcome::WON;
                c.seconds += f.seconds / SEEDS;
                c.hp = f.animal_hp;
            }
            cells.push_back(c);
        }
    ASSERT_FALSE(cells.empty());

    std::cout << eng::format("[Balance] %s %s:", hero, game::character_catalog::display_name(hero));
    for (const Cell& c : cells) std::cout << eng::format(" %s %d/%d %.2fs", c.animal, c.won, SEEDS, c.seconds);
    std::cout << "\n";

    const Cell* toughest = &cells.front();
    for (const Cell& c : cells) {
        EXPECT_GE(c.won, MIN_WINS) << hero << " " << game::character_catalog::display_name(hero) << " against "
                                   << c.animal;
        if (c.hp > toughest->hp) toughest = &c;
    }
    EXPECT_GE(toughest->seconds, MIN_TOUGHEST_FIGHT) << hero << " fells " << toughest->animal << " too fast";
}

INSTANTIATE_TEST_SUITE_P(EveryHero, CampBalance, testing::ValuesIn(game::character_catalog::ids()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
