#pragma once
// The hero on a flat bench scene, as the player benchmarks all start: a user folder of the
// program's own, the shipped data, a fake clock, a seeded generator and the game's scene
// types and save sections; then ground, what else the benchmark places, and the hero, who
// may put on six pieces of gear.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/game_setup.h"
#include "game/player/player.h"

namespace hero_bench {

struct HeroWorld {
    eng::SceneTree tree;
    eng::Node3D* scene = nullptr;
    game::Player* player = nullptr;

    /// An empty current scene; `user_prefix` names the program's user folder.
    HeroWorld(const char* user_prefix, uint32_t seed) {
        static const std::string user = eng::paths::make_temp_dir(user_prefix);
        eng::paths::set_user_dir(user);
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        eng::clock::set_fake_ticks_msec(100000);
        eng::random::seed(seed);
        game::game_setup::install_scene_files(tree);
        game::game_setup::register_save_sections();
        auto root = std::make_unique<eng::Node3D>("World");
        scene = root.get();
        tree.change_scene_to_node(std::move(root), "scenes/BenchWorld");
        tree.step(0.0);
    }

    /// Square static ground of `size` metres whose top is at y 0.
    void add_ground(float size) {
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({size, 1, size}));
    }

    /// The hero "male_a" enters the scene; `pose` runs before its first frame.
    game::Player& add_hero(const std::function<void(game::Player&)>& pose = {}) {
        auto body = std::make_unique<game::Player>();
        body->set_character_id("male_a");
        player = scene->add_child(std::move(body));
        if (pose) pose(*player);
        tree.step(1.0 / 60.0);
        return *player;
    }
};

/// Switches on automatic combat with the basic attack and a rotation of three skills, with
/// mana enough that the rotation never stops.
inline void fight_automatically(game::Player& p) {
    p.max_mana = 1e9;
    p._mana = 1e9;
    for (const char* id : {"fireball", "ice_cone", "lightning_chain"}) p._learned_skills.push_back(id);
    p._refresh_skill_repo();
    eng::Dict config = p.get_auto_combat_config();
    config.set("auto_attack", true);
    config.set("auto_skill", true);
    config.set("skill_order", eng::Array{"fireball", "ice_cone", "lightning_chain"});
    p.set_auto_combat_config(config);
    p.set_auto_combat_enabled(true);
}

/// Puts on six pieces: the gold sword, the golden shield and golden boots, the given hat and
/// armour and the necklace, each with the stats `roll` gives its type, in that order. The
/// caller sends the backpack's change notice once it has done the rest.
inline void wear_six(game::Player& p, const char* hat, const char* armor,
                     const std::function<eng::Dict(const char* type)>& roll) {
    p.equip_right = game::Player::W::GOLD_SWORD;
    p.equip_right_stats = roll("gold_sword");
    p.equip_left = game::Player::W::SHIELD;
    p.equip_left_stats = roll("shield_golden");
    p.equip_boots_stats = roll("boots_golden");
    p.equip_hat_stats = roll(hat);
    p.equip_armor_stats = roll(armor);
    p.equip_accessory_stats = roll("necklace");
}

}  // namespace hero_bench
