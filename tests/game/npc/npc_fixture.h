#pragma once
// A headless world for character tests: a tree with a scene, ground and walls of the
// obstacle layer, a stand-in player with a body radius, characters spawned the way
// spawners spawn them, and stepping at 60 Hz.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/files.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/scene/scene_files.h"
#include "engine/scene/script_registry.h"
#include "game/codex/codex_state.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/npc/steering.h"
#include "game/combat/stealth_util.h"
#include "support/unit_fixture.h"

namespace testing_support {

/// The player's stand-in with the player's body radius, so it pushes and is pushed.
class TestPlayer : public TestUnit {
public:
    explicit TestPlayer(std::string name = "Player") : TestUnit(UnitKind::Player, std::move(name)) {
        set_capsule(0.35f, 1.8f);
        // Beside the characters, which collide with the obstacle layer only.
        set_collision_layer(4);
        set_collision_mask(1);
    }
    double radius = 0.35;
    double reach_radius() const override { return radius; }
};

/// A table of the test's own: `types` is the JSON object of type id -> entry.
inline std::string types_json(std::string_view types) { return "{\"types\": " + std::string(types) + "}"; }

constexpr const char* TEST_LEVELS = R"({"max_level": 99, "kill_exp_base": 25, "kill_exp_growth": 0.1,
    "npc_growth": {"hp": 10, "mana": 1, "attack": 1.5, "defense": 0.8, "magic_attack": 1.2, "magic_resist": 0.8,
                   "hp_regen": 0.08, "speed": 0.02, "range": 0.02}})";

class NpcTest : public CombatTest {
protected:
    static constexpr std::string_view BODY_SCENES[] = {
        game::npc::NPC_SCENE,          game::npc::MONSTER_SCENE,    game::npc::MONSTER_FLYING_SCENE,
        game::npc::MONSTER_HUMANOID_SCENE, game::npc::MONSTER_BOSS_SCENE, game::npc::EXP_CHICK_SCENE};

    void SetUp() override {
        CombatTest::SetUp();
        game::game_setup::install_scene_files(tree);
        forget();
    }
    void TearDown() override {
        forget();
        CombatTest::TearDown();
    }
    static void forget() {
        game::steering::reset();
        game::stealth_util::reset();
        game::codex_state::reset();
    }

    /// The test's own character types (and a levels table and an empty skill table).
    void use_types(std::string_view types) {
        if (!own_root_) {
            // The bodies' scene files come along into the test's own data folder.
            std::vector<std::pair<std::string, std::string>> scenes;
            for (std::string_view path : BODY_SCENES) {
                const std::string file = eng::scene_files::file_of(path);
                scenes.emplace_back(file, eng::files::read_file(eng::paths::resolve(file)).value_or(""));
            }
            use_own_data_root();
            for (const auto& [file, text] : scenes) write_data(file, text);
        }
        own_root_ = true;
        write_data("data/npc_types.json", types_json(types));
        write_data("data/levels.json", TEST_LEVELS);
        write_data("data/skills.json", "{}");
        game::DataLoader::clear_cache_for_tests();
        game::npc::reset();
        game::level_system::reset();
        game::skill_db::reset();
    }

    eng::StaticBody3D* add_static(const eng::Shape& shape, const glm::vec3& at, uint32_t layer = 1) {
        auto* body = scene->make_child<eng::StaticBody3D>("Static");
        body->set_collision_layer(layer);
        body->set_position(at);
        body->make_child<eng::CollisionShape3D>(shape);
        return body;
    }
    /// A box whose top face is at `top`, centred on (x, z).
    eng::StaticBody3D* add_block(float x, float z, const glm::vec3& size, float top) {
        return add_static(eng::Shape::box(size), {x, top - size.y * 0.5f, z});
    }
    eng::StaticBody3D* add_ground() { return add_block(0, 0, {200, 1, 200}, 0.0f); }

    TestPlayer* add_player(float x = 0.0f, float z = 0.0f) {
        auto* p = scene->make_child<TestPlayer>();
        p->add_to_group("player");
        p->add_to_group("target");
        p->set_global_position({x, 0.0f, z});
        return p;
    }

    /// A character of the type, made by its body's scene, configured and placed as a
    /// spawner does. Null when the scene cannot be made.
    game::Npc* spawn_npc(std::string_view type_id, glm::vec3 at = glm::vec3(0.0f), eng::Node* player = nullptr,
                         int64_t level_low = 0, int64_t level_high = 0) {
        std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for(type_id));
        auto* npc = dynamic_cast<game::Npc*>(made.get());
        if (!npc) return nullptr;
        made.release();
        std::unique_ptr<game::Npc> body(npc);
        body->level_range[0] = level_low;
        body->level_range[1] = level_high;
        body->apply_type_config(type_id);
        game::Npc* placed = scene->add_child(std::move(body));
        placed->set_global_position(at);
        placed->set_patrol_home(at);
        placed->set_player(player);
        return placed;
    }

    /// One frame at 60 Hz: a physics step and a frame step.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    void seconds(double s) { step(int(std::lround(s * 60.0))); }
};

}  // namespace testing_support
